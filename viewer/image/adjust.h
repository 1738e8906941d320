// Colour adjustments of an image: the unadjusted copy, the 256-entry adjustment table
// built from the record's brightness, contrast, balance and negative, its application to
// the colour table (8-bit) or to every pixel (24-bit) with the saturation step, and the
// count of shades displayed.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "viewer/image/imagerec.h"

// Allocation of pixel buffers (malloc unless a test injects a failing one); the buffers
// are released with free.
typedef void* (*PFNPIXELALLOC)(size_t cb);

// Makes pbOriginal when it does not exist: the pixel data of a 24-bit image, the
// 1024-byte colour table of an 8-bit one. FALSE when memory is short.
BOOL SaveOriginal(ImageRecord* pimg, PFNPIXELALLOC pfnAlloc = malloc);

// The adjustment table of the record's values into aulTable[256]: entry i holds the
// output levels of input level i, red << 16 | green << 8 | blue.
void FillAdjustmentTable(const ImageRecord* pimg, ULONG* aulTable);

// The adjustment on the record from pbOriginal: the first cColors colour-table entries
// of an 8-bit image (options bytes left alone), every pixel of a 24-bit image into
// pbBits. lSaturation -100..100 comes first. FALSE (nothing changes) without pbOriginal.
BOOL ApplyAdjustmentTable(ImageRecord* pimg, const ULONG* aulTable, LONG lSaturation);

// The true-colour path in use: TRUE (where the processor has 64-byte vector instructions
// with byte permutes) for whole blocks of 64 pixels in vectors, FALSE for the plain path
// alone. Both give the same bytes.
extern BOOL fAdjustVectorPath;

// cShades: cColors less the entries without pixels and the later duplicates of a colour.
void CountShades(ImageRecord* pimg);
