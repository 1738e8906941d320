// LoadImageFile: the extension retries, the dispatch on the first two bytes, the colour
// steps with and without the palette manager, the colour analysis, progress sequences,
// cancellation and the message ids of the pipeline.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "tests/image/imagetest.h"
#include "viewer/image/color.h"
#include "viewer/image/loader.h"
#include "viewer/image/messages.h"

using namespace imagetest;

namespace {

// Loads small files through LoadImageFile and checks the message id, the record and the order of
// the callbacks. SmallGif supplies images with a known pixel pattern, and TrueColourFiles makes a
// bitmap and a JPEG with external tools. The callbacks write into the shared event list, which
// Options clears together with the cancel flag and the cancel counter. A test that wants to cancel
// therefore calls Options first and sets cCancelAfter afterwards. LoadFile is used where the
// callbacks do not matter.
const std::vector<RGB3> kFour = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// Writes one literal code per pixel between clear (4) and end (5), the values that belong to a
// minimum code size of 2. Colour 3 comes first and alternates with iPixel, which must be 0 to 3.
std::vector<BYTE> SmallGif(USHORT cx, USHORT cy, int iPixel = 1) {
  std::vector<int> codes = {4};
  for (int i = 0; i < cx * cy; i++) codes.push_back(i % 2 ? iPixel : 3);
  codes.push_back(5);
  std::vector<BYTE> v;
  AppendGifHeader(v, "89a", cx, cy, kFour);
  AppendGifImage(v, cx, cy, false, {}, 2, codes);
  // The GIF trailer byte.
  v.push_back(0x3B);
  return v;
}

// What the pipeline reported, in order.
std::vector<std::string> events;
// The loader gets its address through pfCancelLoad, and RecordEvent both sets it and returns it.
std::atomic<BOOL> fCancel;
int cCancelAfter;  // the progress call that presses Stop (0 = never)

BOOL RecordEvent(ULONG ulDone, ULONG ulTotal, ULONG ulId) {
  events.push_back("progress " + std::to_string(ulDone) + "/" + std::to_string(ulTotal) + " " + std::to_string(ulId));
  // Counts all recorded events, not just progress calls: after "percent 0" and the title, the
  // first progress report is number 3.
  if (cCancelAfter && (int)events.size() >= cCancelAfter) fCancel = 1;
  return fCancel.load();
}

void RecordPercent(ULONG ulPercent) { events.push_back("percent " + std::to_string(ulPercent)); }

void RecordTitle(const char* psz) { events.push_back(std::string("title ") + psz); }

// Resets the shared state as well as filling in the options, so it belongs before each load whose
// events are checked.
LOADOPTIONS Options(BOOL fPaletteManager, bool fProgress) {
  events.clear();
  fCancel = 0;
  cCancelAfter = 0;
  LOADOPTIONS opt = {};
  opt.fPaletteManager = fPaletteManager;
  opt.pfCancelLoad = &fCancel;
  opt.pfnProgress = fProgress ? RecordEvent : nullptr;
  opt.pfnPercent = RecordPercent;
  opt.pfnTitle = RecordTitle;
  return opt;
}

bool EndsWith(const std::string& s, const std::string& strEnd) {
  // The length test comes first, since the subtraction would wrap around for a string shorter than
  // the ending.
  return s.size() >= strEnd.size() && s.compare(s.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

}  // namespace

TEST(LoaderOpen, NameWithoutDotIsRetriedWithTheTypeListExtensions) {
  ScratchDir dir;
  // Only PICTURE.JPG exists (holding a GIF: the first bytes decide the decoder).
  ASSERT_TRUE(WriteFileBytes(dir.str + "/PICTURE.JPG", SmallGif(2, 2)));
  LOADOPTIONS opt = Options(0, false);
  ImageRecord* pimg = nullptr;
  EXPECT_EQ(LoadImageFile(&pimg, (dir.str + "/PICTURE").c_str(), &opt), 0u);
  ASSERT_NE(pimg, nullptr);
  // The record keeps the whole path with the extension that was found, while the title callback
  // gets the bare file name.
  EXPECT_TRUE(EndsWith(pimg->szFileName, "/PICTURE.JPG")) << pimg->szFileName;
  EXPECT_EQ(events.front(), "percent 0");
  // The title carries the completed name, and it comes second, straight after "percent 0".
  EXPECT_EQ(events[1], "title PICTURE.JPG");
  FreeImageRecord(pimg);

  // With PICTURE.GIF there as well, the GIF variant comes first.
  ASSERT_TRUE(WriteFileBytes(dir.str + "/PICTURE.GIF", SmallGif(3, 1)));
  // The sizes differ (2 x 2 against 3 x 1), but the file name in the record is what shows the
  // choice.
  EXPECT_EQ(LoadFile(dir.str + "/PICTURE", 0, &pimg), 0u);
  ASSERT_NE(pimg, nullptr);
  EXPECT_TRUE(EndsWith(pimg->szFileName, "/PICTURE.GIF"));
  FreeImageRecord(pimg);
}

TEST(LoaderOpen, MissingFilesGive1000) {
  ScratchDir dir;
  // The content is a valid GIF, so only the name can be the reason for the refusal.
  ASSERT_TRUE(WriteFileBytes(dir.str + "/other.BMP", SmallGif(1, 1)));
  // Starts from a pointer that is not null, to show that the loader itself clears it on failure.
  ImageRecord* pimg = reinterpret_cast<ImageRecord*>(1);
  // A name with a dot is not retried: "other." + BMP would exist.
  EXPECT_EQ(LoadFile(dir.str + "/other.", 0, &pimg), MSG_CANNOT_OPEN_INPUT);
  EXPECT_EQ(pimg, nullptr);
  EXPECT_EQ(LoadFile(dir.str + "/missing.gif", 0, &pimg), MSG_CANNOT_OPEN_INPUT);
  EXPECT_EQ(LoadFile(dir.str + "/MISSING", 0, &pimg), MSG_CANNOT_OPEN_INPUT);
  // A directory is not an image file.
  EXPECT_EQ(LoadFile(dir.str, 0, &pimg), MSG_CANNOT_OPEN_INPUT);
  EXPECT_EQ(pimg, nullptr);
}

TEST(LoaderOpen, PipeIsRefusedWithoutWaiting) {
  ScratchDir dir;
  std::string strFifo = dir.str + "/pipe.gif";
  // Nobody opens the pipe for writing. A plain blocking open for reading would wait for a writer
  // and hang the test.
  ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
  ImageRecord* pimg = nullptr;
  EXPECT_EQ(LoadFile(strFifo, 0, &pimg), MSG_CANNOT_OPEN_INPUT);
  EXPECT_EQ(pimg, nullptr);
}

TEST(LoaderOpen, OverlongNameStaysWithinTheFileNameField) {
  // Without a dot the name is also a candidate for the extension retries, which would make it
  // longer still.
  std::string strName(400, 'x');
  ImageRecord* pimg = nullptr;
  EXPECT_EQ(LoadFile(strName, 0, &pimg), MSG_CANNOT_OPEN_INPUT);
  EXPECT_EQ(pimg, nullptr);
}

struct DispatchCase {
  const char* pszName;
  std::vector<BYTE> ab;
  ULONG ulError;  // the id that shows which decoder (or none) got the file; 0 = a JPEG message
};

// gtest finds this function by its name and prints the case name instead of the raw bytes of the
// parameter.
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.pszName; }

class LoaderDispatch : public testing::TestWithParam<DispatchCase> {};

TEST_P(LoaderDispatch, FirstTwoBytesChooseTheDecoder) {
  ScratchDir dir;
  // The extension belongs to no image format, so the decoder has to be chosen by content.
  std::string strPath = dir.str + "/file.dat";
  ASSERT_TRUE(WriteFileBytes(strPath, GetParam().ab));
  ImageRecord* pimg = nullptr;
  ULONG ulId = LoadFile(strPath, 0, &pimg);
  // Here 0 does not mean success: it asks for an id in the range of the JPEG messages instead of
  // one exact id.
  if (GetParam().ulError)
    EXPECT_EQ(ulId, GetParam().ulError);
  else
    EXPECT_TRUE(ulId >= 1200 && ulId <= 1235) << ulId;
  // Holds for all the cases: none of the inputs leaves an image behind.
  EXPECT_EQ(pimg, nullptr);
}

// A single 'G' gives the same id as an empty or unknown file, since one byte is not enough to
// choose a decoder. The function at the end names each test after its case, so pszName must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Bytes, LoaderDispatch,
    testing::Values(DispatchCase{"Unknown", {'X', 'Y', 'Z', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1002},
                    DispatchCase{"Empty", {}, 1002}, DispatchCase{"OneByte", {'G'}, 1002},
                    // "GI" goes to the GIF decoder, which ends at the short header.
                    DispatchCase{"GifShortHeader", {'G', 'I', 'F', '8', '9', 'a', 1}, 1008},
                    // "GI" followed by anything else still reaches the GIF decoder, which refuses it.
                    DispatchCase{"GiNotGif", {'G', 'I', 'Z', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}, 1002},
                    DispatchCase{"BmShort", {'B', 'M', 0, 0, 0}, 1008}, DispatchCase{"BaShort", {'B', 'A', 0, 0}, 1008},
                    DispatchCase{"JpegOnlySoi", {0xFF, 0xD8}, 0}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.pszName); });

