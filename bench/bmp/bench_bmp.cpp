// Benchmark of the BMP reader on 12-megapixel (4000 x 3000) files, each beside the floor
// of its work in alternating pairs: ReadBMP of 24-bit and 8-bit uncompressed files
// against reading the pixel data into a buffer, and of run-dominated RLE8 and RLE4 files
// against reading the file and filling the output buffer. Page faults are kept out of
// both sides: the heap keeps freed blocks (no mmap, no trimming), so every run after the
// first reuses touched memory on both sides.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "bench/pairs.h"
#include "viewer/image/imagerec.h"

namespace {

using bench_pairs::Paired;

constexpr ULONG CX = 4000, CY = 3000;

enum FILEKIND { KIND_24, KIND_8, KIND_RLE8, KIND_RLE8_GRAPHIC, KIND_RLE4, KIND_COUNT };
const char* const apszKind[KIND_COUNT] = {"24-bit", "8-bit", "RLE8 short runs", "RLE8 desktop graphic",
                                          "RLE4 short runs"};
// The real picture behind the graphic's file (ImageMagick reduces it to 256 colours and
// writes it with RLE8); without it or ImageMagick that file is left out.
constexpr const char* kGraphic = "/usr/share/backgrounds/mate/desktop/Float-into-MATE.png";
std::string g_astrPath[KIND_COUNT];
Paired g_ast[KIND_COUNT];

typedef std::vector<uint8_t> Bytes;

// Appends ul in cb bytes, least significant first (bytes beyond the fourth are 0).
void PutLE(Bytes* pb, uint32_t ul, int cb) {
  for (int i = 0; i < cb; i++) pb->push_back(i < 4 ? (uint8_t)(ul >> (8 * i)) : 0);
}

// A Windows bitmap: file header, 40-byte information header, colour table, pixel data.
Bytes Bitmap(ULONG cBits, ULONG ulCompression, const Bytes& pixels) {
  ULONG cTable = cBits <= 8 ? 1u << cBits : 0;
  ULONG offBits = 14 + 40 + 4 * cTable;
  Bytes b = {'B', 'M'};
  // File header: size, two reserved words, pixel offset; information header: its size,
  // width, height, planes, bits, compression, then five fields left 0.
  PutLE(&b, offBits + (ULONG)pixels.size(), 4);
  PutLE(&b, 0, 4);
  PutLE(&b, offBits, 4);
  const uint32_t aulInfo[][2] = {{40, 4}, {CX, 4}, {CY, 4}, {1, 2}, {cBits, 2}, {ulCompression, 4}};
  for (const auto& f : aulInfo) PutLE(&b, f[0], (int)f[1]);
  PutLE(&b, 0, 20);
  for (ULONG i = 0; i < cTable; i++) {
    b.push_back((uint8_t)i);
    b.push_back((uint8_t)(255 - i));
    b.push_back((uint8_t)(i * 7));
    b.push_back(0);
  }
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// A smooth picture with fine detail, as 24-bit or 8-bit rows.
Bytes Uncompressed(ULONG cBits) {
  ULONG cbRow = ImageStride(CX, cBits);
  Bytes px((size_t)cbRow * CY);
  for (ULONG y = 0; y < CY; y++)
    for (ULONG x = 0; x < CX; x++) {
      uint8_t* pb = &px[(size_t)y * cbRow + x * (cBits / 8)];
      pb[0] = (uint8_t)(x * 255 / CX + ((x ^ y) & 7));
      if (cBits == 24) {
        pb[1] = (uint8_t)(y * 255 / CY);
        pb[2] = (uint8_t)((x ^ y) & 255);
      }
    }
  return px;
}

// Run-dominated data: each row a sequence of runs whose lengths are mostly short (1 to
// 4 pixels), some longer (to 16 and to 64), with a literal group now and then (one in
// ten), ended by an end of line; an end of bitmap at the end. cPerByte is 1 for RLE8
// and 2 for RLE4 (runs of two alternating nibbles).
Bytes RunLength(ULONG cPerByte) {
  Bytes px;
  uint32_t seed = 2024;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (ULONG y = 0; y < CY; y++) {
    ULONG x = 0;
    while (x < CX) {
      uint32_t r = next(100);
      ULONG n = r < 60 ? 1 + next(4) : r < 90 ? 5 + next(12) : 17 + next(48);
      if (n > CX - x) n = CX - x;
      if (next(10) == 0 && n >= 3) {
        px.push_back(0);
        px.push_back((uint8_t)n);
        ULONG cb = (n + cPerByte - 1) / cPerByte;
        for (ULONG i = 0; i < cb; i++) px.push_back((uint8_t)next(256));
        if (cb & 1) px.push_back(0);
      } else {
        px.push_back((uint8_t)n);
        px.push_back((uint8_t)next(256));
      }
      x += n;
    }
    px.push_back(0);
    px.push_back(0);
  }
  px.push_back(0);
  px.push_back(1);
  return px;
}

bool WriteFile(const std::string& path, const Bytes& b) {
  FILE* hf = fopen(path.c_str(), "wb");
  if (!hf) return false;
  bool fOk = fwrite(b.data(), 1, b.size(), hf) == b.size();
  return fclose(hf) == 0 && fOk;
}

bool WriteFiles(const std::string& strDir) {
  const Bytes ab[KIND_COUNT] = {Bitmap(24, 0, Uncompressed(24)),
                                Bitmap(8, 0, Uncompressed(8)),
                                Bitmap(8, 1, RunLength(1)),
                                {},
                                Bitmap(4, 2, RunLength(2))};
  for (int k = 0; k < KIND_COUNT; k++) {
    std::string path = strDir + "/" + std::to_string(k) + ".bmp";
    if (k == KIND_RLE8_GRAPHIC) {
      std::string cmd = std::string("convert '") + kGraphic +
                        "' -resize '4000x3000!' -dither None -colors 256 -type Palette -compress RLE 'BMP3:" + path +
                        "' 2>/dev/null";
      if (std::filesystem::exists(kGraphic) && system(cmd.c_str()) == 0) g_astrPath[k] = path;
      continue;
    }
    if (!WriteFile(path, ab[k])) return false;
    g_astrPath[k] = path;
  }
  return true;
}

// ---- The two sides ----------------------------------------------------------------------

BOOL NoStop(ULONG, ULONG, ULONG) { return 0; }

// ReadBMP as the loader calls it (with a progress callback that never stops).
bool ReadBitmap(const std::string& path) {
  FILE* hf = fopen(path.c_str(), "rb");
  if (!hf) return false;
  ImageRecord* pimg = AllocImageRecord();
  pimg->hf = hf;
  fseek(hf, 0, SEEK_END);
  pimg->cbFile = (ULONG)ftell(hf);
  fseek(hf, 0, SEEK_SET);
  pimg->cbReadBuffer = 32768;
  pimg->pfnProgress = NoStop;
  ReadBMP(pimg);
  bool fOk = pimg->ulError == 0 && pimg->pbBits;
  if (fOk) benchmark::DoNotOptimize(pimg->pbBits[0]);
  FreeImageRecord(pimg);
  fclose(hf);
  return fOk;
}

// The floor: open the file, read its headers, make an output buffer (as ReadBMP makes
// pbBits, without clearing it), then for uncompressed data read the pixel data into it;
// for run-length data read the rest of the file into a buffer and fill the output buffer
// once.
bool Floor(const std::string& path, bool fRunLength) {
  static Bytes abFile;
  FILE* hf = fopen(path.c_str(), "rb");
  if (!hf) return false;
  uint8_t abHead[54];
  bool fOk = fread(abHead, 1, sizeof abHead, hf) == sizeof abHead;
  ULONG cBits = abHead[28], offBits = abHead[10] | abHead[11] << 8 | abHead[12] << 16 | (ULONG)abHead[13] << 24;
  size_t cb = ImageBufferBytes(CX, CY, cBits == 24 ? 24 : 8);
  fseek(hf, offBits, SEEK_SET);
  PBYTE pbOut = AllocPixelBuffer(cb, 0);
  if (fRunLength) {
    abFile.resize(cb);
    size_t cbRead = fread(abFile.data(), 1, abFile.size(), hf);
    memset(pbOut, abFile[cbRead / 2], cb);
  } else {
    fOk = fOk && fread(pbOut, 1, cb, hf) == cb;
  }
  benchmark::DoNotOptimize(pbOut[cb - 1]);
  free(pbOut);
  fclose(hf);
  return fOk;
}

void BM_ReadBMP_vs_Floor(benchmark::State& state) {
  int k = (int)state.range(0);
  if (g_astrPath[k].empty()) {
    state.SkipWithError("no such file");
    return;
  }
  bool fRunLength = k >= KIND_RLE8;
  for (auto _ : state)
    g_ast[k] = bench_pairs::run_pairs(
        41, [k] { return ReadBitmap(g_astrPath[k]); }, [k, fRunLength] { return Floor(g_astrPath[k], fRunLength); });
  bench_pairs::set_counters(state, g_ast[k]);
  state.SetLabel(apszKind[k]);
}

BENCHMARK(BM_ReadBMP_vs_Floor)
    ->DenseRange(0, KIND_COUNT - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// What page faults cost that the pairs keep out: making and filling a fresh buffer of
// cb bytes from the kernel (the median of 7), in milliseconds.
double FreshBufferMilliseconds(size_t cb) {
  std::vector<double> v;
  for (int i = 0; i < 7; i++) {
    auto t0 = std::chrono::steady_clock::now();
    void* pv = mmap(nullptr, cb, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pv == MAP_FAILED) return 0;
    memset(pv, 1, cb);
    v.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    munmap(pv, cb);
  }
  return bench_pairs::median(v);
}

}  // namespace

int main(int argc, char** argv) {
  // Freed blocks stay in the heap for the next run: no side pays page faults after the
  // first (warm-up) pair.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 64 << 20);
  std::string tmpl = (std::filesystem::temp_directory_path() / "bench_bmp_XXXXXX").string();
  std::vector<char> sz(tmpl.begin(), tmpl.end());
  sz.push_back(0);
  if (!mkdtemp(sz.data())) return 1;
  if (!WriteFiles(sz.data())) {
    fprintf(stderr, "bench_bmp: cannot write the bitmaps\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  printf(
      "4000 x 3000 bitmaps; page faults kept out of both sides (freed blocks reused); a fresh output\n"
      "buffer would add %.2f ms (8-bit, 12 MB) or %.2f ms (24-bit, 36 MB) of page faults to each side\n",
      FreshBufferMilliseconds(ImageBufferBytes(CX, CY, 8)), FreshBufferMilliseconds(ImageBufferBytes(CX, CY, 24)));
  const double adGoal[KIND_COUNT] = {1.5, 1.5, 5, 5, 0};
  for (int k = 0; k < KIND_COUNT; k++) {
    if (g_astrPath[k].empty()) continue;
    std::error_code ec;
    std::string name = std::string("ReadBMP ") + apszKind[k] + " (" +
                       std::to_string(std::filesystem::file_size(g_astrPath[k], ec) / 1000) + " kB) / floor";
    bench_pairs::print(name, g_ast[k], adGoal[k]);
  }
  std::filesystem::remove_all(sz.data());
  benchmark::Shutdown();
  return 0;
}
