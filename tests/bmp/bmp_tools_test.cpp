// ReadBMP on bitmaps made at test time by independent encoders (ppmtobmp -os2/-windows,
// ImageMagick BMP3/BMP with RLE8, pbmtog3 fax data wrapped as Huffman 1D), compared pixel
// by pixel with bmptopnm, ImageMagick and g3topbm.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/image/imagetest.h"
#include "viewer/image/messages.h"

using namespace imagetest;

namespace {

constexpr uint32_t CX = 37, CY = 23;  // odd width: every row has padding

// The source pictures, top row first.
enum Picture { TWO_COLORS, SIXTEEN_COLORS, MANY_COLORS, RUNS, TRUE_COLOR };

std::vector<uint8_t> MakePicture(Picture pic) {
  std::vector<uint8_t> rgb;
  for (uint32_t y = 0; y < CY; y++)
    for (uint32_t x = 0; x < CX; x++) {
      uint32_t i = 0;
      uint8_t ab[3];
      switch (pic) {
        case TWO_COLORS:
          i = (x + y) % 3 == 0;
          ab[0] = i ? 10 : 250, ab[1] = i ? 200 : 240, ab[2] = i ? 30 : 5;
          break;
        case SIXTEEN_COLORS:
          i = (x * 3 + y * 5 + x * y) % 16;
          ab[0] = (uint8_t)(i * 16), ab[1] = (uint8_t)(255 - i * 13), ab[2] = (uint8_t)(i * 37);
          break;
        case MANY_COLORS:
          i = (x + y * CX) % 200;
          ab[0] = (uint8_t)i, ab[1] = (uint8_t)(255 - i), ab[2] = (uint8_t)(i * 7);
          break;
        case RUNS:
          i = (x / 6 + y / 2) % 40;
          ab[0] = (uint8_t)(i * 6), ab[1] = (uint8_t)(i * 3 + 20), ab[2] = (uint8_t)(200 - i * 5);
          break;
        case TRUE_COLOR: ab[0] = (uint8_t)(x * 7), ab[1] = (uint8_t)(y * 11), ab[2] = (uint8_t)(x * y * 3); break;
      }
      rgb.insert(rgb.end(), ab, ab + 3);
    }
  return rgb;
}

struct ToolCase {
  const char* pszName;
  Picture pic;
  const char* pszCommand;  // IN and OUT are replaced by the paths
  uint32_t cbInfo;         // what the encoder must have written
  uint32_t cBits;
  uint32_t ulCompression;
  bool fNetpbmReads = true;  // bmptopnm refuses runs that cover the row padding
};

const ToolCase aToolCases[] = {
    {"os2_1", TWO_COLORS, "ppmtobmp -quiet -os2 -bpp 1 IN > OUT", 12, 1, 0},
    {"os2_4", SIXTEEN_COLORS, "ppmtobmp -quiet -os2 -bpp 4 IN > OUT", 12, 4, 0},
    {"os2_8", MANY_COLORS, "ppmtobmp -quiet -os2 -bpp 8 IN > OUT", 12, 8, 0},
    {"os2_24", TRUE_COLOR, "ppmtobmp -quiet -os2 -bpp 24 IN > OUT", 12, 24, 0},
    {"windows_1", TWO_COLORS, "ppmtobmp -quiet -windows -bpp 1 IN > OUT", 40, 1, 0},
    {"windows_4", SIXTEEN_COLORS, "ppmtobmp -quiet -windows -bpp 4 IN > OUT", 40, 4, 0},
    {"windows_8", MANY_COLORS, "ppmtobmp -quiet -windows -bpp 8 IN > OUT", 40, 8, 0},
    {"windows_24", TRUE_COLOR, "ppmtobmp -quiet -windows -bpp 24 IN > OUT", 40, 24, 0},
    // Fewer colours than the bit depth allows: a short table.
    {"windows_8_of_16", SIXTEEN_COLORS, "ppmtobmp -quiet -windows -bpp 8 IN > OUT", 40, 8, 0},
    {"bmp3_1", TWO_COLORS, "convert IN -type Palette BMP3:OUT", 40, 1, 0},
    {"bmp3_4", SIXTEEN_COLORS, "convert IN -type Palette BMP3:OUT", 40, 4, 0},
    {"bmp3_8", MANY_COLORS, "convert IN -type Palette -compress None BMP3:OUT", 40, 8, 0},
    {"bmp3_24", TRUE_COLOR, "convert IN -type TrueColor BMP3:OUT", 40, 24, 0},
    // ImageMagick's runs cover the row padding (a run of 40 in a row of 37): the pixels
    // past the row's end are dropped, as ImageMagick's own reader does.
    {"bmp3_rle8", RUNS, "convert IN -type Palette -compress RLE BMP3:OUT", 40, 8, 1, false},
    {"bmp3_rle8_many", MANY_COLORS, "convert IN -type Palette -compress RLE BMP3:OUT", 40, 8, 1, false},
    // Headers longer than 64 bytes (the rest is skipped).
    {"bmp5_24", TRUE_COLOR, "convert IN -type TrueColor BMP:OUT", 124, 24, 0},
    {"bmp5_4", SIXTEEN_COLORS, "convert IN -type Palette BMP:OUT", 124, 4, 0},
};

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size())) s.replace(i, from.size(), to);
  return s;
}

