// Tests of LoadJPEG: files made at test time by cjpeg, jpegtran and ImageMagick, pixels
// checked against djpeg; the failure rows and their message ids on edited files; dropped
// warnings; progress sequences and cancellation; the message table and code mapping.
#include <gtest/gtest.h>

#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "tests/image/imagetest.h"
#include "viewer/image/color.h"
#include "viewer/image/jpegmsg.h"
#include "viewer/image/loader.h"
#include "viewer/image/messages.h"

using namespace imagetest;

namespace {

// Our Y, Cb, Cr converted with YCbCrToBGR against djpeg's own RGB output: the two
// conversions differ by the half-step centring of the viewer's (x = 2i - 255) and their
// rounding, so a sample may differ by 1 (about 70 % of them do) and never by more.
// (The comparison is made in RGB: djpeg's RGB is clamped, so taking it back to YCbCr
// would not give the decoded samples.)
constexpr int COLOUR_MAX_DIFF = 1;
constexpr double COLOUR_MEAN_DIFF = 0.75;

const PNMIMAGE& Pattern() {
  static PNMIMAGE img = MakePattern(67, 45, 3);
  return img;
}

const std::string& Baseline() {
  static std::string path = MakeJpeg("baseline", Pattern(), {"-quality", "85"});
  return path;
}

// Y, Cb, Cr of djpeg's RGB picture (top row first), made with BGRToYCbCr.
PNMIMAGE ToYCbCr(const PNMIMAGE& rgb) {
  PNMIMAGE out = rgb;
  for (size_t i = 0; i + 2 < out.ab.size(); i += 3) {
    BYTE ab[3] = {rgb.ab[i + 2], rgb.ab[i + 1], rgb.ab[i]};
    BGRToYCbCr(ab, 1, 1);
    memcpy(&out.ab[i], ab, 3);
  }
  return out;
}

// The record's bytes as stored (no conversion), top row first, 3 samples in file order.
PNMIMAGE RawSamples(const ImageRecord* p) {
  PNMIMAGE img = RecordToRGB(p, false);
  if (img.cChannels == 3)  // RecordToPNM turned B, G, R into R, G, B: undo it
    for (size_t i = 0; i + 2 < img.ab.size(); i += 3) std::swap(img.ab[i], img.ab[i + 2]);
  return img;
}

void ExpectGreyRamp(const ImageRecord* p) {
  for (int i = 0; i < 256; i++) {
    const RGB2& c = p->bmi.argbColor[i];
    ASSERT_TRUE(c.bBlue == i && c.bGreen == i && c.bRed == i && c.fcOptions == 0) << "entry " << i;
  }
}

// ---- Pixels against djpeg ----------------------------------------------------------------

struct ColourCase {
  const char* pszName;
  std::vector<std::string> options;
  bool fProgressive;
};

class ColourFiles : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourFiles, MatchDjpegWithinTolerance) {
  const ColourCase& c = GetParam();
  std::string path = MakeJpeg(c.pszName, Pattern(), c.options);
  ASSERT_FALSE(path.empty()) << "cjpeg failed";
  if (c.fProgressive) {
    path = MakeProgressive(std::string(c.pszName) + "-prog", path);
    ASSERT_FALSE(path.empty()) << "jpegtran failed";
  }
  ImagePtr p = DecodeFile(LoadJPEG, path);
  ASSERT_NE(p->pbBits, nullptr);
  EXPECT_EQ(p->ulError, 0u);
  EXPECT_EQ(p->ulFormat, FORMAT_JFIF);
  EXPECT_EQ(p->bmi.hdr.cbFix, 64u);
  EXPECT_EQ(p->bmi.hdr.cPlanes, 1);
  EXPECT_EQ(p->bmi.hdr.cBitCount, 24);
  EXPECT_EQ(p->bmi.hdr.cx, 67u);
  EXPECT_EQ(p->bmi.hdr.cy, 45u);
  ExpectGreyRamp(p.get());
  PNMIMAGE want = DjpegDecode(path);
  ASSERT_EQ(want.cChannels, 3);
  DIFF d = Compare(RecordToRGB(p.get(), true), want);
  EXPECT_LE(d.iMax, COLOUR_MAX_DIFF);
  EXPECT_LT(d.dMean, COLOUR_MEAN_DIFF);
  RecordProperty("max_diff", d.iMax);
  RecordProperty("mean_diff_x1000", (int)(d.dMean * 1000));
}