TEST(LoaderColours, PaletteImageIsAnalysed) {
  ScratchDir dir;
  std::string strPath = dir.str + "/a.gif";
  // Pixels 3 and 1 alternate in a 3 x 3 image: 5 of colour 3, 4 of colour 1.
  ASSERT_TRUE(WriteFileBytes(strPath, SmallGif(3, 3)));
  // The palette manager changes just cColorsPal here; all the other expected values are the same
  // for both settings.
  for (BOOL fPM : {0, 1}) {
    ImageRecord* pimg = nullptr;
    ASSERT_EQ(LoadFile(strPath, fPM, &pimg), 0u);
    ASSERT_NE(pimg, nullptr);
    EXPECT_EQ(pimg->cColors, 2u);
    EXPECT_EQ(pimg->cShades, 2u);
    EXPECT_EQ(pimg->cColorsPal, fPM ? 2u : 0u);
    EXPECT_EQ(pimg->ulColorSpace, COLORSPACE_PALETTE);
    EXPECT_EQ(pimg->pbFullColor, nullptr);
    // Sorted by use: blue (5 pixels) first, then red.
    EXPECT_EQ(pimg->aulColorUse[0], 5u);
    EXPECT_EQ(pimg->aulColorUse[1], 4u);
    EXPECT_EQ(pimg->bmi.argbColor[0].bBlue, 255);
    EXPECT_EQ(pimg->bmi.argbColor[1].bRed, 255);
    // The pixels are renumbered to match the sorted table: the first one was 3 in the file and is
    // now 0.
    EXPECT_EQ(PixelAt(pimg, 0, 0), 0);
    EXPECT_EQ(PixelAt(pimg, 1, 0), 1);
    FreeImageRecord(pimg);
  }
}

