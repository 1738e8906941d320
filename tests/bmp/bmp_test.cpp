// ReadBMP on hand-built bitmaps: arrays with every element type, the 1.x and 2.x layouts,
// run-length escapes and deltas (RLE4, RLE8, RLE24), Huffman 1D corner cases, short colour
// tables, every failure id, the size bound, progress sequences and cancellation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/image/imagetest.h"
#include "viewer/image/messages.h"

using namespace imagetest;

namespace {

// An array of one element: array header, the element's file header, its information
// header, table and pixels.
Bytes MakeArray(const char* pszType, const Bytes& info, const Bytes& table, const Bytes& pixels) {
  uint32_t offBits = (uint32_t)(28 + info.size() + table.size());
  Bytes b = FileHeader("BA", 28, 0);  // type, size, next element 0, display 0 x 0
  Append(&b, FileHeader(pszType, 0, offBits));
  Append(&b, info);
  Append(&b, table);
  Append(&b, pixels);
  return b;
}

// A colour icon or pointer: the monochrome mask (1.x header, two colours) first, then the
// colour image; both pixel blocks follow.
Bytes MakeColorArray(const char* pszType, const Bytes& colorInfo, const Bytes& colorTable, const Bytes& maskPixels,
                     const Bytes& colorPixels) {
  uint32_t offMask = (uint32_t)(60 + colorInfo.size() + colorTable.size());
  uint32_t offColor = offMask + (uint32_t)maskPixels.size();
  Bytes b = FileHeader("BA", 28, 0);
  Append(&b, FileHeader(pszType, 0, offMask));
  Append(&b, Info1x(4, 4, 1));  // mask: AND and XOR halves of a 4 x 2 icon
  Append(&b, {0, 0, 0, 255, 255, 255});
  Append(&b, FileHeader(pszType, 0, offColor));
  Append(&b, colorInfo);
  Append(&b, colorTable);
  Append(&b, maskPixels);
  Append(&b, colorPixels);
  return b;
}

// Memory row y of an 8-bit record as a byte vector (whole stride).
Bytes Row(const ImageRecord* p, ULONG y) {
  size_t cb = ImageStride(p->bmi.hdr.cx, p->bmi.hdr.cBitCount);
  return Bytes(p->pbBits + y * cb, p->pbBits + (y + 1) * cb);
}

// 4-bit pixels of two 4 x 2 rows: indices 1 2 3 4 / 5 6 7 8, rows padded to 4 bytes.
const Bytes kFourBitPixels = {0x12, 0x34, 0, 0, 0x56, 0x78, 0, 0};

// Arrays -----------------------------------------------------------------------------

struct ArrayCase {
  const char* pszType;
  ULONG ulFormat;
  bool fColor;
};

class BitmapArray : public testing::TestWithParam<ArrayCase> {};

TEST_P(BitmapArray, FirstElementIsReadWithItsFormat) {
  const ArrayCase& c = GetParam();
  Bytes file = c.fColor ? MakeColorArray(c.pszType, Info1x(4, 2, 4), ColorTable(16, 3), Bytes(8, 0xFF), kFourBitPixels)
                        : MakeArray(c.pszType, Info1x(4, 2, 4), ColorTable(16, 3), kFourBitPixels);
  ImagePtr p = DecodeBytes(ReadBMP, file);
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulError, 0u);
  EXPECT_EQ(p->ulFormat, c.ulFormat);
  EXPECT_EQ(p->bmi.hdr.cx, 4u);
  EXPECT_EQ(p->bmi.hdr.cy, 2u);
  EXPECT_EQ(Row(p.get(), 0), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(Row(p.get(), 1), (Bytes{5, 6, 7, 8}));
  EXPECT_EQ(p->bmi.argbColor[15].bBlue, 15 * 3 + 1);
  EXPECT_EQ(p->bmi.argbColor[15].bRed, 15 * 7 + 3);
}

INSTANTIATE_TEST_SUITE_P(Elements, BitmapArray,
                         testing::Values(ArrayCase{"BM", FORMAT_BITMAP, false}, ArrayCase{"IC", FORMAT_ICON, false},
                                         ArrayCase{"PT", FORMAT_POINTER, false}, ArrayCase{"CI", FORMAT_ICON, true},
                                         ArrayCase{"CP", FORMAT_POINTER, true}),
                         [](const testing::TestParamInfo<ArrayCase>& i) { return std::string(i.param.pszType); });

TEST(BitmapArray, ElementWithA2xHeader) {
  Bytes file = MakeArray("BM", Info2x(40, 4, 2, 4, 0), ColorTable(16, 4), kFourBitPixels);
  ImagePtr p = DecodeBytes(ReadBMP, file);
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulError, 0u);
  EXPECT_EQ(Row(p.get(), 1), (Bytes{5, 6, 7, 8}));
}

// Layouts and tables ----------------------------------------------------------------

TEST(BitmapLayout, Os2FourBitsWidthFive) {
  // 16 three-byte colours; 4-bit rows of 5 pixels take 4 bytes in the file and 8 in the
  // record, the padding pixels taken from the file's row as well.
  Bytes pixels = {0x12, 0x34, 0x5A, 0xBC, 0xFE, 0xDC, 0xBA, 0x98};
  ImagePtr p = DecodeBytes(ReadBMP, MakeBitmap(Info1x(5, 2, 4), ColorTable(16, 3), pixels));
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulError, 0u);
  EXPECT_EQ(p->bmi.hdr.cBitCount, 8);
  EXPECT_EQ(Row(p.get(), 0), (Bytes{1, 2, 3, 4, 5, 0xA, 0xB, 0xC}));
  EXPECT_EQ(Row(p.get(), 1), (Bytes{0xF, 0xE, 0xD, 0xC, 0xB, 0xA, 9, 8}));
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(p->bmi.argbColor[i].bBlue, (BYTE)(i * 3 + 1));
    EXPECT_EQ(p->bmi.argbColor[i].bGreen, (BYTE)(i * 5 + 2));
    EXPECT_EQ(p->bmi.argbColor[i].bRed, (BYTE)(i * 7 + 3));
    EXPECT_EQ(p->bmi.argbColor[i].fcOptions, 0);
  }
  EXPECT_EQ(p->bmi.argbColor[16].bBlue, 0);
}

