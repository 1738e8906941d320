// Benchmark of the BMP reader: ReadBMP of a 24-bit uncompressed 12-megapixel file (4000 x
// 3000) side by side with reading the same file into memory, and the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "viewer/image/imagerec.h"

namespace {

constexpr ULONG CX = 4000, CY = 3000;
std::string g_path;

void Put32(std::vector<uint8_t> *pb, uint32_t ul)
{
    for (int i = 0; i < 4; i++)
        pb->push_back((uint8_t)(ul >> (8 * i)));
}

// A Windows bitmap (40-byte header) with a smooth picture, written once to a scratch file.
bool WriteBenchFile(const std::string &path)
{
    ULONG cbRow = ImageStride(CX, 24);
    std::vector<uint8_t> head = {'B', 'M'};
    Put32(&head, 54 + cbRow * CY);
    Put32(&head, 0);
    Put32(&head, 54);
    Put32(&head, 40);
    Put32(&head, CX);
    Put32(&head, CY);
    head.insert(head.end(), {1, 0, 24, 0});
    for (int i = 0; i < 6; i++)
        Put32(&head, 0);
    FILE *hf = fopen(path.c_str(), "wb");
    if (!hf)
        return false;
    fwrite(head.data(), 1, head.size(), hf);
    std::vector<uint8_t> row(cbRow);
    for (ULONG y = 0; y < CY; y++) {
        for (ULONG x = 0; x < CX; x++) {
            row[x * 3] = (uint8_t)(x * 255 / CX);
            row[x * 3 + 1] = (uint8_t)(y * 255 / CY);
            row[x * 3 + 2] = (uint8_t)((x ^ y) & 255);
        }
        fwrite(row.data(), 1, row.size(), hf);
    }
    return fclose(hf) == 0;
}

long FileSize(FILE *hf)
{
    fseek(hf, 0, SEEK_END);
    long cb = ftell(hf);
    fseek(hf, 0, SEEK_SET);
    return cb;
}

// The peer: open the file, read its 54-byte header, then the rest into a fresh buffer
// (the I/O that ReadBMP does, without looking at the data).
void BM_ReadFile(benchmark::State &state)
{
    for (auto _ : state) {
        FILE *hf = fopen(g_path.c_str(), "rb");
        long cb = FileSize(hf);
        uint8_t abHead[54];
        size_t cbHead = fread(abHead, 1, sizeof abHead, hf);
        uint8_t *pb = (uint8_t *)malloc((size_t)cb);
        size_t cbRead = fread(pb, 1, (size_t)cb - cbHead, hf);
        benchmark::DoNotOptimize(pb[cbRead - 1]);
        free(pb);
        fclose(hf);
    }
    state.counters["Mpixel/s"] = benchmark::Counter((double)CX * CY / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// A lower bound, for reference: reading into a buffer made once, so that no page of it is
// new (ReadBMP has to make its pixel buffer, as the peer above does).
void BM_ReadFileReused(benchmark::State &state)
{
    std::vector<uint8_t> buf(ImageStride(CX, 24) * CY + 4096);
    for (auto _ : state) {
        FILE *hf = fopen(g_path.c_str(), "rb");
        size_t cbRead = fread(buf.data(), 1, buf.size(), hf);
        benchmark::DoNotOptimize(buf[cbRead - 1]);
        fclose(hf);
    }
    state.counters["Mpixel/s"] = benchmark::Counter((double)CX * CY / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BOOL NoStop(ULONG, ULONG, ULONG) { return 0; }

// ReadBMP as the loader calls it (range 1: with a progress callback, read in sixteenths).
void BM_ReadBMP(benchmark::State &state)
{
    for (auto _ : state) {
        FILE *hf = fopen(g_path.c_str(), "rb");
        ImageRecord *pimg = AllocImageRecord();
        pimg->hf = hf;
        pimg->cbFile = (ULONG)FileSize(hf);
        pimg->cbReadBuffer = 32768;
        pimg->pfnProgress = state.range(0) ? NoStop : NULL;
        ReadBMP(pimg);
        if (pimg->ulError || !pimg->pbBits)
            state.SkipWithError("ReadBMP failed");
        benchmark::DoNotOptimize(pimg->pbBits[0]);
        FreeImageRecord(pimg);
        fclose(hf);
    }
    state.counters["Mpixel/s"] = benchmark::Counter((double)CX * CY / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ReadFileReused)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ReadBMP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Keeps each run's real time per iteration, so that the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (!r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char **argv)
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "bench_bmp_XXXXXX").string();
    std::vector<char> sz(tmpl.begin(), tmpl.end());
    sz.push_back(0);
    if (!mkdtemp(sz.data()))
        return 1;
    g_path = std::string(sz.data()) + "/picture.bmp";
    if (!WriteBenchFile(g_path))
        return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double tRead = 0, tReused = 0;
    for (const auto &[name, t] : reporter.times) {
        if (name.rfind("BM_ReadFileReused", 0) == 0)
            tReused = t;
        else if (name.rfind("BM_ReadFile", 0) == 0)
            tRead = t;
    }
    for (const auto &[name, t] : reporter.times) {
        if (name.rfind("BM_ReadBMP", 0) != 0)
            continue;
        if (tRead > 0)
            printf("ratio %s / BM_ReadFile = %.3f (at most 1.5)\n", name.c_str(), t / tRead);
        if (tReused > 0)
            printf("ratio %s / BM_ReadFileReused = %.3f (reference only)\n", name.c_str(), t / tReused);
    }
    remove(g_path.c_str());
    rmdir(sz.data());
    benchmark::Shutdown();
    return 0;
}
