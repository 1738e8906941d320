// The JPEG path beside its peers, each comparison run as alternating pairs (ours, peer)
// in one run with the median of the pair ratios: LoadImageFile's whole work against the
// JPEG library decoding the same 12-megapixel file to BGR; LoadJPEG against the library's
// plain YCbCr decode; the palette-manager load against the library's two-pass quantiser,
// in process and as whole processes; ogle-decode against djpeg as whole processes with
// their peak memory; the quantisers' PSNR on real photographs; CountTrueColors in ns per
// pixel beside a plain heap sort.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <jpeglib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/pairs.h"
#include "viewer/image/color.h"
#include "viewer/image/imagerec.h"
#include "viewer/image/loader.h"

extern char** environ;

namespace {

using bench_pairs::Paired;

constexpr int kWidth = 4000, kHeight = 3000;
constexpr const char* kPhotoDir = "/usr/share/backgrounds/mate";

std::string g_strDir, g_strJpeg, g_strSource;
std::vector<std::string> g_vPhotos;  // real photographs for the PSNR table

// ---- Processes ------------------------------------------------------------------------------

// Runs a program, its output to /dev/null; the exit status, or -1 when it did not run or
// was killed.
int Run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& s : argv) args.push_back(const_cast<char*>(s.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The peak resident set of a program in bytes, as /usr/bin/time reports it (a child of
// this process would count this process's own memory from before its exec); 0 when it
// cannot be measured.
long PeakResident(const std::vector<std::string>& argv) {
  std::string strOut = g_strDir + "/time.txt";
  std::vector<std::string> args = {"/usr/bin/time", "-f", "%M", "-o", strOut};
  args.insert(args.end(), argv.begin(), argv.end());
  if (Run(args) != 0) return 0;
  FILE* hf = fopen(strOut.c_str(), "r");
  long cKB = 0;
  if (hf) {
    if (fscanf(hf, "%ld", &cKB) != 1) cKB = 0;
    fclose(hf);
  }
  return cKB * 1024;
}

// ---- Fixtures -------------------------------------------------------------------------------

// A photograph-like picture for machines without the photographs: smooth shading, edges,
// texture and noise.
bool MakeSyntheticPicture(const std::string& path) {
  FILE* hf = fopen(path.c_str(), "wb");
  if (!hf) return false;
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
      for (int k = 0; k < 3; k++) row[3 * x + k] = (BYTE)(v[k] < 0 ? 0 : v[k] > 255 ? 255 : v[k]);
    }
    fwrite(row.data(), 1, row.size(), hf);
  }
  return fclose(hf) == 0;
}

// The real photographs installed with the desktop backgrounds, largest first.
std::vector<std::string> FindPhotos() {
  std::vector<std::pair<uintmax_t, std::string>> v;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(kPhotoDir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::string p = it->path().string();
    if (it->is_regular_file() && p.size() > 4 && p.compare(p.size() - 4, 4, ".jpg") == 0)
      v.push_back({it->file_size(), p});
  }
  std::sort(v.rbegin(), v.rend());
  std::vector<std::string> out;
  for (auto& e : v) out.push_back(e.second);
  return out;
}

// The 12-megapixel baseline file: the largest photograph scaled to 4000 x 3000 (or the
// synthetic picture), coded by cjpeg at quality 90 with its default 2 x 2 chroma sampling.
bool Setup() {
  if (!g_strJpeg.empty()) return true;
  std::string tmpl = (std::filesystem::temp_directory_path() / "ogle-bench-jpeg-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) return false;
  g_strDir = buf.data();
  std::string ppm = g_strDir + "/big.ppm";
  g_strJpeg = g_strDir + "/big.jpg";
  g_vPhotos = FindPhotos();
  bool fPicture = false;
  if (!g_vPhotos.empty()) {
    g_strSource = g_vPhotos[0];
    fPicture = Run({"convert", g_strSource, "-resize", "4000x3000!", "ppm:" + ppm}) == 0;
  }
  if (!fPicture) {
    g_strSource = "synthetic picture";
    fPicture = MakeSyntheticPicture(ppm);
  }
  bool fOk = fPicture && Run({"cjpeg", "-quality", "90", "-outfile", g_strJpeg, ppm}) == 0;
  std::filesystem::remove(ppm);
  return fOk;
}

void Cleanup() {
  if (!g_strDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(g_strDir, ec);
  }
}

ULONG FileSize(const std::string& path) {
  std::error_code ec;
  return (ULONG)std::filesystem::file_size(path, ec);
}

// ---- The sides ------------------------------------------------------------------------------

// LoadImageFile without progress, as the viewer's loader runs it; the record is freed.
bool LoadWhole(const std::string& path, BOOL fPaletteManager) {
  LOADOPTIONS opt = {};
  opt.fPaletteManager = fPaletteManager;
  ImageRecord* pimg = NULL;
  ULONG ulId = LoadImageFile(&pimg, path.c_str(), &opt);
  bool fOk = pimg && ulId == 0 && pimg->pbBits;
  if (pimg) benchmark::DoNotOptimize(pimg->pbBits[0]);
  FreeImageRecord(pimg);
  return fOk;
}

// LoadJPEG alone on an open file.
bool DecodeOnly(const std::string& path) {
  ImageRecord* pimg = AllocImageRecord();
  pimg->hf = fopen(path.c_str(), "rb");
  pimg->cbFile = FileSize(path);
  pimg->cbReadBuffer = 32768;
  LoadJPEG(pimg);
  fclose(pimg->hf);
  bool fOk = pimg->pbBits && pimg->ulError == 0;
  benchmark::DoNotOptimize(pimg->pbBits);
  FreeImageRecord(pimg);
  return fOk;
}

// The library as an application would use it: default parameters and the colour space
// asked for, rows bottom-up into one buffer of padded rows made for the picture.
struct LIBDECODE {
  J_COLOR_SPACE cs;
  bool fQuantize = false;              // two-pass quantiser to 256 colours with Floyd-Steinberg dithering
  std::vector<BYTE>* pvRGB = nullptr;  // receives the picture as RGB, top row first
  bool fLoaderBuffer = false;          // the buffer made as the loader makes its buffers
};

bool LibraryDecode(const std::string& path, const LIBDECODE& ld) {
  FILE* hf = fopen(path.c_str(), "rb");
  if (!hf) return false;
  jpeg_decompress_struct d;
  jpeg_error_mgr e;
  d.err = jpeg_std_error(&e);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, hf);
  jpeg_read_header(&d, TRUE);
  d.out_color_space = ld.cs;
  if (ld.fQuantize) {
    d.quantize_colors = TRUE;
    d.desired_number_of_colors = 256;
    d.two_pass_quantize = TRUE;
    d.dither_mode = JDITHER_FS;
  }
  jpeg_start_decompress(&d);
  size_t cbPixel = (size_t)d.output_components;
  size_t cbRow = ((size_t)d.output_width * cbPixel + 3) & ~(size_t)3;
  size_t cb = cbRow * d.output_height;
  BYTE* pb = ld.fLoaderBuffer ? AllocPixelBuffer(cb, 0) : (BYTE*)malloc(cb);
  while (d.output_scanline < d.output_height) {
    JSAMPROW rows[16];
    for (JDIMENSION i = 0; i < 16; i++) {
      JDIMENSION y = std::min<JDIMENSION>(d.output_scanline + i, d.output_height - 1);
      rows[i] = pb + cbRow * (d.output_height - 1 - y);
    }
    jpeg_read_scanlines(&d, rows, 16);
  }
  if (ld.pvRGB) {
    ld.pvRGB->resize((size_t)d.output_width * d.output_height * 3);
    for (JDIMENSION y = 0; y < d.output_height; y++) {
      const BYTE* pr = pb + cbRow * (d.output_height - 1 - y);
      BYTE* po = ld.pvRGB->data() + (size_t)y * d.output_width * 3;
      for (JDIMENSION x = 0; x < d.output_width; x++)
        for (int k = 0; k < 3; k++) po[3 * x + k] = ld.fQuantize ? d.colormap[k][pr[x]] : pr[3 * x + k];
    }
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  fclose(hf);
  benchmark::DoNotOptimize(pb[0]);
  free(pb);
  return true;
}

// ---- Paired benchmarks ----------------------------------------------------------------------

Paired g_stLoader, g_stLoaderBuffer, g_stDecoder, g_stQuantIn, g_stQuantProc, g_stDecodeProc, g_stCount;
long g_cbPeakOgle = 0, g_cbPeakDjpeg = 0, g_cbPeakOglePM = 0, g_cbPeakDjpeg256 = 0;

template <class FA, class FB>
void RunPaired(benchmark::State& state, Paired* pst, int cPairs, FA fnA, FB fnB) {
  if (!Setup()) {
    state.SkipWithError("fixture");
    return;
  }
  for (auto _ : state) *pst = bench_pairs::run_pairs(cPairs, fnA, fnB);
  bench_pairs::set_counters(state, *pst);
}

// LoadImageFile's whole work without the palette manager (decoding, pbFullColor with
// the decoded values, conversion to BGR) against the library decoding to BGR.
void BM_LoadImageFile_vs_LibraryBGR(benchmark::State& state) {
  RunPaired(
      state, &g_stLoader, 15, [] { return LoadWhole(g_strJpeg, 0); },
      [] { return LibraryDecode(g_strJpeg, {JCS_EXT_BGR}); });
}

// The same with the library's buffer made as the loader makes its pixel buffers
// (AllocPixelBuffer), so that only the work differs.
void BM_LoadImageFile_vs_LibraryBGRLoaderBuffer(benchmark::State& state) {
  LIBDECODE ld = {JCS_EXT_BGR};
  ld.fLoaderBuffer = true;
  RunPaired(
      state, &g_stLoaderBuffer, 15, [] { return LoadWhole(g_strJpeg, 0); },
      [ld] { return LibraryDecode(g_strJpeg, ld); });
}

void BM_LoadJPEG_vs_LibraryYCbCr(benchmark::State& state) {
  RunPaired(
      state, &g_stDecoder, 15, [] { return DecodeOnly(g_strJpeg); },
      [] { return LibraryDecode(g_strJpeg, {JCS_YCbCr}); });
}

// Both quantisers in this process on the same file: LoadImageFile with the palette
// manager against the library's two-pass quantiser to 256 colours, dithered.
void BM_PaletteLoad_vs_LibraryQuantiser(benchmark::State& state) {
  LIBDECODE ld = {JCS_RGB, true};
  RunPaired(
      state, &g_stQuantIn, 7, [] { return LoadWhole(g_strJpeg, 1); }, [ld] { return LibraryDecode(g_strJpeg, ld); });
}

// Both as whole processes writing the 256-colour picture to a file; then the peak
// memory of each, measured apart.
void BM_OgleDecodePM_vs_Djpeg256(benchmark::State& state) {
  std::vector<std::string> ours = {OGLE_DECODE, "--palette-manager", g_strJpeg, g_strDir + "/out.pam"};
  std::vector<std::string> peer = {"djpeg", "-colors", "256", "-outfile", g_strDir + "/out.ppm", g_strJpeg};
  RunPaired(
      state, &g_stQuantProc, 7, [&] { return Run(ours) == 0; }, [&] { return Run(peer) == 0; });
  g_cbPeakOglePM = PeakResident(ours);
  g_cbPeakDjpeg256 = PeakResident(peer);
}

// ogle-decode FILE OUT against djpeg writing the true-colour picture, as whole processes;
// then the peak memory of each, measured apart.
void BM_OgleDecode_vs_Djpeg(benchmark::State& state) {
  std::vector<std::string> ours = {OGLE_DECODE, g_strJpeg, g_strDir + "/out.pam"};
  std::vector<std::string> peer = {"djpeg", "-outfile", g_strDir + "/out.ppm", g_strJpeg};
  RunPaired(
      state, &g_stDecodeProc, 15, [&] { return Run(ours) == 0; }, [&] { return Run(peer) == 0; });
  g_cbPeakOgle = PeakResident(ours);
  g_cbPeakDjpeg = PeakResident(peer);
}

// ---- CountTrueColors ------------------------------------------------------------------------

std::vector<BYTE> g_abValues;  // 12 megapixels of decoded Y, Cb, Cr, packed

bool SetupValues() {
  if (!g_abValues.empty()) return true;
  if (!Setup()) return false;
  ImageRecord* pimg = AllocImageRecord();
  pimg->hf = fopen(g_strJpeg.c_str(), "rb");
  pimg->cbFile = FileSize(g_strJpeg);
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
inline uint32_t Key(const BYTE* p) { return (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0]; }

void SiftDown(BYTE* pb, size_t i, size_t n) {
  BYTE t[3] = {pb[3 * i], pb[3 * i + 1], pb[3 * i + 2]};
  uint32_t k = Key(t);
  for (;;) {
    size_t c = 2 * i + 1;
    if (c >= n) break;
    if (c + 1 < n && Key(pb + 3 * c) > Key(pb + 3 * (c + 1))) c++;
    if (k <= Key(pb + 3 * c)) break;
    memcpy(pb + 3 * i, pb + 3 * c, 3);
    i = c;
  }
  memcpy(pb + 3 * i, t, 3);
}

ULONG HeapSortCount(BYTE* pb, size_t n) {
  for (size_t p = n / 2; p-- > 0;) SiftDown(pb, p, n);
  for (size_t end = n - 1; end >= 1; end--) {
    BYTE t[3];
    memcpy(t, pb, 3);
    memcpy(pb, pb + 3 * end, 3);
    memcpy(pb + 3 * end, t, 3);
    SiftDown(pb, 0, end);
  }
  ULONG c = 1;
  for (size_t i = 1; i < n; i++) c += memcmp(pb + 3 * (i - 1), pb + 3 * i, 3) != 0;
  return c;
}

// Each side sorts a fresh copy of the values; the copy is part of both sides' time.
void BM_CountTrueColors_vs_HeapSort(benchmark::State& state) {
  if (!SetupValues()) {
    state.SkipWithError("fixture");
    return;
  }
  size_t n = g_abValues.size() / 3;
  std::vector<BYTE> work(g_abValues.size());
  ULONG cOurs = 0, cHeap = 0;
  for (auto _ : state)
    g_stCount = bench_pairs::run_pairs(
        3,
        [&] {
          memcpy(work.data(), g_abValues.data(), work.size());
          cOurs = CountTrueColors(work.data(), (ULONG)n);
          return true;
        },
        [&] {
          memcpy(work.data(), g_abValues.data(), work.size());
          cHeap = HeapSortCount(work.data(), n);
          return true;
        });
  bench_pairs::set_counters(state, g_stCount);
  if (cOurs != cHeap) state.SkipWithError("the counts differ");
  state.counters["colours"] = cOurs;
}

BENCHMARK(BM_LoadImageFile_vs_LibraryBGR)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_LoadImageFile_vs_LibraryBGRLoaderBuffer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_LoadJPEG_vs_LibraryYCbCr)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_OgleDecode_vs_Djpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PaletteLoad_vs_LibraryQuantiser)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_OgleDecodePM_vs_Djpeg256)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_CountTrueColors_vs_HeapSort)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// ---- PSNR on real photographs ---------------------------------------------------------------

