// Colour adjustments: the adjustment table's edge cases (identity, negative, contrast,
// brightness with balance), saturation on grey and on saturated colours, the palette and
// the true-colour paths, the true-colour path against a direct per-pixel computation on
// all levels, SaveOriginal and CountShades.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "viewer/image/adjust.h"
#include "viewer/image/adjustvec.h"

namespace {

struct Adjust {
  SHORT sRed, sGreen, sBlue, sBrightness, sContrast, sSaturation;
  BOOL fNegative;
};

void SetValues(ImageRecord* pimg, const Adjust& a) {
  pimg->sRed = a.sRed;
  pimg->sGreen = a.sGreen;
  pimg->sBlue = a.sBlue;
  pimg->sBrightness = a.sBrightness;
  pimg->sContrast = a.sContrast;
  pimg->sSaturation = a.sSaturation;
  pimg->fNegative = a.fNegative;
}

std::vector<ULONG> Table(const Adjust& a) {
  ImageRecord img = {};
  SetValues(&img, a);
  std::vector<ULONG> aul(256);
  FillAdjustmentTable(&img, aul.data());
  return aul;
}

ULONG Grey(ULONG v) { return v << 16 | v << 8 | v; }

TEST(AdjustmentTable, IdentityNegativeAndContrast) {
  std::vector<ULONG> aul = Table({});
  for (ULONG i = 0; i < 256; i++) ASSERT_EQ(aul[i], Grey(i)) << i;

  aul = Table({0, 0, 0, 0, 0, 0, TRUE});
  for (ULONG i = 0; i < 256; i++) ASSERT_EQ(aul[i], Grey(255 - i)) << i;

  aul = Table({0, 0, 0, 0, 100, 0, FALSE});  // k = 127, divisor 1
  for (ULONG i = 0; i < 256; i++) ASSERT_EQ(aul[i], Grey(i < 128 ? 0 : 255)) << i;

  aul = Table({0, 0, 0, 0, -100, 0, FALSE});  // k = -127: (v + 127) * 255 / 509
  EXPECT_EQ(aul[0], Grey(63));
  EXPECT_EQ(aul[128], Grey(127));
  EXPECT_EQ(aul[255], Grey(191));

  aul = Table({0, 0, 0, 0, 50, 0, FALSE});  // k = 63: (v - 63) * 255 / 129
  EXPECT_EQ(aul[62], Grey(0));
  EXPECT_EQ(aul[100], Grey(73));
  EXPECT_EQ(aul[193], Grey(255));
}

TEST(AdjustmentTable, BrightnessWithRedBalance) {
  std::vector<ULONG> aul = Table({-100, 0, 0, 100, 0, 0, FALSE});
  for (ULONG i = 0; i < 256; i++) ASSERT_EQ(aul[i], i << 16 | 0xFF00 | 0xFF) << i;

  aul = Table({0, 30, -30, -10, 0, 0, FALSE});  // red -25 (truncated), green +51, blue -102
  EXPECT_EQ(aul[100], 75u << 16 | 151u << 8 | 0u);
  EXPECT_EQ(aul[200], 175u << 16 | 251u << 8 | 98u);
}

// A 24-bit record of cx x cy pixels from the generator, rows padded.
ImageRecord* TrueColorImage(ULONG cx, ULONG cy, BYTE (*pfn)(ULONG x, ULONG y, ULONG c)) {
  ImageRecord* pimg = AllocImageRecord();
  pimg->bmi.hdr.cx = cx;
  pimg->bmi.hdr.cy = cy;
  pimg->bmi.hdr.cBitCount = 24;
  ULONG cbRow = ImageStride(cx, 24);
  pimg->pbBits = (PBYTE)calloc(cbRow, cy);
  for (ULONG y = 0; y < cy; y++)
    for (ULONG x = 0; x < cx; x++)
      for (ULONG c = 0; c < 3; c++) pimg->pbBits[y * cbRow + 3 * x + c] = pfn(x, y, c);
  return pimg;
}

// Applies the record's values the way the display thread does.
void Apply(ImageRecord* pimg) {
  ASSERT_TRUE(SaveOriginal(pimg));
  std::vector<ULONG> aul(256);
  FillAdjustmentTable(pimg, aul.data());
  ASSERT_TRUE(ApplyAdjustmentTable(pimg, aul.data(), pimg->sSaturation));
}

std::vector<BYTE> Pixels(const ImageRecord* pimg, const BYTE* pb) {
  return std::vector<BYTE>(pb, pb + ImageBufferBytes(pimg->bmi.hdr.cx, pimg->bmi.hdr.cy, 24));
}

BYTE AllLevels(ULONG x, ULONG y, ULONG c) { return (BYTE)(c == 0 ? x : c == 1 ? y : x ^ (y * 7)); }

TEST(ApplyAdjustments, IdentityAndNegativeTwiceRestoreTheImage) {
  ImageRecord* pimg = TrueColorImage(255, 256, AllLevels);  // odd width: padded rows
  std::vector<BYTE> abBefore = Pixels(pimg, pimg->pbBits);
  Apply(pimg);
  EXPECT_EQ(Pixels(pimg, pimg->pbBits), abBefore);

  pimg->fNegative = TRUE;
  Apply(pimg);
  ULONG cbRow = ImageStride(255, 24);
  EXPECT_EQ(pimg->pbBits[cbRow * 10 + 3 * 20], 255 - 20);
  EXPECT_EQ(pimg->pbBits[cbRow * 10 + 3 * 20 + 1], 255 - 10);
  pimg->fNegative = FALSE;
  Apply(pimg);
  EXPECT_EQ(Pixels(pimg, pimg->pbBits), abBefore);
  EXPECT_EQ(Pixels(pimg, pimg->pbOriginal), abBefore);
  FreeImageRecord(pimg);
}

// The saturation step and table by the formula, one channel value at a time.
BYTE ReferenceChannel(const std::vector<ULONG>& aul, int x, int y, int iSat, int iChannel) {
  int v = x + ((x - y) * iSat) / 100;
  v = v < 0 ? 0 : v > 255 ? 255 : v;
  return (BYTE)(aul[v] >> (8 * iChannel));
}

void ReferenceAdjust(const ImageRecord* pimg, const std::vector<ULONG>& aul, int iSat, PBYTE pbOut) {
  ULONG cbRow = ImageStride(pimg->bmi.hdr.cx, 24);
  for (ULONG y = 0; y < pimg->bmi.hdr.cy; y++) {
    for (ULONG x = 0; x < pimg->bmi.hdr.cx; x++) {
      const BYTE* pb = pimg->pbOriginal + y * cbRow + 3 * x;
      int lum = (22938 * pb[2] + 36045 * pb[1] + 6554 * pb[0] + 32768) >> 16;
      for (int c = 0; c < 3; c++)
        pbOut[y * cbRow + 3 * x + c] = ReferenceChannel(aul, pb[c], iSat ? lum : pb[c], iSat, c);
    }
  }
}

// Both true-colour paths (the vector one where the processor has it) over a picture of
// 300 x 256 pixels (rows of 900 bytes, no padding): four blocks of 64 and 44 plain pixels
// in each row, all levels in all channels, against the formula for extreme and random values.
TEST(ApplyAdjustments, TrueColourPathsEqualTheFormulaOnAllLevels) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> dist(-100, 100);
  std::vector<Adjust> aadj = {
      {0, 0, 0, 0, 0, 100, FALSE},        {0, 0, 0, 0, 0, -100, FALSE},
      {100, -100, 50, -50, 100, 0, TRUE}, {-100, 100, -100, 100, -100, 37, FALSE},
      {3, -7, 11, 13, -17, -33, TRUE},    {0, 0, 0, 0, 0, 1, FALSE},
  };
  for (int i = 0; i < 15; i++)
    aadj.push_back({(SHORT)dist(rng), (SHORT)dist(rng), (SHORT)dist(rng), (SHORT)dist(rng), (SHORT)dist(rng),
                    (SHORT)dist(rng), (BOOL)(i & 1)});
  BOOL fVectorDefault = fAdjustVectorPath;
  std::vector<BOOL> afPath = {FALSE};
  if (AdjustVectorAvailable())
    afPath.push_back(TRUE);
  else
    printf("no vector path on this processor: the plain path alone is tested\n");
  ImageRecord* pimg = TrueColorImage(300, 256, AllLevels);
  ASSERT_TRUE(SaveOriginal(pimg));
  std::vector<BYTE> abWant(ImageBufferBytes(300, 256, 24));
  for (BOOL fVector : afPath) {
    fAdjustVectorPath = fVector;
    for (const Adjust& a : aadj) {
      SetValues(pimg, a);
      std::vector<ULONG> aul(256);
      FillAdjustmentTable(pimg, aul.data());
      memset(pimg->pbBits, 0x55, abWant.size());
      ASSERT_TRUE(ApplyAdjustmentTable(pimg, aul.data(), a.sSaturation));
      ReferenceAdjust(pimg, aul, a.sSaturation, abWant.data());
      ASSERT_EQ(Pixels(pimg, pimg->pbBits), abWant)
          << "vector " << fVector << ": " << a.sRed << " " << a.sGreen << " " << a.sBlue << " " << a.sBrightness << " "
          << a.sContrast << " " << a.sSaturation << " " << a.fNegative;
    }
  }
  fAdjustVectorPath = fVectorDefault;
  FreeImageRecord(pimg);
}

