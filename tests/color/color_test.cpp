// Tests of the colour arithmetic: the YCbCr conversions against the JFIF equations,
// the quantiser (boxes, colours, dithering, progress, cancellation, edge cases), the
// colour-table analysis and the distinct-colour count.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "viewer/image/color.h"
#include "viewer/image/messages.h"

namespace {

typedef std::vector<BYTE> Bytes;

struct RecordFree {
  void operator()(ImageRecord* p) const { FreeImageRecord(p); }
};
typedef std::unique_ptr<ImageRecord, RecordFree> ImagePtr;

// A 24-bit record of cx x cy pixels in the given colour space, each pixel from pfn(x, y)
// with y counted in memory rows (0 = bottom); padding bytes are 0xEE.
template <typename F>
ImagePtr Make24(ULONG cx, ULONG cy, ULONG ulColorSpace, F pfn) {
  ImagePtr p(AllocImageRecord());
  p->bmi.hdr.cx = cx;
  p->bmi.hdr.cy = cy;
  p->bmi.hdr.cBitCount = 24;
  p->ulColorSpace = ulColorSpace;
  size_t cb = ImageBufferBytes(cx, cy, 24);
  p->pbBits = (PBYTE)malloc(cb ? cb : 1);
  memset(p->pbBits, 0xEE, cb);
  size_t cbRow = ImageStride(cx, 24);
  for (ULONG y = 0; y < cy; y++)
    for (ULONG x = 0; x < cx; x++) {
      BYTE ab[3];
      pfn(x, y, ab);
      memcpy(p->pbBits + y * cbRow + 3 * x, ab, 3);
    }
  return p;
}

std::vector<std::vector<ULONG>> g_calls;
int g_iStopAt = -1;

BOOL RecordProgress(ULONG ulDone, ULONG ulTotal, ULONG ulMsg) {
  g_calls.push_back({ulDone, ulTotal, ulMsg});
  return (int)g_calls.size() == g_iStopAt;
}

// ---- Conversions -----------------------------------------------------------------------

TEST(ColorConvert, BgrToYCbCrKnownValues) {
  struct Row {
    BYTE bgr[3];
    BYTE ycc[3];
  } rows[] = {
      {{0, 0, 0}, {0, 128, 128}},    {{255, 255, 255}, {255, 128, 128}},
      {{0, 0, 255}, {76, 85, 255}},   // pure red: Cr 256 held at 255
      {{255, 0, 0}, {29, 255, 107}},  // pure blue: Cb 256 held at 255
      {{0, 255, 0}, {150, 44, 21}},   // pure green
  };
  for (const Row& r : rows) {
    BYTE ab[4] = {r.bgr[0], r.bgr[1], r.bgr[2], 0x5A};
    BGRToYCbCr(ab, 1, 1);
    EXPECT_EQ(ab[0], r.ycc[0]);
    EXPECT_EQ(ab[1], r.ycc[1]);
    EXPECT_EQ(ab[2], r.ycc[2]);
    EXPECT_EQ(ab[3], 0x5A) << "padding touched";
  }
}

// Against the JFIF equations in floating point, on every 7th colour of the cube:
// rounding may differ by at most 1 (the factors are 16-bit approximations).
TEST(ColorConvert, BgrToYCbCrMatchesJfifEquations) {
  for (int r = 0; r < 256; r += 7)
    for (int g = 0; g < 256; g += 7)
      for (int b = 0; b < 256; b += 7) {
        BYTE ab[4] = {(BYTE)b, (BYTE)g, (BYTE)r, 0};
        BGRToYCbCr(ab, 1, 1);
        double y = 0.299 * r + 0.587 * g + 0.114 * b;
        double cb = -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
        double cr = 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
        ASSERT_LE(std::fabs(ab[0] - y), 1.0) << r << "," << g << "," << b;
        ASSERT_LE(std::fabs(ab[1] - std::min(cb, 255.0)), 1.0);
        ASSERT_LE(std::fabs(ab[2] - std::min(cr, 255.0)), 1.0);
      }
}

TEST(ColorConvert, YCbCrToBgrIsCentredOnHalfSteps) {
  struct Row {
    BYTE ycc[3];
    BYTE bgr[3];
  } rows[] = {
      {{100, 128, 128}, {101, 99, 101}},  // x(128) = 1: not 100, 100, 100
      {{100, 127, 127}, {99, 101, 99}},
      {{0, 0, 0}, {0, 135, 0}},  // clamped blue and red
      {{255, 255, 255}, {255, 120, 255}},
  };
  for (const Row& r : rows) {
    BYTE ab[4] = {r.ycc[0], r.ycc[1], r.ycc[2], 0x77};
    YCbCrToBGR(ab, 1, 1);
    EXPECT_EQ(ab[0], r.bgr[0]);
    EXPECT_EQ(ab[1], r.bgr[1]);
    EXPECT_EQ(ab[2], r.bgr[2]);
    EXPECT_EQ(ab[3], 0x77);
  }
}

// Rows, strides and padding: a 3 x 2 image has rows of 12 bytes; the conversion there and
// back changes each sample by at most 2 and never touches the 3 padding bytes.
TEST(ColorConvert, RoundTripOnPaddedRows) {
  std::mt19937 rng(7);
  ImagePtr p = Make24(3, 2, COLORSPACE_RGB, [&](ULONG, ULONG, BYTE* ab) {
    for (int k = 0; k < 3; k++) ab[k] = (BYTE)(40 + rng() % 170);
  });
  ASSERT_EQ(ImageStride(3, 24), 12u);
  Bytes before(p->pbBits, p->pbBits + 24);
  BGRToYCbCr(p->pbBits, 3, 2);
  YCbCrToBGR(p->pbBits, 3, 2);
  for (int row = 0; row < 2; row++) {
    for (int i = 0; i < 9; i++) EXPECT_LE(std::abs((int)p->pbBits[row * 12 + i] - before[row * 12 + i]), 2);
    for (int i = 9; i < 12; i++) EXPECT_EQ(p->pbBits[row * 12 + i], 0xEE);
  }
}

// The colour table converted as a 1-pixel-wide image of 256 rows, stride 4.
TEST(ColorConvert, ColourTableAsOneColumnImage) {
  RGB2 argb[256];
  for (int i = 0; i < 256; i++) argb[i] = RGB2{(BYTE)i, 128, 128, (BYTE)(i ^ 0x55)};
  YCbCrToBGR((PBYTE)argb, 1, 256);
  for (int i = 0; i < 256; i++) {
    BYTE ab[3] = {(BYTE)i, 128, 128};
    YCbCrToBGR(ab, 1, 1);
    EXPECT_EQ(argb[i].bBlue, ab[0]);
    EXPECT_EQ(argb[i].bGreen, ab[1]);
    EXPECT_EQ(argb[i].bRed, ab[2]);
    EXPECT_EQ(argb[i].fcOptions, (BYTE)(i ^ 0x55));
  }
}

// The conversions against their equations evaluated directly (no tables), over a
// lattice of the whole colour cube: one image of 256-pixel rows (the third byte running
// 0..255), one row per pair of the first two bytes.
TEST(ColorConvert, TablesMatchTheEquations) {
  auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  std::vector<std::pair<int, int>> pairs;
  for (int a = 0; a < 256; a += 3)
    for (int b = 0; b < 256; b += 5) pairs.push_back({a, b});
  const ULONG cx = 256, cy = (ULONG)pairs.size();
  Bytes img(ImageBufferBytes(cx, cy, 24));
  for (ULONG y = 0; y < cy; y++)
    for (ULONG c = 0; c < cx; c++) {
      BYTE* pb = &img[y * ImageStride(cx, 24) + 3 * c];
      pb[0] = (BYTE)pairs[y].first;
      pb[1] = (BYTE)pairs[y].second;
      pb[2] = (BYTE)c;
    }
  Bytes fwd = img, back = img;
  BGRToYCbCr(fwd.data(), cx, cy);
  YCbCrToBGR(back.data(), cx, cy);
  for (ULONG y = 0; y < cy; y++)
    for (int c = 0; c < 256; c++) {
      int a = pairs[y].first, b = pairs[y].second;
      const BYTE* pf = &fwd[y * ImageStride(cx, 24) + 3 * c];
      const BYTE* pr = &back[y * ImageStride(cx, 24) + 3 * c];
      int B = a, G = b, R = c;
      int yy = (19595 * R + 38470 * G + 7471 * B + 32768) >> 16;
      int cb = std::min((-11059 * R - 21709 * G + 32768 * B + 8421376) >> 16, 255);
      int cr = std::min((32768 * R - 27439 * G - 5329 * B + 8421376) >> 16, 255);
      ASSERT_TRUE(pf[0] == yy && pf[1] == cb && pf[2] == cr) << a << "," << b << "," << c;
      int xcb = 2 * b - 255, xcr = 2 * c - 255;
      int blue = clamp(a + ((58065 * xcb + 32768) >> 16));
      int green = clamp(a + ((-11277 * xcb + -23401 * xcr + 32768) >> 16));
      int red = clamp(a + ((45941 * xcr + 32768) >> 16));
      ASSERT_TRUE(pr[0] == blue && pr[1] == green && pr[2] == red) << a << "," << b << "," << c;
    }
}

// The row conversion (vector form where the processor has it) gives the bytes of the
// scalar reference form for every one of the 2^24 Y, Cb, Cr values, converted out of
// place and in place; and for rows of every width from 0 to 100 starting at every byte
// offset of a block, so that each tail length and alignment is covered.
TEST(ColorConvert, RowConversionEqualsTheScalarFormOnEveryValue) {
  const ULONG n = 1u << 24;
  Bytes in((size_t)n * 3);
  for (ULONG v = 0; v < n; v++) {
    in[3 * (size_t)v] = (BYTE)(v >> 16);
    in[3 * (size_t)v + 1] = (BYTE)(v >> 8);
    in[3 * (size_t)v + 2] = (BYTE)v;
  }
  Bytes ref(in.size()), out(in.size(), 0xEE);
  YCbCrRowToBGRScalar(in.data(), ref.data(), n);
  YCbCrRowToBGR(in.data(), out.data(), n);
  size_t iDiff = std::mismatch(ref.begin(), ref.end(), out.begin()).first - ref.begin();
  ASSERT_EQ(iDiff, ref.size()) << "first difference at Y, Cb, Cr = " << (int)in[iDiff / 3 * 3] << ", "
                               << (int)in[iDiff / 3 * 3 + 1] << ", " << (int)in[iDiff / 3 * 3 + 2];
  YCbCrRowToBGR(in.data(), in.data(), n);
  EXPECT_TRUE(in == ref);

  std::mt19937 rng(11);
  for (ULONG cx = 0; cx <= 100; cx++)
    for (size_t off = 0; off < 32; off += 5) {
      Bytes row(3 * cx + 64), a(row.size(), 0x5A), b(row.size(), 0x5A);
      for (BYTE& x : row) x = (BYTE)rng();
      YCbCrRowToBGRScalar(row.data() + off, a.data() + off, cx);
      YCbCrRowToBGR(row.data() + off, b.data() + off, cx);
      ASSERT_TRUE(a == b) << "width " << cx << ", offset " << off;
    }
}

// ---- Quantiser -------------------------------------------------------------------------

// The centre of histogram cell (a, b, c) as Y, Cb, Cr.
void CellCentre(int a, int b, int c, BYTE* ab) {
  ab[0] = (BYTE)(4 * a + 2);
  ab[1] = (BYTE)(8 * b + 4);
  ab[2] = (BYTE)(8 * c + 4);
}

// Pixels in k < 256 cells end as k boxes, one per cell, each colour the cell's centre
// (the pixels here lie off the centres, so the mean of the centres is what is tested).
TEST(Quantize, FewCellsGiveOneColourPerCell) {
  const int k = 37;
  std::vector<int> cells;
  for (int i = 0; i < k; i++) cells.push_back((i * 97 + 5) % 65536);
  ImagePtr p = Make24(k, 3, COLORSPACE_YCBCR, [&](ULONG x, ULONG y, BYTE* ab) {
    int cell = cells[x];
    CellCentre(cell >> 10, (cell >> 5) & 31, cell & 31, ab);
    ab[0] = (BYTE)(ab[0] - 2 + y);  // 0..2 above the cell's lowest Y
    ab[1] = (BYTE)(ab[1] - 4 + y);
    ab[2] = (BYTE)(ab[2] + 3 - y);
  });
  for (int i = 0; i < 256; i++) p->bmi.argbColor[i] = RGB2{1, 2, 3, 4};
  Bytes ycc(p->pbBits, p->pbBits + ImageBufferBytes(k, 3, 24));
  PBYTE pbOld = QuantizeImage(p.get());
  ASSERT_NE(pbOld, nullptr);
  EXPECT_EQ(0, memcmp(pbOld, ycc.data(), ycc.size())) << "YCbCr input must come back unchanged";
  free(pbOld);
  ASSERT_EQ(p->bmi.hdr.cBitCount, 8);
  // Entries 0..k-1 are the k cell centres (in BGR), in some order; the rest untouched.
  std::multiset<uint32_t> want, got;
  for (int x = 0; x < k; x++) {
    BYTE ab[3];
    int cell = cells[x];
    CellCentre(cell >> 10, (cell >> 5) & 31, cell & 31, ab);
    YCbCrToBGR(ab, 1, 1);
    want.insert(ab[0] | ab[1] << 8 | ab[2] << 16 | 4u << 24);
    const RGB2& c = p->bmi.argbColor[x];
    got.insert(c.bBlue | c.bGreen << 8 | c.bRed << 16 | (uint32_t)c.fcOptions << 24);
  }
  EXPECT_EQ(got, want);
  for (int i = k; i < 256; i++) ASSERT_EQ(0, memcmp(&p->bmi.argbColor[i], "\1\2\3\4", 4)) << "entry " << i;
  for (ULONG y = 0; y < 3; y++)
    for (int x = 0; x < k; x++) ASSERT_LT(p->pbBits[y * ImageStride(k, 8) + x], k);
}

TEST(Quantize, OnePixelGivesOneColourAtIndexZero) {
  ImagePtr p = Make24(1, 1, COLORSPACE_RGB, [](ULONG, ULONG, BYTE* ab) {
    ab[0] = 10;
    ab[1] = 200;
    ab[2] = 90;
  });
  PBYTE pbOld = QuantizeImage(p.get());
  ASSERT_NE(pbOld, nullptr);
  free(pbOld);
  EXPECT_EQ(p->pbBits[0], 0);
  EXPECT_EQ(AnalyzeColors(p->bmi.argbColor, p->pbBits, 1, 1), 1u);
}

// An image without pixels is not quantised: NULL and the record unchanged.
TEST(Quantize, ImageWithoutPixelsIsLeftAlone) {
  for (ULONG cx : {0u, 5u}) {
    ULONG cy = cx ? 0 : 4;
    ImagePtr p = Make24(cx, cy, COLORSPACE_RGB, [](ULONG, ULONG, BYTE*) {});
    PBYTE pbBits = p->pbBits;
    EXPECT_EQ(QuantizeImage(p.get()), nullptr);
    EXPECT_EQ(p->pbBits, pbBits);
    EXPECT_EQ(p->bmi.hdr.cBitCount, 24);
  }
}

// The dithering by hand. Top row Y 2, 4, 4 and bottom row Y 4, 4, 4 (Cb, Cr 4) fill the
// cells Y 0 (once) and Y 1 (five times): colours Y 2 and Y 6. Top row, left to right:
// 2 -> entry 0; 4 -> entry 1 with error -2, so the next pixel gets 7 x -2 = -14
// sixteenths and 4 + ((-14 + 8) >> 4) = 3 falls into cell 0 -> entry 0 (error +1).
// The row below receives -6, -7 and 3; scanned right to left: 4 + 0 -> entry 1 (error
// -2, so -7 - 14 = -21 reaches the middle), 4 + ((-21 + 8) >> 4) = 3 -> entry 0, then
// 4 + ((-6 + 7 + 8) >> 4) = 4 -> entry 1.
TEST(Quantize, SerpentineFloydSteinbergByHand) {
  const BYTE aY[2][3] = {{2, 4, 4}, {4, 4, 4}};  // top row, then bottom row
  ImagePtr p = Make24(3, 2, COLORSPACE_YCBCR, [&](ULONG x, ULONG y, BYTE* ab) {
    ab[0] = aY[1 - y][x];
    ab[1] = 4;
    ab[2] = 4;
  });
  for (int i = 0; i < 256; i++) p->bmi.argbColor[i] = RGB2{1, 2, 3, 4};
  PBYTE pbOld = QuantizeImage(p.get());
  ASSERT_NE(pbOld, nullptr);
  free(pbOld);
  // Colours: entry 0 = Y 2, entry 1 = Y 6 (converted to BGR); entries from 2 on untouched.
  BYTE ab0[3] = {2, 4, 4}, ab1[3] = {6, 4, 4};
  YCbCrToBGR(ab0, 1, 1);
  YCbCrToBGR(ab1, 1, 1);
  EXPECT_EQ(0, memcmp(&p->bmi.argbColor[0], ab0, 3));
  EXPECT_EQ(0, memcmp(&p->bmi.argbColor[1], ab1, 3));
  for (int i = 2; i < 256; i++) ASSERT_EQ(0, memcmp(&p->bmi.argbColor[i], "\1\2\3\4", 4)) << "entry " << i;
  const BYTE aWant[2][3] = {{0, 1, 0}, {1, 0, 1}};
  for (int row = 0; row < 2; row++)
    for (int x = 0; x < 3; x++) EXPECT_EQ(p->pbBits[(1 - row) * 4 + x], aWant[row][x]) << "row " << row << " x " << x;
}

// Errors carried along a row: a flat Y 5 between the colours Y 2 and Y 6 (the image has
// one pixel at each in another row) must mix the two: 5 = (2 + 3 x 6) / 4, so about one
// pixel in four takes the darker colour.
TEST(Quantize, DitheringMixesNeighbouringColours) {
  const ULONG cx = 64, cy = 64;
  ImagePtr p = Make24(cx, cy, COLORSPACE_YCBCR, [&](ULONG x, ULONG y, BYTE* ab) {
    ab[0] = y == 0 ? (x < 32 ? 2 : 6) : 5;
    ab[1] = 4;
    ab[2] = 4;
  });
  PBYTE pbOld = QuantizeImage(p.get());
  ASSERT_NE(pbOld, nullptr);
  free(pbOld);
  // Y 5 lies in cell 1 with Y 6; the colours are entry 0 (cell 0, Y 2) and entry 1
  // (cell 1: 32 pixels with centre 6 and 4032 with centre 6 -> Y 6).
  int cDark = 0;
  for (ULONG y = 1; y < cy; y++)
    for (ULONG x = 0; x < cx; x++) cDark += p->pbBits[y * ImageStride(cx, 8) + x] == 0;
  double share = (double)cDark / (cx * (cy - 1));
  EXPECT_NEAR(share, 0.25, 0.03);
}

// A smooth picture of many colours: at most 256 colours, all of them used, and the
// dithered result close to the original (PSNR in the BGR space above 30 dB).
TEST(Quantize, ManyColoursStayCloseToTheOriginal) {
  const ULONG cx = 160, cy = 120;
  ImagePtr p = Make24(cx, cy, COLORSPACE_RGB, [](ULONG x, ULONG y, BYTE* ab) {
    ab[0] = (BYTE)(x * 255 / 159);
    ab[1] = (BYTE)(y * 255 / 119);
    ab[2] = (BYTE)((x + y) * 255 / 278);
  });
  Bytes bgr(p->pbBits, p->pbBits + ImageBufferBytes(cx, cy, 24));
  for (int i = 0; i < 256; i++) p->bmi.argbColor[i] = RGB2{1, 2, 3, 4};
  PBYTE pbOld = QuantizeImage(p.get());
  ASSERT_NE(pbOld, nullptr);
  // More than 256 cells are in use, so all 256 entries are chosen colours.
  int cChosen = 0;
  for (int i = 0; i < 256; i++) cChosen += memcmp(&p->bmi.argbColor[i], "\1\2\3", 3) != 0;
  EXPECT_EQ(cChosen, 256);
  // The returned buffer holds the input converted to YCbCr.
  Bytes ycc = bgr;
  BGRToYCbCr(ycc.data(), cx, cy);
  EXPECT_EQ(0, memcmp(pbOld, ycc.data(), ycc.size()));
  free(pbOld);
  double se = 0;
  std::set<int> used;
  for (ULONG y = 0; y < cy; y++)
    for (ULONG x = 0; x < cx; x++) {
      int idx = p->pbBits[y * ImageStride(cx, 8) + x];
      used.insert(idx);
      const RGB2& c = p->bmi.argbColor[idx];
      const BYTE* o = &bgr[y * ImageStride(cx, 24) + 3 * x];
      se += std::pow(c.bBlue - o[0], 2) + std::pow(c.bGreen - o[1], 2) + std::pow(c.bRed - o[2], 2);
    }
  EXPECT_GT(used.size(), 200u);
  double psnr = 10 * std::log10(255.0 * 255.0 / (se / (3.0 * cx * cy)));
  EXPECT_GT(psnr, 30.0);
}

// ---- A literal second quantiser -----------------------------------------------------------

// The quantiser written out plainly, as an oracle: a full histogram with saturating
// counts, the median cut with its choice and split rules, the count-weighted colours,
// and the serpentine Floyd-Steinberg mapping with every share added in place into a
// whole-image error array and the nearest colour of each cell found by trying all
// colours (ties to the lower index). Input Y, Cb, Cr in the record's layout.
struct REFRESULT {
  std::vector<std::array<int, 3>> colours;  // Y, Cb, Cr
  Bytes indices;                            // 8-bit buffer in the record's layout
};

REFRESULT RefQuantize(const BYTE* pbYcc, int cx, int cy) {
  std::vector<uint32_t> hist(64 * 32 * 32, 0);
  auto at = [&](int y, int cb, int cr) -> uint32_t& { return hist[(y * 32 + cb) * 32 + cr]; };
  size_t cbIn = ImageStride(cx, 24), cbOut = ImageStride(cx, 8);
  for (int row = 0; row < cy; row++)
    for (int x = 0; x < cx; x++) {
      const BYTE* pb = pbYcc + row * cbIn + 3 * x;
      uint32_t& c = at(pb[0] >> 2, pb[1] >> 3, pb[2] >> 3);
      c = std::min<uint32_t>(c + 1, 65535);
    }
  struct BOX {
    int lo[3], hi[3];
    long cells;
  };
  auto cellOf = [&](const int* i) -> uint32_t { return at(i[0], i[1], i[2]); };
  auto planeEmpty = [&](const BOX& b, int axis, int v) {
    int i[3];
    for (i[0] = b.lo[0]; i[0] <= b.hi[0]; i[0]++)
      for (i[1] = b.lo[1]; i[1] <= b.hi[1]; i[1]++)
        for (i[2] = b.lo[2]; i[2] <= b.hi[2]; i[2]++)
          if (i[axis] == v && cellOf(i)) return false;
    return true;
  };
  auto shrink = [&](BOX& b) {
    for (int axis = 0; axis < 3; axis++) {
      while (b.lo[axis] < b.hi[axis] && planeEmpty(b, axis, b.lo[axis])) b.lo[axis]++;
      while (b.hi[axis] > b.lo[axis] && planeEmpty(b, axis, b.hi[axis])) b.hi[axis]--;
    }
    b.cells = 0;
    int i[3];
    for (i[0] = b.lo[0]; i[0] <= b.hi[0]; i[0]++)
      for (i[1] = b.lo[1]; i[1] <= b.hi[1]; i[1]++)
        for (i[2] = b.lo[2]; i[2] <= b.hi[2]; i[2]++) b.cells += cellOf(i) != 0;
  };
  std::vector<BOX> boxes = {BOX{{0, 0, 0}, {63, 31, 31}, 0}};
  shrink(boxes[0]);
  while (boxes.size() < 256) {
    long best = 0;
    int chosen = -1;
    for (size_t k = 0; k < boxes.size(); k++) {
      const BOX& b = boxes[k];
      long v;
      if (2 * boxes.size() <= 256) {
        bool wide = b.hi[0] > b.lo[0] || b.hi[1] > b.lo[1] || b.hi[2] > b.lo[2];
        v = wide ? b.cells : 0;
      } else {
        v = 0;
        for (int a = 0; a < 3; a++) v += (long)(2 * (b.hi[a] - b.lo[a])) * (2 * (b.hi[a] - b.lo[a]));
      }
      if (v > best) {
        best = v;
        chosen = (int)k;
      }
    }
    if (chosen < 0) break;
    BOX b = boxes[chosen];
    int axis = 0;
    for (int a = 1; a < 3; a++)
      if (2 * (b.hi[a] - b.lo[a]) > 2 * (b.hi[axis] - b.lo[axis])) axis = a;
    int mid = (b.lo[axis] + b.hi[axis]) / 2;
    BOX n = b;
    b.hi[axis] = mid;
    n.lo[axis] = mid + 1;
    shrink(b);
    shrink(n);
    boxes[chosen] = b;
    boxes.push_back(n);
  }
  REFRESULT r;
  const int centre[3][2] = {{4, 2}, {8, 4}, {8, 4}};
  for (const BOX& b : boxes) {
    uint64_t t = 0, s[3] = {0, 0, 0};
    int i[3];
    for (i[0] = b.lo[0]; i[0] <= b.hi[0]; i[0]++)
      for (i[1] = b.lo[1]; i[1] <= b.hi[1]; i[1]++)
        for (i[2] = b.lo[2]; i[2] <= b.hi[2]; i[2]++) {
          uint64_t c = cellOf(i);
          t += c;
          for (int a = 0; a < 3; a++) s[a] += c * (uint64_t)(centre[a][0] * i[a] + centre[a][1]);
        }
    r.colours.push_back({(int)((s[0] + t / 2) / t), (int)((s[1] + t / 2) / t), (int)((s[2] + t / 2) / t)});
  }
  auto nearest = [&](int a, int b, int c) {
    long best = LONG_MAX;
    int bi = 0;
    for (size_t j = 0; j < r.colours.size(); j++) {
      long dy = 2 * (4 * a + 2 - r.colours[j][0]), db = 8 * b + 4 - r.colours[j][1], dr = 8 * c + 4 - r.colours[j][2];
      long d = dy * dy + db * db + dr * dr;
      if (d < best) {
        best = d;
        bi = (int)j;
      }
    }
    return bi;
  };
  // err[scan row][position][component], positions 0 and cx + 1 outside the image.
  std::vector<int> err((size_t)(cy + 1) * (cx + 2) * 3, 0);
  auto E = [&](int sr, int pos, int k) -> int& { return err[((size_t)sr * (cx + 2) + pos) * 3 + k]; };
  r.indices.assign(cbOut * cy, 0);
  for (int sr = 0; sr < cy; sr++) {
    int row = cy - 1 - sr, d = sr % 2 == 0 ? 1 : -1;
    for (int i = 0; i < cx; i++) {
      int x = d > 0 ? i : cx - 1 - i;
      const BYTE* pb = pbYcc + row * cbIn + 3 * x;
      int v[3];
      for (int k = 0; k < 3; k++) v[k] = std::clamp(pb[k] + ((E(sr, x + 1, k) + 8) >> 4), 0, 255);
      int idx = nearest(v[0] >> 2, v[1] >> 3, v[2] >> 3);
      r.indices[row * cbOut + x] = (BYTE)idx;
      for (int k = 0; k < 3; k++) {
        int e = v[k] - r.colours[idx][k];
        E(sr, x + 1 + d, k) += 7 * e;
        E(sr + 1, x + 1 - d, k) += 3 * e;
        E(sr + 1, x + 1, k) += 5 * e;
        E(sr + 1, x + 1 + d, k) += e;
      }
    }
  }
  return r;
}

// QuantizeImage against the literal quantiser: the same colours in the same order and
// the same index for every pixel, on pictures of few and of many colours, odd widths,
// and one with a histogram cell past 65535 pixels.
TEST(Quantize, MatchesTheLiteralQuantiser) {
  struct Row {
    int cx, cy, kind;
  } rows[] = {{7, 5, 0}, {33, 20, 1}, {64, 48, 2}, {101, 37, 3}, {300, 260, 4}};
  for (const Row& rw : rows) {
    std::mt19937 rng(rw.cx * 31 + rw.kind);
    ImagePtr p = Make24(rw.cx, rw.cy, COLORSPACE_YCBCR, [&](ULONG x, ULONG y, BYTE* ab) {
      switch (rw.kind) {
        case 0:  // a handful of colours
        case 1:
          ab[0] = (BYTE)(rng() % 4 * 60);
          ab[1] = (BYTE)(rng() % 3 * 90);
          ab[2] = (BYTE)(100 + rng() % 2 * 50);
          break;
        case 2:  // noise over everything
          ab[0] = (BYTE)rng();
          ab[1] = (BYTE)rng();
          ab[2] = (BYTE)rng();
          break;
        case 3:  // smooth shading with a little noise
          ab[0] = (BYTE)(x * 2 + rng() % 5);
          ab[1] = (BYTE)(128 + (int)(y * 3) - 50);
          ab[2] = (BYTE)(90 + (x + y) % 80);
          break;
        default:  // one colour nearly everywhere (its cell saturates), a ramp in a band
          bool band = y < 20;
          ab[0] = (BYTE)(band ? x * 255 / 299 : 77);
          ab[1] = (BYTE)(band ? 60 + y * 6 : 140);
          ab[2] = (BYTE)(band ? 200 - x / 3 : 101);
      }
    });
    REFRESULT want = RefQuantize(p->pbBits, rw.cx, rw.cy);
    PBYTE pbOld = QuantizeImage(p.get());
    ASSERT_NE(pbOld, nullptr);
    free(pbOld);
    for (size_t j = 0; j < want.colours.size(); j++) {
      BYTE ab[3] = {(BYTE)want.colours[j][0], (BYTE)want.colours[j][1], (BYTE)want.colours[j][2]};
      YCbCrToBGR(ab, 1, 1);
      ASSERT_EQ(0, memcmp(&p->bmi.argbColor[j], ab, 3)) << "picture " << rw.kind << " colour " << j;
    }
    size_t cbOut = ImageStride(rw.cx, 8);
    for (int y = 0; y < rw.cy; y++)
      for (int x = 0; x < rw.cx; x++)
        ASSERT_EQ(p->pbBits[y * cbOut + x], want.indices[y * cbOut + x])
            << "picture " << rw.kind << " at " << x << "," << y;
  }
}

TEST(Quantize, ProgressSequence) {
  const ULONG cy = 40;
  ImagePtr p = Make24(5, cy, COLORSPACE_RGB, [](ULONG x, ULONG y, BYTE* ab) {
    ab[0] = (BYTE)(x * 40);
    ab[1] = (BYTE)(y * 6);
    ab[2] = 77;
  });
  p->pfnProgress = RecordProgress;
  g_calls.clear();
  g_iStopAt = -1;
  PBYTE pbOld = QuantizeImage(p.get());
  ASSERT_NE(pbOld, nullptr);
  free(pbOld);
  // Memory rows 39 down to 0; reports before rows 32, 16 and 0 (7, 23 and 39 rows done).
  std::vector<std::vector<ULONG>> want = {
      {0, 0, MSG_PROGRESS_CONVERTING},  {0, 0, MSG_PROGRESS_ANALYZING},    {0, 0, MSG_PROGRESS_QUANTIZING},
      {7, cy, MSG_PROGRESS_QUANTIZING}, {23, cy, MSG_PROGRESS_QUANTIZING}, {39, cy, MSG_PROGRESS_QUANTIZING},
      {0, 0, MSG_PROGRESS_CONVERTING},
  };
  EXPECT_EQ(g_calls, want);

  // YCbCr input: no conversion report at the start.
  ImagePtr q = Make24(2, 16, COLORSPACE_YCBCR, [](ULONG, ULONG, BYTE* ab) { ab[0] = ab[1] = ab[2] = 128; });
  q->pfnProgress = RecordProgress;
  g_calls.clear();
  free(QuantizeImage(q.get()));
  want = {{0, 0, MSG_PROGRESS_ANALYZING},
          {0, 0, MSG_PROGRESS_QUANTIZING},
          {15, 16, MSG_PROGRESS_QUANTIZING},
          {0, 0, MSG_PROGRESS_CONVERTING}};
  EXPECT_EQ(g_calls, want);
}

// Only the calls while mapping may cancel: stop asked at the text-only calls is ignored;
// stop at a mapping call gives NULL, a 24-bit record whose pixels are now YCbCr.
TEST(Quantize, CancelWhileMapping) {
  struct Row {
    int iStopAt;
    bool fCancelled;
  } rows[] = {{1, false}, {2, false}, {3, false}, {4, true}, {5, true}, {6, false}};
  for (const Row& r : rows) {
    ImagePtr p = Make24(3, 20, COLORSPACE_RGB, [](ULONG x, ULONG y, BYTE* ab) {
      ab[0] = (BYTE)(x * 90);
      ab[1] = (BYTE)(y * 12);
      ab[2] = 30;
    });
    Bytes ycc(p->pbBits, p->pbBits + ImageBufferBytes(3, 20, 24));
    BGRToYCbCr(ycc.data(), 3, 20);
    PBYTE pbBits = p->pbBits;
    p->pfnProgress = RecordProgress;
    g_calls.clear();
    g_iStopAt = r.iStopAt;
    PBYTE pbOld = QuantizeImage(p.get());
    g_iStopAt = -1;
    if (r.fCancelled) {
      EXPECT_EQ(pbOld, nullptr) << "stop at call " << r.iStopAt;
      EXPECT_EQ(p->pbBits, pbBits);
      EXPECT_EQ(p->bmi.hdr.cBitCount, 24);
      EXPECT_EQ(0, memcmp(p->pbBits, ycc.data(), ycc.size()));
      EXPECT_EQ(g_calls.size(), (size_t)r.iStopAt) << "no report after the stop";
    } else {
      EXPECT_NE(pbOld, nullptr) << "stop at call " << r.iStopAt;
      EXPECT_EQ(p->bmi.hdr.cBitCount, 8);
      free(pbOld);
    }
  }
}

// ---- Colour-table analysis -------------------------------------------------------------

TEST(Analyze, MergesEqualEntriesAndSortsByUse) {
  ImagePtr p(AllocImageRecord());
  const ULONG cx = 5, cy = 4;  // stride 8: padding bytes must not be counted or changed
  for (int i = 0; i < 256; i++) p->bmi.argbColor[i] = RGB2{(BYTE)i, (BYTE)(255 - i), 9, 0};
  p->bmi.argbColor[3] = p->bmi.argbColor[7];
  // Index uses: 3 x4, 7 x2, 9 x6, 200 x5, 1 x3 (20 pixels).
  const BYTE aIdx[20] = {3, 3, 3, 3, 7, 7, 9, 9, 9, 9, 9, 9, 200, 200, 200, 200, 200, 1, 1, 1};
  Bytes bits(ImageBufferBytes(cx, cy, 8), 0xAB);
  for (ULONG i = 0; i < 20; i++) bits[(i / cx) * 8 + i % cx] = aIdx[i];
  RGB2 argbBefore[256];
  memcpy(argbBefore, p->bmi.argbColor, sizeof argbBefore);
  Bytes before = bits;

  ULONG c = AnalyzeColors(p->bmi.argbColor, bits.data(), cx, cy);
  EXPECT_EQ(c, 4u);  // five indices used, two of them the same colour
  // Sorted counts: 7+3 = 6 (tie with 9), 200 = 5, 1 = 3, then zeros.
  EXPECT_EQ(p->aulColorUse[0], 6u);
  EXPECT_EQ(p->aulColorUse[1], 6u);
  EXPECT_EQ(p->aulColorUse[2], 5u);
  EXPECT_EQ(p->aulColorUse[3], 3u);
  for (int i = 4; i < 256; i++) ASSERT_EQ(p->aulColorUse[i], 0u);
  // Every pixel still shows its colour; entry 3's pixels now use entry 7's new index.
  for (ULONG i = 0; i < 20; i++) {
    ULONG off = (i / cx) * 8 + i % cx;
    EXPECT_EQ(0, memcmp(&p->bmi.argbColor[bits[off]], &argbBefore[before[off]], 4)) << i;
  }
  EXPECT_EQ(bits[0], bits[4]) << "entries 3 and 7 merged";
  for (ULONG row = 0; row < cy; row++)
    for (ULONG x = cx; x < 8; x++) EXPECT_EQ(bits[row * 8 + x], 0xAB);
}

// Random tables with many duplicates: the counts come out non-increasing, sum to the
// pixel count, each pixel keeps its colour, and the result counts the distinct colours
// that are used.
TEST(Analyze, RandomTablesKeepEveryPixelsColour) {
  std::mt19937 rng(3);
  for (int round = 0; round < 20; round++) {
    ImagePtr p(AllocImageRecord());
    for (int i = 0; i < 256; i++) p->bmi.argbColor[i] = RGB2{(BYTE)(rng() % 4), (BYTE)(rng() % 3), 0, 0};
    ULONG cx = 1 + rng() % 40, cy = 1 + rng() % 30;
    Bytes bits(ImageBufferBytes(cx, cy, 8));
    std::set<uint32_t> colours;
    for (ULONG y = 0; y < cy; y++)
      for (ULONG x = 0; x < cx; x++) {
        BYTE b = (BYTE)(rng() % (round % 2 ? 256 : 20));
        bits[y * ImageStride(cx, 8) + x] = b;
        uint32_t v;
        memcpy(&v, &p->bmi.argbColor[b], 4);
        colours.insert(v);
      }
    RGB2 argbBefore[256];
    memcpy(argbBefore, p->bmi.argbColor, sizeof argbBefore);
    Bytes before = bits;
    ULONG c = AnalyzeColors(p->bmi.argbColor, bits.data(), cx, cy);
    EXPECT_EQ(c, colours.size());
    uint64_t sum = 0;
    for (int i = 0; i < 256; i++) {
      sum += p->aulColorUse[i];
      if (i) {
        ASSERT_LE(p->aulColorUse[i], p->aulColorUse[i - 1]);
      }
      ASSERT_EQ(p->aulColorUse[i] != 0, i < (int)c);
    }
    EXPECT_EQ(sum, (uint64_t)cx * cy);
    for (size_t i = 0; i < bits.size(); i++)
      if (i % ImageStride(cx, 8) < cx) {
        ASSERT_EQ(0, memcmp(&p->bmi.argbColor[bits[i]], &argbBefore[before[i]], 4));
      }
  }
}

// The heap sort of the analysis written out once more: ties in the counts must come out
// in exactly its order (a min-heap over all 256 slots, the right child taken only when
// the left one's count is strictly larger, sifting stops at a count not larger).
TEST(Analyze, TiesFollowTheHeapSortOrder) {
  std::mt19937 rng(17);
  for (int round = 0; round < 30; round++) {
    ImagePtr p(AllocImageRecord());
    for (int i = 0; i < 256; i++) p->bmi.argbColor[i] = RGB2{(BYTE)i, (BYTE)round, 0, 0};
    ULONG cx = 64, cy = 4 + round;
    Bytes bits(ImageBufferBytes(cx, cy, 8));
    for (BYTE& b : bits) b = (BYTE)(rng() % (round < 15 ? 40 : 256)) / 2 * 2;  // even indices: many ties
    std::vector<ULONG> use(256, 0);
    for (BYTE b : bits) use[b]++;
    // Reference: sort (count, old index) with the same heap sort.
    std::vector<std::pair<ULONG, int>> a(256);
    for (int i = 0; i < 256; i++) a[i] = {use[i], i};
    auto sift = [&](int i, int n) {
      for (;;) {
        int l = 2 * i + 1, r = l + 1, c = l;
        if (l >= n) return;
        if (r < n && a[l].first > a[r].first) c = r;
        if (a[i].first <= a[c].first) return;
        std::swap(a[i], a[c]);
        i = c;
      }
    };
    for (int i = 127; i >= 0; i--) sift(i, 256);
    for (int end = 255; end >= 1; end--) {
      std::swap(a[0], a[end]);
      sift(0, end);
    }
    AnalyzeColors(p->bmi.argbColor, bits.data(), cx, cy);
    for (int s = 0; s < 256; s++) {
      ASSERT_EQ(p->aulColorUse[s], a[s].first) << "slot " << s;
      ASSERT_EQ(p->bmi.argbColor[s].bBlue, a[s].second) << "round " << round << " slot " << s;
    }
  }
}

// ---- Distinct colours ------------------------------------------------------------------

TEST(CountColors, SmallCases) {
  BYTE ab[9] = {1, 0, 0, 1, 0, 0, 2, 0, 0};
  EXPECT_EQ(CountTrueColors(ab, 3), 2u);
  EXPECT_EQ(ab[0], 2) << "sorted into decreasing order";
  EXPECT_EQ(CountTrueColors(ab, 1), 1u);
  EXPECT_EQ(CountTrueColors(ab, 0), 0u);
}

// Random values of several densities: the count equals the number of distinct values,
// and the buffer ends sorted in decreasing order of byte 2 : byte 1 : byte 0.
TEST(CountColors, MatchesDistinctValuesAndSortsDescending) {
  std::mt19937 rng(11);
  for (uint32_t range : {1u, 2u, 300u, 5000u, 1u << 24}) {
    for (ULONG n : {2u, 31u, 32u, 1000u, 40000u}) {
      Bytes v(3 * (size_t)n);
      std::multiset<uint32_t> all;
      for (ULONG i = 0; i < n; i++) {
        uint32_t x = (uint32_t)(rng() % range) * (range < 300 ? 0x10101u : 1u) & 0xFFFFFF;
        v[3 * i] = (BYTE)x;
        v[3 * i + 1] = (BYTE)(x >> 8);
        v[3 * i + 2] = (BYTE)(x >> 16);
        all.insert(x);
      }
      std::set<uint32_t> distinct(all.begin(), all.end());
      ASSERT_EQ(CountTrueColors(v.data(), n), distinct.size()) << range << " " << n;
      std::vector<uint32_t> want(all.rbegin(), all.rend());
      for (ULONG i = 0; i < n; i++)
        ASSERT_EQ((uint32_t)v[3 * i] | v[3 * i + 1] << 8 | v[3 * i + 2] << 16, want[i]) << i;
    }
  }
}

}  // namespace
