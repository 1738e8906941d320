// DecodeGIF: files made by ImageMagick and netpbm compared pixel for pixel with giftopnm,
// and hand-built streams for the block structure, interlacing, colour tables, the LZW
// corner cases, progress, cancellation and every failure id.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "tests/image/imagetest.h"
#include "viewer/image/messages.h"

using namespace imagetest;

namespace {

struct RecordHolder {
  ImageRecord* p = AllocImageRecord();
  ~RecordHolder() { FreeImageRecord(p); }
};

const std::vector<RGB3> kFour = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// A GIF89a with the four-colour global table and one image of the given codes.
std::vector<BYTE> OneImage(USHORT cx, USHORT cy, const std::vector<int>& codes, bool fInterlaced = false) {
  std::vector<BYTE> v;
  AppendGifHeader(v, "89a", cx, cy, kFour);
  AppendGifImage(v, cx, cy, fInterlaced, {}, 2, codes);
  v.push_back(0x3B);
  return v;
}

// Pixels of the image top row first (8-bit indices).
std::vector<BYTE> Pixels(const ImageRecord* pimg) {
  std::vector<BYTE> ab;
  for (ULONG y = 0; y < pimg->bmi.hdr.cy; y++)
    for (ULONG x = 0; x < pimg->bmi.hdr.cx; x++) ab.push_back(PixelAt(pimg, x, y));
  return ab;
}

// Codes for n=2 (clear 4, end 5): a clear, the pixels as root codes, the end code.
std::vector<int> RootCodes(const std::vector<int>& pixels) {
  std::vector<int> codes = {4};
  codes.insert(codes.end(), pixels.begin(), pixels.end());
  codes.push_back(5);
  return codes;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Files of independent encoders, compared with giftopnm.

struct GifToolCase {
  const char* pszName;
  std::vector<std::string> argv;  // the command; "OUT" is replaced by the file to write
};

void PrintTo(const GifToolCase& c, std::ostream* os) { *os << c.pszName; }

class GifAgainstGiftopnm : public testing::TestWithParam<GifToolCase> {};

TEST_P(GifAgainstGiftopnm, PixelsEqualGiftopnm) {
  ScratchDir dir;
  std::string strGif = dir.str + "/fixture.gif";
  std::vector<std::string> argv = GetParam().argv;
  std::string strStdout;
  for (std::string& s : argv) {
    if (s == "OUT")
      s = strGif;
    else if (s == ">OUT")  // the tool writes to standard output
      strStdout = strGif;
  }
  std::erase(argv, std::string(">OUT"));
  if (argv[0] == "sh")
    for (std::string& s : argv)
      for (size_t i; (i = s.find("OUT")) != std::string::npos;) s.replace(i, 3, strGif);
  ASSERT_EQ(RunProgram(argv, strStdout), 0) << "making the fixture failed";

  PNMIMAGE ref;
  ASSERT_TRUE(DecodeWithTool("giftopnm", strGif, dir.str, &ref));
  ImageRecord* pimg = nullptr;
  ULONG ulId = LoadFile(strGif, 0, &pimg);
  ASSERT_NE(pimg, nullptr) << "id " << ulId;
  EXPECT_EQ(ulId, 0u);
  std::vector<BYTE> abFile = ReadFileBytes(strGif);
  EXPECT_EQ(pimg->ulFormat, memcmp(abFile.data() + 3, "87a", 3) == 0 ? FORMAT_GIF87A : FORMAT_GIF89A);
  PNMIMAGE got = RecordToRGB(pimg);
  EXPECT_EQ(got.cx, ref.cx);
  EXPECT_EQ(got.cy, ref.cy);
  EXPECT_TRUE(got.ab == ref.ab) << "pixels differ from giftopnm";
  FreeImageRecord(pimg);
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, GifAgainstGiftopnm,
    testing::Values(
        GifToolCase{"plasma200",
                    {"convert", "-seed", "7", "-size", "37x23", "plasma:fractal", "-colors", "200", "OUT"}},
        GifToolCase{
            "interlaced",
            {"convert", "-seed", "8", "-size", "61x45", "plasma:fractal", "-colors", "31", "-interlace", "GIF", "OUT"}},
        GifToolCase{"onepixel", {"convert", "-size", "1x1", "xc:#123456", "OUT"}},
        GifToolCase{"wide", {"convert", "-size", "301x7", "gradient:red-blue", "-colors", "256", "OUT"}},
        GifToolCase{"twocolours", {"convert", "-size", "33x17", "pattern:checkerboard", "-colors", "2", "OUT"}},
        // Random noise of 256 colours fills the LZW table, so the encoder sends clear codes.
        GifToolCase{"noise",
                    {"convert", "-seed", "9", "-size", "257x300", "xc:", "+noise", "Random", "-colors", "256", "OUT"}},
        // An animation of two frames of different sizes: the first frame is the image.
        GifToolCase{"animation",
                    {"convert", "-seed", "2", "-size", "20x10", "plasma:fractal", "-colors", "30", "-seed", "3",
                     "-size", "15x5", "plasma:fractal", "-colors", "60", "OUT"}},
        GifToolCase{"pamtogif",
                    {"sh", "-c", "convert -seed 10 -size 45x31 plasma:fractal -colors 60 ppm:- | pamtogif > OUT"}},
        GifToolCase{
            "pamtogifinterlaced",
            {"sh", "-c", "convert -seed 11 -size 19x77 plasma:fractal -colors 9 ppm:- | pamtogif -interlace > OUT"}},
        // Uncompressed codes (a clear code every few codes) and a table never cleared.
        GifToolCase{
            "pamtogifnolzw",
            {"sh", "-c", "convert -seed 13 -size 90x70 plasma:fractal -colors 200 ppm:- | pamtogif -nolzw > OUT"}},
        GifToolCase{
            "pamtogifnoclear",
            {"sh", "-c", "convert -seed 14 -size 300x200 plasma:fractal -colors 200 ppm:- | pamtogif -noclear > OUT"}},
        GifToolCase{"pamtogifmanycolours",
                    {"sh", "-c",
                     "convert -seed 12 -size 200x150 plasma:fractal ppm:- | pnmquant 256 2>/dev/null "
                     "| pamtogif > OUT"}}),
    [](const testing::TestParamInfo<GifToolCase>& info) { return std::string(info.param.pszName); });

// The stream of a clear code followed by another clear code (as some encoders write at
// the start) decodes as giftopnm decodes it: the second clear is no pixel.
TEST(GifDecode, ClearAfterClearIsNoPixel) {
  ScratchDir dir;
  std::vector<BYTE> v = OneImage(3, 1, {4, 4, 1, 2, 4, 3, 5});
  std::string strGif = dir.str + "/clearclear.gif";
  ASSERT_TRUE(WriteFileBytes(strGif, v));
  PNMIMAGE ref;
  ASSERT_TRUE(DecodeWithTool("giftopnm", strGif, dir.str, &ref));

  RecordHolder rec;
  DecodeInto(DecodeGIF, v, rec.p);
  EXPECT_EQ(rec.p->ulError, 0u);
  EXPECT_EQ(Pixels(rec.p), (std::vector<BYTE>{1, 2, 3}));
  EXPECT_TRUE(RecordToRGB(rec.p).ab == ref.ab);
}

// ---------------------------------------------------------------------------------------
// Hand-built streams.

TEST(GifDecode, FirstOfTwoImagesWithExtensionsSkipped) {
  std::vector<BYTE> v;
  AppendGifHeader(v, "89a", 5, 5, kFour);
  AppendGifExtension(v, 0xF9, {0x01, 0x00, 0x00, 0x02});                  // graphic control
  AppendGifExtension(v, 0xFE, std::vector<BYTE>(300, 'c'));               // a comment in two sub-blocks
  AppendGifExtension(v, 0xFF, {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E'});  // application
  AppendGifImage(v, 2, 1, false, {}, 2, RootCodes({1, 2}));
  AppendGifImage(v, 3, 3, false, {}, 2, RootCodes({3, 3, 3, 3, 3, 3, 3, 3, 3}));
  v.push_back(0x3B);
  RecordHolder rec;
  DecodeInto(DecodeGIF, v, rec.p);
  EXPECT_EQ(rec.p->ulError, 0u);
  EXPECT_EQ(rec.p->ulFormat, FORMAT_GIF89A);
  EXPECT_EQ(rec.p->bmi.hdr.cx, 2u);
  EXPECT_EQ(rec.p->bmi.hdr.cy, 1u);
  EXPECT_EQ(rec.p->bmi.hdr.cBitCount, 8);
  EXPECT_EQ(Pixels(rec.p), (std::vector<BYTE>{1, 2}));
  EXPECT_EQ(rec.p->bmi.argbColor[1].bRed, 255);
  EXPECT_EQ(rec.p->bmi.argbColor[3].bBlue, 255);
}

TEST(GifDecode, ImageSizeComesFromTheDescriptorAndRowsAreBottomUp) {
  std::vector<BYTE> v;
  AppendGifHeader(v, "87a", 100, 100, kFour);
  AppendGifImage(v, 5, 2, false, {}, 2, RootCodes({0, 1, 2, 3, 0, 3, 2, 1, 0, 3}));
  v.push_back(0x3B);
  RecordHolder rec;
  DecodeInto(DecodeGIF, v, rec.p);
  ASSERT_EQ(rec.p->ulError, 0u);
  EXPECT_EQ(rec.p->ulFormat, FORMAT_GIF87A);
  EXPECT_EQ(rec.p->bmi.hdr.cx, 5u);
  // The top row is the last row in memory; rows of 5 pixels take 8 bytes.
  const BYTE abExpect[16] = {3, 2, 1, 0, 3, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(rec.p->pbBits, abExpect, 16), 0);
}

struct InterlaceCase {
  USHORT cy;
  std::vector<BYTE> rowValues;  // value of image rows 0..cy-1 when pixels 0,1,2,... arrive in order
};

void PrintTo(const InterlaceCase& c, std::ostream* os) { *os << "height " << c.cy; }

class GifInterlace : public testing::TestWithParam<InterlaceCase> {};

TEST_P(GifInterlace, RowsLandInPassOrder) {
  const InterlaceCase& c = GetParam();
  std::vector<int> pixels;
  for (int i = 0; i < c.cy; i++) pixels.push_back(i % 4);
  RecordHolder rec;
  DecodeInto(DecodeGIF, OneImage(1, c.cy, RootCodes(pixels), true), rec.p);
  EXPECT_EQ(rec.p->ulError, 0u);
  EXPECT_EQ(Pixels(rec.p), c.rowValues);
}

// Heights 1 and 2 have rows only in the first (and for 2 the last) pass; 5 has rows
// 0 | 4 | 2 | 1, 3; 9 has rows 0, 8 | 4 | 2, 6 | 1, 3, 5, 7.
INSTANTIATE_TEST_SUITE_P(Heights, GifInterlace,
                         testing::Values(InterlaceCase{1, {0}}, InterlaceCase{2, {0, 1}},
                                         InterlaceCase{5, {0, 3, 2, 0, 1}},
                                         InterlaceCase{9, {0, 1, 3, 2, 2, 3, 0, 0, 1}}));

TEST(GifDecode, LocalTableWinsWithItsOwnSize) {
  std::vector<RGB3> global(8, RGB3{9, 9, 9});
  std::vector<BYTE> v;
  AppendGifHeader(v, "89a", 2, 1, global);
  AppendGifImage(v, 2, 1, false, {{10, 20, 30}, {40, 50, 60}}, 2, RootCodes({0, 1}));
  v.push_back(0x3B);
  RecordHolder rec;
  DecodeInto(DecodeGIF, v, rec.p);
  ASSERT_EQ(rec.p->ulError, 0u);
  EXPECT_EQ(rec.p->bmi.argbColor[0].bRed, 10);
  EXPECT_EQ(rec.p->bmi.argbColor[0].bGreen, 20);
  EXPECT_EQ(rec.p->bmi.argbColor[0].bBlue, 30);
  EXPECT_EQ(rec.p->bmi.argbColor[1].bBlue, 60);
  EXPECT_EQ(rec.p->bmi.argbColor[1].fcOptions, 0);
  // Only the two local entries are copied: entry 2 keeps what the record held.
  EXPECT_EQ(rec.p->bmi.argbColor[2].bRed, 0);
}

TEST(GifDecode, GlobalTableWhenNoLocal) {
  RecordHolder rec;
  DecodeInto(DecodeGIF, OneImage(1, 1, RootCodes({2})), rec.p);
  ASSERT_EQ(rec.p->ulError, 0u);
  EXPECT_EQ(rec.p->bmi.argbColor[2].bGreen, 255);
  EXPECT_EQ(rec.p->bmi.argbColor[2].bRed, 0);
}

// n = 2: clear 4, end 5, first free code 6. After the first code no entry is made.
TEST(GifDecode, CodeAtAndBeyondNextFreeIsPreviousStringPlusItsFirstByte) {
  RecordHolder atFree, beyondFree;
  DecodeInto(DecodeGIF, OneImage(3, 1, {4, 1, 6, 5}), atFree.p);
  DecodeInto(DecodeGIF, OneImage(3, 1, {4, 1, 7, 5}), beyondFree.p);
  EXPECT_EQ(atFree.p->ulError, 0u);
  EXPECT_EQ(beyondFree.p->ulError, 0u);
  EXPECT_EQ(Pixels(atFree.p), (std::vector<BYTE>{1, 1, 1}));
  EXPECT_EQ(Pixels(beyondFree.p), (std::vector<BYTE>{1, 1, 1}));
}

TEST(GifDecode, TableEntriesAndWidthGrowth) {
  // 1 (no entry); 2 → entry 6 = "1 2"; 6 → "1 2", entry 7 = "2 1", and the width
  // grows to 4 bits (next free 8 > mask 7); 7 → "2 1", entry 8 = "1 2 2"; 8 → "1 2 2".
  RecordHolder rec;
  DecodeInto(DecodeGIF, OneImage(9, 1, {4, 1, 2, 6, 7, 8, 5}), rec.p);
  EXPECT_EQ(rec.p->ulError, 0u);
  EXPECT_EQ(Pixels(rec.p), (std::vector<BYTE>{1, 2, 1, 2, 2, 1, 1, 2, 2}));
}

TEST(GifDecode, StringsCrossRowEnds) {
  // A 2-wide image whose strings of 3 pixels run across rows.
  RecordHolder rec;
  DecodeInto(DecodeGIF, OneImage(2, 3, {4, 3, 6, 7, 5}), rec.p);
  EXPECT_EQ(rec.p->ulError, 0u);
  EXPECT_EQ(Pixels(rec.p), (std::vector<BYTE>{3, 3, 3, 3, 3, 3}));
}

TEST(GifDecode, TableFullStopsGrowingUntilClear) {
  // n = 8: 4094 codes after the first fill the table to 4096 entries; later codes keep
  // 12 bits, and a code of the full table still decodes.
  std::vector<int> codes = {256, 7};
  for (int i = 0; i < 4094 + 10; i++) codes.push_back(7);
  codes.push_back(258);  // "7 7"
  codes.push_back(257);
  ULONG cPixels = 1 + 4094 + 10 + 2;
  std::vector<BYTE> v;
  AppendGifHeader(v, "89a", (USHORT)cPixels, 1, kFour);
  AppendGifImage(v, (USHORT)cPixels, 1, false, {}, 8, codes);
  v.push_back(0x3B);
  RecordHolder rec;
  DecodeInto(DecodeGIF, v, rec.p);
  EXPECT_EQ(rec.p->ulError, 0u);
  std::vector<BYTE> ab = Pixels(rec.p);
  EXPECT_EQ(ab, std::vector<BYTE>(cPixels, 7));
}

TEST(GifDecode, MinimumCodeSizesFromOneToEleven) {
  for (int n = 1; n <= 11; n++) {
    int clear = 1 << n;
    std::vector<int> codes = {clear, 1, 0, 1, clear + 1};
    std::vector<BYTE> v;
    AppendGifHeader(v, "89a", 3, 1, kFour);
    AppendGifImage(v, 3, 1, false, {}, n, codes);
    v.push_back(0x3B);
    RecordHolder rec;
    DecodeInto(DecodeGIF, v, rec.p);
    EXPECT_EQ(rec.p->ulError, 0u) << "n " << n;
    EXPECT_EQ(Pixels(rec.p), (std::vector<BYTE>{1, 0, 1})) << "n " << n;
  }
}

TEST(GifDecode, ProgressEverySixteenRows) {
  static std::vector<std::array<ULONG, 3>> calls;
  calls.clear();
  RecordHolder rec;
  rec.p->pfnProgress = [](ULONG d, ULONG t, ULONG id) -> BOOL {
    calls.push_back({d, t, id});
    return 0;
  };
  DecodeInto(DecodeGIF, OneImage(1, 40, RootCodes(std::vector<int>(40, 1))), rec.p);
  EXPECT_EQ(rec.p->ulError, 0u);
  std::vector<std::array<ULONG, 3>> expect = {{16, 40, 1101}, {32, 40, 1101}};
  EXPECT_EQ(calls, expect);
}

TEST(GifDecode, CancelStopsAtOnceWith9000) {
  static int cCalls;
  cCalls = 0;
  RecordHolder rec;
  rec.p->pfnProgress = [](ULONG, ULONG, ULONG) -> BOOL { return ++cCalls == 1; };
  DecodeInto(DecodeGIF, OneImage(1, 40, RootCodes(std::vector<int>(40, 1))), rec.p);
  EXPECT_EQ(rec.p->ulError, IMG_CANCELLED);
  EXPECT_EQ(cCalls, 1);
  // Row 17 (the first after the call) was never written.
  EXPECT_EQ(PixelAt(rec.p, 0, 16), 0);
  EXPECT_EQ(PixelAt(rec.p, 0, 15), 1);
}

TEST(GifDecode, EndOfDataBeforeTheLastRowGivesThePartialImageAnd1011) {
  // No end code: the zero-length sub-block ends the data after 4 of 9 pixels (the
  // last of them the code 0 made of the padding bits of the last byte).
  RecordHolder rec;
  DecodeInto(DecodeGIF, OneImage(3, 3, {4, 1, 2, 3}), rec.p);
  EXPECT_EQ(rec.p->ulError, MSG_DATA_INCOMPLETE);
  ASSERT_NE(rec.p->pbBits, nullptr);
  EXPECT_EQ(Pixels(rec.p), (std::vector<BYTE>{1, 2, 3, 0, 0, 0, 0, 0, 0}));
}

TEST(GifDecode, SuperfluousPixelsGive1007AndTheCompleteImage) {
  RecordHolder rec;
  DecodeInto(DecodeGIF, OneImage(2, 2, RootCodes({1, 2, 3, 1, 2, 2})), rec.p);
  EXPECT_EQ(rec.p->ulError, MSG_DATA_OVERRUN);
  EXPECT_EQ(Pixels(rec.p), (std::vector<BYTE>{1, 2, 3, 1}));
}

TEST(GifDecode, ImageWithoutPixelsIsCompleteAndItsPixelsSuperfluous) {
  for (auto [cx, cy] : {std::pair<USHORT, USHORT>{0, 3}, {4, 0}, {0, 0}}) {
    RecordHolder empty, withData;
    DecodeInto(DecodeGIF, OneImage(cx, cy, {4, 5}), empty.p);
    EXPECT_EQ(empty.p->ulError, 0u);
    EXPECT_NE(empty.p->pbBits, nullptr);
    DecodeInto(DecodeGIF, OneImage(cx, cy, RootCodes({1, 2})), withData.p);
    EXPECT_EQ(withData.p->ulError, MSG_DATA_OVERRUN);
  }
}

TEST(GifDecode, IncompleteImageIsReplacedByTheNext) {
  std::vector<BYTE> v;
  AppendGifHeader(v, "89a", 4, 4, kFour);
  AppendGifImage(v, 4, 4, false, {}, 2, {4, 1, 5});
  AppendGifImage(v, 1, 2, false, {}, 2, RootCodes({2, 3}));
  v.push_back(0x3B);
  RecordHolder rec;
  DecodeInto(DecodeGIF, v, rec.p);
  EXPECT_EQ(rec.p->ulError, 0u);
  EXPECT_EQ(rec.p->bmi.hdr.cx, 1u);
  EXPECT_EQ(Pixels(rec.p), (std::vector<BYTE>{2, 3}));
}

TEST(GifDecode, HugeDeclaredSizeIsRefusedQuickly) {
  // 35 bytes declaring 65535 x 65535.
  std::vector<BYTE> v;
  AppendGifHeader(v, "89a", 65535, 65535, {});
  AppendGifImage(v, 65535, 65535, false, {}, 2, {4, 1, 5});
  v.push_back(0x3B);
  auto t0 = std::chrono::steady_clock::now();
  RecordHolder rec;
  DecodeInto(DecodeGIF, v, rec.p);
  EXPECT_LT(v.size(), 40u);
  EXPECT_EQ(rec.p->ulError, MSG_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(rec.p->pbBits, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST(GifDecode, LargeSizeWithinTheBoundIsDecoded) {
  // 1000 x 1000 (1 MB) fits the allowance even from a tiny file; its data ends early.
  RecordHolder rec;
  DecodeInto(DecodeGIF, OneImage(1000, 1000, RootCodes({1, 2})), rec.p);
  EXPECT_EQ(rec.p->ulError, MSG_DATA_INCOMPLETE);
  ASSERT_NE(rec.p->pbBits, nullptr);
  EXPECT_EQ(PixelAt(rec.p, 1, 0), 2);
}

struct GifFailureCase {
  const char* pszName;
  std::vector<BYTE> ab;
  ULONG ulError;
  bool fBits;  // pbBits allocated
};

void PrintTo(const GifFailureCase& c, std::ostream* os) { *os << c.pszName; }

class GifFailure : public testing::TestWithParam<GifFailureCase> {};

TEST_P(GifFailure, GivesItsIdAndLeavesTheBufferAsTheTableSays) {
  RecordHolder rec;
  DecodeInto(DecodeGIF, GetParam().ab, rec.p);
  EXPECT_EQ(rec.p->ulError, GetParam().ulError);
  EXPECT_EQ(rec.p->pbBits != nullptr, GetParam().fBits);
}

namespace {

std::vector<BYTE> WithVersion(const char* psz) {
  std::vector<BYTE> v;
  AppendGifHeader(v, psz, 1, 1, kFour);
  AppendGifImage(v, 1, 1, false, {}, 2, RootCodes({1}));
  v.push_back(0x3B);
  return v;
}

std::vector<BYTE> HeaderThen(std::vector<BYTE> abTail) {
  std::vector<BYTE> v;
  AppendGifHeader(v, "89a", 2, 2, kFour);
  v.insert(v.end(), abTail.begin(), abTail.end());
  return v;
}

std::vector<BYTE> BadTerminatorAfterEndCode() {
  std::vector<BYTE> v;
  AppendGifHeader(v, "89a", 2, 1, kFour);
  AppendGifImage(v, 2, 1, false, {}, 2, RootCodes({1, 2}), 255, false);
  v.insert(v.end(), {3, 0xAA, 0xBB, 0xCC, 0, 0x3B});  // another data sub-block instead of 0
  return v;
}

std::vector<BYTE> Truncated() {
  std::vector<BYTE> v = OneImage(8, 8, RootCodes(std::vector<int>(64, 2)));
  v.resize(v.size() - 12);
  return v;
}

std::vector<BYTE> SelfReferringTable() {
  // n = 8: 65, then 259 (beyond the next free code) and 259 (at it) make entry 259
  // its own prefix; unwinding it again runs past the 4096-byte stack.
  std::vector<BYTE> v;
  AppendGifHeader(v, "89a", 100, 1, kFour);
  AppendGifImage(v, 100, 1, false, {}, 8, {256, 65, 259, 259, 259, 257});
  v.push_back(0x3B);
  return v;
}

std::vector<BYTE> MinCodeSize(int n) {
  std::vector<BYTE> v;
  AppendGifHeader(v, "89a", 1, 1, kFour);
  AppendGifImage(v, 1, 1, false, {}, 2, RootCodes({1}));
  v.push_back(0x3B);
  v[13 + 12 + 10] = (BYTE)n;  // the minimum code size byte after the descriptor
  return v;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Rows, GifFailure,
    testing::Values(GifFailureCase{"NotGif", {'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}, 1002, false},
                    GifFailureCase{"Version90a", WithVersion("90a"), 1002, false},
                    GifFailureCase{"UnknownBlock", HeaderThen({0x99}), 1010, false},
                    GifFailureCase{"TrailerOnly", HeaderThen({0x3B}), 1011, false},
                    GifFailureCase{"EndsInHeader", {'G', 'I', 'F', '8', '9', 'a', 1, 0}, 1008, false},
                    GifFailureCase{
                        "EndsInGlobalTable", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x87, 0, 0, 1, 2}, 1008, false},
                    GifFailureCase{"EndsInExtension", HeaderThen({0x21, 0xFE, 10, 'a', 'b'}), 1008, false},
                    GifFailureCase{"EndsInDescriptor", HeaderThen({0x2C, 0, 0, 0}), 1008, false},
                    GifFailureCase{"EndsInPixelData", Truncated(), 1008, true},
                    GifFailureCase{"EndsAfterImageWithoutTrailer",
                                   [] {
                                     std::vector<BYTE> v = OneImage(1, 1, RootCodes({1}));
                                     v.pop_back();
                                     return v;
                                   }(),
                                   1008, true},
                    GifFailureCase{"BadTerminatorAfterEndCode", BadTerminatorAfterEndCode(), 1010, true},
                    GifFailureCase{"MinCodeSize12", MinCodeSize(12), 1010, true},
                    GifFailureCase{"UnwindingBeyondTheTable", SelfReferringTable(), 1010, true}),
    [](const testing::TestParamInfo<GifFailureCase>& info) { return std::string(info.param.pszName); });

TEST(GifDecode, ReadErrorGives1006) {
  ScratchDir dir;
  RecordHolder rec;
  rec.p->hf = fopen(dir.str.c_str(), "rb");  // reading a directory fails
  ASSERT_NE(rec.p->hf, nullptr);
  rec.p->cbReadBuffer = 32768;
  DecodeGIF(rec.p);
  fclose(rec.p->hf);
  EXPECT_EQ(rec.p->ulError, MSG_FILE_READ_ERROR);
  EXPECT_EQ(rec.p->pbBits, nullptr);
}

TEST(GifDecode, SmallSubBlocksAndLongStreams) {
  // The same image in 1-byte sub-blocks decodes the same.
  std::vector<int> pixels;
  for (int i = 0; i < 30 * 20; i++) pixels.push_back((i * 7 / 3) % 4);
  std::vector<BYTE> v1, v2;
  AppendGifHeader(v1, "89a", 30, 20, kFour);
  v2 = v1;
  AppendGifImage(v1, 30, 20, false, {}, 2, RootCodes(pixels), 255);
  AppendGifImage(v2, 30, 20, false, {}, 2, RootCodes(pixels), 1);
  v1.push_back(0x3B);
  v2.push_back(0x3B);
  RecordHolder r1, r2;
  DecodeInto(DecodeGIF, v1, r1.p);
  DecodeInto(DecodeGIF, v2, r2.p);
  EXPECT_EQ(r1.p->ulError, 0u);
  EXPECT_EQ(r2.p->ulError, 0u);
  std::vector<BYTE> expect(pixels.begin(), pixels.end());
  EXPECT_EQ(Pixels(r1.p), expect);
  EXPECT_EQ(Pixels(r2.p), expect);
}

TEST(GifDecode, FuzzRegressionSecondImageCutInItsColourTable) {
  // Found by fuzz_gif: an incomplete first image, then a descriptor whose local table
  // the file cuts short. The record's size must describe the buffer it holds.
  std::vector<BYTE> v = ReadFileBytes(std::string(TEST_FIXTURES) + "/gif/fuzz-second-image-table-cut.gif");
  ASSERT_FALSE(v.empty());
  RecordHolder rec;
  DecodeInto(DecodeGIF, v, rec.p);
  EXPECT_EQ(rec.p->ulError, MSG_UNEXPECTED_EOF);
  if (rec.p->pbBits) {
    // Every byte the record describes is readable (the sanitizer run checks).
    size_t cb = ImageBufferBytes(rec.p->bmi.hdr.cx, rec.p->bmi.hdr.cy, 8);
    unsigned uSum = 0;
    for (size_t i = 0; i < cb; i++) uSum += rec.p->pbBits[i];
    EXPECT_EQ(uSum, 0u);
  }
}