TEST(LoaderColours, ImageWithoutPixelsLoadsWithNoColours) {
  ScratchDir dir;
  std::string strPath = dir.str + "/empty.gif";
  std::vector<BYTE> v;
  AppendGifHeader(v, "89a", 0, 0, kFour);
  // The code stream holds just clear and end, so a 0 x 0 image is complete and must not cause a
  // warning.
  AppendGifImage(v, 0, 0, false, {}, 2, {4, 5});
  v.push_back(0x3B);
  ASSERT_TRUE(WriteFileBytes(strPath, v));
  ImageRecord* pimg = nullptr;
  // Runs with the palette manager on, so the palette step has to cope with zero colours as well.
  EXPECT_EQ(LoadFile(strPath, 1, &pimg), 0u);
  ASSERT_NE(pimg, nullptr);
  EXPECT_EQ(pimg->cColors, 0u);
  EXPECT_EQ(pimg->cColorsPal, 0u);
  FreeImageRecord(pimg);
}

TEST(LoaderColours, PaletteManagerGives236EntriesAtMostToThePalette) {
  ScratchDir dir;
  std::string strGif = dir.str + "/many.gif";
  ASSERT_EQ(
      RunProgram({"convert", "-seed", "3", "-size", "64x64", "xc:", "+noise", "Random", "-colors", "256", strGif}), 0);
  ImageRecord* pimg = nullptr;
  ASSERT_EQ(LoadFile(strGif, 1, &pimg), 0u);
  ASSERT_NE(pimg, nullptr);
  // Makes sure that the image really has more colours than the limit; otherwise the next check
  // would not show any capping.
  EXPECT_GT(pimg->cColors, 236u);
  EXPECT_EQ(pimg->cColorsPal, 236u);
  FreeImageRecord(pimg);
}

