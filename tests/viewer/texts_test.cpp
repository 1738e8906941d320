// ogle's texts: the frame title, thousands separators, the image information fields,
// the adjustment entry fields with the typed value's arm position, and name parts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "viewer/texts.h"

namespace {

// A record with the fields the texts read.
ImageRecord Record(const char* pszName, ULONG cx, ULONG cy, ULONG cBitCount, ULONG ulColorSpace) {
  // Zeroing matters to the expected texts: cTrueColors 0 means the colours are not counted yet,
  // and flScale 0 leaves the scale out of the title.
  ImageRecord img = {};
  snprintf(img.szFileName, sizeof(img.szFileName), "%s", pszName);
  img.bmi.hdr.cx = cx;
  img.bmi.hdr.cy = cy;
  img.bmi.hdr.cBitCount = (USHORT)cBitCount;
  img.ulColorSpace = ulColorSpace;
  return img;
}

std::string Title(const ImageRecord* pimg) {
  char sz[260];
  return FormatTitle(pimg, sz, sizeof(sz));
}

// Without an image the title is just program and version; with one it shows the name without its
// directory.
TEST(FormatTitle, Examples) {
  EXPECT_EQ(Title(nullptr), "Ogle v1.00");

  ImageRecord img = Record("D:\\PICS\\SUNSET.GIF", 640, 480, 8, COLORSPACE_PALETTE);
  img.cShades = 256;
  EXPECT_EQ(Title(&img), "Ogle - SUNSET.GIF (640x480x256)");

  img = Record("/home/me/CAT.JPG", 1024, 768, 8, COLORSPACE_YCBCR);
  // The scale is stored negative here and shown by its size: -0.5 becomes 50.0%.
  img.flScale = -0.5f;
  img.cShades = 256;
  EXPECT_EQ(Title(&img), "Ogle - CAT.JPG 50.0% (1024x768 YCbCr, 256 Shades Displayed)");

  // Once the colours are counted, the number takes the place of the colour space name; the note on
  // displayed shades stays.
  img.cTrueColors = 81234;
  EXPECT_EQ(Title(&img), "Ogle - CAT.JPG 50.0% (1024x768x81234, 256 Shades Displayed)");
}

TEST(FormatTitle, ScaleAndColourVariants) {
  ImageRecord img = Record("BIG.GIF", 1600, 1200, 8, COLORSPACE_PALETTE);
  img.cShades = 16;
  img.flScale = -0.25f;
  EXPECT_EQ(Title(&img), "Ogle - BIG.GIF 25.0% (1600x1200x16)");
  img.flScale = -2.5f;  // 1 and more: no decimals
  EXPECT_EQ(Title(&img), "Ogle - BIG.GIF 250% (1600x1200x16)");
  // A scale of exactly 1 is still shown, as 100%; only the 0 of a fresh record shows none.
  img.flScale = -1.0f;
  EXPECT_EQ(Title(&img), "Ogle - BIG.GIF 100% (1600x1200x16)");

  // At 24 bits, with cShades 0, there is no part about displayed shades.
  img = Record("X.BMP", 3, 2, 24, COLORSPACE_RGB);
  EXPECT_EQ(Title(&img), "Ogle - X.BMP (3x2 RGB)");
  img.cTrueColors = 6;
  EXPECT_EQ(Title(&img), "Ogle - X.BMP (3x2x6)");

  // Room for 11 characters and the terminating 0: the title is cut in the middle of the extension,
  // not written past the buffer.
  char szSmall[12];
  EXPECT_STREQ(FormatTitle(&img, szSmall, sizeof(szSmall)), "Ogle - X.BM");
}

TEST(FormatThousands, Groups) {
  struct {
    unsigned long long ull;
    const char* psz;
  } const acase[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {1536, "1,536"},
      {123456, "123,456"},
      {1234567, "1,234,567"},
      {4294967295ull, "4,294,967,295"},
      {68719476736ull, "68,719,476,736"},
  };
  // Enough for every 64-bit value: 20 digits, 6 commas and the terminating 0 make 27. The last two
  // cases lie at and above the 32-bit limit.
  char sz[32];
  for (const auto& c : acase) EXPECT_STREQ(FormatThousands(c.ull, sz, sizeof(sz)), c.psz) << c.ull;
}

TEST(FormatImageInfo, FieldsOfAPaletteImage) {
  ImageRecord img = Record("C:\\DATA\\LOGO.BMP", 1001, 3, 8, COLORSPACE_PALETTE);
  img.cbFile = 1536;
  img.ulFormat = FORMAT_BITMAP;
  img.cShades = 200;
  IMAGEINFOTEXTS info;
  FormatImageInfo(&img, &info);
  EXPECT_STREQ(info.szFileName, "LOGO.BMP");
  // The kb figure is rounded up: 1536 / 1024 is 1.5 and gives 2.
  EXPECT_STREQ(info.szFileSize, "1,536 bytes (2 kb)");
  EXPECT_STREQ(info.szFormat, "Bitmap");
  EXPECT_STREQ(info.szImageSize, "1,001 x 3 pixels");
  // The data size counts row padding: 1001 bytes round up to 1004, times 3 rows.
  EXPECT_STREQ(info.szDataSize, "3,012 bytes (3 kb)");  // rows of 1004 bytes
  // A palette image is reported as RGB, and its colour count comes from cShades.
  EXPECT_STREQ(info.szColorSpace, "RGB");
  EXPECT_STREQ(info.szColors, "200");
}

TEST(FormatImageInfo, FieldsOfTrueColourImages) {
  ImageRecord img = Record("/p/CAT.JPG", 4000, 3000, 8, COLORSPACE_YCBCR);
  img.cbFile = 1024;
  img.ulFormat = FORMAT_JFIF;
  img.cShades = 256;
  IMAGEINFOTEXTS info;
  FormatImageInfo(&img, &info);
  EXPECT_STREQ(info.szFileSize, "1,024 bytes (1 kb)");
  EXPECT_STREQ(info.szFormat, "JFIF");
  EXPECT_STREQ(info.szColorSpace, "YCbCr");
  // 12,000,000 / 1024 is 11718.75, rounded up. The kb figure has no thousands separators.
  EXPECT_STREQ(info.szDataSize, "12,000,000 bytes (11719 kb)");
  // While cTrueColors is 0 the field says so, and the text has to be formatted again once the
  // count is known.
  EXPECT_STREQ(info.szColors, "Counting... (Quantized to 256)");
  img.cTrueColors = 1234567;
  FormatImageInfo(&img, &info);
  EXPECT_STREQ(info.szColors, "1,234,567 (Quantized to 256)");

  img = Record("RGB.BMP", 3, 2, 24, COLORSPACE_RGB);
  FormatImageInfo(&img, &info);
  // 3 pixels take 9 bytes, padded to 12, times 2 rows. Even 24 bytes count as 1 kb.
  EXPECT_STREQ(info.szDataSize, "24 bytes (1 kb)");  // rows of 12 bytes
  EXPECT_STREQ(info.szColors, "Counting...");
  img.cTrueColors = 5;
  FormatImageInfo(&img, &info);
  EXPECT_STREQ(info.szColors, "5");

  // info still holds the previous image's texts, so this shows that a null image clears the fields
  // rather than leaving them.
  FormatImageInfo(nullptr, &info);
  EXPECT_STREQ(info.szFileName, "");
  EXPECT_STREQ(info.szColors, "");
}

// With TRUE the text is meant for editing: no percent sign, and nothing at all for 0, so typing
// starts in an empty field. With FALSE it is for display, and 0 reads "0%".
TEST(AdjustmentEntryField, TextsByFocus) {
  char sz[16];
  EXPECT_STREQ(FormatAdjustValue(25, TRUE, sz, sizeof(sz)), "+25");
  EXPECT_STREQ(FormatAdjustValue(-100, TRUE, sz, sizeof(sz)), "-100");
  EXPECT_STREQ(FormatAdjustValue(0, TRUE, sz, sizeof(sz)), "");
  EXPECT_STREQ(FormatAdjustValue(25, FALSE, sz, sizeof(sz)), "+25%");
  EXPECT_STREQ(FormatAdjustValue(-7, FALSE, sz, sizeof(sz)), "-7%");
  EXPECT_STREQ(FormatAdjustValue(0, FALSE, sz, sizeof(sz)), "0%");
}

// Typed text becomes a number up to the first character that does not fit, or 0 if there is none.
// The arm position is that value plus 100, limited to 0 to 200.
TEST(AdjustmentEntryField, TypedTextToArm) {
  struct {
    const char* pszText;
    LONG lValue;
    LONG lArm;
  } const acase[] = {
      {"150", 150, 200},
      {"-150", -150, 0},
      {"+25", 25, 125},
      {"0", 0, 100},
      {"", 0, 100},
      {"-", 0, 100},
      {"abc", 0, 100},
      {"12x", 12, 112},
      {" 40", 40, 140},
      {"-1000000", -1000, 0},  // only the first 5 characters count
      {"99999999", 99999, 200},
  };
  for (const auto& c : acase) {
    // The value itself is not limited: "150" stays 150 and only the arm stops at 200.
    EXPECT_EQ(EntryFieldValue(c.pszText), c.lValue) << c.pszText;
    EXPECT_EQ(ArmPositionForValue(EntryFieldValue(c.pszText)), c.lArm) << c.pszText;
  }
}

TEST(FileNames, DirectoryPartAndName) {
  EXPECT_EQ(DirectoryPartLength("x.gif"), 0u);
  // The length includes the last separator, so the name starts right at that index.
  EXPECT_EQ(DirectoryPartLength("D:\\A\\x.gif"), 5u);
  EXPECT_EQ(DirectoryPartLength("/home/me/x.gif"), 9u);
  EXPECT_EQ(DirectoryPartLength("C:x"), 2u);
  EXPECT_STREQ(NameWithoutDirectory("/home/me/x.gif"), "x.gif");
  // A path ending in a separator has an empty name, not a null one.
  EXPECT_STREQ(NameWithoutDirectory("dir/"), "");
}

}  // namespace