// An 8-bit record with the colours (blue, green, red) and options byte 0.
ImageRecord* PaletteImage(const std::vector<RGB2>& argb) {
  ImageRecord* pimg = AllocImageRecord();
  pimg->bmi.hdr.cx = 1;
  pimg->bmi.hdr.cy = 1;
  pimg->pbBits = (PBYTE)calloc(4, 1);
  pimg->cColors = (ULONG)argb.size();
  for (size_t i = 0; i < argb.size(); i++) pimg->bmi.argbColor[i] = argb[i];
  return pimg;
}

TEST(ApplyAdjustments, SaturationOnGreyAndOnSaturatedColours) {
  struct {
    RGB2 rgbIn;
    SHORT sSaturation;
    RGB2 rgbOut;
  } const acase[] = {
      {{90, 90, 90, 0}, 100, {90, 90, 90, 0}},  // grey: Y equals the level
      {{200, 200, 200, 0}, -100, {200, 200, 200, 0}}, {{0, 0, 255, 0}, 100, {0, 0, 255, 0}},  // pure red, Y = 89: stays
      {{0, 0, 255, 0}, -100, {89, 89, 89, 0}},                                                // to its grey
      {{0, 0, 255, 0}, -50, {44, 44, 172, 0}},                                                // 89 * 50 / 100 truncated
      {{50, 100, 200, 0}, 33, {24, 91, 223, 0}},  // Y = 130; -9.9 truncates towards zero
  };
  for (const auto& c : acase) {
    std::vector<RGB2> argb = {c.rgbIn};
    ImageRecord* pimg = PaletteImage(argb);
    pimg->sSaturation = c.sSaturation;
    Apply(pimg);
    const RGB2& rgb = pimg->bmi.argbColor[0];
    EXPECT_EQ(rgb.bBlue, c.rgbOut.bBlue) << c.sSaturation;
    EXPECT_EQ(rgb.bGreen, c.rgbOut.bGreen) << c.sSaturation;
    EXPECT_EQ(rgb.bRed, c.rgbOut.bRed) << c.sSaturation;
    FreeImageRecord(pimg);

    // The same pixel in a true-colour image.
    static RGB2 s_rgb;
    s_rgb = c.rgbIn;
    pimg = TrueColorImage(1, 1, [](ULONG, ULONG, ULONG ch) {
      return ch == 0 ? s_rgb.bBlue : ch == 1 ? s_rgb.bGreen : s_rgb.bRed;
    });
    pimg->sSaturation = c.sSaturation;
    Apply(pimg);
    EXPECT_EQ(pimg->pbBits[0], c.rgbOut.bBlue) << c.sSaturation;
    EXPECT_EQ(pimg->pbBits[1], c.rgbOut.bGreen) << c.sSaturation;
    EXPECT_EQ(pimg->pbBits[2], c.rgbOut.bRed) << c.sSaturation;
    FreeImageRecord(pimg);
  }
}