namespace {

// A 24-bit BMP made by ppmtobmp and a colour JPEG made by cjpeg from the same picture.
struct TrueColourFiles {
  // Must stay the first member: the paths below are initialised from dir.str, in order of
  // declaration. The files disappear with the object, so it has to outlive the loads.
  ScratchDir dir;
  std::string strPPM = dir.str + "/src.ppm";
  std::string strBMP = dir.str + "/src.bmp";
  std::string strJPEG = dir.str + "/src.jpg";
  // Each tool runs only if the one before it succeeded, since both encoders read the PPM. The
  // fixed seed keeps the picture the same, and at 33 pixels a 24-bit bitmap row has 99 bytes of
  // colour, padded to 100.
  bool Make() {
    return RunProgram({"convert", "-seed", "5", "-size", "33x21", "plasma:fractal", "-depth", "8", strPPM}) == 0 &&
           RunProgram({"ppmtobmp", "-windows", "-bpp", "24", strPPM}, strBMP) == 0 &&
           RunProgram({"cjpeg", "-quality", "90", strPPM}, strJPEG) == 0;
  }
};

// Makes a vector of a raw buffer, so that two buffers can be compared with EXPECT_EQ.
std::vector<BYTE> Copy(const BYTE* pb, size_t cb) { return std::vector<BYTE>(pb, pb + cb); }

}  // namespace

TEST(LoaderColours, TrueColourBitmapWithoutPaletteManagerKeepsACopy) {
  TrueColourFiles f;
  ASSERT_TRUE(f.Make());
  ImageRecord* pimg = nullptr;
  ASSERT_EQ(LoadFile(f.strBMP, 0, &pimg), 0u);
  ASSERT_NE(pimg, nullptr);
  EXPECT_EQ(pimg->bmi.hdr.cBitCount, 24);
  EXPECT_EQ(pimg->ulColorSpace, COLORSPACE_RGB);
  size_t cb = ImageBufferBytes(33, 21, 24);
  ASSERT_NE(pimg->pbFullColor, nullptr);
  // Compares the whole buffers, including any padding at the row ends.
  EXPECT_EQ(Copy(pimg->pbFullColor, cb), Copy(pimg->pbBits, cb));
  PNMIMAGE ref;
  // Without this check a failed read would show up below as a wrong picture.
  ASSERT_FALSE((ref = ReadRGB(f.strPPM)).ab.empty());
  // A 24-bit bitmap loses nothing, so the pixels must equal the source exactly; a JPEG could not
  // be tested this way.
  EXPECT_TRUE(RecordToRGB(pimg).ab == ref.ab);
  // A picture that stays at 24 bits gets no colour count.
  EXPECT_EQ(pimg->cColors, 0u);
  FreeImageRecord(pimg);
}

