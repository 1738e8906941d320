// Flip, mirror and quarter turns of an image's pixel data: flip and mirror in place, the
// turns into new buffers so that a shortage of memory leaves the record as it was; and
// the scroll positions that keep the same part of the picture in view.
#include "viewer/image/transform.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "viewer/image/messages.h"

namespace {

// Rotations go through the picture in tiles of this many pixels square, so that the
// source rows a tile reads stay in the caches and the address translation buffers.
constexpr ULONG ROTATE_TILE = 64;

void SwapPixels(PBYTE pb1, PBYTE pb2, ULONG cbPixel) {
  BYTE ab[3];
  memcpy(ab, pb1, cbPixel);
  memcpy(pb1, pb2, cbPixel);
  memcpy(pb2, ab, cbPixel);
}

void SwapRows(PBYTE pbRow1, PBYTE pbRow2, size_t cb) {
  BYTE ab[4096];
  for (size_t ib = 0; ib < cb; ib += sizeof(ab)) {
    size_t cbPart = cb - ib < sizeof(ab) ? cb - ib : sizeof(ab);
    memcpy(ab, pbRow1 + ib, cbPart);
    memcpy(pbRow1 + ib, pbRow2 + ib, cbPart);
    memcpy(pbRow2 + ib, ab, cbPart);
  }
}

// Mirrors one row of pixels of CB bytes (the size known, so each swap is a few moves).
template <ULONG CB>
void MirrorRow(PBYTE pbRow, ULONG cx) {
  for (PBYTE pbLeft = pbRow, pbRight = pbRow + (size_t)(cx - 1) * CB; pbLeft < pbRight; pbLeft += CB, pbRight -= CB)
    SwapPixels(pbLeft, pbRight, CB);
}

// Copies cPixels pixels of CB bytes, reading every lStep bytes and writing one after another.
template <ULONG CB>
void CopyColumn(PBYTE pbDst, const BYTE* pbSrc, ptrdiff_t lStep, ULONG cPixels) {
  for (ULONG i = 0; i < cPixels; i++, pbDst += CB, pbSrc += lStep) memcpy(pbDst, pbSrc, CB);
}

// Destination row R, columns X0 to X1 - 1, of a quarter turn: one source column read
// from the bottom (clockwise: destination column X is source row X) or from the top.
struct ROTATION {
  const BYTE* pbSrc;
  PBYTE pbDst;
  ULONG cx, cy, cbPixel, cbSrcRow, cbDstRow;
  BOOL fClockwise;
};

void RotateRowPart(const ROTATION* prot, ULONG R, ULONG X0, ULONG X1) {
  ULONG xSrc = prot->fClockwise ? prot->cx - 1 - R : R;
  ULONG r0 = prot->fClockwise ? X0 : prot->cy - 1 - X0;
  ptrdiff_t lStep = prot->fClockwise ? (ptrdiff_t)prot->cbSrcRow : -(ptrdiff_t)prot->cbSrcRow;
  const BYTE* pbSrc = prot->pbSrc + (size_t)r0 * prot->cbSrcRow + (size_t)xSrc * prot->cbPixel;
  PBYTE pbDst = prot->pbDst + (size_t)R * prot->cbDstRow + (size_t)X0 * prot->cbPixel;
  if (prot->cbPixel == 3)
    CopyColumn<3>(pbDst, pbSrc, lStep, X1 - X0);
  else
    CopyColumn<1>(pbDst, pbSrc, lStep, X1 - X0);
}

void RotateTile(const ROTATION* prot, ULONG R0, ULONG X0) {
  ULONG R1 = R0 + ROTATE_TILE < prot->cx ? R0 + ROTATE_TILE : prot->cx;
  ULONG X1 = X0 + ROTATE_TILE < prot->cy ? X0 + ROTATE_TILE : prot->cy;
  for (ULONG R = R0; R < R1; R++) RotateRowPart(prot, R, X0, X1);
}

}  // namespace