INSTANTIATE_TEST_SUITE_P(Variants, ColourFiles,
                         ::testing::Values(ColourCase{"q85", {"-quality", "85"}, false},
                                           ColourCase{"q85prog", {"-quality", "85"}, true},
                                           ColourCase{"cjpegprog", {"-progressive", "-sample", "1x1"}, false},
                                           ColourCase{"s444", {"-sample", "1x1", "-quality", "95"}, false},
                                           ColourCase{"s422", {"-sample", "2x1"}, false},
                                           ColourCase{"restart", {"-restart", "1"}, false},
                                           ColourCase{"restartblocks", {"-restart", "3B", "-quality", "60"}, false},
                                           ColourCase{"arith", {"-arithmetic"}, false},
                                           ColourCase{"optimized", {"-optimize", "-quality", "30"}, true}),
                         [](const ::testing::TestParamInfo<ColourCase>& i) { return std::string(i.param.pszName); });

// jpegtran -progressive keeps the coefficients: the progressive file gives exactly the
// samples of the baseline file. The top image row is the last row in memory.
TEST(JpegLoad, ProgressiveEqualsBaselineAndRowsAreBottomUp) {
  std::string prog = MakeProgressive("baseline-prog", Baseline());
  ImagePtr a = DecodeFile(LoadJPEG, Baseline()), b = DecodeFile(LoadJPEG, prog);
  ASSERT_NE(a->pbBits, nullptr);
  ASSERT_NE(b->pbBits, nullptr);
  size_t cb = ImageBufferBytes(67, 45, 24);
  EXPECT_EQ(0, memcmp(a->pbBits, b->pbBits, cb));

  // Top third of the pattern has red falling from the left, the rest red rising.
  PNMIMAGE top = MakePattern(16, 48, 3);
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 16; x++)
      for (int k = 0; k < 3; k++) top.ab[((size_t)y * 16 + x) * 3 + k] = y < 24 ? 250 : 5;
  std::string path = MakeJpeg("topwhite", top, {"-quality", "95"});
  ImagePtr t = DecodeFile(LoadJPEG, path);
  ASSERT_NE(t->pbBits, nullptr);
  size_t cbRow = ImageStride(16, 24);
  EXPECT_GT(t->pbBits[47 * cbRow], 240) << "last row in memory is the white top row";
  EXPECT_LT(t->pbBits[0], 15) << "first row in memory is the dark bottom row";
}

TEST(JpegLoad, GreyscaleIsEightBitWithGreyRampAndExactSamples) {
  for (int cx : {1, 5, 67}) {
    PNMIMAGE grey = MakePattern(cx, 23, 1);
    std::string path = MakeJpeg("grey" + std::to_string(cx), grey, {"-quality", "90"});
    ImagePtr p = DecodeFile(LoadJPEG, path);
    ASSERT_NE(p->pbBits, nullptr);
    EXPECT_EQ(p->ulError, 0u);
    EXPECT_EQ(p->bmi.hdr.cBitCount, 8);
    EXPECT_EQ((int)p->bmi.hdr.cx, cx);
    ExpectGreyRamp(p.get());
    if (cx == 1) {
      EXPECT_EQ(ImageStride(1, 8), 4u);
    }
    // djpeg's PGM: the same library, no conversion, so exactly equal.
    DIFF d = Compare(RecordToRGB(p.get(), false), DjpegDecode(path));
    EXPECT_EQ(d.iMax, 0) << "width " << cx;
  }
}

// A width of 1 gives rows of 4 bytes for 24-bit output too; padding bytes are written 0.
TEST(JpegLoad, WidthOneColour) {
  PNMIMAGE img = MakePattern(1, 19, 3);
  std::string path = MakeJpeg("w1", img, {"-quality", "90", "-sample", "1x1"});
  ImagePtr p = DecodeFile(LoadJPEG, path);
  ASSERT_NE(p->pbBits, nullptr);
  EXPECT_EQ(p->bmi.hdr.cBitCount, 24);
  EXPECT_EQ(ImageStride(1, 24), 4u);
  for (int y = 0; y < 19; y++) EXPECT_EQ(p->pbBits[y * 4 + 3], 0) << "padding of row " << y;
  DIFF d = Compare(RecordToRGB(p.get(), true), DjpegDecode(path));
  EXPECT_LE(d.iMax, COLOUR_MAX_DIFF);
}

