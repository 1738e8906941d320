// Peak memory of LoadImageFile on a 12-megapixel (4000 x 3000) true-colour JPEG and
// 24-bit BMP, with and without the palette manager: every allocation is counted by a
// malloc hook, and the peak beyond what was in use before the load is reported in bytes
// per pixel beside the buffers the pipeline names (pbBits, pbFullColor, the 8-bit
// output of the quantiser) and the rest in rows of the 24-bit picture. Then the same for
// the largest true-colour pictures the size bound admits at a width of 12384 (a small
// BMP and JPEG file declaring them), against the bound of 1 GiB for the whole load.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "viewer/image/imagerec.h"
#include "viewer/image/loader.h"
#include "viewer/image/messages.h"

// Counting allocator: the C library's functions under the standard names.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<long long> cbInUse{0};
std::atomic<long long> cbPeak{0};

void CountAlloc(void* p) {
  if (!p) return;
  long long cb = cbInUse += (long long)malloc_usable_size(p);
  long long cbOld = cbPeak.load();
  while (cb > cbOld && !cbPeak.compare_exchange_weak(cbOld, cb)) {
  }
}

void CountFree(void* p) {
  if (p) cbInUse -= (long long)malloc_usable_size(p);
}

}  // namespace

extern "C" void* malloc(size_t cb) {
  void* p = __libc_malloc(cb);
  CountAlloc(p);
  return p;
}

extern "C" void* calloc(size_t n, size_t cb) {
  void* p = __libc_calloc(n, cb);
  CountAlloc(p);
  return p;
}

extern "C" void* realloc(void* pOld, size_t cb) {
  CountFree(pOld);
  void* p = __libc_realloc(pOld, cb);
  CountAlloc(p ? p : (cb ? pOld : nullptr));
  return p;
}

extern "C" void free(void* p) {
  CountFree(p);
  __libc_free(p);
}

extern "C" int posix_memalign(void** pp, size_t cbAlign, size_t cb) {
  void* p = __libc_memalign(cbAlign, cb);
  if (!p) return 12;  // ENOMEM
  CountAlloc(p);
  *pp = p;
  return 0;
}

extern "C" void* aligned_alloc(size_t cbAlign, size_t cb) {
  void* p = __libc_memalign(cbAlign, cb);
  CountAlloc(p);
  return p;
}

extern "C" void* memalign(size_t cbAlign, size_t cb) {
  void* p = __libc_memalign(cbAlign, cb);
  CountAlloc(p);
  return p;
}

namespace {

constexpr ULONG kWidth = 4000;
constexpr ULONG kHeight = 3000;

std::string strDir, strJpeg, strBmp, strJpegLargest, strBmpLargest;

// The width of the largest true-colour pictures tried.
constexpr ULONG kLargestWidth = 12384;

// A smooth picture with fine detail: many colours, so that the quantiser has work.
void MakePicture(std::vector<BYTE>& abRGB) {
  abRGB.resize((size_t)kWidth * kHeight * 3);
  uint32_t uSeed = 99;
  for (ULONG y = 0; y < kHeight; y++)
    for (ULONG x = 0; x < kWidth; x++) {
      uSeed = uSeed * 1103515245u + 12345u;
      BYTE* pb = &abRGB[((size_t)y * kWidth + x) * 3];
      pb[0] = (BYTE)((x * 255) / kWidth + ((uSeed >> 16) & 7));
      pb[1] = (BYTE)((y * 255) / kHeight);
      pb[2] = (BYTE)(((x + y) >> 3) ^ (x * y >> 14));
    }
}

bool WriteJpeg(const std::string& strPath, const std::vector<BYTE>& abRGB) {
  FILE* hf = fopen(strPath.c_str(), "wb");
  if (!hf) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, hf);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = (JSAMPROW)&abRGB[(size_t)cinfo.next_scanline * kWidth * 3];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return fclose(hf) == 0;
}

void Put32(std::vector<BYTE>& v, uint32_t u) {
  for (int i = 0; i < 4; i++) v.push_back((BYTE)(u >> (8 * i)));
}

// A Windows 24-bit bitmap: 14-byte file header, 40-byte information header, rows bottom up.
bool WriteBmp(const std::string& strPath, const std::vector<BYTE>& abRGB) {
  ULONG cbStride = ImageStride(kWidth, 24);
  std::vector<BYTE> v = {'B', 'M'};
  Put32(v, 54 + cbStride * kHeight);
  Put32(v, 0);
  Put32(v, 54);
  Put32(v, 40);
  Put32(v, kWidth);
  Put32(v, kHeight);
  Put32(v, 1 | (24 << 16));
  for (int i = 0; i < 6; i++) Put32(v, 0);
  std::vector<BYTE> abRow(cbStride, 0);
  FILE* hf = fopen(strPath.c_str(), "wb");
  if (!hf) return false;
  fwrite(v.data(), 1, v.size(), hf);
  for (ULONG y = 0; y < kHeight; y++) {
    const BYTE* pb = &abRGB[(size_t)(kHeight - 1 - y) * kWidth * 3];
    for (ULONG x = 0; x < kWidth; x++) {
      abRow[3 * x] = pb[3 * x + 2];
      abRow[3 * x + 1] = pb[3 * x + 1];
      abRow[3 * x + 2] = pb[3 * x];
    }
    fwrite(abRow.data(), 1, cbStride, hf);
  }
  return fclose(hf) == 0;
}

