// The image record's life: making a zero-filled record, freeing it with its buffers,
// the format-name table and the size bound the decoders apply before making pbBits.
#include "viewer/image/imagerec.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t CB_HUGE_PAGE = (size_t)2 << 20;

uint64_t RoundToHugePages(uint64_t cb) { return (cb + CB_HUGE_PAGE - 1) & ~(uint64_t)(CB_HUGE_PAGE - 1); }

}  // namespace

// A large buffer is rounded up to whole huge pages, and the mapping that aligned_alloc
// makes for it keeps up to one more (untouched) beyond its end.
uint64_t PixelBufferBytes(uint64_t cb) {
  if (cb < PIXEL_BUFFER_ALIGNED_BYTES) return cb ? cb : 1;
  return RoundToHugePages(cb) + CB_HUGE_PAGE;
}

PBYTE AllocPixelBuffer(size_t cb, BOOL fZero) {
  if (cb < PIXEL_BUFFER_ALIGNED_BYTES) return (PBYTE)(fZero ? calloc(1, cb ? cb : 1) : malloc(cb ? cb : 1));
  if (cb > SIZE_MAX - CB_HUGE_PAGE) return NULL;
  size_t cbRounded = (size_t)RoundToHugePages(cb);
  // Huge pages are not asked for: when the kernel has none at hand it compacts memory at the
  // first touch, which stalled a 36 MB buffer for up to 300 ms. Decoders fault their buffers in
  // ahead of the rows instead (prefault.h); a kernel that gives huge pages unasked still can.
  void* pv = aligned_alloc(CB_HUGE_PAGE, cbRounded);
  if (!pv) return NULL;
  if (fZero) memset(pv, 0, cb);
  return (PBYTE)pv;
}

ImageRecord* AllocImageRecord() {
  ImageRecord* pimg = (ImageRecord*)calloc(1, sizeof(ImageRecord));
  if (!pimg) return NULL;
  pimg->bmi.hdr.cbFix = 64;
  pimg->bmi.hdr.cPlanes = 1;
  pimg->bmi.hdr.cBitCount = 8;
  return pimg;
}

void FreeImageRecord(ImageRecord* pimg) {
  if (!pimg) return;
  free(pimg->pbBits);
  free(pimg->pbOriginal);
  free(pimg->pbFullColor);
  free(pimg);
}

static const char* const apszFormatName[] = {
    "Bitmap", "Pointer", "Icon", "GIF87a", "GIF89a", "JFIF",
};

const char* ImageFormatName(ULONG ulFormat) {
  if (ulFormat >= sizeof(apszFormatName) / sizeof(apszFormatName[0])) return "";
  return apszFormatName[ulFormat];
}

uint64_t ImageLoadBytes(ULONG cx, ULONG cy, ULONG cBitCount) {
  uint64_t cb8 = PixelBufferBytes(ImageBufferBytes(cx, cy, 8));
  if (cBitCount != 24) return cb8 + IMG_LOAD_FIXED_BYTES;
  uint64_t cbErrorRows = 2 * ((uint64_t)cx + 2) * 3 * sizeof(int32_t);
  return 2 * PixelBufferBytes(ImageBufferBytes(cx, cy, 24)) + cb8 + cbErrorRows + IMG_LOAD_FIXED_BYTES;
}

BOOL ImageSizeAcceptable(ULONG cx, ULONG cy, ULONG cBitCount, ULONG cbFile, uint64_t cbDecoder) {
  if (cbDecoder > IMG_MAX_LOAD_BYTES || ImageLoadBytes(cx, cy, cBitCount) > IMG_MAX_LOAD_BYTES - cbDecoder) return 0;
  uint64_t cb = ImageBufferBytes(cx, cy, cBitCount);
  return cb <= IMG_FILL_ALLOWANCE_BYTES + (uint64_t)cbFile * IMG_MAX_BYTES_PER_FILE_BYTE;
}