void FlipPixels(PBYTE pb, ULONG cx, ULONG cy, ULONG cbPixel, ULONG ulTransform) {
  ULONG cbRow = ImageStride(cx, cbPixel * 8);
  if (ulTransform == TRANSFORM_FLIP) {
    for (ULONG r = 0; r < cy / 2; r++)
      SwapRows(pb + (size_t)r * cbRow, pb + (size_t)(cy - 1 - r) * cbRow, (size_t)cx * cbPixel);
  } else {
    for (ULONG r = 0; r < cy; r++) {
      if (cbPixel == 3)
        MirrorRow<3>(pb + (size_t)r * cbRow, cx);
      else
        MirrorRow<1>(pb + (size_t)r * cbRow, cx);
    }
  }
}

void RotatePixels(const BYTE* pbSrc, PBYTE pbDst, ULONG cx, ULONG cy, ULONG cbPixel, BOOL fClockwise) {
  ROTATION rot = {pbSrc,     pbDst, cx, cy, cbPixel, ImageStride(cx, cbPixel * 8), ImageStride(cy, cbPixel * 8),
                  fClockwise};
  for (ULONG R0 = 0; R0 < cx; R0 += ROTATE_TILE)
    for (ULONG X0 = 0; X0 < cy; X0 += ROTATE_TILE) RotateTile(&rot, R0, X0);
  for (ULONG R = 0; R < cx; R++)
    memset(pbDst + (size_t)R * rot.cbDstRow + (size_t)cy * cbPixel, 0, rot.cbDstRow - (size_t)cy * cbPixel);
}

ULONG TransformImageData(ImageRecord* pimg, ULONG ulTransform, PFNPIXELALLOC pfnAlloc) {
  ULONG cx = pimg->bmi.hdr.cx, cy = pimg->bmi.hdr.cy;
  BOOL f24 = pimg->bmi.hdr.cBitCount == 24;
  ULONG cbPixel = f24 ? 3 : 1;
  BOOL fOriginal = f24 && pimg->pbOriginal;
  if (ulTransform == TRANSFORM_FLIP || ulTransform == TRANSFORM_MIRROR) {
    FlipPixels(pimg->pbBits, cx, cy, cbPixel, ulTransform);
    if (fOriginal) FlipPixels(pimg->pbOriginal, cx, cy, cbPixel, ulTransform);
    return 0;
  }
  size_t cb = (size_t)ImageBufferBytes(cy, cx, f24 ? 24 : 8);
  PBYTE pbBits = (PBYTE)pfnAlloc(cb ? cb : 1);
  PBYTE pbOriginal = fOriginal && pbBits ? (PBYTE)pfnAlloc(cb ? cb : 1) : NULL;
  if (!pbBits || (fOriginal && !pbOriginal)) {
    free(pbBits);
    return MSG_NOT_ENOUGH_MEMORY;
  }
  BOOL fClockwise = ulTransform == TRANSFORM_ROTATE_CW;
  RotatePixels(pimg->pbBits, pbBits, cx, cy, cbPixel, fClockwise);
  free(pimg->pbBits);
  pimg->pbBits = pbBits;
  if (fOriginal) {
    RotatePixels(pimg->pbOriginal, pbOriginal, cx, cy, cbPixel, fClockwise);
    free(pimg->pbOriginal);
    pimg->pbOriginal = pbOriginal;
  }
  pimg->bmi.hdr.cx = cy;
  pimg->bmi.hdr.cy = cx;
  return 0;
}

LONG FlippedScrollPos(LONG lPos, LONG lMax) { return lMax - lPos; }

void RotationViewFractions(BOOL fClockwise, LONG lHPos, LONG lHMax, LONG lVPos, LONG lVMax, double* pfx, double* pfy) {
  *pfx = lHMax == 0 ? 0.0 : (double)(fClockwise ? lHPos : lHMax - lHPos) / lHMax;
  *pfy = lVMax == 0 ? 0.0 : (double)(fClockwise ? lVMax - lVPos : lVPos) / lVMax;
}

void RotatedScrollPositions(double fx, double fy, LONG lHMax, LONG lVMax, LONG* plHPos, LONG* plVPos) {
  *plHPos = (LONG)floor(lHMax * fy + 0.5);
  *plVPos = (LONG)floor(lVMax * fx + 0.5);
}