TEST(ApplyAdjustments, PaletteChangesTheUsedEntriesOnly) {
  ImageRecord* pimg = PaletteImage({{10, 20, 30, 0}, {40, 50, 60, 0}});
  pimg->bmi.argbColor[2] = {1, 2, 3, 0};  // beyond cColors
  ASSERT_TRUE(SaveOriginal(pimg));
  EXPECT_EQ(memcmp(pimg->pbOriginal, pimg->bmi.argbColor, 1024), 0);
  pimg->bmi.argbColor[0].fcOptions = 0x04;  // animated entries keep their options byte
  pimg->bmi.argbColor[1].fcOptions = 0x04;
  pimg->fNegative = TRUE;
  Apply(pimg);
  EXPECT_EQ(pimg->bmi.argbColor[0].bBlue, 245);
  EXPECT_EQ(pimg->bmi.argbColor[0].bGreen, 235);
  EXPECT_EQ(pimg->bmi.argbColor[0].bRed, 225);
  EXPECT_EQ(pimg->bmi.argbColor[0].fcOptions, 0x04);
  EXPECT_EQ(pimg->bmi.argbColor[1].bRed, 195);
  EXPECT_EQ(pimg->bmi.argbColor[1].fcOptions, 0x04);
  EXPECT_EQ(pimg->bmi.argbColor[2].bRed, 3);
  pimg->fNegative = FALSE;  // back from the copy
  Apply(pimg);
  EXPECT_EQ(pimg->bmi.argbColor[0].bBlue, 10);
  EXPECT_EQ(pimg->bmi.argbColor[1].bRed, 60);
  FreeImageRecord(pimg);
}

