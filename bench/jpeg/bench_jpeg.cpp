// Benchmarks of the JPEG loader and the colour arithmetic, each beside its peer in the
// same run: LoadJPEG against the JPEG library's plain decode to YCbCr; LoadImageFile with
// the palette manager against `djpeg -colors 256` (with the PSNR of both against the
// true-colour decode); CountTrueColors on 12 megapixels in ns per pixel, beside a plain
// in-place heap sort of the same values.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <jpeglib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "viewer/image/color.h"
#include "viewer/image/imagerec.h"
#include "viewer/image/loader.h"

extern char **environ;

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

std::string g_strDir, g_strJpeg, g_strReference, g_strDjpegColors;

int Run(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &s : argv)
        args.push_back(const_cast<char *>(s.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A photograph-like picture: smooth shading, edges, texture and noise (many colours).
bool MakePicture(const std::string &path)
{
    FILE *hf = fopen(path.c_str(), "wb");
    if (!hf)
        return false;
    fprintf(hf, "P6\n%d %d\n255\n", kWidth, kHeight);
    std::vector<BYTE> row((size_t)kWidth * 3);
    uint32_t seed = 4711;
    for (int y = 0; y < kHeight; y++) {
        for (int x = 0; x < kWidth; x++) {
            seed = seed * 1103515245u + 12345u;
            int n = (int)((seed >> 16) % 13) - 6;
            double fx = x / (double)kWidth, fy = y / (double)kHeight;
            int r = (int)(128 + 100 * std::sin(6 * fx + 2 * fy)) + n;
            int g = (int)(128 + 100 * std::sin(4 * fy - 3 * fx + 1)) + n;
            int b = (int)(128 + 90 * std::cos(9 * fx * fy)) + (((x / 37) ^ (y / 41)) & 1 ? 20 : -20) + n;
            int v[3] = {r, g, b};
            for (int k = 0; k < 3; k++)
                row[3 * x + k] = (BYTE)(v[k] < 0 ? 0 : v[k] > 255 ? 255 : v[k]);
        }
        fwrite(row.data(), 1, row.size(), hf);
    }
    return fclose(hf) == 0;
}

bool Setup()
{
    if (!g_strJpeg.empty())
        return true;
    std::string tmpl = (std::filesystem::temp_directory_path() / "ogle-bench-jpeg-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data()))
        return false;
    g_strDir = buf.data();
    std::string ppm = g_strDir + "/big.ppm";
    g_strJpeg = g_strDir + "/big.jpg";
    g_strReference = g_strDir + "/big-truecolour.ppm";
    g_strDjpegColors = g_strDir + "/big-djpeg256.ppm";
    return MakePicture(ppm) && Run({"cjpeg", "-quality", "90", "-outfile", g_strJpeg, ppm}) == 0 &&
           Run({"djpeg", "-pnm", "-outfile", g_strReference, g_strJpeg}) == 0 &&
           Run({"djpeg", "-colors", "256", "-pnm", "-outfile", g_strDjpegColors, g_strJpeg}) == 0;
}

void Cleanup()
{
    if (!g_strDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(g_strDir, ec);
    }
}

BOOL NoProgress(ULONG, ULONG, ULONG)
{
    return 0;
}

// ---- LoadJPEG against the library's plain decode ------------------------------------------

void BM_LoadJPEG(benchmark::State &state)
{
    if (!Setup()) {
        state.SkipWithError("fixture");
        return;
    }
    for (auto _ : state) {
        ImageRecord *pimg = AllocImageRecord();
        pimg->hf = fopen(g_strJpeg.c_str(), "rb");
        pimg->cbFile = (ULONG)std::filesystem::file_size(g_strJpeg);
        pimg->cbReadBuffer = 32768;
        pimg->pfnProgress = NoProgress;
        LoadJPEG(pimg);
        fclose(pimg->hf);
        if (!pimg->pbBits || pimg->ulError)
            state.SkipWithError("decode");
        benchmark::DoNotOptimize(pimg->pbBits);
        FreeImageRecord(pimg);
    }
    state.counters["Mpixel/s"] = benchmark::Counter((double)kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The library as an application would use it: default parameters, YCbCr out, rows into
// one buffer.
void BM_LibjpegDecodeYCbCr(benchmark::State &state)
{
    if (!Setup()) {
        state.SkipWithError("fixture");
        return;
    }
    for (auto _ : state) {
        FILE *hf = fopen(g_strJpeg.c_str(), "rb");
        jpeg_decompress_struct d;
        jpeg_error_mgr e;
        d.err = jpeg_std_error(&e);
        jpeg_create_decompress(&d);
        jpeg_stdio_src(&d, hf);
        jpeg_read_header(&d, TRUE);
        d.out_color_space = JCS_YCbCr;
        jpeg_start_decompress(&d);
        size_t cbRow = ((size_t)d.output_width * 3 + 3) & ~(size_t)3;
        BYTE *pb = (BYTE *)malloc(cbRow * d.output_height);
        while (d.output_scanline < d.output_height) {
            JSAMPROW rows[16];
            for (int i = 0; i < 16; i++)
                rows[i] = pb + cbRow * (d.output_height - 1 - std::min<JDIMENSION>(d.output_scanline + i, d.output_height - 1));
            jpeg_read_scanlines(&d, rows, 16);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        fclose(hf);
        benchmark::DoNotOptimize(pb);
        free(pb);
    }
    state.counters["Mpixel/s"] = benchmark::Counter((double)kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- The palette-manager load against djpeg -colors 256 ----------------------------------

struct PICTURE {
    int cx = 0, cy = 0;
    std::vector<BYTE> abRGB; // top row first
};

PICTURE ReadPPM(const std::string &path)
{
    PICTURE pic;
    FILE *hf = fopen(path.c_str(), "rb");
    if (!hf)
        return pic;
    int maxval = 0;
    if (fscanf(hf, "P6 %d %d %d", &pic.cx, &pic.cy, &maxval) == 3 && maxval == 255) {
        fgetc(hf);
        pic.abRGB.resize((size_t)pic.cx * pic.cy * 3);
        if (fread(pic.abRGB.data(), 1, pic.abRGB.size(), hf) != pic.abRGB.size())
            pic.abRGB.clear();
    }
    fclose(hf);
    return pic;
}

double Psnr(const PICTURE &a, const PICTURE &b)
{
    if (a.abRGB.size() != b.abRGB.size() || a.abRGB.empty())
        return 0;
    double se = 0;
    for (size_t i = 0; i < a.abRGB.size(); i++) {
        double d = (double)a.abRGB[i] - b.abRGB[i];
        se += d * d;
    }
    double mse = se / a.abRGB.size();
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The 8-bit record shown through its colour table, top row first.
PICTURE RecordPicture(const ImageRecord *p)
{
    PICTURE pic;
    pic.cx = (int)p->bmi.hdr.cx;
    pic.cy = (int)p->bmi.hdr.cy;
    pic.abRGB.resize((size_t)pic.cx * pic.cy * 3);
    size_t cbRow = ImageStride(p->bmi.hdr.cx, 8);
    for (int y = 0; y < pic.cy; y++) {
        const BYTE *pb = p->pbBits + (size_t)(pic.cy - 1 - y) * cbRow;
        for (int x = 0; x < pic.cx; x++) {
            const RGB2 &c = p->bmi.argbColor[pb[x]];
            BYTE *o = &pic.abRGB[((size_t)y * pic.cx + x) * 3];
            o[0] = c.bRed;
            o[1] = c.bGreen;
            o[2] = c.bBlue;
        }
    }
    return pic;
}

double g_dPsnrOurs = 0, g_dPsnrDjpeg = 0;

void ComputePsnr()
{
    if (g_dPsnrDjpeg != 0)
        return;
    PICTURE ref = ReadPPM(g_strReference);
    g_dPsnrDjpeg = Psnr(ReadPPM(g_strDjpegColors), ref);
    LOADOPTIONS opt = {};
    opt.fPaletteManager = 1;
    ImageRecord *pimg = NULL;
    LoadImageFile(&pimg, g_strJpeg.c_str(), &opt);
    if (pimg && pimg->bmi.hdr.cBitCount == 8)
        g_dPsnrOurs = Psnr(RecordPicture(pimg), ref);
    FreeImageRecord(pimg);
}

void BM_LoadImageFilePaletteManager(benchmark::State &state)
{
    if (!Setup()) {
        state.SkipWithError("fixture");
        return;
    }
    ComputePsnr();
    LOADOPTIONS opt = {};
    opt.fPaletteManager = 1;
    for (auto _ : state) {
        ImageRecord *pimg = NULL;
        ULONG ulErr = LoadImageFile(&pimg, g_strJpeg.c_str(), &opt);
        if (!pimg || ulErr || pimg->bmi.hdr.cBitCount != 8)
            state.SkipWithError("load");
        FreeImageRecord(pimg);
    }
    state.counters["PSNR_dB"] = g_dPsnrOurs;
}

void BM_Djpeg256Colors(benchmark::State &state)
{
    if (!Setup()) {
        state.SkipWithError("fixture");
        return;
    }
    ComputePsnr();
    for (auto _ : state)
        if (Run({"djpeg", "-colors", "256", "-pnm", "-outfile", "/dev/null", g_strJpeg}) != 0)
            state.SkipWithError("djpeg");
    state.counters["PSNR_dB"] = g_dPsnrDjpeg;
}

// ---- CountTrueColors ---------------------------------------------------------------------

std::vector<BYTE> g_abValues; // 12 megapixels of decoded Y, Cb, Cr, packed

bool SetupValues()
{
    if (!g_abValues.empty())
        return true;
    if (!Setup())
        return false;
    ImageRecord *pimg = AllocImageRecord();
    pimg->hf = fopen(g_strJpeg.c_str(), "rb");
    pimg->cbFile = (ULONG)std::filesystem::file_size(g_strJpeg);
    LoadJPEG(pimg);
    fclose(pimg->hf);
    if (pimg->pbBits) {
        size_t cbRow = ImageStride(kWidth, 24);
        for (int y = 0; y < kHeight; y++)
            g_abValues.insert(g_abValues.end(), pimg->pbBits + y * cbRow, pimg->pbBits + y * cbRow + 3 * kWidth);
    }
    FreeImageRecord(pimg);
    return !g_abValues.empty();
}

// The heap sort on 3-byte values that CountTrueColors replaces (min-heap, descending).
inline uint32_t Key(const BYTE *p)
{
    return (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
}

void SiftDown(BYTE *pb, size_t i, size_t n)
{
    BYTE t[3] = {pb[3 * i], pb[3 * i + 1], pb[3 * i + 2]};
    uint32_t k = Key(t);
    for (;;) {
        size_t c = 2 * i + 1;
        if (c >= n)
            break;
        if (c + 1 < n && Key(pb + 3 * c) > Key(pb + 3 * (c + 1)))
            c++;
        if (k <= Key(pb + 3 * c))
            break;
        memcpy(pb + 3 * i, pb + 3 * c, 3);
        i = c;
    }
    memcpy(pb + 3 * i, t, 3);
}

ULONG HeapSortCount(BYTE *pb, size_t n)
{
    for (size_t p = n / 2; p-- > 0;)
        SiftDown(pb, p, n);
    for (size_t end = n - 1; end >= 1; end--) {
        BYTE t[3];
        memcpy(t, pb, 3);
        memcpy(pb, pb + 3 * end, 3);
        memcpy(pb + 3 * end, t, 3);
        SiftDown(pb, 0, end);
    }
    ULONG c = 1;
    for (size_t i = 1; i < n; i++)
        c += memcmp(pb + 3 * (i - 1), pb + 3 * i, 3) != 0;
    return c;
}

template <bool fHeap>
void CountBench(benchmark::State &state)
{
    if (!SetupValues()) {
        state.SkipWithError("fixture");
        return;
    }
    size_t n = g_abValues.size() / 3;
    std::vector<BYTE> work(g_abValues.size());
    double ns = 0;
    ULONG c = 0;
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(work.data(), g_abValues.data(), work.size());
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        c = fHeap ? HeapSortCount(work.data(), n) : CountTrueColors(work.data(), (ULONG)n);
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(c);
    }
    state.counters["ns_per_pixel"] = ns / ((double)state.iterations() * n);
    state.counters["colours"] = c;
}

void BM_CountTrueColors(benchmark::State &state)
{
    CountBench<false>(state);
}

void BM_HeapSortCount(benchmark::State &state)
{
    CountBench<true>(state);
}

BENCHMARK(BM_LoadJPEG)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_LibjpegDecodeYCbCr)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_LoadImageFilePaletteManager)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_Djpeg256Colors)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_CountTrueColors)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_HeapSortCount)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Keeps each benchmark's mean real time so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            // One time per benchmark: the run itself, or the mean of repetitions.
            if (r.error_occurred || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "mean"))
                continue;
            if (r.run_type == Run::RT_Iteration && r.repetitions > 1)
                continue;
            times[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double Find(const RatioReporter &rep, const char *pszName)
{
    auto it = rep.times.find(pszName);
    return it == rep.times.end() ? 0 : it->second;
}

void PrintRatio(const RatioReporter &rep, const char *pszOurs, const char *pszPeer, double dLimit)
{
    double a = Find(rep, pszOurs), b = Find(rep, pszPeer);
    if (a > 0 && b > 0)
        printf("ratio %s / %s = %.3f (at most %.2f: %s)\n", pszOurs, pszPeer, a / b, dLimit,
               a / b <= dLimit ? "met" : "NOT met");
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    PrintRatio(rep, "BM_LoadJPEG", "BM_LibjpegDecodeYCbCr", 1.05);
    PrintRatio(rep, "BM_LoadImageFilePaletteManager", "BM_Djpeg256Colors", 1.0);
    if (g_dPsnrDjpeg != 0)
        printf("PSNR against the true-colour decode: LoadImageFile %.2f dB, djpeg -colors 256 %.2f dB\n", g_dPsnrOurs,
               g_dPsnrDjpeg);
    double c = Find(rep, "BM_CountTrueColors"), h = Find(rep, "BM_HeapSortCount");
    if (c > 0 && h > 0)
        printf("CountTrueColors: %.2f ns per pixel; heap sort %.2f ns per pixel (ratio %.3f)\n",
               c * 1e6 / ((double)kWidth * kHeight), h * 1e6 / ((double)kWidth * kHeight), c / h);
    benchmark::Shutdown();
    Cleanup();
    return 0;
}