// An RGB-coded file (cjpeg -rgb) is handed on as Y, Cb, Cr: exactly djpeg's RGB samples
// put through the viewer's own BGRToYCbCr.
TEST(JpegLoad, RgbCodedFileBecomesYCbCr) {
  std::string path = MakeJpeg("rgb", Pattern(), {"-rgb", "-quality", "90"});
  ASSERT_FALSE(path.empty());
  ImagePtr p = DecodeFile(LoadJPEG, path);
  ASSERT_NE(p->pbBits, nullptr);
  EXPECT_EQ(p->ulError, 0u);
  EXPECT_EQ(p->bmi.hdr.cBitCount, 24);
  PNMIMAGE want = DjpegDecode(path);
  DIFF d = Compare(RawSamples(p.get()), ToYCbCr(want));
  EXPECT_EQ(d.iMax, 0);
}

// ---- Failure rows ----------------------------------------------------------------------

Bytes BaselineBytes() { return ReadFileBytes(Baseline()); }

Bytes Insert(Bytes b, size_t at, const Bytes& ins) {
  b.insert(b.begin() + at, ins.begin(), ins.end());
  return b;
}

// A SOF0 segment of n components (ids 1..n, 1x1 sampling, table 0) replacing the file's.
Bytes WithComponents(const Bytes& b, int n) {
  size_t sof = FindMarker(b, 0xC0);
  size_t len = (size_t)b[sof + 2] << 8 | b[sof + 3];
  Bytes seg = {0xFF, 0xC0, 0, (uint8_t)(8 + 3 * n), 8, b[sof + 5], b[sof + 6], b[sof + 7], b[sof + 8], (uint8_t)n};
  for (int i = 1; i <= n; i++) seg.insert(seg.end(), {(uint8_t)i, 0x11, 0});
  Bytes out(b.begin(), b.begin() + sof);
  out.insert(out.end(), seg.begin(), seg.end());
  out.insert(out.end(), b.begin() + sof + 2 + len, b.end());
  return out;
}

struct FailCase {
  const char* pszName;
  Bytes (*pfnEdit)(Bytes);
  ULONG ulId;
};

class FailureRows : public ::testing::TestWithParam<FailCase> {};

// Each edit makes the library stop before any row is delivered: the id, no pixels.
TEST_P(FailureRows, GiveTheirIdAndNoPixels) {
  const FailCase& c = GetParam();
  Bytes b = c.pfnEdit(BaselineBytes());
  ImagePtr p = DecodeBytes(LoadJPEG, b);
  EXPECT_EQ(p->ulError, c.ulId) << c.pszName;
  EXPECT_EQ(p->pbBits, nullptr);
  EXPECT_EQ(p->ulFormat, FORMAT_JFIF);
  EXPECT_TRUE(JpegMessageText(c.ulId) || ImageMessageText(c.ulId)) << "id without text";
}

