// DecodeGIF against giflib's DGifSlurp on the same 4000 x 3000 GIF, side by side in one
// run in alternating pairs, with the median of the pair ratios (DecodeGIF / DGifSlurp)
// printed at the end.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/pairs.h"
#include "viewer/image/imagerec.h"

namespace {

// The size fixes both test pictures and the Mpixel/s rate, but the label printed at the end of
// main spells out 4000 x 3000 by hand, so change them together.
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
  // The third component wraps modulo 256 (i = 37 gives 259, stored as 3); the first equals i, so
  // no two entries are the same colour.
  for (int i = 0; i < 256; i++) aColors[i] = GifColorType{(GifByteType)i, (GifByteType)(255 - i), (GifByteType)(i * 7)};
  ColorMapObject* pMap = GifMakeMapObject(256, aColors);
  // The && chain stops at the first failed call. The image has no colour map of its own and so
  // uses the screen's.
  bool fOk = EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, pMap) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(kWidth);
  uint32_t uSeed = 12345;
  for (int y = 0; y < kHeight && fOk; y++) {
    for (int x = 0; x < kWidth; x++) {
      // The fixed seed makes each run write the same pixels; the generator steps on even where the
      // noise goes unused.
      uSeed = uSeed * 1103515245u + 12345u;
      int iNoise = (uSeed >> 16) & 3;
      // The product stays below 12 million, so int holds it. For x = 1000, y = 800: 62 + 150 + 24
      // = 236.
      int v = ((x >> 4) + (y >> 4) * 3 + ((x * y) >> 15)) & 0xFF;
      // In the noisy picture, blocks of 500 x 400 pixels whose column and row numbers add up to a
      // multiple of 3 stay smooth; the others add 0 to 3 to v, wrapping at 256.
      line[x] = (GifPixelType)((!fNoise || (x / 500 + y / 400) % 3 == 0) ? v : (v + iNoise) & 0xFF);
    }
    fOk = EGifPutLine(gif, line.data(), kWidth) == GIF_OK;
  }
  EGifCloseFile(gif, &iErr);
  GifFreeMapObject(pMap);
  return fOk;
}

// DecodeGIF as the loader calls it.
bool DecodeOnce(const std::string& strPath) {
  ImageRecord* pimg = AllocImageRecord();
  pimg->hf = fopen(strPath.c_str(), "rb");
  if (!pimg->hf) {
    FreeImageRecord(pimg);
    return false;
  }
  pimg->cbReadBuffer = 32768;
  fseek(pimg->hf, 0, SEEK_END);
  pimg->cbFile = (ULONG)ftell(pimg->hf);
  rewind(pimg->hf);
  DecodeGIF(pimg);
  fclose(pimg->hf);
  bool fOk = pimg->ulError == 0 && pimg->pbBits;
  // Using a pixel keeps the compiler from discarding the result; it has to happen before the
  // record is freed.
  if (fOk) benchmark::DoNotOptimize(pimg->pbBits[0]);
  FreeImageRecord(pimg);
  return fOk;
}

// Opening and closing the file count here too, as they do in DecodeOnce, so the pair compares like
// with like.
bool SlurpOnce(const std::string& strPath) {
  int iErr = 0;
  GifFileType* gif = DGifOpenFileName(strPath.c_str(), &iErr);
  if (!gif) return false;
  bool fOk = DGifSlurp(gif) == GIF_OK;
  benchmark::DoNotOptimize(gif->SavedImages);
  DGifCloseFile(gif, &iErr);
  return fOk;
}

// DecodeGIF and DGifSlurp in alternating pairs; the benchmark's time is DecodeGIF's median.
void BM_DecodeGIF_vs_DGifSlurp(benchmark::State& state, const std::string* pstrPath, bench_pairs::Paired* pp) {
  // The loop body runs once, because main registers one iteration; the repetition lies in the 11
  // pairs. The result goes out through pp for main to print.
  for (auto _ : state)
    *pp = bench_pairs::run_pairs(
        11, [pstrPath] { return DecodeOnce(*pstrPath); }, [pstrPath] { return SlurpOnce(*pstrPath); });
  bench_pairs::set_counters(state, *pp);
  if (!pp->failed) state.counters["Mpixel/s"] = (double)kWidth * kHeight / 1e6 / bench_pairs::median(pp->a);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // A writable array, since mkdtemp replaces the X's in place.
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
  // The registered benchmarks keep pointers to these elements and fill them only during the run,
  // so the array must outlive it.
  bench_pairs::Paired aPaired[2];
  for (int i = 0; i < 2; i++)
    benchmark::RegisterBenchmark((std::string("DecodeGIF_vs_DGifSlurp/") + apszName[i]).c_str(),
                                 BM_DecodeGIF_vs_DGifSlurp, apstr[i], &aPaired[i])
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
  benchmark::RunSpecifiedBenchmarks();
  for (int i = 0; i < 2; i++)
    bench_pairs::print(std::string("DecodeGIF / DGifSlurp (") + apszName[i] + " 4000 x 3000)", aPaired[i], 1.0);
  unlink(strGifPath.c_str());
  unlink(strSmoothGifPath.c_str());
  // rmdir removes only an empty directory, hence the unlinks first.
  rmdir(szDir);
  benchmark::Shutdown();
  return 0;
}