uint32_t Get32(const Bytes& b, size_t i) { return b[i] | b[i + 1] << 8 | b[i + 2] << 16 | (uint32_t)b[i + 3] << 24; }

class ToolMadeBitmap : public testing::TestWithParam<ToolCase> {};

TEST_P(ToolMadeBitmap, PixelsEqualTheIndependentDecoders) {
  const ToolCase& c = GetParam();
  ScratchDir scratch;
  const std::string& dir = scratch.str;
  ASSERT_FALSE(dir.empty());
  std::string in = dir + "/in.ppm", out = dir + "/out.bmp";
  ASSERT_TRUE(WritePNM(in, PNMIMAGE{CX, CY, 3, MakePicture(c.pic)}));
  ASSERT_TRUE(RunShell(Replace(Replace(c.pszCommand, "IN", in), "OUT", out))) << c.pszCommand;

  Bytes file = ReadFileBytes(out);
  ASSERT_GE(file.size(), 30u);
  ASSERT_EQ(Get32(file, 14), c.cbInfo) << "the encoder wrote another header";
  ASSERT_EQ(file[c.cbInfo == 12 ? 24 : 28], c.cBits);
  if (c.cbInfo > 12) {
    ASSERT_EQ(Get32(file, 30), c.ulCompression);
  }

  ImagePtr p = DecodeFile(ReadBMP, out);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->ulError, 0u);
  EXPECT_EQ(p->ulFormat, (ULONG)FORMAT_BITMAP);
  EXPECT_EQ(p->bmi.hdr.cBitCount, c.cBits == 24 ? 24 : 8);
  EXPECT_EQ(p->bmi.hdr.cbFix, 64u);

  if (c.fNetpbmReads) {
    ASSERT_TRUE(RunShell("bmptopnm -quiet " + out + " | ppmtoppm -quiet > " + dir + "/netpbm.ppm"));
    PNMIMAGE netpbm = ReadRGB(dir + "/netpbm.ppm");
    EXPECT_EQ(CompareWithReference(p.get(), netpbm), "") << "against bmptopnm";
  }

  ASSERT_TRUE(RunShell("convert " + out + " -depth 8 PPM:" + dir + "/magick.ppm"));
  PNMIMAGE magick = ReadRGB(dir + "/magick.ppm");
  EXPECT_EQ(CompareWithReference(p.get(), magick), "") << "against ImageMagick";
}

INSTANTIATE_TEST_SUITE_P(Encoders, ToolMadeBitmap, testing::ValuesIn(aToolCases),
                         [](const testing::TestParamInfo<ToolCase>& i) { return std::string(i.param.pszName); });

// The same file read with a progress callback and with any read-buffer size decodes alike.
TEST(ToolMadeBitmap, ProgressAndBufferSizeDoNotChangeThePixels) {
  ScratchDir scratch;
  const std::string& dir = scratch.str;
  ASSERT_TRUE(WritePNM(dir + "/runs.ppm", PNMIMAGE{CX, CY, 3, MakePicture(RUNS)}));
  ASSERT_TRUE(WritePNM(dir + "/sixteen.ppm", PNMIMAGE{CX, CY, 3, MakePicture(SIXTEEN_COLORS)}));
  ASSERT_TRUE(RunShell("convert " + dir + "/runs.ppm -type Palette -compress RLE BMP3:" + dir + "/rle.bmp"));
  ASSERT_TRUE(RunShell("ppmtobmp -quiet -os2 -bpp 4 " + dir + "/sixteen.ppm > " + dir + "/four.bmp"));
  for (const char* pszName : {"/rle.bmp", "/four.bmp"}) {
    Bytes file = ReadFileBytes(dir + pszName);
    ImagePtr pPlain = DecodeBytes(ReadBMP, file);
    ResetProgress();
    ImagePtr pSmall = DecodeBytes(ReadBMP, file, RecordProgress, 3);
    ASSERT_TRUE(pPlain && pSmall);
    EXPECT_EQ(pPlain->ulError, 0u);
    EXPECT_EQ(pSmall->ulError, 0u);
    size_t cb = ImageBufferBytes(CX, CY, 8);
    EXPECT_EQ(memcmp(pPlain->pbBits, pSmall->pbBits, cb), 0) << pszName;
    EXPECT_FALSE(g_calls.empty());
  }
}

// Fax coding ------------------------------------------------------------------------

// Bits of a byte string, most significant first.
struct BitString {
  std::vector<bool> bits;
  void AppendBytes(const Bytes& b, size_t iFirstBit = 0) {
    for (size_t i = iFirstBit; i < b.size() * 8; i++) bits.push_back((b[i / 8] >> (7 - i % 8)) & 1);
  }
  Bytes ToBytes() const {
    Bytes b((bits.size() + 15) / 16 * 2, 0);  // whole 16-bit units
    for (size_t i = 0; i < bits.size(); i++)
      if (bits[i]) b[i / 8] |= (uint8_t)(0x80 >> (i % 8));
    return b;
  }
};