INSTANTIATE_TEST_SUITE_P(
    Edits, FailureRows,
    ::testing::Values(FailCase{"empty", [](Bytes) { return Bytes(); }, 1206},
                      FailCase{"no_image",
                               [](Bytes) {
                                 return Bytes{0xFF, 0xD8, 0xFF, 0xD9};
                               },
                               1233},
                      FailCase{"precision12",
                               [](Bytes b) {
                                 b[FindMarker(b, 0xC0) + 4] = 12;
                                 return b;
                               },
                               1215},
                      FailCase{"height0",
                               [](Bytes b) {
                                 size_t s = FindMarker(b, 0xC0);
                                 b[s + 5] = b[s + 6] = 0;
                                 return b;
                               },
                               1214},
                      FailCase{"width65535",
                               [](Bytes b) {
                                 size_t s = FindMarker(b, 0xC0);
                                 b[s + 7] = b[s + 8] = 0xFF;
                                 return b;
                               },
                               1208},
                      FailCase{"sof_length",
                               [](Bytes b) {
                                 b[FindMarker(b, 0xC0) + 3] += 3;
                                 return b;
                               },
                               1216},
                      FailCase{"sof3_lossless",
                               [](Bytes b) {
                                 b[FindMarker(b, 0xC0) + 1] = 0xC3;
                                 return b;
                               },
                               1232},
                      FailCase{"sampling0",
                               [](Bytes b) {
                                 b[FindMarker(b, 0xC0) + 11] = 0x02;
                                 return b;
                               },
                               1205},
                      FailCase{"mcu_too_big",
                               [](Bytes b) {
                                 b[FindMarker(b, 0xC0) + 11] = 0x44;
                                 return b;
                               },
                               1209},
                      FailCase{"fractional",
                               [](Bytes b) {
                                 size_t s = FindMarker(b, 0xC0);
                                 b[s + 11] = 0x32;  // Y 3x2
                                 b[s + 14] = 0x21;  // Cb 2x1: 3/2 horizontally
                                 return b;
                               },
                               1211},
                      FailCase{"eleven_components", [](Bytes b) { return WithComponents(b, 11); }, 1207},
                      FailCase{"four_components", [](Bytes b) { return WithComponents(b, 4); }, 1235},
                      FailCase{"dht_index",
                               [](Bytes b) {
                                 b[FindMarker(b, 0xC4) + 4] = 0x05;
                                 return b;
                               },
                               1226},
                      FailCase{"dht_counts",
                               [](Bytes b) {
                                 size_t s = FindMarker(b, 0xC4);
                                 for (int i = 0; i < 16; i++) b[s + 5 + i] = 0xFF;
                                 return b;
                               },
                               1218},
                      FailCase{"dqt_index",
                               [](Bytes b) {
                                 b[FindMarker(b, 0xDB) + 4] = 0x05;
                                 return b;
                               },
                               1229},
                      FailCase{"dri_length",
                               [](Bytes b) {
                                 return Insert(b, 2, {0xFF, 0xDD, 0x00, 0x05, 0x00, 0x01, 0x00});
                               },
                               1219},
                      FailCase{"sos_component",
                               [](Bytes b) {
                                 b[FindMarker(b, 0xDA) + 5] = 0x09;
                                 return b;
                               },
                               1217},
                      FailCase{"undefined_huffman",
                               [](Bytes b) {
                                 b[FindMarker(b, 0xDA) + 6] = 0x33;
                                 return b;
                               },
                               1203},
                      FailCase{"unknown_marker",
                               [](Bytes b) {
                                 return Insert(b, 2, {0xFF, 0x02});
                               },
                               1233},
                      FailCase{"two_soi",
                               [](Bytes b) {
                                 return Insert(b, 2, {0xFF, 0xD8});
                               },
                               1233},
                      // A picture its data could never fill: refused before the buffer is made.
                      FailCase{"declares_60000x60000",
                               [](Bytes b) {
                                 size_t s = FindMarker(b, 0xC0);
                                 b[s + 5] = b[s + 7] = 0xEA;
                                 b[s + 6] = b[s + 8] = 0x60;
                                 return b;
                               },
                               1003}),
    [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.pszName); });

// A four-component (CMYK) file made by ImageMagick fails with 1235 and no pixels.
TEST(JpegLoad, CmykFileIsRefused) {
  std::string ppm = ScratchPath("cmyk-src.ppm");
  ASSERT_TRUE(WritePNM(ppm, Pattern()));
  std::string jpg = ScratchPath("cmyk.jpg");
  ASSERT_EQ(RunProgram({"convert", ppm, "-colorspace", "CMYK", jpg}), 0);
  ImagePtr p = DecodeFile(LoadJPEG, jpg);
  EXPECT_EQ(p->ulError, 1235u);
  EXPECT_EQ(p->pbBits, nullptr);
  EXPECT_STREQ(JpegMessageText(1235), "Output must be grayscale or RGB");
}

// A fatal condition after every row was delivered (an unknown marker in place of the end
// of image, met by the final marker read): the id, and all the pixels.
TEST(JpegLoad, FatalAfterTheRowsKeepsThePixels) {
  Bytes b = BaselineBytes();
  ASSERT_EQ(b[b.size() - 1], 0xD9);
  b[b.size() - 1] = 0x02;
  ImagePtr p = DecodeBytes(LoadJPEG, b), whole = DecodeFile(LoadJPEG, Baseline());
  EXPECT_EQ(p->ulError, 1233u);
  ASSERT_NE(p->pbBits, nullptr);
  EXPECT_EQ(0, memcmp(p->pbBits, whole->pbBits, ImageBufferBytes(67, 45, 24)));
}