TEST(LoaderColours, TrueColourBitmapWithPaletteManagerIsQuantised) {
  TrueColourFiles f;
  ASSERT_TRUE(f.Make());
  ImageRecord* pimg = nullptr;
  ASSERT_EQ(LoadFile(f.strBMP, 1, &pimg), 0u);
  ASSERT_NE(pimg, nullptr);
  EXPECT_EQ(pimg->bmi.hdr.cBitCount, 8);
  // A lower bound as well, so that a picture reduced to a single colour does not pass.
  EXPECT_GT(pimg->cColors, 1u);
  EXPECT_LE(pimg->cColorsPal, 236u);
  // pbFullColor holds the decoded blue, green, red values.
  ASSERT_NE(pimg->pbFullColor, nullptr);
  PNMIMAGE ref;
  ASSERT_FALSE((ref = ReadRGB(f.strPPM)).ab.empty());
  // Presents the full-colour buffer as a 24-bit record, so that RecordToRGB can read it. The
  // buffer still belongs to pimg, which is the one record freed.
  ImageRecord full = *pimg;
  full.bmi.hdr.cBitCount = 24;
  full.pbBits = pimg->pbFullColor;
  EXPECT_TRUE(RecordToRGB(&full).ab == ref.ab);
  FreeImageRecord(pimg);
}

TEST(LoaderColours, JpegWithoutPaletteManagerEndsAsRgbWithYCbCrKept) {
  TrueColourFiles f;
  ASSERT_TRUE(f.Make());
  ImageRecord* pimg = nullptr;
  ASSERT_EQ(LoadFile(f.strJPEG, 0, &pimg), 0u);
  ASSERT_NE(pimg, nullptr);
  EXPECT_EQ(pimg->bmi.hdr.cBitCount, 24);
  // The colour space describes pbFullColor; pbBits already holds blue, green, red at this point.
  EXPECT_EQ(pimg->ulColorSpace, COLORSPACE_YCBCR);
  ASSERT_NE(pimg->pbFullColor, nullptr);
  size_t cb = ImageBufferBytes(33, 21, 24);
  std::vector<BYTE> ab = Copy(pimg->pbFullColor, cb);
  // Converts the kept copy in place, with the function from color.h, which must give exactly the
  // bytes in pbBits.
  YCbCrToBGR(ab.data(), 33, 21);
  EXPECT_EQ(ab, Copy(pimg->pbBits, cb));
  // The YCbCr copy is not the converted data.
  EXPECT_NE(Copy(pimg->pbFullColor, cb), Copy(pimg->pbBits, cb));
  FreeImageRecord(pimg);
}

TEST(LoaderColours, JpegWithPaletteManagerIsQuantisedWithYCbCrKept) {
  TrueColourFiles f;
  ASSERT_TRUE(f.Make());
  ImageRecord *pimg24 = nullptr, *pimg = nullptr;
  // The load without the palette manager serves as the reference for the kept YCbCr data.
  ASSERT_EQ(LoadFile(f.strJPEG, 0, &pimg24), 0u);
  ASSERT_EQ(LoadFile(f.strJPEG, 1, &pimg), 0u);
  ASSERT_NE(pimg, nullptr);
  EXPECT_EQ(pimg->bmi.hdr.cBitCount, 8);
  EXPECT_EQ(pimg->ulColorSpace, COLORSPACE_YCBCR);
  ASSERT_NE(pimg->pbFullColor, nullptr);
  size_t cb = ImageBufferBytes(33, 21, 24);
  // Quantising must work from the decoded values without changing the copy that is kept.
  EXPECT_EQ(Copy(pimg->pbFullColor, cb), Copy(pimg24->pbFullColor, cb));
  FreeImageRecord(pimg);
  FreeImageRecord(pimg24);
}

TEST(LoaderProgress, GifSequence) {
  ScratchDir dir;
  std::string strPath = dir.str + "/p.gif";
  // One pixel wide and 40 rows high, so the row numbers in the reports are easy to foresee.
  ASSERT_TRUE(WriteFileBytes(strPath, SmallGif(1, 40)));
  LOADOPTIONS opt = Options(0, true);
  ImageRecord* pimg = nullptr;
  ASSERT_EQ(LoadImageFile(&pimg, strPath.c_str(), &opt), 0u);
  FreeImageRecord(pimg);
  // Reports come every 16 rows. There is none for row 40; "percent 100" marks the end.
  std::vector<std::string> expect = {"percent 0", "title p.gif", "progress 16/40 1101", "progress 32/40 1101",
                                     "percent 100"};
  EXPECT_EQ(events, expect);
}