TEST(BitmapLayout, OneBitPixelsMostSignificantFirst) {
  // Width 10: 4 bytes per file row, 12 bytes per record row.
  Bytes pixels = {0xA5, 0xC0, 0xFF, 0xFF, 0x0F, 0x3F, 0x00, 0x00};
  ImagePtr p = DecodeBytes(ReadBMP, MakeBitmap(Info2x(40, 10, 2, 1, 0), ColorTable(2, 4), pixels));
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulError, 0u);
  EXPECT_EQ(Row(p.get(), 0), (Bytes{1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0}));
  EXPECT_EQ(Row(p.get(), 1), (Bytes{0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1}));
}

TEST(BitmapLayout, WindowsAndOs2HeadersOfEightBitsLoadAlike) {
  Bytes pixels = {9, 8, 7, 0, 1, 2, 3, 0};
  ImagePtr pWin = DecodeBytes(ReadBMP, MakeBitmap(Info2x(40, 3, 2, 8, 0), ColorTable(256, 4), pixels));
  ImagePtr pOs2 = DecodeBytes(ReadBMP, MakeBitmap(Info2x(64, 3, 2, 8, 0), ColorTable(256, 4), pixels));
  // A header longer than 64 bytes: the rest is skipped and the table follows it.
  ImagePtr pLong = DecodeBytes(ReadBMP, MakeBitmap(Info2x(100, 3, 2, 8, 0), ColorTable(256, 4), pixels));
  for (const ImagePtr* pp : {&pWin, &pOs2, &pLong}) {
    const ImageRecord* p = pp->get();
    ASSERT_TRUE(p && p->pbBits);
    EXPECT_EQ(p->ulError, 0u);
    EXPECT_EQ(Row(p, 0), (Bytes{9, 8, 7, 0}));
    EXPECT_EQ(Row(p, 1), (Bytes{1, 2, 3, 0}));
    EXPECT_EQ(memcmp(p->bmi.argbColor, pWin->bmi.argbColor, sizeof p->bmi.argbColor), 0);
  }
}

TEST(BitmapLayout, TwentyFourBitsKeepBlueGreenRed) {
  Bytes pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  ImagePtr p = DecodeBytes(ReadBMP, MakeBitmap(Info1x(2, 2, 24), {}, pixels));
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulError, 0u);
  EXPECT_EQ(p->bmi.hdr.cBitCount, 24);
  EXPECT_EQ(memcmp(p->pbBits, pixels.data(), pixels.size()), 0);
}

TEST(ColorTable, FourByteEntriesAreKeptAsRead) {
  Bytes table = {10, 20, 30, 1, 40, 50, 60, 0};
  ImagePtr p = DecodeBytes(ReadBMP, MakeBitmap(Info2x(40, 1, 1, 1, 0), table, {0x80, 0, 0, 0}));
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->bmi.argbColor[0].bBlue, 10);
  EXPECT_EQ(p->bmi.argbColor[0].fcOptions, 1);
  EXPECT_EQ(p->bmi.argbColor[1].bRed, 60);
}

// The colours-used count ends the table even where the pixel data starts later.
TEST(ColorTable, ColorsUsedCountEndsTheTable) {
  Bytes table = ColorTable(4, 4);
  Append(&table, Bytes(16, 0x77));  // a gap before the pixels, not colours
  ImagePtr p = DecodeBytes(ReadBMP, MakeBitmap(Info2x(40, 4, 1, 8, 0, 4), table, {0, 1, 2, 4}));
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulError, 0u);
  EXPECT_EQ(p->bmi.argbColor[3].bRed, 3 * 7 + 3);
  EXPECT_EQ(p->bmi.argbColor[4].bRed, 0);
  EXPECT_EQ(p->bmi.argbColor[4].bBlue, 0);
  EXPECT_EQ(Row(p.get(), 0), (Bytes{0, 1, 2, 4}));
}

// A table shorter than 2^bits entries, given by the colours-used count or by where the
// pixel data starts, in a file that ends with its pixels: reading 2^bits entries would
// run past the end of the file.
TEST(ColorTable, ShortTableOfARealFile) {
  ScratchDir scratch;
  const std::string& dir = scratch.str;
  std::vector<uint8_t> rgb;
  for (uint32_t i = 0; i < 13 * 5; i++) {
    uint32_t c = (i * 7 + i / 13) % 16;
    rgb.insert(rgb.end(), {(uint8_t)(c * 16), (uint8_t)(250 - c * 9), (uint8_t)(c * 5)});
  }
  ASSERT_TRUE(WritePNM(dir + "/in.ppm", PNMIMAGE{13, 5, 3, rgb}));
  for (const char* pszLayout : {"-windows", "-os2"}) {
    SCOPED_TRACE(pszLayout);
    ASSERT_TRUE(
        RunShell(std::string("ppmtobmp -quiet -bpp 8 ") + pszLayout + " " + dir + "/in.ppm > " + dir + "/full.bmp"));
    Bytes full = ReadFileBytes(dir + "/full.bmp");
    uint32_t cbInfo = full[14], cbEntry = cbInfo == 12 ? 3 : 4;
    uint32_t offTable = 14 + cbInfo, offBits = offTable + 256 * cbEntry;
    ASSERT_EQ(full[10] | full[11] << 8, (int)offBits);
    Bytes cut(full.begin(), full.begin() + offTable + 16 * cbEntry);
    cut.insert(cut.end(), full.begin() + offBits, full.end());
    uint32_t offCut = offTable + 16 * cbEntry;
    cut[10] = (uint8_t)offCut, cut[11] = (uint8_t)(offCut >> 8);
    if (cbInfo > 12) cut[46] = 16;  // colours used
    ASSERT_LT(cut.size(), offTable + 256 * cbEntry);
    ASSERT_TRUE(WriteFileBytes(dir + "/cut.bmp", cut));

    ImagePtr p = DecodeFile(ReadBMP, dir + "/cut.bmp");
    ASSERT_TRUE(p && p->pbBits);
    EXPECT_EQ(p->ulError, 0u);
    ASSERT_TRUE(RunShell("bmptopnm -quiet " + dir + "/full.bmp | ppmtoppm -quiet > " + dir + "/ref.ppm"));
    EXPECT_EQ(CompareWithReference(p.get(), ReadRGB(dir + "/ref.ppm")), "");
    EXPECT_EQ(p->bmi.argbColor[16].bRed, 0);  // entries not in the file stay black
  }
}