// A progressive file that repeats a scan without end is refused (1014) before any row.
TEST(JpegLoad, EndlessScansAreRefused) {
  Bytes b = ReadFileBytes(MakeProgressive("scans-prog", Baseline()));
  size_t sos = FindMarker(b, 0xDA);
  size_t next = sos + 2 + ((size_t)b[sos + 2] << 8 | b[sos + 3]);
  while (next + 1 < b.size() && !(b[next] == 0xFF && b[next + 1] != 0 && (b[next + 1] & 0xF8) != 0xD0))
    next++;  // to the first marker after the first scan's data
  next = FindMarker(b, 0xDA, next);
  ASSERT_NE(next, SIZE_MAX);
  Bytes scan(b.begin() + (ptrdiff_t)sos, b.begin() + (ptrdiff_t)next);
  Bytes out(b.begin(), b.begin() + (ptrdiff_t)next);
  for (int i = 0; i < 300; i++)  // more than the 256 scans allowed
    out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), b.begin() + (ptrdiff_t)next, b.end());
  ImagePtr p = DecodeBytes(LoadJPEG, out);
  EXPECT_EQ(p->ulError, MSG_JPEG_UNMAPPED);
  EXPECT_EQ(p->pbBits, nullptr);
  // The same file with a few repeats still loads (the warnings are dropped).
  Bytes few(b.begin(), b.begin() + (ptrdiff_t)next);
  for (int i = 0; i < 5; i++) few.insert(few.end(), scan.begin(), scan.end());
  few.insert(few.end(), b.begin() + (ptrdiff_t)next, b.end());
  ImagePtr q = DecodeBytes(LoadJPEG, few);
  EXPECT_EQ(q->ulError, 0u);
  EXPECT_NE(q->pbBits, nullptr);
}

// ---- Warnings are dropped --------------------------------------------------------------

struct WarnCase {
  const char* pszName;
  Bytes (*pfnEdit)(Bytes);
  bool fRestartFile;
};

class DroppedWarnings : public ::testing::TestWithParam<WarnCase> {};

TEST_P(DroppedWarnings, LoadWithoutMessage) {
  const WarnCase& c = GetParam();
  std::string src = c.fRestartFile ? MakeJpeg("rst-w", Pattern(), {"-restart", "1"}) : Baseline();
  Bytes b = c.pfnEdit(ReadFileBytes(src));
  std::string path = ScratchPath(std::string("warn-") + c.pszName + ".jpg");
  ASSERT_TRUE(WriteFileBytes(path, b));
  ImagePtr p = DecodeFile(LoadJPEG, path);
  EXPECT_EQ(p->ulError, 0u);
  ASSERT_NE(p->pbBits, nullptr);
  EXPECT_EQ(p->bmi.hdr.cy, 45u);
  // The rows the library delivers form the image, as djpeg's do.
  DIFF d = Compare(RecordToRGB(p.get(), true), DjpegDecode(path));
  EXPECT_LE(d.iMax, COLOUR_MAX_DIFF);
}

INSTANTIATE_TEST_SUITE_P(Edits, DroppedWarnings,
                         ::testing::Values(
                             // Premature end of file inside the scan data (1223): the library supplies the end.
                             WarnCase{"cut_in_scan",
                                      [](Bytes b) {
                                        size_t sos = FindMarker(b, 0xDA);
                                        b.resize(sos + (b.size() - sos) / 2);
                                        return b;
                                      },
                                      false},
                             // Garbage in the entropy-coded data (1221, 1220).
                             WarnCase{"bad_huffman",
                                      [](Bytes b) {
                                        size_t sos = FindMarker(b, 0xDA);
                                        for (size_t i = sos + 40; i < sos + 60; i++)
                                          if (b[i] != 0xFF && b[i - 1] != 0xFF && (b[i] ^ 0x5A) != 0xFF) b[i] ^= 0x5A;
                                        return b;
                                      },
                                      false},
                             // JFIF version 3.0 (1231).
                             WarnCase{"jfif_major",
                                      [](Bytes b) {
                                        b[FindMarker(b, 0xE0) + 9] = 3;
                                        return b;
                                      },
                                      false},
                             // Bytes before a marker (1224).
                             WarnCase{"extraneous",
                                      [](Bytes b) {
                                        return Insert(b, FindMarker(b, 0xDB), {0x12, 0x34, 0x56});
                                      },
                                      false},
                             // A restart marker of the wrong number (1234).
                             WarnCase{"wrong_rst",
                                      [](Bytes b) {
                                        for (size_t i = FindMarker(b, 0xDA) + 2; i + 1 < b.size(); i++)
                                          if (b[i] == 0xFF && b[i + 1] == 0xD1) {
                                            b[i + 1] = 0xD4;
                                            break;
                                          }
                                        return b;
                                      },
                                      true}),
                         [](const ::testing::TestParamInfo<WarnCase>& i) { return std::string(i.param.pszName); });

