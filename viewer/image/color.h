// ogle's colour arithmetic on decoded images: the YCbCr conversions of 24-bit
// buffers, the median-cut quantiser with Floyd-Steinberg dithering, the colour-table
// analysis of 8-bit images and the distinct-colour count of packed 24-bit data.
#pragma once

#include "viewer/image/imagerec.h"

// Converts the cx x cy pixels of a 24-bit buffer (record layout: rows bottom-up,
// stride (3 cx + 3) & ~3) in place from blue, green, red to Y, Cb, Cr. Padding bytes
// are not touched.
void BGRToYCbCr(PBYTE pbPixels, ULONG cx, ULONG cy);

// The reverse conversion in place: Y, Cb, Cr bytes become blue, green, red. A colour
// table is converted as a 1 x 256 image ((PBYTE)argbColor, 1, 256: stride 4, the
// options byte left alone).
void YCbCrToBGR(PBYTE pbPixels, ULONG cx, ULONG cy);

// One row of cx pixels from Y, Cb, Cr (pbIn) to blue, green, red (pbOut, which may be
// pbIn): 32 pixels at a time with AVX2 where the processor has it, the rest by
// YCbCrRowToBGRScalar, with the same results.
void YCbCrRowToBGR(const BYTE* pbIn, PBYTE pbOut, ULONG cx);

// The conversion pixel by pixel through per-byte tables: the reference form that the
// vector form is tested against, and the form on processors without AVX2.
void YCbCrRowToBGRScalar(const BYTE* pbIn, PBYTE pbOut, ULONG cx);

// Turns the 24-bit record into an 8-bit palette record of at most 256 colours. The
// record's ulColorSpace gives the input order (COLORSPACE_RGB = blue, green, red,
// converted in place first; COLORSPACE_YCBCR = Y, Cb, Cr). On success pbBits is a new
// 8-bit buffer, cBitCount 8, colour-table entries 0..n-1 hold the chosen colours, and
// the result is the previous 24-bit buffer, now holding Y, Cb, Cr, owned by the
// caller. On lack of memory or cancellation through pfnProgress the result is NULL and
// the record keeps its 24-bit buffer (converted to YCbCr when it was blue, green, red
// and the mapping was cancelled). A record without pixels (cx or cy 0) is not
// quantised: the result is NULL and the record is unchanged.
PBYTE QuantizeImage(ImageRecord* pimg);

// Analyses an 8-bit image: argbColor must be the colour table of an ImageRecord
// (pimg->bmi.argbColor), whose aulColorUse follows it in the record. Counts the use of
// each entry, merges entries equal in all four bytes, sorts the table and aulColorUse
// by decreasing use, renumbers the cx x cy pixels (stride (cx + 3) & ~3) and returns the
// number of entries in use, which now come first.
ULONG AnalyzeColors(RGB2* argbColor, PBYTE pbPixels, ULONG cx, ULONG cy);

// The same analysis with the use counts passed explicitly (256 entries each).
ULONG AnalyzeColorTable(RGB2* argbColor, ULONG* aulColorUse, PBYTE pbPixels, ULONG cx, ULONG cy);

// Returns the number of distinct 3-byte values among the n values stored back to back
// at pbValues; the values are sorted in place (descending as 24-bit numbers byte 2 :
// byte 1 : byte 0).
ULONG CountTrueColors(PBYTE pbValues, ULONG n);
