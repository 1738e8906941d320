// Geometric transforms of an image: flip, mirror and the two quarter turns of the pixel
// data (8-bit and 24-bit, rows padded to 4 bytes, bottom row first), pbOriginal following
// for 24-bit images, and the scroll positions that keep the view.
#pragma once

#include "viewer/image/adjust.h"
#include "viewer/image/imagerec.h"

enum : ULONG {
  TRANSFORM_FLIP = 0,        // upside down
  TRANSFORM_MIRROR = 1,      // left to right
  TRANSFORM_ROTATE_CW = 2,   // a quarter turn clockwise: cx and cy swap
  TRANSFORM_ROTATE_CCW = 3,  // a quarter turn counter-clockwise
};

// Flip or mirror of a cx x cy picture of cbPixel (1 or 3) bytes per pixel, in place.
void FlipPixels(PBYTE pb, ULONG cx, ULONG cy, ULONG cbPixel, ULONG ulTransform);

// A quarter turn of a cx x cy picture from pbSrc into pbDst (room for cy x cx pixels);
// the padding of pbDst's rows is cleared.
void RotatePixels(const BYTE* pbSrc, PBYTE pbDst, ULONG cx, ULONG cy, ULONG cbPixel, BOOL fClockwise);

// The transform on the record: flip and mirror in place (they need no memory), a rotation
// into new pbBits (and pbOriginal of a 24-bit image) with cx and cy swapped. 0, or 1003
// (not enough memory) with the record unchanged.
ULONG TransformImageData(ImageRecord* pimg, ULONG ulTransform, PFNPIXELALLOC pfnAlloc = malloc);

// The scroll position after a flip (vertical bar) or mirror (horizontal bar).
LONG FlippedScrollPos(LONG lPos, LONG lMax);

// Before a rotation: the view's place as fractions, fx of the horizontal range and fy of
// the vertical one, each 0 when its maximum is 0.
void RotationViewFractions(BOOL fClockwise, LONG lHPos, LONG lHMax, LONG lVPos, LONG lVMax, double* pfx, double* pfy);

// After it (with the new maxima): horizontal floor(hmax * fy + 0.5), vertical
// floor(vmax * fx + 0.5).
void RotatedScrollPositions(double fx, double fy, LONG lHMax, LONG lVMax, LONG* plHPos, LONG* plVPos);