// ---- The size bound ------------------------------------------------------------------------

// A file whose frame header declares cx x cy, padded at its end to cbFile bytes.
std::string Declaring(const std::string& name, const std::string& src, ULONG cx, ULONG cy, size_t cbFile) {
  Bytes b = ReadFileBytes(src);
  size_t sof = FindMarker(b, 0xC0);
  if (sof == SIZE_MAX) sof = FindMarker(b, 0xC2);
  if (sof == SIZE_MAX) return "";
  b[sof + 5] = (uint8_t)(cy >> 8), b[sof + 6] = (uint8_t)cy;
  b[sof + 7] = (uint8_t)(cx >> 8), b[sof + 8] = (uint8_t)cx;
  if (b.size() < cbFile) b.resize(cbFile, 0);
  std::string path = ScratchPath(name + ".jpg");
  return WriteFileBytes(path, b) ? path : "";
}

// The bound counts the whole load, with and without the palette manager: a 130 KB file
// declaring 13000 x 13000 (a 507 MB pixel buffer, which its size admits by the fill
// rule) would hold 1.2 GB in pbBits, pbFullColor and the quantiser's output; a
// progressive 4:4:4 file
// of 11000 x 11000 would hold the library's coefficients (726 MB) beside pbBits. Both
// are refused before any row, while the same picture size alone is within the bound.
TEST(JpegSizeBound, CountsTheWholeLoadAndTheCoefficients) {
  std::string full = MakeJpeg("bound-444", Pattern(), {"-quality", "90", "-sample", "1x1"});
  std::string big = Declaring("bound-big", Baseline(), 13000, 13000, 130000);
  std::string prog = Declaring("bound-prog", MakeProgressive("bound-444-prog", full), 11000, 11000, 100000);
  ASSERT_FALSE(big.empty());
  ASSERT_FALSE(prog.empty());
  EXPECT_LE(ImageBufferBytes(13000, 13000, 24), IMG_FILL_ALLOWANCE_BYTES + 130000 * IMG_MAX_BYTES_PER_FILE_BYTE);
  EXPECT_TRUE(ImageSizeAcceptable(11000, 11000, 24, 100000, 0));
  for (const std::string& path : {big, prog}) {
    ImagePtr p = DecodeFile(LoadJPEG, path);
    EXPECT_EQ(p->ulError, (ULONG)MSG_NOT_ENOUGH_MEMORY) << path;
    EXPECT_EQ(p->pbBits, nullptr);
    for (BOOL fPaletteManager : {0u, 1u}) {
      ImageRecord* pimg = nullptr;
      EXPECT_EQ(LoadFile(path, fPaletteManager, &pimg), (ULONG)MSG_NOT_ENOUGH_MEMORY) << path;
      EXPECT_EQ(pimg, nullptr);
      FreeImageRecord(pimg);
    }
  }
}

// ---- The loader's conversion while rows arrive ------------------------------------------

struct ConversionCase {
  const char* pszName;
  std::string (*pfnMake)();
};

class LoaderConversion : public ::testing::TestWithParam<ConversionCase> {};