void* NoMemory(size_t) { return nullptr; }

TEST(SaveOriginal, MadeOnceAndNotWithoutMemory) {
  ImageRecord* pimg = TrueColorImage(3, 2, AllLevels);
  std::vector<ULONG> aul = Table({});
  EXPECT_FALSE(ApplyAdjustmentTable(pimg, aul.data(), 0));  // no original yet
  EXPECT_FALSE(SaveOriginal(pimg, NoMemory));
  EXPECT_EQ(pimg->pbOriginal, nullptr);
  ASSERT_TRUE(SaveOriginal(pimg));
  PBYTE pbFirst = pimg->pbOriginal;
  EXPECT_EQ(Pixels(pimg, pbFirst), Pixels(pimg, pimg->pbBits));
  pimg->pbBits[0] ^= 0xFF;
  EXPECT_TRUE(SaveOriginal(pimg, NoMemory));  // kept as it is
  EXPECT_EQ(pimg->pbOriginal, pbFirst);
  EXPECT_NE(pimg->pbOriginal[0], pimg->pbBits[0]);
  FreeImageRecord(pimg);
}

TEST(CountShades, UnusedEntriesAndLaterDuplicatesDoNotCount) {
  ImageRecord* pimg =
      PaletteImage({{1, 1, 1, 0}, {2, 2, 2, 0}, {1, 1, 1, 0}, {3, 3, 3, 0}, {4, 4, 4, 0}, {3, 3, 3, 4}, {1, 1, 1, 0}});
  const ULONG aulUse[] = {3, 0, 2, 1, 0, 5, 0};
  memcpy(pimg->aulColorUse, aulUse, sizeof(aulUse));
  CountShades(pimg);
  // 0 counts and clears 2 and 6; 1, 2, 4 and 6 drop; 3 and 5 differ in their options byte.
  EXPECT_EQ(pimg->cShades, 3u);
  EXPECT_EQ(pimg->aulColorUse[2], 2u);  // the record's counts stay

  pimg->cColors = 0;
  CountShades(pimg);
  EXPECT_EQ(pimg->cShades, 0u);
  FreeImageRecord(pimg);
}

}  // namespace