double Psnr(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double se = 0;
  for (size_t i = 0; i < a.size(); i++) {
    double d = (double)a[i] - b[i];
    se += d * d;
  }
  double mse = se / (double)a.size();
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The 8-bit record shown through its colour table, top row first.
std::vector<BYTE> RecordRGB(const ImageRecord* p) {
  ULONG cx = p->bmi.hdr.cx, cy = p->bmi.hdr.cy;
  std::vector<BYTE> v((size_t)cx * cy * 3);
  size_t cbRow = ImageStride(cx, 8);
  for (ULONG y = 0; y < cy; y++) {
    const BYTE* pb = p->pbBits + (size_t)(cy - 1 - y) * cbRow;
    for (ULONG x = 0; x < cx; x++) {
      const RGB2& c = p->bmi.argbColor[pb[x]];
      BYTE* o = &v[((size_t)y * cx + x) * 3];
      o[0] = c.bRed;
      o[1] = c.bGreen;
      o[2] = c.bBlue;
    }
  }
  return v;
}

// For each photograph: the PSNR of LoadImageFile's 256-colour picture and of the
// library's two-pass quantiser, both against the library's true-colour decode.
void PrintPsnrTable() {
  std::vector<std::string> v = g_vPhotos;
  if (v.empty()) v.push_back(g_strJpeg);
  printf("PSNR of 256-colour pictures against the true-colour decode (dB):\n");
  printf("  %-52s %10s %10s\n", "photograph", "ogle", "libjpeg");
  double sOurs = 0, sLib = 0;
  int c = 0;
  for (const std::string& path : v) {
    std::vector<BYTE> ref, lib;
    if (!LibraryDecode(path, {JCS_RGB, false, &ref}) || !LibraryDecode(path, {JCS_RGB, true, &lib})) continue;
    LOADOPTIONS opt = {};
    opt.fPaletteManager = 1;
    ImageRecord* pimg = NULL;
    LoadImageFile(&pimg, path.c_str(), &opt);
    if (!pimg || pimg->bmi.hdr.cBitCount != 8) {
      FreeImageRecord(pimg);
      continue;
    }
    double dOurs = Psnr(RecordRGB(pimg), ref), dLib = Psnr(lib, ref);
    FreeImageRecord(pimg);
    std::string name = std::filesystem::path(path).filename().string();
    printf("  %-52s %10.2f %10.2f\n", name.c_str(), dOurs, dLib);
    sOurs += dOurs;
    sLib += dLib;
    c++;
  }
  if (c) printf("  %-52s %10.2f %10.2f\n", "mean", sOurs / c, sLib / c);
}

void PrintPeak(const char* pszName, long cbPeak, double dRequired) {
  double cPixels = (double)kWidth * kHeight;
  printf("  %-36s %8.1f MB  %5.2f bytes per pixel", pszName, cbPeak / 1e6, cbPeak / cPixels);
  if (dRequired > 0) printf("  (required buffers: %.0f bytes per pixel)", dRequired);
  printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!Setup()) {
    fprintf(stderr, "bench_jpeg: cannot make the 12-megapixel file (cjpeg, ImageMagick)\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  printf("12-megapixel file: %s, scaled to %d x %d, cjpeg -quality 90\n", g_strSource.c_str(), kWidth, kHeight);
  bench_pairs::print("LoadImageFile / library decode to BGR (same process)", g_stLoader, 1.2);
  bench_pairs::print("LoadImageFile / library decode to BGR into a buffer made like the loader's", g_stLoaderBuffer, 0);
  bench_pairs::print("LoadJPEG / library decode to YCbCr (same process)", g_stDecoder, 1.05);
  bench_pairs::print("ogle-decode / djpeg (whole processes)", g_stDecodeProc, 1.5);
  bench_pairs::print("LoadImageFile palette manager / library two-pass quantiser (same process)", g_stQuantIn, 0);
  bench_pairs::print("ogle-decode --palette-manager / djpeg -colors 256 (whole processes)", g_stQuantProc, 0);
  bench_pairs::print("CountTrueColors / heap sort", g_stCount, 0);
  if (!g_stCount.ratios.empty())
    printf("CountTrueColors: %.2f ns per pixel\n", bench_pairs::median(g_stCount.a) * 1e9 / ((double)kWidth * kHeight));
  printf("Peak resident memory of the whole processes:\n");
  // ogle-decode holds pbBits and pbFullColor (3 bytes per pixel each); with the palette
  // manager pbBits (3, becoming pbFullColor) and the quantiser's 8-bit output (1).
  PrintPeak("ogle-decode", g_cbPeakOgle, 6);
  PrintPeak("djpeg", g_cbPeakDjpeg, 0);
  PrintPeak("ogle-decode --palette-manager", g_cbPeakOglePM, 4);
  PrintPeak("djpeg -colors 256", g_cbPeakDjpeg256, 0);
  PrintPsnrTable();
  benchmark::Shutdown();
  Cleanup();
  return 0;
}