// Without the palette manager the loader converts each row as the library delivers it
// (or, for a file of several scans, after decoding). The record must be what LoadJPEG, a
// copy and an in-place YCbCrToBGR give: pbFullColor byte for byte LoadJPEG's buffer,
// pbBits every row of it converted by the scalar form, padding 0, the same message id.
TEST_P(LoaderConversion, EqualsDecodingThenCopyingThenConverting) {
  std::string path = GetParam().pfnMake();
  ASSERT_FALSE(path.empty());
  ImagePtr ref = DecodeFile(LoadJPEG, path);
  ASSERT_NE(ref->pbBits, nullptr);
  ASSERT_EQ(ref->bmi.hdr.cBitCount, 24);
  ImageRecord* pimg = nullptr;
  ULONG ulId = LoadFile(path, 0, &pimg);
  ImagePtr rec(pimg);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(ulId, ref->ulError);
  ULONG cx = ref->bmi.hdr.cx, cy = ref->bmi.hdr.cy;
  ASSERT_EQ(rec->bmi.hdr.cx, cx);
  ASSERT_EQ(rec->bmi.hdr.cy, cy);
  EXPECT_EQ(rec->bmi.hdr.cBitCount, 24);
  EXPECT_EQ(rec->ulColorSpace, COLORSPACE_YCBCR);
  size_t cb = ImageBufferBytes(cx, cy, 24), cbRow = ImageStride(cx, 24);
  ASSERT_NE(rec->pbFullColor, nullptr);
  EXPECT_EQ(0, memcmp(rec->pbFullColor, ref->pbBits, cb)) << "pbFullColor holds the decoded values";
  Bytes want(ref->pbBits, ref->pbBits + cb);
  for (ULONG y = 0; y < cy; y++) YCbCrRowToBGRScalar(&want[y * cbRow], &want[y * cbRow], cx);
  for (ULONG y = 0; y < cy; y++) ASSERT_EQ(0, memcmp(rec->pbBits + y * cbRow, &want[y * cbRow], cbRow)) << "row " << y;
}

std::string WideFile() { return MakeJpeg("wide", MakePattern(333, 19, 3), {"-quality", "92", "-sample", "1x1"}); }

INSTANTIATE_TEST_SUITE_P(
    Files, LoaderConversion,
    ::testing::Values(ConversionCase{"baseline", [] { return Baseline(); }},
                      ConversionCase{"full_chroma_wide", WideFile},
                      ConversionCase{"restart_intervals",
                                     [] {
                                       return MakeJpeg("restarts", Pattern(), {"-quality", "80", "-restart", "1"});
                                     }},
                      ConversionCase{"rgb_coded",
                                     [] {
                                       return MakeJpeg("rgb-conv", Pattern(), {"-rgb", "-quality", "90"});
                                     }},
                      ConversionCase{"progressive", [] { return MakeProgressive("prog-conv", WideFile()); }},
                      ConversionCase{"cut_in_scan",
                                     [] {
                                       Bytes b = BaselineBytes();
                                       b.resize(FindMarker(b, 0xDA) + (b.size() - FindMarker(b, 0xDA)) / 2);
                                       std::string path = ScratchPath("cut-conv.jpg");
                                       return WriteFileBytes(path, b) ? path : std::string();
                                     }},
                      ConversionCase{"fatal_after_the_rows",
                                     [] {
                                       Bytes b = BaselineBytes();
                                       b[b.size() - 1] = 0x02;
                                       std::string path = ScratchPath("fatal-conv.jpg");
                                       return WriteFileBytes(path, b) ? path : std::string();
                                     }}),
    [](const ::testing::TestParamInfo<ConversionCase>& i) { return std::string(i.param.pszName); });

// ---- Progress and cancellation ---------------------------------------------------------

TEST(JpegProgress, BaselineSequence) {
  ResetProgress();
  ImagePtr p = DecodeFile(LoadJPEG, Baseline(), RecordProgress);
  ASSERT_NE(p->pbBits, nullptr);
  ASSERT_GE(g_calls.size(), 3u);  // 45 rows of 4:2:0 data come in several calls
  ULONG ulLast = 0;
  for (const PROGRESSCALL& c : g_calls) {
    EXPECT_EQ(c.ulMsgId, MSG_PROGRESS_DECOMPRESSING);
    EXPECT_EQ(c.ulTotal, 1000u) << "one output pass";
    EXPECT_GE(c.ulDone, ulLast);
    EXPECT_LT(c.ulDone, c.ulTotal);
    ulLast = c.ulDone;
  }
  EXPECT_EQ(g_calls.front().ulDone, 0u);
  EXPECT_GT(g_calls.back().ulDone, 800u);
}

