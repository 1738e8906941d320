// Flip, mirror and quarter turns of an image's pixel data, done into new buffers so that
// a shortage of memory leaves the record as it was, and the scroll positions that keep
// the same part of the picture in view.
#include "viewer/image/transform.h"

#include <cmath>
#include <cstring>

#include "viewer/image/messages.h"

namespace {

BOOL IsRotation(ULONG ulTransform)
{
    return ulTransform == TRANSFORM_ROTATE_CW || ulTransform == TRANSFORM_ROTATE_CCW;
}

void CopyPixel(PBYTE pbDst, const BYTE *pbSrc, ULONG cbPixel)
{
    pbDst[0] = pbSrc[0];
    if (cbPixel == 3) {
        pbDst[1] = pbSrc[1];
        pbDst[2] = pbSrc[2];
    }
}

void ClearPadding(PBYTE pbRow, ULONG cbPixels, ULONG cbRow)
{
    memset(pbRow + cbPixels, 0, cbRow - cbPixels);
}

void MirrorRow(const BYTE *pbSrc, PBYTE pbDst, ULONG cx, ULONG cbPixel)
{
    for (ULONG x = 0; x < cx; x++)
        CopyPixel(pbDst + (size_t)(cx - 1 - x) * cbPixel, pbSrc + (size_t)x * cbPixel, cbPixel);
}

// Destination row r of a rotation reads one source column, x = xSrc, from the bottom
// (clockwise: destination column X is source row X) or from the top.
void RotateRow(const BYTE *pbSrc, PBYTE pbDst, ULONG xSrc, ULONG cySrc, ULONG cbSrcRow, ULONG cbPixel,
               BOOL fClockwise)
{
    const BYTE *pb = pbSrc + (size_t)xSrc * cbPixel;
    for (ULONG X = 0; X < cySrc; X++) {
        ULONG r = fClockwise ? X : cySrc - 1 - X;
        CopyPixel(pbDst + (size_t)X * cbPixel, pb + (size_t)r * cbSrcRow, cbPixel);
    }
}

}  // namespace

void TransformPixels(const BYTE *pbSrc, PBYTE pbDst, ULONG cx, ULONG cy, ULONG cbPixel, ULONG ulTransform)
{
    ULONG cBits = cbPixel == 3 ? 24 : 8;
    ULONG cbSrcRow = ImageStride(cx, cBits);
    BOOL fRotate = IsRotation(ulTransform);
    ULONG cxDst = fRotate ? cy : cx, cyDst = fRotate ? cx : cy;
    ULONG cbDstRow = ImageStride(cxDst, cBits);
    for (ULONG r = 0; r < cyDst; r++) {
        PBYTE pbRow = pbDst + (size_t)r * cbDstRow;
        if (ulTransform == TRANSFORM_FLIP)
            memcpy(pbRow, pbSrc + (size_t)(cy - 1 - r) * cbSrcRow, (size_t)cx * cbPixel);
        else if (ulTransform == TRANSFORM_MIRROR)
            MirrorRow(pbSrc + (size_t)r * cbSrcRow, pbRow, cx, cbPixel);
        else if (ulTransform == TRANSFORM_ROTATE_CW)
            RotateRow(pbSrc, pbRow, cx - 1 - r, cy, cbSrcRow, cbPixel, TRUE);
        else
            RotateRow(pbSrc, pbRow, r, cy, cbSrcRow, cbPixel, FALSE);
        ClearPadding(pbRow, cxDst * cbPixel, cbDstRow);
    }
}

ULONG TransformImageData(ImageRecord *pimg, ULONG ulTransform, PFNPIXELALLOC pfnAlloc)
{
    ULONG cx = pimg->bmi.hdr.cx, cy = pimg->bmi.hdr.cy;
    BOOL f24 = pimg->bmi.hdr.cBitCount == 24;
    ULONG cbPixel = f24 ? 3 : 1;
    BOOL fRotate = IsRotation(ulTransform);
    size_t cb = (size_t)ImageBufferBytes(fRotate ? cy : cx, fRotate ? cx : cy, f24 ? 24 : 8);
    BOOL fOriginal = f24 && pimg->pbOriginal;
    PBYTE pbBits = (PBYTE)pfnAlloc(cb ? cb : 1);
    PBYTE pbOriginal = fOriginal && pbBits ? (PBYTE)pfnAlloc(cb ? cb : 1) : NULL;
    if (!pbBits || (fOriginal && !pbOriginal)) {
        free(pbBits);
        return MSG_NOT_ENOUGH_MEMORY;
    }
    TransformPixels(pimg->pbBits, pbBits, cx, cy, cbPixel, ulTransform);
    free(pimg->pbBits);
    pimg->pbBits = pbBits;
    if (fOriginal) {
        TransformPixels(pimg->pbOriginal, pbOriginal, cx, cy, cbPixel, ulTransform);
        free(pimg->pbOriginal);
        pimg->pbOriginal = pbOriginal;
    }
    if (fRotate) {
        pimg->bmi.hdr.cx = cy;
        pimg->bmi.hdr.cy = cx;
    }
    return 0;
}

LONG FlippedScrollPos(LONG lPos, LONG lMax)
{
    return lMax - lPos;
}

void RotationViewFractions(BOOL fClockwise, LONG lHPos, LONG lHMax, LONG lVPos, LONG lVMax,
                           double *pfx, double *pfy)
{
    *pfx = lHMax == 0 ? 0.0 : (double)(fClockwise ? lHPos : lHMax - lHPos) / lHMax;
    *pfy = lVMax == 0 ? 0.0 : (double)(fClockwise ? lVMax - lVPos : lVPos) / lVMax;
}

void RotatedScrollPositions(double fx, double fy, LONG lHMax, LONG lVMax, LONG *plHPos, LONG *plVPos)
{
    *plHPos = (LONG)floor(lHMax * fy + 0.5);
    *plVPos = (LONG)floor(lVMax * fx + 0.5);
}
