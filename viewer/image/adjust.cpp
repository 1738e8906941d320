// Colour adjustments: SaveOriginal, the adjustment table (negative, contrast, balance and
// brightness in exact integer arithmetic), its application with the saturation step to a
// palette or to true-colour pixels by table look-ups, and CountShades.
#include "viewer/image/adjust.h"

#include <cstring>

#include "viewer/image/adjustvec.h"

BOOL fAdjustVectorPath = AdjustVectorAvailable();

namespace {

// Luminance products: Y = (aulY[0][red] + aulY[1][green] + aulY[2][blue]) >> 16, the
// rounding term carried in the red table.
struct LUMATABLES {
  ULONG aulRed[256], aulGreen[256], aulBlue[256];
};

// The true-colour look-ups: the saturation delta by x - Y (index + 255), and per
// channel the output level of x' = x + delta, clamped into 0..255 (index x' + 255).
struct PIXELTABLES {
  LUMATABLES luma;
  int aiDelta[511];
  BYTE abOut[3][766];  // blue, green, red
};

LONG Clamp255(LONG l) { return l < 0 ? 0 : l > 255 ? 255 : l; }

ULONG Luminance(ULONG ulRed, ULONG ulGreen, ULONG ulBlue) {
  return (22938 * ulRed + 36045 * ulGreen + 6554 * ulBlue + 32768) >> 16;
}

// The saturation step of one channel value: x + (x - Y) * saturation / 100, clamped.
LONG Saturated(LONG x, LONG y, LONG lSaturation) { return Clamp255(x + (x - y) * lSaturation / 100); }

// Contrast level of v for k = sContrast * 127 / 100.
LONG ContrastLevel(LONG v, LONG k) {
  if (v < k) return 0;
  if (v > 255 - k) return 255;
  return (v - k) * 255 / (255 - 2 * k);
}

BYTE TableByte(ULONG ulEntry, int iChannel) { return (BYTE)(ulEntry >> (8 * iChannel)); }

void FillPixelTables(PIXELTABLES* pt, const ULONG* aulTable, LONG lSaturation) {
  for (ULONG i = 0; i < 256; i++) {
    pt->luma.aulRed[i] = 22938 * i + 32768;
    pt->luma.aulGreen[i] = 36045 * i;
    pt->luma.aulBlue[i] = 6554 * i;
  }
  for (int d = -255; d <= 255; d++) pt->aiDelta[d + 255] = d * lSaturation / 100;
  for (int iChannel = 0; iChannel < 3; iChannel++)
    for (int x = -255; x <= 510; x++) pt->abOut[iChannel][x + 255] = TableByte(aulTable[Clamp255(x)], iChannel);
}

// One row of pixels through the channel tables alone (no saturation).
void AdjustRow(const BYTE* pbSrc, PBYTE pbDst, ULONG cx, const PIXELTABLES* pt) {
  const BYTE *pbB = pt->abOut[0] + 255, *pbG = pt->abOut[1] + 255, *pbR = pt->abOut[2] + 255;
  for (ULONG i = 0; i < cx; i++, pbSrc += 3, pbDst += 3) {
    pbDst[0] = pbB[pbSrc[0]];
    pbDst[1] = pbG[pbSrc[1]];
    pbDst[2] = pbR[pbSrc[2]];
  }
}

// One row with the saturation step before the channel tables.
void AdjustRowSaturated(const BYTE* pbSrc, PBYTE pbDst, ULONG cx, const PIXELTABLES* pt) {
  const BYTE *pbB = pt->abOut[0] + 255, *pbG = pt->abOut[1] + 255, *pbR = pt->abOut[2] + 255;
  const int* piDelta = pt->aiDelta + 255;
  for (ULONG i = 0; i < cx; i++, pbSrc += 3, pbDst += 3) {
    int b = pbSrc[0], g = pbSrc[1], r = pbSrc[2];
    int y = (int)((pt->luma.aulRed[r] + pt->luma.aulGreen[g] + pt->luma.aulBlue[b]) >> 16);
    pbDst[0] = pbB[b + piDelta[b - y]];
    pbDst[1] = pbG[g + piDelta[g - y]];
    pbDst[2] = pbR[r + piDelta[r - y]];
  }
}

// One row: whole blocks of 64 pixels in vectors when that path is in use, the rest plainly.
void AdjustRowAnyPath(const BYTE* pbSrc, PBYTE pbDst, ULONG cx, const PIXELTABLES* pt, LONG lSaturation) {
  ULONG cBlocks = fAdjustVectorPath ? cx / 64 : 0;
  if (cBlocks) {
    const BYTE* const apbTable[3] = {pt->abOut[0] + 255, pt->abOut[1] + 255, pt->abOut[2] + 255};
    AdjustBlocksVector(pbSrc, pbDst, cBlocks, apbTable, lSaturation);
  }
  ULONG ib = cBlocks * 64 * 3;
  if (lSaturation)
    AdjustRowSaturated(pbSrc + ib, pbDst + ib, cx - cBlocks * 64, pt);
  else
    AdjustRow(pbSrc + ib, pbDst + ib, cx - cBlocks * 64, pt);
}

void AdjustPixels(ImageRecord* pimg, const ULONG* aulTable, LONG lSaturation) {
  PIXELTABLES tables;
  FillPixelTables(&tables, aulTable, lSaturation);
  ULONG cx = pimg->bmi.hdr.cx, cbRow = ImageStride(cx, 24);
  for (ULONG y = 0; y < pimg->bmi.hdr.cy; y++)
    AdjustRowAnyPath(pimg->pbOriginal + (size_t)y * cbRow, pimg->pbBits + (size_t)y * cbRow, cx, &tables, lSaturation);
}

void AdjustPalette(ImageRecord* pimg, const ULONG* aulTable, LONG lSaturation) {
  const RGB2* argbOriginal = (const RGB2*)pimg->pbOriginal;
  ULONG cColors = pimg->cColors < 256 ? pimg->cColors : 256;
  for (ULONG i = 0; i < cColors; i++) {
    const RGB2& rgb = argbOriginal[i];
    LONG y = (LONG)Luminance(rgb.bRed, rgb.bGreen, rgb.bBlue);
    RGB2* prgbOut = &pimg->bmi.argbColor[i];
    prgbOut->bBlue = TableByte(aulTable[Saturated(rgb.bBlue, y, lSaturation)], 0);
    prgbOut->bGreen = TableByte(aulTable[Saturated(rgb.bGreen, y, lSaturation)], 1);
    prgbOut->bRed = TableByte(aulTable[Saturated(rgb.bRed, y, lSaturation)], 2);
  }
}

}  // namespace

