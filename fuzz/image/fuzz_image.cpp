// libFuzzer target for one of the image decoders, driven through LoadImageFile as the
// viewer loads a file: the input is written to a scratch file whose first two bytes are
// forced to the format's signature (FUZZ_FORMAT_GIF, _BMP or _JPEG at compile time).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "viewer/image/loader.h"

namespace {

char szScratch[64];

BOOL FuzzProgress(ULONG, ULONG, ULONG) { return 0; }

void RemoveScratch() {
  if (szScratch[0]) unlink(szScratch);
}

const char* ScratchName() {
  if (!szScratch[0]) {
    // In memory where the system has it: the file is written and read once per input.
    const char* pszDir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    snprintf(szScratch, sizeof(szScratch), "%s/ogle-fuzz-%ld.img", pszDir, (long)getpid());
    atexit(RemoveScratch);
  }
  return szScratch;
}

void ForceSignature(std::vector<uint8_t>& ab) {
  if (ab.size() < 2) ab.resize(2);
#if defined(FUZZ_FORMAT_GIF)
  ab[0] = 'G';
  ab[1] = 'I';
#elif defined(FUZZ_FORMAT_BMP)
  ab[0] = 'B';
  ab[1] = ab[1] == 'A' ? 'A' : 'M';
#elif defined(FUZZ_FORMAT_JPEG)
  ab[0] = 0xFF;
  ab[1] = 0xD8;
#else
#error "FUZZ_FORMAT_GIF, FUZZ_FORMAT_BMP or FUZZ_FORMAT_JPEG must be defined"
#endif
}

#if defined(FUZZ_FORMAT_JPEG)
// A mutated frame header easily declares millions of pixels, and decoding them, every one
// through the instrumented colour conversion, held the target to a few hundred executions per
// second whatever the input's length. So the frame sizes of the input are cut to at most
// JPEG_SIDE pixels a side, except in about one input in JPEG_FULL_SIZE, which keeps the sizes
// it declares and so still reaches the loader's size limits.
constexpr unsigned JPEG_SIDE = 32;
constexpr size_t JPEG_FULL_SIZE = 64;

bool IsFrameMarker(uint8_t b) { return b >= 0xC0 && b <= 0xCF && b != 0xC4 && b != 0xC8 && b != 0xCC; }

void CutSide(std::vector<uint8_t>& ab, size_t i) {
  unsigned n = (unsigned)ab[i] << 8 | ab[i + 1];
  if (n > JPEG_SIDE) {
    n = n % JPEG_SIDE + 1;
    ab[i] = (uint8_t)(n >> 8);
    ab[i + 1] = (uint8_t)n;
  }
}

// Cuts the height and width of every frame header in the input. The decoder skips bytes that
// are not a marker and tells of them, so frame headers are looked for everywhere rather than by
// walking the segments: in entropy-coded data a 0xFF is never followed by a frame marker's
// code, and where the bytes of some other segment look like one, changing them does no harm.
void CutFrameSizes(std::vector<uint8_t>& ab) {
  for (size_t i = 2; i + 9 <= ab.size(); i++) {
    if (ab[i] == 0xFF && IsFrameMarker(ab[i + 1])) {
      CutSide(ab, i + 5);  // height
      CutSide(ab, i + 7);  // width
    }
  }
}
#endif

// A hash of the input's bytes, which picks the inputs that take the slow paths. Chosen by the
// bytes rather than by the length, the mutants of an input that took one mostly do not, so
// the corpus does not fill up with them.
unsigned HashOf(const uint8_t* pb, size_t cb) {
  unsigned h = 2166136261u;
  for (size_t i = 0; i < cb; i++) h = (h ^ pb[i]) * 16777619u;
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pb, size_t cb) {
  unsigned h = HashOf(pb, cb);
  std::vector<uint8_t> ab(pb, pb + cb);
  ForceSignature(ab);
#if defined(FUZZ_FORMAT_JPEG)
  if (h / 64 % JPEG_FULL_SIZE != 0) CutFrameSizes(ab);
#endif
  FILE* hf = fopen(ScratchName(), "wb");
  if (!hf) return 0;
  fwrite(ab.data(), 1, ab.size(), hf);
  fclose(hf);

  std::atomic<BOOL> fCancel(0);
  LOADOPTIONS opt = {};
  // The quantising path for one input in 64: it costs many times a small decode.
  opt.fPaletteManager = h % 64 == 0;
  opt.pfCancelLoad = &fCancel;
  opt.pfnProgress = FuzzProgress;
  ImageRecord* pimg = NULL;
  LoadImageFile(&pimg, ScratchName(), &opt);
  if (pimg) {
    // Touch every pixel byte the record claims, so that a short buffer shows.
    ULONG cbRow = ImageStride(pimg->bmi.hdr.cx, pimg->bmi.hdr.cBitCount);
    volatile BYTE bSum = 0;
    size_t cbAll = (size_t)cbRow * pimg->bmi.hdr.cy;
    for (size_t i = 0; i < cbAll; i += 61) bSum = bSum + pimg->pbBits[i];
    if (cbAll) bSum = bSum + pimg->pbBits[cbAll - 1];
    FreeImageRecord(pimg);
  }
  return 0;
}
