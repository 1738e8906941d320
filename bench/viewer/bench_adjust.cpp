// Benchmark of ogle's true-colour adjustment and transforms on a 12-megapixel 24-bit
// picture (4000 x 3000): the adjustment with and without saturation and each transform,
// in ms and Mpixel/s, beside a plain copy of the same buffer (the memory-bandwidth floor),
// and the adjustment against the copy side by side (alternating, median of pair ratios).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/pairs.h"
#include "viewer/image/adjust.h"
#include "viewer/image/transform.h"

namespace {

constexpr ULONG CX = 4000, CY = 3000;
constexpr double MPIXELS = (double)CX * CY / 1e6;

// A 24-bit record with a smooth picture and some noise, its unadjusted copy made.
ImageRecord* MakePicture() {
  ImageRecord* pimg = AllocImageRecord();
  pimg->bmi.hdr.cx = CX;
  pimg->bmi.hdr.cy = CY;
  pimg->bmi.hdr.cBitCount = 24;
  ULONG cbRow = ImageStride(CX, 24);
  pimg->pbBits = (PBYTE)calloc(cbRow, CY);
  unsigned seed = 1;
  for (ULONG y = 0; y < CY; y++) {
    PBYTE pb = pimg->pbBits + (size_t)y * cbRow;
    for (ULONG x = 0; x < CX; x++) {
      seed = seed * 1103515245 + 12345;
      pb[3 * x] = (BYTE)(x * 255 / CX + (seed >> 28));
      pb[3 * x + 1] = (BYTE)(y * 255 / CY + (seed >> 24 & 15));
      pb[3 * x + 2] = (BYTE)((x ^ y) + (seed >> 20 & 15));
    }
  }
  SaveOriginal(pimg);
  return pimg;
}

ImageRecord* Picture() {
  static ImageRecord* s_pimg = MakePicture();
  return s_pimg;
}

size_t PictureBytes() { return (size_t)ImageBufferBytes(CX, CY, 24); }

// The values of the adjustment (brightness, contrast, balance) and its saturation.
void AdjustOnce(ImageRecord* pimg, LONG lSaturation) {
  pimg->sBrightness = 10;
  pimg->sContrast = 20;
  pimg->sRed = -5;
  ULONG aulTable[256];
  FillAdjustmentTable(pimg, aulTable);
  ApplyAdjustmentTable(pimg, aulTable, lSaturation);
}

void CopyOnce(ImageRecord* pimg) { memcpy(pimg->pbBits, pimg->pbOriginal, PictureBytes()); }

void SetRate(benchmark::State& state) {
  state.counters["Mpixel/s"] = benchmark::Counter(MPIXELS, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Copy(benchmark::State& state) {
  ImageRecord* pimg = Picture();
  for (auto _ : state) {
    CopyOnce(pimg);
    benchmark::DoNotOptimize(pimg->pbBits[0]);
  }
  SetRate(state);
}

// Range 0: the saturation (0 takes the path without the saturation step); range 1: 1 for
// the path in use (vectors where the processor has them), 0 for the plain path alone.
void BM_Adjust(benchmark::State& state) {
  ImageRecord* pimg = Picture();
  BOOL fVectorDefault = fAdjustVectorPath;
  fAdjustVectorPath = fVectorDefault && state.range(1);
  for (auto _ : state) {
    AdjustOnce(pimg, (LONG)state.range(0));
    benchmark::DoNotOptimize(pimg->pbBits[0]);
  }
  fAdjustVectorPath = fVectorDefault;
  SetRate(state);
}

// Range 0: the transform. A whole TransformImageData: new buffer, transform, old freed
// (the picture keeps only pbBits here, so pbOriginal is not transformed as well).
void BM_Transform(benchmark::State& state) {
  ImageRecord* pimg = Picture();
  PBYTE pbOriginal = pimg->pbOriginal;
  pimg->pbOriginal = NULL;
  for (auto _ : state) {
    if (TransformImageData(pimg, (ULONG)state.range(0)) != 0) state.SkipWithError("no memory");
    benchmark::DoNotOptimize(pimg->pbBits[0]);
  }
  pimg->pbOriginal = pbOriginal;
  if (pimg->bmi.hdr.cx != CX)  // an odd number of quarter turns: turn back
    TransformImageData(pimg, TRANSFORM_ROTATE_CW);
  SetRate(state);
}

double Seconds(void (*pfn)(ImageRecord*, LONG), ImageRecord* pimg, LONG l) {
  auto t0 = std::chrono::steady_clock::now();
  pfn(pimg, l);
  benchmark::ClobberMemory();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void CopyStep(ImageRecord* pimg, LONG) { CopyOnce(pimg); }

// Side by side: copy, adjustment, copy, adjustment, ...; the counters are the median of
// the pairs' ratios adjustment / copy and its spread (the ratios' 10th to 90th percentile).
void BM_AdjustToCopyRatio(benchmark::State& state) {
  ImageRecord* pimg = Picture();
  std::vector<double> aRatio;
  for (auto _ : state) {
    double sCopy = Seconds(CopyStep, pimg, 0);
    double sAdjust = Seconds(AdjustOnce, pimg, (LONG)state.range(0));
    aRatio.push_back(sAdjust / sCopy);
  }
  bench_pairs::Summary s = bench_pairs::summarize(aRatio);
  state.counters["ratio_median"] = s.median;
  state.counters["ratio_p10"] = s.low;
  state.counters["ratio_p90"] = s.high;
  state.counters["pairs"] = (double)s.pairs;
}

BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Adjust)
    ->ArgNames({"saturation", "default_path"})
    ->ArgsProduct({{0, 40}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK(BM_Transform)
    ->ArgName("flip0_mirror1_cw2_ccw3")
    ->DenseRange(TRANSFORM_FLIP, TRANSFORM_ROTATE_CCW)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK(BM_AdjustToCopyRatio)
    ->ArgName("saturation")
    ->Arg(0)
    ->Arg(40)
    ->Iterations(31)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