TEST(LoaderProgress, JpegWithoutPaletteManagerReportsTheConversion) {
  TrueColourFiles f;
  ASSERT_TRUE(f.Make());
  LOADOPTIONS opt = Options(0, true);
  ImageRecord* pimg = nullptr;
  ASSERT_EQ(LoadImageFile(&pimg, f.strJPEG.c_str(), &opt), 0u);
  FreeImageRecord(pimg);
  // Two opening and three closing events. With fewer, the indexes counted from the end would run
  // into the opening ones or wrap around.
  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(events[0], "percent 0");
  EXPECT_EQ(events[1], "title src.jpg");
  // The decoder's reports, then 100 %, the conversion text, and 100 % again.
  EXPECT_EQ(events[events.size() - 3], "percent 100");
  EXPECT_EQ(events[events.size() - 2], "progress 0/0 1105");
  EXPECT_EQ(events[events.size() - 1], "percent 100");
  for (size_t i = 2; i < events.size() - 3; i++) EXPECT_TRUE(EndsWith(events[i], " 1101")) << events[i];
}

namespace {

// The events after the decoder's reports, with the rows of the mapping reports folded
// into one "rows 1102" entry.
std::vector<std::string> AfterDecoding(const std::vector<std::string>& ev) {
  std::vector<std::string> out;
  // Skips "percent 0" and the title, which come before the decoder's reports.
  size_t i = 2;
  while (i < ev.size() && (EndsWith(ev[i], " 1101") || EndsWith(ev[i], " 1100") || EndsWith(ev[i], " 1103"))) i++;
  for (; i < ev.size(); i++) {
    // The 0/0 report announces the mapping step and is kept as it is; reports with real row
    // numbers are folded. So "progress 0/0 1102" followed by several row reports becomes that
    // entry and one "rows 1102".
    bool fRows = EndsWith(ev[i], " 1102") && ev[i] != "progress 0/0 1102";
    if (fRows && !out.empty() && out.back() == "rows 1102") continue;
    out.push_back(fRows ? "rows 1102" : ev[i]);
  }
  return out;
}

}  // namespace

TEST(LoaderProgress, QuantisingSequences) {
  TrueColourFiles f;
  ASSERT_TRUE(f.Make());
  // A JPEG is YCbCr already; a bitmap is converted first.
  struct {
    // The two lists differ by the extra 1105 in front of 1104, the conversion of the bitmap before
    // quantising.
    std::string strPath;
    std::vector<std::string> expect;
  } cases[] = {
      {f.strJPEG,
       {"percent 100", "progress 0/0 1104", "progress 0/0 1102", "rows 1102", "progress 0/0 1105", "percent 100"}},
      {f.strBMP,
       {"percent 100", "progress 0/0 1105", "progress 0/0 1104", "progress 0/0 1102", "rows 1102", "progress 0/0 1105",
        "percent 100"}},
  };
  for (const auto& c : cases) {
    // Called inside the loop, so the second file does not see the events of the first.
    LOADOPTIONS opt = Options(1, true);
    ImageRecord* pimg = nullptr;
    ASSERT_EQ(LoadImageFile(&pimg, c.strPath.c_str(), &opt), 0u);
    FreeImageRecord(pimg);
    EXPECT_EQ(AfterDecoding(events), c.expect) << c.strPath;
  }
}

TEST(LoaderCancel, StopDuringDecodingGivesNoImageAndNoMessage) {
  ScratchDir dir;
  std::string strPath = dir.str + "/c.gif";
  ASSERT_TRUE(WriteFileBytes(strPath, SmallGif(1, 40)));
  LOADOPTIONS opt = Options(0, true);
  cCancelAfter = 3;  // the first decoder report presses Stop
  ImageRecord* pimg = reinterpret_cast<ImageRecord*>(1);
  // A return value of 0 with a null record is how a cancelled load looks, so callers must check
  // the pointer too.
  EXPECT_EQ(LoadImageFile(&pimg, strPath.c_str(), &opt), 0u);
  EXPECT_EQ(pimg, nullptr);
  // Nothing is reported after the stop, not even "percent 100".
  EXPECT_EQ(events.back(), "progress 16/40 1101");

  // The flag is cleared when the next file starts: it loads.
  EXPECT_TRUE(fCancel.load());
  // The event list is not cleared here and is already long enough to cancel again, so the counter
  // has to be switched off.
  cCancelAfter = 0;
  EXPECT_EQ(LoadImageFile(&pimg, strPath.c_str(), &opt), 0u);
  ASSERT_NE(pimg, nullptr);
  FreeImageRecord(pimg);
}