// Run-length data --------------------------------------------------------------------

ImagePtr DecodeRLE(uint32_t cx, uint32_t cy, uint32_t cBits, uint32_t ulComp, const Bytes& data,
                   PFNPROGRESS pfn = nullptr) {
  Bytes table = cBits == 24 ? Bytes() : ColorTable(1u << cBits, 4);
  return DecodeBytes(ReadBMP, MakeBitmap(Info2x(40, cx, cy, cBits, ulComp), table, data), pfn);
}

TEST(RunLength, Rle8RunEndOfLineEndOfBitmap) {
  ImagePtr p = DecodeRLE(6, 2, 8, 1, {4, 7, 0, 0, 0, 1});
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulError, 0u);
  EXPECT_EQ(Row(p.get(), 0), (Bytes{7, 7, 7, 7, 0, 0, 0, 0}));
  EXPECT_EQ(Row(p.get(), 1), Bytes(8, 0));
}

TEST(RunLength, Rle8LiteralsDeltasAndEscapes) {
  // Row 0: literal 3 (padded), run 2 of 9; delta (1 right, 1 up) to row 1 column 6;
  // literal 4 (no pad) clipped at the width; end of line; row 2: run 1 of 5; end.
  Bytes data = {0, 3, 1, 2, 3, 0, 2, 9, 0, 2, 1, 1, 0, 4, 4, 5, 6, 7, 0, 0, 1, 5, 0, 1};
  ImagePtr p = DecodeRLE(8, 3, 8, 1, data);
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulError, 0u);
  EXPECT_EQ(Row(p.get(), 0), (Bytes{1, 2, 3, 9, 9, 0, 0, 0}));
  EXPECT_EQ(Row(p.get(), 1), (Bytes{0, 0, 0, 0, 0, 0, 4, 5}));
  EXPECT_EQ(Row(p.get(), 2), (Bytes{5, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(RunLength, Rle4NibblesAlternateHighFirst) {
  // Run 5 of 0xAB; literal 5 nibbles (3 bytes, padded to 4); end of line; delta 2,0 then
  // run 3 of 0x12; end of bitmap.
  Bytes data = {5, 0xAB, 0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 0, 2, 2, 0, 3, 0x12, 0, 1};
  ImagePtr p = DecodeRLE(10, 2, 4, 2, data);
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulError, 0u);
  EXPECT_EQ(Row(p.get(), 0), (Bytes{0xA, 0xB, 0xA, 0xB, 0xA, 1, 2, 3, 4, 5, 0, 0}));
  EXPECT_EQ(Row(p.get(), 1), (Bytes{0, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(RunLength, Rle24OddLiteralReadsThePadByte) {
  // Literal 3 pixels (9 bytes + pad), run 2 of one pixel, end of line, end of bitmap.
  Bytes data = {0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 2, 10, 11, 12, 0, 0, 0, 1};
  ImagePtr p = DecodeRLE(5, 2, 24, 4, data);
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulError, 0u);
  EXPECT_EQ(p->bmi.hdr.cBitCount, 24);
  EXPECT_EQ(Row(p.get(), 0), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 10, 11, 12, 0}));
  EXPECT_EQ(Row(p.get(), 1), Bytes(16, 0));
}

// Pixels past a row's end are dropped (the row stays the same until an end of line or a
// delta); nothing reaches the next row or the padding.
TEST(RunLength, PastTheRowEndIsDropped) {
  struct Case {
    const char* pszName;
    uint32_t cBits, ulComp;
    Bytes data;
    Bytes row0, row1;
  } aCases[] = {
      {"rle8 run", 8, 1, {9, 3, 0, 0, 1, 4, 0, 1}, {3, 3, 3, 3, 3, 0, 0, 0}, {4, 0, 0, 0, 0, 0, 0, 0}},
      {"rle8 literal",
       8,
       1,
       {0, 7, 1, 2, 3, 4, 5, 6, 7, 0, 2, 8, 0, 0, 1, 4, 0, 1},
       {1, 2, 3, 4, 5, 0, 0, 0},
       {4, 0, 0, 0, 0, 0, 0, 0}},
      {"rle8 delta",
       8,
       1,
       {3, 1, 0, 2, 200, 0, 2, 9, 0, 2, 0, 1, 2, 6, 0, 1},
       {1, 1, 1, 0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0, 0, 0, 0}},
      {"rle4 run", 4, 2, {8, 0x12, 0, 0, 1, 0x30, 0, 1}, {1, 2, 1, 2, 1, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 0, 0}},
      {"rle4 literal",
       4,
       2,
       {0, 7, 0x12, 0x34, 0x56, 0x70, 0, 0, 1, 0x90, 0, 1},
       {1, 2, 3, 4, 5, 0, 0, 0},
       {9, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    ImagePtr p = DecodeRLE(5, 2, c.cBits, c.ulComp, c.data);
    ASSERT_TRUE(p && p->pbBits);
    EXPECT_EQ(p->ulError, 0u);
    EXPECT_EQ(Row(p.get(), 0), c.row0);
    EXPECT_EQ(Row(p.get(), 1), c.row1);
  }
}

TEST(RunLength, Rle24PastTheRowEndIsDropped) {
  Bytes data = {3, 1, 2, 3, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0, 1};
  ImagePtr p = DecodeRLE(2, 2, 24, 4, data);
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulError, 0u);
  EXPECT_EQ(Row(p.get(), 0), (Bytes{1, 2, 3, 1, 2, 3, 0, 0}));
  EXPECT_EQ(Row(p.get(), 1), Bytes(8, 0));
}

TEST(RunLength, WritingBeyondTheLastRowIsAnOverrun) {
  struct Case {
    const char* pszName;
    uint32_t cBits, ulComp;
    Bytes data;
    ULONG ulError;
  } aCases[] = {
      {"rle8 run after the last end of line", 8, 1, {2, 5, 0, 0, 2, 6, 0, 0, 1, 7, 0, 1}, MSG_DATA_OVERRUN},
      {"rle8 literal after a delta up", 8, 1, {2, 5, 0, 2, 0, 9, 0, 3, 1, 2, 3, 0}, MSG_DATA_OVERRUN},
      {"rle4 run", 4, 2, {2, 0x55, 0, 2, 0, 2, 1, 0x11, 0, 1}, MSG_DATA_OVERRUN},
      {"rle24 run", 24, 4, {1, 1, 2, 3, 0, 0, 0, 0, 1, 4, 5, 6, 0, 1}, MSG_DATA_OVERRUN},
      // Moving past the last row without writing there is no overrun.
      {"end of line after the last row", 8, 1, {2, 5, 0, 0, 2, 6, 0, 0, 0, 1}, 0},
      {"delta far up, then the end", 8, 1, {2, 5, 0, 2, 3, 250, 0, 1}, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    ImagePtr p = DecodeRLE(2, 2, c.cBits, c.ulComp, c.data);
    ASSERT_TRUE(p && p->pbBits);
    EXPECT_EQ(p->ulError, c.ulError);
    EXPECT_EQ(p->pbBits[0], c.cBits == 4 ? 5 : c.cBits == 8 ? 5 : 1);  // rows before stay decoded
  }
}

TEST(RunLength, EndOfDataWithoutEndOfBitmap) {
  ImagePtr p = DecodeRLE(4, 2, 8, 1, {3, 9, 0, 0, 2});
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulError, (ULONG)MSG_UNEXPECTED_EOF);
  EXPECT_EQ(Row(p.get(), 0), (Bytes{9, 9, 9, 0}));
}

// RLE8, RLE4 and RLE24 decoded pixel by pixel as the format describes them: runs and
// literals clipped at the row's width, escapes, deltas, the overrun past the last row
// and the end of the data; pixels the data never writes are 0. The reference for the
// reader, whose fast loop writes runs and literals in blocks and reads units straight
// from its buffer.
struct RLEREF {
  Bytes ab;  // the whole pixel buffer, padding included
  ULONG ulError;
};

RLEREF ReferenceRLE(const Bytes& data, ULONG cx, ULONG cy, ULONG cBits) {
  size_t cbRow = ImageStride(cx, cBits == 24 ? 24 : 8), i = 0;
  ULONG cbPixel = cBits == 24 ? 3 : 1;
  RLEREF r = {Bytes(cbRow * cy, 0), 0};
  ULONG x = 0, y = 0;
  auto get = [&](BYTE* pb, size_t cb) {
    if (data.size() - i < cb) return false;
    memcpy(pb, &data[i], cb);
    i += cb;
    return true;
  };
  auto put = [&](const BYTE* pb) {
    if (x < cx) memcpy(&r.ab[y * cbRow + cbPixel * x++], pb, cbPixel);
  };
  for (;;) {
    BYTE ab[3];
    if (!get(ab, 2)) return r.ulError = MSG_UNEXPECTED_EOF, r;
    BYTE a = ab[0], b = ab[1];
    if (a != 0 || b >= 3) {
      if (y >= cy) return r.ulError = MSG_DATA_OVERRUN, r;
      if (a != 0) {
        BYTE abRun[3] = {b, 0, 0};
        if (cBits == 24 && !get(abRun + 1, 2)) return r.ulError = MSG_UNEXPECTED_EOF, r;
        for (ULONG k = 0; k < a; k++) {
          BYTE v = cBits != 4 ? b : k & 1 ? (BYTE)(b & 15) : (BYTE)(b >> 4);
          put(cBits == 24 ? abRun : &v);
        }
        continue;
      }
      ULONG cbData = cBits == 4 ? (b + 1u) / 2 : b * cbPixel;
      for (ULONG k = 0; k < b; k += cBits == 4 ? 2 : 1) {
        if (!get(ab, cbPixel)) return r.ulError = MSG_UNEXPECTED_EOF, r;
        if (cBits != 4) {
          put(ab);
          continue;
        }
        BYTE abNibble[2] = {(BYTE)(ab[0] >> 4), (BYTE)(ab[0] & 15)};
        put(&abNibble[0]);
        if (k + 1 < b) put(&abNibble[1]);
      }
      if ((cbData & 1) && !get(ab, 1)) return r.ulError = MSG_UNEXPECTED_EOF, r;
      continue;
    }
    if (b == 1) return r;
    if (b == 0) {
      x = 0;
      y = std::min(y + 1, cy);
      continue;
    }
    BYTE abDelta[2];
    if (!get(abDelta, 2)) return r.ulError = MSG_UNEXPECTED_EOF, r;
    x = std::min(x + abDelta[0], cx);
    y = std::min(y + abDelta[1], cy);
  }
}

// Random run-length data: runs of every length (most short, some beyond 64 pixels),
// literals short and long, ends of line, small deltas, sometimes an end of bitmap.
Bytes RandomRLE(std::mt19937& rng, ULONG cy, ULONG cBits) {
  Bytes d;
  auto pick = [&](ULONG n) { return (ULONG)(rng() % n); };
  ULONG cUnits = 20 + pick(60 * cy);
  for (ULONG u = 0; u < cUnits; u++) {
    ULONG r = pick(100);
    if (r < 55) {
      d.push_back((BYTE)(r < 40 ? 1 + pick(32) : 1 + pick(255)));
      for (ULONG k = 0; k < (cBits == 24 ? 3u : 1u); k++) d.push_back((BYTE)rng());
    } else if (r < 80) {
      ULONG n = r < 72 ? 3 + pick(30) : 3 + pick(253);
      ULONG cb = cBits == 4 ? (n + 1) / 2 : cBits == 24 ? 3 * n : n;
      d.push_back(0);
      d.push_back((BYTE)n);
      for (ULONG k = 0; k < cb + (cb & 1); k++) d.push_back((BYTE)rng());
    } else if (r < 93) {
      d.insert(d.end(), {0, 0});
    } else if (r < 99) {
      d.insert(d.end(), {0, 2, (BYTE)pick(40), (BYTE)pick(2)});
    } else {
      d.insert(d.end(), {0, 1});
    }
  }
  if (pick(2)) d.insert(d.end(), {0, 1});
  return d;
}

// ReadBMP with its own choice, and each fast loop of run-length decoding alone where the
// processor has it.
struct RLEDECODER {
  const char* pszName;
  RLELOOP loop;
  PFNDECODER pfn;
};
std::vector<RLEDECODER> RleDecoders() {
  const RLEDECODER aAll[] = {
      {"ReadBMP", RLE_LOOPS_CHOSEN, ReadBMP},
      {"base loop", RLE_LOOP_BASE, [](ImageRecord* p) { ReadBMPWithLoop(p, RLE_LOOP_BASE); }},
      {"block loop", RLE_LOOP_BLOCKS, [](ImageRecord* p) { ReadBMPWithLoop(p, RLE_LOOP_BLOCKS); }},
      {"chunk loop", RLE_LOOP_CHUNKS, [](ImageRecord* p) { ReadBMPWithLoop(p, RLE_LOOP_CHUNKS); }},
  };
  std::vector<RLEDECODER> v;
  for (const RLEDECODER& d : aAll)
    if (RLELoopAvailable(d.loop)) v.push_back(d);
  return v;
}

// Random data on widths from 1 to 300, whole and cut at random points, read through
// buffers of 7, 64, 100 and 32768 bytes, by each loop: the pixels (the whole buffer) and
// message id are the reference's.
TEST(RunLength, RandomDataEqualsThePixelByPixelReference) {
  std::mt19937 rng(20240611);
  const ULONG acBits[3] = {8, 4, 24};
  for (int iCase = 0; iCase < 900; iCase++) {
    ULONG cBits = acBits[iCase % 3];
    ULONG cx = iCase < 120 ? (ULONG)(1 + iCase / 3) : 1 + (ULONG)(rng() % 300);
    ULONG cy = 1 + (ULONG)(rng() % 8);
    Bytes data = RandomRLE(rng, cy, cBits);
    if (iCase / 3 % 3 == 2) data.resize(rng() % (data.size() + 1));
    RLEREF want = ReferenceRLE(data, cx, cy, cBits);
    Bytes table = cBits == 24 ? Bytes() : ColorTable(1u << cBits, 4);
    Bytes file = MakeBitmap(Info2x(40, cx, cy, cBits, cBits == 4 ? 2 : cBits == 8 ? 1 : 4), table, data);
    for (const RLEDECODER& d : RleDecoders()) {
      for (ULONG cbBuffer : {7u, 64u, 100u, 32768u}) {
        ImagePtr p = DecodeBytes(d.pfn, file, nullptr, cbBuffer);
        ASSERT_TRUE(p && p->pbBits) << iCase;
        ASSERT_EQ(p->ulError, want.ulError) << "case " << iCase << ", buffer " << cbBuffer;
        ASSERT_EQ(Bytes(p->pbBits, p->pbBits + want.ab.size()), want.ab)
            << "case " << iCase << " (" << cBits << " bits, " << cx << " x " << cy << "), buffer " << cbBuffer << ", "
            << d.pszName;
      }
    }
  }
}

// RLE8 whose rows change between long runs and short ones band by band, so that ReadBMP's
// choice of loop changes within the file (every 256 rows, after 16 rows of the block loop),
// on a row of whole cache lines and on rows off them: the reference's pixels.
TEST(RunLength, LoopChangingWithinTheFileEqualsTheReference) {
  std::mt19937 rng(7);
  for (ULONG cx : {256u, 333u}) {
    const ULONG cy = 1100;
    Bytes data;
    for (ULONG y = 0; y < cy; y++) {
      // Bands of 200 rows: long runs among short ones, then short runs and literals.
      bool fLong = y / 200 % 2 == 0;
      for (ULONG x = 0; x < cx;) {
        ULONG n = fLong && rng() % 4 == 0 ? 65 + rng() % 191 : 1 + rng() % 12;
        n = std::min(n, cx - x);
        if (!fLong && n >= 3 && rng() % 5 == 0) {
          data.insert(data.end(), {0, (BYTE)n});
          for (ULONG i = 0; i < n + (n & 1); i++) data.push_back((BYTE)rng());
        } else {
          data.insert(data.end(), {(BYTE)n, (BYTE)rng()});
        }
        x += n;
      }
      data.insert(data.end(), {0, 0});
    }
    data.insert(data.end(), {0, 1});
    RLEREF want = ReferenceRLE(data, cx, cy, 8);
    Bytes file = MakeBitmap(Info2x(40, cx, cy, 8, 1), ColorTable(256, 4), data);
    for (const RLEDECODER& d : RleDecoders()) {
      ImagePtr p = DecodeBytes(d.pfn, file, nullptr, 32768);
      ASSERT_TRUE(p && p->pbBits);
      EXPECT_EQ(p->ulError, want.ulError) << d.pszName;
      EXPECT_TRUE(Bytes(p->pbBits, p->pbBits + want.ab.size()) == want.ab) << cx << " columns, " << d.pszName;
    }
  }
}

// Huffman 1D -------------------------------------------------------------------------

ImagePtr DecodeFax(uint32_t cx, uint32_t cy, const std::string& bits, PFNPROGRESS pfn = nullptr) {
  Bytes data((bits.size() + 15) / 16 * 2, 0);
  for (size_t i = 0; i < bits.size(); i++)
    if (bits[i] == '1') data[i / 8] |= (uint8_t)(0x80 >> (i % 8));
  return DecodeBytes(ReadBMP, MakeBitmap(Info2x(40, cx, cy, 1, 3), {}, data), pfn);
}

const std::string EOL = "000000000001";

TEST(Huffman, CornerCases) {
  struct Case {
    const char* pszName;
    std::string bits;
    ULONG ulError;
    Bytes row0, row1;
  } aCases[] = {
      // white 2, black 3, white 1 | EOL | white 0, black 6 | EOL (after the last row)
      {"two rows",
       "0111"
       "10"
       "000111" +
           EOL +
           "00110101"
           "0010" +
           EOL,
       0,
       {0, 0, 1, 1, 1, 0, 0, 0},
       {1, 1, 1, 1, 1, 1, 0, 0}},
      // A leading end of line leaves the first row unwritten.
      {"leading end of line",
       EOL +
           "1000"
           "11" +
           EOL + "0111",
       0,
       {0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 1, 1, 0, 0, 0}},
      // A make-up code keeps the colour: black make-up 64 then black 0 terminates; the
      // row is full, so white 5 writes nothing and switches to black.
      {"make-up and full row",
       "00110101"
       "0000001111"
       "0000110111"
       "1100"
       "11" +
           EOL +
           "0111"
           "011" +
           EOL,
       0,
       {1, 1, 1, 1, 1, 1, 0, 0},
       {0, 0, 1, 1, 1, 1, 0, 0}},
      // A pattern that is no code ends the reading without an error.
      {"no code",
       "0111"
       "10"
       "0000000011111111"
       "1111111111111111",
       0,
       {0, 0, 1, 1, 1, 0, 0, 0},
       Bytes(8, 0)},
      // Fill zeros in front of an end of line; zeros up to the end of the data are no code.
      {"fill",
       "0111"
       "10"
       "000000"
       "0000000000000000000001"
       "00110101"
       "0010" +
           EOL,
       0,
       {0, 0, 1, 1, 1, 0, 0, 0},
       {1, 1, 1, 1, 1, 1, 0, 0}},
      {"fill to the end",
       "0111"
       "10"
       "00000000000000000000000000",
       0,
       {0, 0, 1, 1, 1, 0, 0, 0},
       Bytes(8, 0)},
      // Running out of bits in the middle of a code.
      {"out of data",
       "0111"
       "10"
       "00001",
       MSG_UNEXPECTED_EOF,
       {0, 0, 1, 1, 1, 0, 0, 0},
       Bytes(8, 0)},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    ImagePtr p = DecodeFax(6, 2, c.bits);
    ASSERT_TRUE(p && p->pbBits);
    EXPECT_EQ(p->ulError, c.ulError);
    EXPECT_EQ(Row(p.get(), 0), c.row0);
    EXPECT_EQ(Row(p.get(), 1), c.row1);
  }
}

TEST(Huffman, LongRunsUseSharedMakeUpCodes) {
  // White 2560 + 1792 + 8, then black 2 and white 38 in a row of 4400.
  std::string bits =
      "000000011111"
      "00000001000"
      "10011"
      "11"
      "00010111" +
      EOL;
  ImagePtr p = DecodeFax(4400, 1, bits + "000000000000");
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulError, 0u);
  for (ULONG x = 0; x < 4400; x++) ASSERT_EQ(*PixelInMemory(p.get(), x, 0), x == 4360 || x == 4361 ? 1 : 0) << x;
}

// Failures ---------------------------------------------------------------------------

Bytes EightBit(uint32_t cx = 4, uint32_t cy = 2) {
  return MakeBitmap(Info2x(40, cx, cy, 8, 0), ColorTable(256, 4), Bytes(ImageStride(cx, 8) * cy, 3));
}

// A file cut to its first cb bytes.
Bytes Cut(Bytes b, size_t cb) {
  b.resize(cb);
  return b;
}

Bytes WithHeaderSize(Bytes b, uint32_t cbInfo) {
  b[14] = (uint8_t)cbInfo;
  return b;
}

struct FailureCase {
  const char* pszName;
  Bytes file;
  ULONG ulError;
  bool fPixels;  // pbBits exists afterwards
};

class BitmapFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(BitmapFailure, GivesItsId) {
  const FailureCase& c = GetParam();
  ImagePtr p = DecodeBytes(ReadBMP, c.file);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->ulError, c.ulError);
  EXPECT_EQ(p->pbBits != nullptr, c.fPixels);
}

std::vector<FailureCase> FailureCases() {
  Bytes eight = EightBit();
  size_t offBits = eight.size() - 8;
  Bytes rle8 = MakeBitmap(Info2x(40, 4, 2, 8, 1), ColorTable(256, 4), {2, 1, 0, 0, 2, 2});
  Bytes huff = MakeBitmap(Info2x(40, 4, 2, 1, 3), {}, {0x50});
  return {
      {"empty", {}, MSG_UNEXPECTED_EOF, false},
      {"file_header_cut", Cut(eight, 10), MSG_UNEXPECTED_EOF, false},
      {"info_header_cut", Cut(eight, 30), MSG_UNEXPECTED_EOF, false},
      {"array_header_cut", Cut(MakeArray("BM", Info1x(4, 2, 8), ColorTable(256, 3), Bytes(8, 1)), 24),
       MSG_UNEXPECTED_EOF, false},
      {"color_array_cut", Cut(MakeColorArray("CI", Info1x(4, 2, 4), ColorTable(16, 3), Bytes(8), kFourBitPixels), 50),
       MSG_UNEXPECTED_EOF, false},
      {"table_cut", Cut(eight, 54 + 100), MSG_UNEXPECTED_EOF, false},
      {"pixels_cut_8", Cut(eight, offBits + 5), MSG_UNEXPECTED_EOF, true},
      {"pixels_cut_24", Cut(MakeBitmap(Info1x(3, 3, 24), {}, Bytes(36, 1)), 26 + 20), MSG_UNEXPECTED_EOF, true},
      {"pixels_cut_4", Cut(MakeBitmap(Info1x(4, 2, 4), ColorTable(16, 3), kFourBitPixels), 26 + 48 + 5),
       MSG_UNEXPECTED_EOF, true},
      {"pixels_cut_rle", Cut(rle8, rle8.size() - 3), MSG_UNEXPECTED_EOF, true},
      {"pixels_cut_huffman", huff, MSG_UNEXPECTED_EOF, true},
      {"type",
       [] {
         Bytes b = EightBit();
         b[0] = 'X';
         return b;
       }(),
       MSG_UNRECOGNIZED_FORMAT, false},
      {"type_ic_outside_array",
       [] {
         Bytes b = EightBit();
         b[0] = 'I', b[1] = 'C';
         return b;
       }(),
       MSG_UNRECOGNIZED_FORMAT, false},
      {"array_element", MakeArray("BA", Info1x(4, 2, 4), ColorTable(16, 3), kFourBitPixels), MSG_UNRECOGNIZED_FORMAT,
       false},
      {"bits_2", MakeBitmap(Info2x(40, 4, 2, 2, 0), ColorTable(4, 4), Bytes(8)), MSG_DATA_INTEGRITY, false},
      {"bits_16", MakeBitmap(Info2x(40, 4, 2, 16, 0), {}, Bytes(16)), MSG_DATA_INTEGRITY, false},
      {"bits_32", MakeBitmap(Info2x(40, 4, 2, 32, 0), {}, Bytes(32)), MSG_DATA_INTEGRITY, false},
      {"bits_16_compression_5", MakeBitmap(Info2x(40, 4, 2, 16, 5), {}, Bytes(16)), MSG_DATA_INTEGRITY, false},
      {"rle8_with_4_bits", MakeBitmap(Info2x(40, 4, 2, 4, 1), ColorTable(16, 4), Bytes(8)), MSG_DATA_INTEGRITY, false},
      {"rle4_with_8_bits", MakeBitmap(Info2x(40, 4, 2, 8, 2), ColorTable(256, 4), Bytes(8)), MSG_DATA_INTEGRITY, false},
      {"rle24_with_8_bits", MakeBitmap(Info2x(40, 4, 2, 8, 4), ColorTable(256, 4), Bytes(8)), MSG_DATA_INTEGRITY,
       false},
      {"huffman_with_4_bits", MakeBitmap(Info2x(40, 4, 2, 4, 3), ColorTable(16, 4), Bytes(8)), MSG_DATA_INTEGRITY,
       false},
      {"compression_5", MakeBitmap(Info2x(40, 4, 2, 8, 5), ColorTable(256, 4), Bytes(8)), MSG_UNKNOWN_COMPRESSION,
       false},
      {"compression_huge", MakeBitmap(Info2x(40, 4, 2, 24, 0x80000000u), {}, Bytes(24)), MSG_UNKNOWN_COMPRESSION,
       false},
      {"header_size_0", WithHeaderSize(eight, 0), MSG_DATA_INTEGRITY, false},
      {"header_size_4", WithHeaderSize(eight, 4), MSG_DATA_INTEGRITY, false},
      {"header_size_11", WithHeaderSize(eight, 11), MSG_DATA_INTEGRITY, false},
      {"header_size_13", WithHeaderSize(eight, 13), MSG_DATA_INTEGRITY, false},
      {"header_size_15", WithHeaderSize(eight, 15), MSG_DATA_INTEGRITY, false},
      {"no_width", MakeBitmap(Info1x(0, 5, 8), ColorTable(256, 3), {}), MSG_DATA_INTEGRITY, false},
      {"no_height", MakeBitmap(Info2x(40, 7, 0, 24, 0), {}, {}), MSG_DATA_INTEGRITY, false},
      // Far larger than the data could ever fill, or than memory allows.
      {"beyond_its_data", MakeBitmap(Info2x(40, 10000, 10000, 8, 0), ColorTable(256, 4), Bytes(64)),
       MSG_NOT_ENOUGH_MEMORY, false},
      {"huge_os2", MakeBitmap(Info1x(65535, 65535, 24), {}, Bytes(4)), MSG_NOT_ENOUGH_MEMORY, false},
      {"huge_rle", MakeBitmap(Info2x(40, 60000, 60000, 8, 1), ColorTable(256, 4), {0, 1}), MSG_NOT_ENOUGH_MEMORY,
       false},
      {"huge_windows", MakeBitmap(Info2x(40, 0x7FFFFFFF, 0x7FFFFFFF, 24, 0), {}, Bytes(4)), MSG_NOT_ENOUGH_MEMORY,
       false},
      {"top_down", MakeBitmap(Info2x(40, 4, (uint32_t)-2, 24, 0), {}, Bytes(24)), MSG_NOT_ENOUGH_MEMORY, false},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, BitmapFailure, testing::ValuesIn(FailureCases()),
                         [](const testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.pszName); });

TEST(BitmapFailure, ReadErrorGives1006) {
  ScratchDir scratch;
  std::string path = scratch.str + "/w.bmp";
  ASSERT_TRUE(WriteFileBytes(path, EightBit()));
  FILE* hf = fopen(path.c_str(), "ab");  // open for writing only: every read fails
  ASSERT_TRUE(hf);
  ImagePtr p(AllocImageRecord());
  p->hf = hf;
  p->cbReadBuffer = 32768;
  ReadBMP(p.get());
  fclose(hf);
  EXPECT_EQ(p->ulError, (ULONG)MSG_FILE_READ_ERROR);
  EXPECT_EQ(p->pbBits, nullptr);
}

TEST(BitmapFailure, ShortPixelDataKeepsTheRowsRead) {
  Bytes file = MakeBitmap(Info1x(4, 3, 4), ColorTable(16, 3), {0x12, 0x34, 0, 0, 0x56});
  ImagePtr p = DecodeBytes(ReadBMP, file);
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulError, (ULONG)MSG_UNEXPECTED_EOF);
  EXPECT_EQ(Row(p.get(), 0), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(Row(p.get(), 1), (Bytes{5, 6, 0, 0}));
  EXPECT_EQ(Row(p.get(), 2), (Bytes{0, 0, 0, 0}));
}

// Progress and cancellation ------------------------------------------------------------

TEST(Progress, UncompressedEightBitsReadInSixteenthsOf4096) {
  // 100000 bytes of pixel data: 100000 / 16 = 6250, rounded up to 8192.
  Bytes file = EightBit(1000, 100);
  ResetProgress();
  ImagePtr p = DecodeBytes(ReadBMP, file, RecordProgress);
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulError, 0u);
  std::vector<PROGRESSCALL> expected;
  for (ULONG ul = 8192; ul < 100000; ul += 8192) expected.push_back({ul, 100000, MSG_PROGRESS_READING});
  expected.push_back({100000, 100000, MSG_PROGRESS_READING});
  EXPECT_EQ(g_calls, expected);
  EXPECT_EQ(p->pbBits[99999], 3);
}

TEST(Progress, TwentyFourBitsSmallerThanOneChunk) {
  Bytes file = MakeBitmap(Info1x(10, 10, 24), {}, Bytes(320, 1));
  ResetProgress();
  ImagePtr p = DecodeBytes(ReadBMP, file, RecordProgress);
  ASSERT_TRUE(p);
  EXPECT_EQ(g_calls, (std::vector<PROGRESSCALL>{{320, 320, MSG_PROGRESS_READING}}));
}

// Through each run-length loop (the files that are not run-length take the same path each time).
TEST(Progress, RowsReportedEverySixteenth) {
  // 1 bit, 40 rows; RLE8 with 40 ends of line, on rows of one run and on rows of 30 short
  // runs (enough data for the reader's fast loop, which takes ends of line itself); RLE8
  // with a delta of 20 rows.
  Bytes oneBit = MakeBitmap(Info1x(8, 40, 1), ColorTable(2, 3), Bytes(160, 0x55));
  Bytes rleLines, rleRuns;
  for (int i = 0; i < 40; i++) {
    Append(&rleLines, {1, 1, 0, 0});
    for (int k = 0; k < 30; k++) Append(&rleRuns, {3, (uint8_t)k});
    Append(&rleRuns, {0, 0});
  }
  Append(&rleLines, {0, 1});
  Append(&rleRuns, {0, 1});
  Bytes rleDelta = {0, 0, 0, 2, 0, 20, 0, 0, 0, 0, 0, 2, 0, 20, 0, 1};
  std::vector<PROGRESSCALL> every16 = {{16, 40, MSG_PROGRESS_DECODING}, {32, 40, MSG_PROGRESS_DECODING}};
  struct Case {
    const char* pszName;
    Bytes file;
    std::vector<PROGRESSCALL> expected;
  } aCases[] = {
      {"one bit", oneBit, every16},
      {"rle8 ends of line", MakeBitmap(Info2x(40, 8, 40, 8, 1), ColorTable(256, 4), rleLines), every16},
      {"rle8 rows of runs", MakeBitmap(Info2x(40, 90, 40, 8, 1), ColorTable(256, 4), rleRuns), every16},
      {"rle8 deltas",
       MakeBitmap(Info2x(40, 8, 40, 8, 1), ColorTable(256, 4), rleDelta),
       {{21, 40, MSG_PROGRESS_DECODING}, {40, 40, MSG_PROGRESS_DECODING}}},
  };
  for (const Case& c : aCases)
    for (const RLEDECODER& d : RleDecoders()) {
      SCOPED_TRACE(std::string(c.pszName) + ", " + d.pszName);
      ResetProgress();
      ImagePtr p = DecodeBytes(d.pfn, c.file, RecordProgress);
      ASSERT_TRUE(p && p->pbBits);
      EXPECT_EQ(p->ulError, 0u);
      EXPECT_EQ(g_calls, c.expected);
    }
}

// Through each run-length loop, as above.
TEST(Progress, CancelGives9000AndStops) {
  Bytes rle, rleRuns;
  for (int i = 0; i < 40; i++) {
    Append(&rle, {1, (uint8_t)(i + 1), 0, 0});
    for (int k = 0; k < 30; k++) Append(&rleRuns, {3, (uint8_t)(i + 1)});
    Append(&rleRuns, {0, 0});
  }
  std::string fax;
  for (int i = 0; i < 40; i++)
    fax +=
        "1000"
        "11"
        "000111" +
        EOL;  // white 3, black 2, white 1
  Bytes faxData((fax.size() + 15) / 16 * 2, 0);
  for (size_t i = 0; i < fax.size(); i++)
    if (fax[i] == '1') faxData[i / 8] |= (uint8_t)(0x80 >> (i % 8));
  struct Case {
    const char* pszName;
    Bytes file;
    ULONG yUnwritten;  // a memory row that must not have been decoded
  } aCases[] = {
      {"eight bits", EightBit(1000, 100), 99},
      {"four bits", MakeBitmap(Info1x(8, 40, 4), ColorTable(16, 3), Bytes(160, 0x77)), 16},
      {"rle8", MakeBitmap(Info2x(40, 8, 40, 8, 1), ColorTable(256, 4), rle), 16},
      {"rle8 rows of runs", MakeBitmap(Info2x(40, 90, 40, 8, 1), ColorTable(256, 4), rleRuns), 16},
      {"huffman", MakeBitmap(Info2x(40, 6, 40, 1, 3), {}, faxData), 16},
  };
  for (const Case& c : aCases)
    for (const RLEDECODER& d : RleDecoders()) {
      SCOPED_TRACE(std::string(c.pszName) + ", " + d.pszName);
      ResetProgress(1);
      ImagePtr p = DecodeBytes(d.pfn, c.file, RecordProgress);
      ASSERT_TRUE(p && p->pbBits);
      EXPECT_EQ(p->ulError, IMG_CANCELLED);
      EXPECT_EQ(g_calls.size(), 1u);
      EXPECT_EQ(*PixelInMemory(p.get(), 0, c.yUnwritten) + *PixelInMemory(p.get(), 3, c.yUnwritten), 0);
    }
}

}  // namespace