BOOL SaveOriginal(ImageRecord* pimg, PFNPIXELALLOC pfnAlloc) {
  if (pimg->pbOriginal) return TRUE;
  BOOL f24 = pimg->bmi.hdr.cBitCount == 24;
  size_t cb = f24 ? (size_t)ImageBufferBytes(pimg->bmi.hdr.cx, pimg->bmi.hdr.cy, 24) : sizeof(pimg->bmi.argbColor);
  PBYTE pb = (PBYTE)pfnAlloc(cb ? cb : 1);
  if (!pb) return FALSE;
  memcpy(pb, f24 ? (const void*)pimg->pbBits : (const void*)pimg->bmi.argbColor, cb);
  pimg->pbOriginal = pb;
  return TRUE;
}

void FillAdjustmentTable(const ImageRecord* pimg, ULONG* aulTable) {
  LONG k = pimg->sContrast * 127 / 100;
  LONG lRed = (pimg->sRed + pimg->sBrightness) * 255 / 100;
  LONG lGreen = (pimg->sGreen + pimg->sBrightness) * 255 / 100;
  LONG lBlue = (pimg->sBlue + pimg->sBrightness) * 255 / 100;
  for (LONG i = 0; i < 256; i++) {
    LONG c = ContrastLevel(pimg->fNegative ? 255 - i : i, k);
    aulTable[i] = (ULONG)Clamp255(c + lRed) << 16 | (ULONG)Clamp255(c + lGreen) << 8 | (ULONG)Clamp255(c + lBlue);
  }
}

BOOL ApplyAdjustmentTable(ImageRecord* pimg, const ULONG* aulTable, LONG lSaturation) {
  if (!pimg->pbOriginal) return FALSE;
  if (pimg->bmi.hdr.cBitCount == 24)
    AdjustPixels(pimg, aulTable, lSaturation);
  else
    AdjustPalette(pimg, aulTable, lSaturation);
  return TRUE;
}

void CountShades(ImageRecord* pimg) {
  ULONG cColors = pimg->cColors < 256 ? pimg->cColors : 256;
  ULONG aulUse[256];
  memcpy(aulUse, pimg->aulColorUse, sizeof(aulUse));
  ULONG cShades = pimg->cColors;
  for (ULONG i = 0; i < cColors; i++) {
    if (aulUse[i] == 0) {
      cShades--;
      continue;
    }
    for (ULONG j = i + 1; j < cColors; j++)
      if (memcmp(&pimg->bmi.argbColor[j], &pimg->bmi.argbColor[i], sizeof(RGB2)) == 0) aulUse[j] = 0;
  }
  pimg->cShades = cShades;
}
