// DecodeGIF against giflib's DGifSlurp on the same 4000 x 3000 GIF, side by side in one
// run, with the ratio of their times printed at the end (DecodeGIF / DGifSlurp).
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "viewer/image/imagerec.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Two pictures: one with noise in most areas (LZW strings short), one smooth (long strings).
std::string strGifPath;
std::string strSmoothGifPath;

// A picture with smooth areas, edges and some noise, in 256 colours, written with
// giflib's own encoder.
bool WriteBenchGif(const std::string& strPath, bool fNoise) {
  int iErr = 0;
  GifFileType* gif = EGifOpenFileName(strPath.c_str(), false, &iErr);
  if (!gif) return false;
  GifColorType aColors[256];
  for (int i = 0; i < 256; i++) aColors[i] = GifColorType{(GifByteType)i, (GifByteType)(255 - i), (GifByteType)(i * 7)};
  ColorMapObject* pMap = GifMakeMapObject(256, aColors);
  bool fOk = EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, pMap) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(kWidth);
  uint32_t uSeed = 12345;
  for (int y = 0; y < kHeight && fOk; y++) {
    for (int x = 0; x < kWidth; x++) {
      uSeed = uSeed * 1103515245u + 12345u;
      int iNoise = (uSeed >> 16) & 3;
      int v = ((x >> 4) + (y >> 4) * 3 + ((x * y) >> 15)) & 0xFF;
      line[x] = (GifPixelType)((!fNoise || (x / 500 + y / 400) % 3 == 0) ? v : (v + iNoise) & 0xFF);
    }
    fOk = EGifPutLine(gif, line.data(), kWidth) == GIF_OK;
  }
  EGifCloseFile(gif, &iErr);
  GifFreeMapObject(pMap);
  return fOk;
}

void BM_DecodeGIF(benchmark::State& state, const std::string* pstrPath) {
  for (auto _ : state) {
    ImageRecord* pimg = AllocImageRecord();
    pimg->hf = fopen(pstrPath->c_str(), "rb");
    pimg->cbReadBuffer = 32768;
    fseek(pimg->hf, 0, SEEK_END);
    pimg->cbFile = (ULONG)ftell(pimg->hf);
    rewind(pimg->hf);
    DecodeGIF(pimg);
    fclose(pimg->hf);
    if (pimg->ulError != 0 || !pimg->pbBits) state.SkipWithError("DecodeGIF failed");
    benchmark::DoNotOptimize(pimg->pbBits);
    FreeImageRecord(pimg);
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter((double)kWidth * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_DGifSlurp(benchmark::State& state, const std::string* pstrPath) {
  for (auto _ : state) {
    int iErr = 0;
    GifFileType* gif = DGifOpenFileName(pstrPath->c_str(), &iErr);
    if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("DGifSlurp failed");
    benchmark::DoNotOptimize(gif->SavedImages);
    DGifCloseFile(gif, &iErr);
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter((double)kWidth * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// Keeps the time of every benchmark so that the ratio can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char szDir[] = "/tmp/ogle-bench-gif-XXXXXX";
  if (!mkdtemp(szDir)) return 1;
  strGifPath = std::string(szDir) + "/bench.gif";
  strSmoothGifPath = std::string(szDir) + "/smooth.gif";
  if (!WriteBenchGif(strGifPath, true) || !WriteBenchGif(strSmoothGifPath, false)) {
    fprintf(stderr, "cannot write the benchmark GIFs\n");
    return 1;
  }
  for (const std::string* p : {&strGifPath, &strSmoothGifPath}) {
    FILE* hf = fopen(p->c_str(), "rb");
    if (hf) {
      fseek(hf, 0, SEEK_END);
      printf("benchmark GIF %s: %d x %d, %ld bytes\n", p->c_str(), kWidth, kHeight, ftell(hf));
      fclose(hf);
    }
  }
  const char* apszName[2] = {"noisy", "smooth"};
  const std::string* apstr[2] = {&strGifPath, &strSmoothGifPath};
  for (int i = 0; i < 2; i++) {
    benchmark::RegisterBenchmark((std::string("DecodeGIF/") + apszName[i]).c_str(), BM_DecodeGIF, apstr[i])
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("DGifSlurp/") + apszName[i]).c_str(), BM_DGifSlurp, apstr[i])
        ->Unit(benchmark::kMillisecond);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* pszName : apszName) {
    auto itOurs = reporter.times.find(std::string("DecodeGIF/") + pszName);
    auto itPeer = reporter.times.find(std::string("DGifSlurp/") + pszName);
    if (itOurs != reporter.times.end() && itPeer != reporter.times.end() && itPeer->second > 0)
      printf("ratio DecodeGIF / DGifSlurp (%s 4000 x 3000) = %.3f (target at most 1.0)\n", pszName,
             itOurs->second / itPeer->second);
  }
  unlink(strGifPath.c_str());
  unlink(strSmoothGifPath.c_str());
  rmdir(szDir);
  benchmark::Shutdown();
  return 0;
}