TEST(JpegProgress, ProgressiveSequenceHasTwoPasses) {
  ResetProgress();
  ImagePtr p = DecodeFile(LoadJPEG, MakeProgressive("progress-prog", Baseline()), RecordProgress);
  ASSERT_NE(p->pbBits, nullptr);
  ULONG ulLast = 0;
  bool fInput = false, fOutput = false;
  for (const PROGRESSCALL& c : g_calls) {
    EXPECT_EQ(c.ulMsgId, MSG_PROGRESS_DECOMPRESSING);
    EXPECT_EQ(c.ulTotal, 2000u) << "the scans, then the output";
    EXPECT_GE(c.ulDone, ulLast);
    ulLast = c.ulDone;
    fInput |= c.ulDone > 0 && c.ulDone < 1000;
    fOutput |= c.ulDone >= 1000;
  }
  EXPECT_TRUE(fInput);
  EXPECT_TRUE(fOutput);
}

// Stop during the scans of a progressive file: no buffer yet, so no pixels; ulError is
// the cancel code.
TEST(JpegProgress, CancelDuringScansLeavesNoPixels) {
  ResetProgress(2);
  ImagePtr p = DecodeFile(LoadJPEG, MakeProgressive("cancel-prog", Baseline()), RecordProgress);
  EXPECT_EQ(g_calls.size(), 2u) << "no call after the stop";
  EXPECT_EQ(p->ulError, IMG_CANCELLED);
  EXPECT_EQ(p->pbBits, nullptr);
}

// Stop while rows are delivered: the rows so far are the decoded ones, the rest is black
// (Y 0, Cb 128, Cr 128).
TEST(JpegProgress, CancelDuringRowsKeepsTheRowsSoFar) {
  ImagePtr whole = DecodeFile(LoadJPEG, Baseline());
  ResetProgress(3);
  ImagePtr p = DecodeFile(LoadJPEG, Baseline(), RecordProgress);
  EXPECT_EQ(p->ulError, IMG_CANCELLED);
  ASSERT_NE(p->pbBits, nullptr);
  size_t cbRow = ImageStride(67, 24);
  int cDelivered = 0;
  for (int y = 44; y >= 0; y--) {
    if (memcmp(p->pbBits + y * cbRow, whole->pbBits + y * cbRow, cbRow) != 0) break;
    cDelivered++;
  }
  EXPECT_GT(cDelivered, 0);
  EXPECT_LT(cDelivered, 45);
  for (int y = 0; y < 45 - cDelivered; y++)
    for (int x = 0; x < 67; x++) {
      const BYTE* pb = p->pbBits + y * cbRow + 3 * x;
      ASSERT_TRUE(pb[0] == 0 && pb[1] == 128 && pb[2] == 128) << "row " << y << " x " << x;
    }
}

// ---- Message table and code mapping ----------------------------------------------------

TEST(JpegMessages, TextsOfTheTable) {
  for (ULONG id = 1200; id <= 1235; id++) EXPECT_NE(JpegMessageText(id), nullptr) << id;
  EXPECT_EQ(JpegMessageText(1199), nullptr);
  EXPECT_EQ(JpegMessageText(1236), nullptr);
  EXPECT_STREQ(JpegMessageText(1200), "Bogus JPEG colorspace");
  EXPECT_STREQ(JpegMessageText(1223), "Premature EOF in JPEG file");
  EXPECT_STREQ(JpegMessageText(1234), "Corrupt JPEG data: found marker instead of RST");
}

// Every code the library has maps to an id with a text; a bad length maps by marker.
TEST(JpegMessages, EveryLibraryCodeHasAnId) {
  for (int code = 0; code < JMSG_LASTMSGCODE; code++) {
    ULONG id = JpegMessageForCode(code, 0);
    bool fJpeg = id >= 1200 && id <= 1235;
    EXPECT_TRUE(fJpeg || id == 1003 || id == 1006 || id == MSG_JPEG_UNMAPPED) << code;
  }
  EXPECT_EQ(JpegMessageForCode(JERR_BAD_LENGTH, 0xDD), 1219u);
  EXPECT_EQ(JpegMessageForCode(JERR_BAD_LENGTH, 0xC0), 1216u);
  EXPECT_EQ(JpegMessageForCode(JERR_OUT_OF_MEMORY, 0), 1003u);
  EXPECT_EQ(JpegMessageForCode(JWRN_JPEG_EOF, 0), 1223u);
  EXPECT_EQ(JpegMessageForCode(JMSG_LASTMSGCODE + 5, 0), MSG_JPEG_UNMAPPED);
}

}  // namespace
