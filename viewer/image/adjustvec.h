// The true-colour adjustment with 64-byte vector instructions (AVX-512 with byte
// permutes), 64 pixels at a time, for processors that have them; the plain path in
// adjust.cpp does the rest of each row and every row elsewhere.
#pragma once

#include "viewer/image/imagerec.h"

// TRUE when the processor has the instructions AdjustBlocksVector uses.
BOOL AdjustVectorAvailable();

// cBlocks blocks of 64 pixels (192 bytes, blue, green, red) from pbSrc to pbDst through
// the 256-byte channel tables apbTable[0] (blue), [1] (green), [2] (red), each channel
// value first moved by the saturation step when lSaturation is not 0.
void AdjustBlocksVector(const BYTE* pbSrc, PBYTE pbDst, ULONG cBlocks, const BYTE* const* apbTable, LONG lSaturation);