TEST(LoaderCancel, StopWhileQuantisingGivesNoImage) {
  TrueColourFiles f;
  ASSERT_TRUE(f.Make());
  LOADOPTIONS opt = Options(1, true);
  ImageRecord* pimg = nullptr;
  // A first run without cancelling finds out at which event the mapping step begins; the number of
  // decoder reports before it need not be known.
  ASSERT_EQ(LoadImageFile(&pimg, f.strJPEG.c_str(), &opt), 0u);
  FreeImageRecord(pimg);
  // Stop at the first report of the mapping step ("Quantizing..." with a total).
  int iQuantize = 0;
  for (size_t i = 0; i < events.size(); i++)
    if (EndsWith(events[i], "/21 1102")) {
      // cCancelAfter counts from 1, the index from 0. The ending "/21" is the image height and
      // leaves out the 0/0 announcement.
      iQuantize = (int)i + 1;
      break;
    }
  // With 0 the second run would not be cancelled at all.
  ASSERT_GT(iQuantize, 0);
  // Empties the event list, so that the count matches the first run; the counter is set after this
  // call because Options zeroes it.
  opt = Options(1, true);
  cCancelAfter = iQuantize;
  pimg = reinterpret_cast<ImageRecord*>(1);
  EXPECT_EQ(LoadImageFile(&pimg, f.strJPEG.c_str(), &opt), 0u);
  EXPECT_EQ(pimg, nullptr);
}

TEST(LoaderWarnings, PartialImageComesWithItsWarning) {
  ScratchDir dir;
  std::string strPath = dir.str + "/partial.gif";
  std::vector<BYTE> v;
  AppendGifHeader(v, "89a", 4, 4, kFour);
  // Three of the 16 pixels and no end code: the data simply stops.
  AppendGifImage(v, 4, 4, false, {}, 2, {4, 1, 2, 3});
  v.push_back(0x3B);
  ASSERT_TRUE(WriteFileBytes(strPath, v));
  ImageRecord* pimg = nullptr;
  // The warning is both returned and kept in the record, and the caller still gets an image to
  // free.
  EXPECT_EQ(LoadFile(strPath, 0, &pimg), MSG_DATA_INCOMPLETE);
  ASSERT_NE(pimg, nullptr);
  EXPECT_EQ(pimg->ulError, MSG_DATA_INCOMPLETE);
  FreeImageRecord(pimg);

  // Cut before the image size is known: no image, the same kind of message.
  v.resize(20);
  ASSERT_TRUE(WriteFileBytes(strPath, v));
  EXPECT_EQ(LoadFile(strPath, 0, &pimg), MSG_UNEXPECTED_EOF);
  EXPECT_EQ(pimg, nullptr);
}

TEST(LoaderWarnings, FileCutInItsPixelDataIsShownWithUnexpectedEnd) {
  ScratchDir dir;
  std::string strPath = dir.str + "/cut.gif";
  ASSERT_EQ(RunProgram({"convert", "-seed", "4", "-size", "80x60", "plasma:fractal", "-colors", "128", strPath}), 0);
  std::vector<BYTE> v = ReadFileBytes(strPath);
  // Drops the last third of the file. The sizes and the colour table are at the front, so the cut
  // falls into the pixel data.
  v.resize(v.size() * 2 / 3);
  ASSERT_TRUE(WriteFileBytes(strPath, v));
  ImageRecord* pimg = nullptr;
  EXPECT_EQ(LoadFile(strPath, 0, &pimg), MSG_UNEXPECTED_EOF);
  ASSERT_NE(pimg, nullptr);
  // The image keeps its full width although rows are missing.
  EXPECT_EQ(pimg->bmi.hdr.cx, 80u);
  FreeImageRecord(pimg);
}