// A file declaring a true-colour picture of kLargestWidth x cy: the BMP an RLE24 bitmap
// whose data ends at once (every pixel black), the JPEG the 12-megapixel file with its
// frame header changed; both padded so that the file is large enough for the fill rule.
bool WriteDeclaring(bool fJpeg, ULONG cy) {
  size_t cbMinFile = (size_t)((ImageBufferBytes(kLargestWidth, cy, 24) - IMG_FILL_ALLOWANCE_BYTES) / 4096 + 4096);
  std::vector<BYTE> v;
  if (fJpeg) {
    FILE* hf = fopen(strJpeg.c_str(), "rb");
    if (!hf) return false;
    v.resize(64 << 20);
    v.resize(fread(v.data(), 1, v.size(), hf));
    fclose(hf);
    for (size_t i = 2; i + 8 < v.size(); i++)
      if (v[i] == 0xFF && v[i + 1] == 0xC0) {
        v[i + 5] = (BYTE)(cy >> 8), v[i + 6] = (BYTE)cy;
        v[i + 7] = (BYTE)(kLargestWidth >> 8), v[i + 8] = (BYTE)kLargestWidth;
        break;
      }
  } else {
    v = {'B', 'M'};
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, 54);
    Put32(v, 40);
    Put32(v, kLargestWidth);
    Put32(v, cy);
    Put32(v, 1 | (24 << 16));
    Put32(v, 4);  // RLE24
    for (int i = 0; i < 5; i++) Put32(v, 0);
    v.insert(v.end(), {0, 1});
  }
  if (v.size() < cbMinFile) v.resize(cbMinFile, 0);
  FILE* hf = fopen((fJpeg ? strJpegLargest : strBmpLargest).c_str(), "wb");
  if (!hf) return false;
  bool fOk = fwrite(v.data(), 1, v.size(), hf) == v.size();
  return fclose(hf) == 0 && fOk;
}

// Arguments: 0 = JPEG, 1 = BMP; palette manager 0 or 1; 0 = 12 megapixels, 1 = the
// largest picture admitted.
void BM_LoadImageFilePeak(benchmark::State& state) {
  bool fJpeg = state.range(0) == 0;
  BOOL fPM = (BOOL)state.range(1);
  bool fLargest = state.range(2) == 1;
  const std::string& strPath = fLargest ? (fJpeg ? strJpegLargest : strBmpLargest) : (fJpeg ? strJpeg : strBmp);
  long long cbPeakLoad = 0;
  ULONG cBits = 0, cy = fLargest ? 13000 : kHeight;
  for (auto _ : state) {
    long long cbBefore = 0;
    ULONG ulId = 0;
    ImageRecord* pimg = nullptr;
    // The largest picture the bound admits: from a height beyond it downwards until
    // the load is not refused for its size (refusals come before anything is made).
    do {
      if (fLargest && !WriteDeclaring(fJpeg, --cy)) break;
      cbBefore = cbInUse.load();
      cbPeak = cbBefore;
      LOADOPTIONS opt = {};
      opt.fPaletteManager = fPM;
      ulId = LoadImageFile(&pimg, strPath.c_str(), &opt);
    } while (fLargest && !pimg && ulId == MSG_NOT_ENOUGH_MEMORY && cy > 1);
    // The largest JPEG's data runs out long before its rows do: a warning, not a failure.
    if (!pimg || (ulId != 0 && !fLargest)) {
      state.SkipWithError("LoadImageFile failed");
      FreeImageRecord(pimg);
      break;
    }
    cbPeakLoad = cbPeak.load() - cbBefore;
    cBits = pimg->bmi.hdr.cBitCount;
    FreeImageRecord(pimg);
  }
  double cPixels = fLargest ? (double)kLargestWidth * cy : (double)kWidth * kHeight;
  ULONG cxRow = fLargest ? kLargestWidth : kWidth;
  // The buffers the pipeline names: pbBits (3 bytes per pixel) and pbFullColor, its
  // copy (3); with the palette manager also the quantiser's 8-bit output (1), and for a
  // JPEG no copy at all, since the quantiser's 24-bit input becomes pbFullColor.
  double cbNamed = cPixels * (fPM ? (fJpeg ? 3 + 1 : 3 + 3 + 1) : 3 + 3);
  state.counters["bytes_per_pixel"] = (double)cbPeakLoad / cPixels;
  state.counters["named_per_pixel"] = cbNamed / cPixels;
  state.counters["rest_in_rows"] = ((double)cbPeakLoad - cbNamed) / ImageStride(cxRow, 24);
  state.counters["peak_MB"] = (double)cbPeakLoad / 1e6;
  state.counters["of_bound"] = (double)cbPeakLoad / (double)IMG_MAX_LOAD_BYTES;
  state.counters["bits"] = cBits;
  state.counters["cy"] = cy;
  state.SetLabel(std::string(fLargest ? "largest admitted " : "12 Mpixel ") + (fJpeg ? "JPEG" : "BMP") +
                 (fPM ? " palette manager" : " true colour"));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char szDir[] = "/tmp/ogle-bench-mem-XXXXXX";
  if (!mkdtemp(szDir)) return 1;
  strDir = szDir;
  strJpeg = strDir + "/big.jpg";
  strBmp = strDir + "/big.bmp";
  strJpegLargest = strDir + "/largest.jpg";
  strBmpLargest = strDir + "/largest.bmp";
  {
    std::vector<BYTE> abRGB;
    MakePicture(abRGB);
    if (!WriteJpeg(strJpeg, abRGB) || !WriteBmp(strBmp, abRGB)) {
      fprintf(stderr, "cannot write the benchmark pictures\n");
      return 1;
    }
  }
  benchmark::RegisterBenchmark("LoadImageFilePeakMemory", BM_LoadImageFilePeak)
      ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
      ->ArgNames({"bmp", "pm", "largest"})
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  unlink(strJpeg.c_str());
  unlink(strBmp.c_str());
  unlink(strJpegLargest.c_str());
  unlink(strBmpLargest.c_str());
  rmdir(szDir);
  benchmark::Shutdown();
  return 0;
}