// A page whose rows hold runs of every length class: short, terminating (0 to 63), make-up
// (64 to 1728) and the shared make-up codes beyond 1728, and a row of one run of its width.
Bytes MakeFaxPage(uint32_t cx, uint32_t cy) {
  std::string head = "P4\n" + std::to_string(cx) + " " + std::to_string(cy) + "\n";
  Bytes b(head.begin(), head.end());
  uint32_t ulSeed = 12345;
  size_t cbRow = (cx + 7) / 8;
  for (uint32_t y = 0; y < cy; y++) {
    Bytes row(cbRow, 0);
    uint32_t x = 0;
    bool fBlack = y % 4 == 3;
    while (x < cx && y != 5) {
      ulSeed = ulSeed * 1103515245 + 12345;
      uint32_t r = (ulSeed >> 16) % 100;
      uint32_t cRun = r < 50 ? r % 64 + 1 : r < 85 ? (ulSeed >> 8) % 1700 + 1 : (ulSeed >> 4) % 2700 + 1;
      for (uint32_t i = 0; i < cRun && x < cx; i++, x++)
        if (fBlack) row[x / 8] |= (uint8_t)(0x80 >> (x % 8));
      fBlack = !fBlack;
    }
    Append(&b, row);
  }
  return b;
}

class HuffmanBitmap : public testing::TestWithParam<const char*> {};

TEST_P(HuffmanBitmap, FaxDataFromPbmtog3EqualsG3topbm) {
  constexpr uint32_t cx = 3000, cy = 40;
  ScratchDir scratch;
  const std::string& dir = scratch.str;
  ASSERT_TRUE(WriteFileBytes(dir + "/page.pbm", MakeFaxPage(cx, cy)));
  ASSERT_TRUE(RunShell(std::string("pbmtog3 -quiet -nofixedwidth ") + GetParam() + " " + dir + "/page.pbm > " + dir +
                       "/page.g3"));
  ASSERT_TRUE(RunShell("g3topbm -quiet " + dir + "/page.g3 > " + dir + "/ref.pbm"));
  PNMIMAGE ref = ReadRGB(dir + "/ref.pbm");
  ASSERT_EQ(ref.cx, cx);
  ASSERT_EQ(ref.cy, cy);

  // The encoder puts an end of line (after any fill) in front of every row; in a bitmap
  // the end of line closes each row, so the leading one is dropped.
  Bytes g3 = ReadFileBytes(dir + "/page.g3");
  size_t iFirstOne = 0;
  while (iFirstOne < g3.size() * 8 && !((g3[iFirstOne / 8] >> (7 - iFirstOne % 8)) & 1)) iFirstOne++;
  ASSERT_GE(iFirstOne, 11u);
  BitString bits;
  bits.AppendBytes(g3, iFirstOne + 1);
  Bytes file = MakeBitmap(Info2x(64, cx, cy, 1, 3), {}, bits.ToBytes());

  ResetProgress();
  ImagePtr p = DecodeBytes(ReadBMP, file, RecordProgress);
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulError, 0u);
  EXPECT_EQ(p->bmi.hdr.cBitCount, 8);
  // White runs are index 0 and show white, black runs index 1 and show black.
  EXPECT_EQ(p->bmi.argbColor[0].bRed, 255);
  EXPECT_EQ(p->bmi.argbColor[0].bGreen, 255);
  EXPECT_EQ(p->bmi.argbColor[0].bBlue, 255);
  EXPECT_EQ(p->bmi.argbColor[1].bRed, 0);
  // Rows fill from the first in memory: the page's first row is memory row 0.
  PNMIMAGE got = RecordToRGB(p.get());  // top row first: memory row y is its row cy - 1 - y
  size_t cDiff = 0;
  for (uint32_t y = 0; y < cy; y++)
    for (uint32_t x = 0; x < cx; x++)
      cDiff += memcmp(&got.ab[((size_t)(cy - 1 - y) * cx + x) * 3], &ref.ab[((size_t)y * cx + x) * 3], 3) != 0;
  EXPECT_EQ(cDiff, 0u);
  // Progress: every 16th run, the rows done so far out of cy.
  ASSERT_FALSE(g_calls.empty());
  for (size_t i = 1; i < g_calls.size(); i++) {
    EXPECT_LE(g_calls[i - 1].ulDone, g_calls[i].ulDone);
    EXPECT_EQ(g_calls[i].ulTotal, cy);
    EXPECT_EQ(g_calls[i].ulMsgId, (ULONG)MSG_PROGRESS_DECODING);
  }
  EXPECT_LT(g_calls.back().ulDone, cy);
}

// Without fill, and with fill that aligns each end of line to 8 or 16 bits.
INSTANTIATE_TEST_SUITE_P(Pbmtog3, HuffmanBitmap, testing::Values("", "-align8", "-align16"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           return std::string(*i.param ? i.param + 1 : "unaligned");
                         });

}  // namespace
