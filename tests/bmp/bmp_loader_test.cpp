// The BMP reader as the loader runs it: a colour pointer in a bitmap array, a file cut in
// its pixel data (an image with a warning) or in its header (no image), the colour space
// of a true-colour bitmap, and cancellation discarding the record.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "tests/image/imagetest.h"
#include "viewer/image/loader.h"
#include "viewer/image/messages.h"

using namespace imagetest;

namespace {

std::atomic<BOOL> g_fCancel;

BOOL StopAtOnce(ULONG, ULONG, ULONG) {
  g_fCancel = 1;
  return 1;
}

ULONG Load(const Bytes& file, ImageRecord** ppimg, PFNPROGRESS pfn = nullptr, BOOL fPaletteManager = 0) {
  ScratchDir scratch;
  std::string path = scratch.str + "/picture.bmp";
  if (!WriteFileBytes(path, file)) return ~0u;
  LOADOPTIONS opt = {};
  opt.pfCancelLoad = &g_fCancel;
  opt.pfnProgress = pfn;
  opt.fPaletteManager = fPaletteManager;
  return LoadImageFile(ppimg, path.c_str(), &opt);
}

TEST(BmpThroughLoader, ColorPointerArray) {
  // "BA", then a "CP" element: the mask (1.x header, two colours), then the colour image.
  Bytes info = Info1x(2, 2, 8), table = ColorTable(256, 3), pixels = {7, 9, 0, 0, 9, 7, 0, 0};
  uint32_t offMask = (uint32_t)(60 + info.size() + table.size());
  Bytes b = FileHeader("BA", 28, 0);
  Append(&b, FileHeader("CP", 0, offMask));
  Append(&b, Info1x(2, 4, 1));
  Append(&b, {0, 0, 0, 255, 255, 255});
  Append(&b, FileHeader("CP", 0, offMask + 16));
  Append(&b, info);
  Append(&b, table);
  Append(&b, Bytes(16, 0xFF));
  Append(&b, pixels);
  ImageRecord* pimg = nullptr;
  EXPECT_EQ(Load(b, &pimg), 0u);
  ImagePtr p(pimg);
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->ulFormat, (ULONG)FORMAT_POINTER);
  EXPECT_EQ(p->ulColorSpace, (ULONG)COLORSPACE_PALETTE);
  EXPECT_EQ(p->cColors, 2u);  // indices 7 and 9, merged and sorted by the analysis
}

TEST(BmpThroughLoader, TrueColorIsRgb) {
  ImageRecord* pimg = nullptr;
  EXPECT_EQ(Load(MakeBitmap(Info2x(40, 2, 1, 24, 0), {}, {1, 2, 3, 4, 5, 6, 0, 0}), &pimg), 0u);
  ImagePtr p(pimg);
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->bmi.hdr.cBitCount, 24);
  EXPECT_EQ(p->ulColorSpace, (ULONG)COLORSPACE_RGB);
  EXPECT_EQ(p->pbBits[5], 6);
}

TEST(BmpThroughLoader, CutInThePixelsIsAnImageWithAWarning) {
  Bytes file = MakeBitmap(Info2x(40, 4, 4, 8, 0), ColorTable(256, 4), Bytes(16, 5));
  file.resize(file.size() - 6);
  ImageRecord* pimg = nullptr;
  EXPECT_EQ(Load(file, &pimg), (ULONG)MSG_UNEXPECTED_EOF);
  ImagePtr p(pimg);
  ASSERT_TRUE(p && p->pbBits);
  EXPECT_EQ(p->bmi.hdr.cy, 4u);
}

TEST(BmpThroughLoader, FailureBeforeThePixelsIsNoImage) {
  struct Case {
    Bytes file;
    ULONG ulId;
  } aCases[] = {
      {Bytes{'B', 'M', 1, 2, 3}, MSG_UNEXPECTED_EOF},
      {MakeBitmap(Info2x(40, 4, 4, 16, 0), {}, Bytes(32)), MSG_DATA_INTEGRITY},
      {MakeBitmap(Info2x(40, 4, 4, 8, 7), ColorTable(256, 4), Bytes(16)), MSG_UNKNOWN_COMPRESSION},
      {MakeBitmap(Info1x(65535, 65535, 24), {}, Bytes(8)), MSG_NOT_ENOUGH_MEMORY},
  };
  for (const Case& c : aCases) {
    ImageRecord* pimg = nullptr;
    EXPECT_EQ(Load(c.file, &pimg), c.ulId);
    EXPECT_EQ(pimg, nullptr);
    FreeImageRecord(pimg);
  }
}

// The size bound counts the whole load: a 240 KB true-colour bitmap declaring 18000 x
// 18000 has a pixel buffer (972 MB) its file could fill by the bound's rule, but pbBits,
// pbFullColor and the quantiser's output would hold 2.3 GB at once; it is refused before
// anything is made, with and without the palette manager.
TEST(BmpThroughLoader, SizeBoundCountsTheWholeLoad) {
  Bytes info = Info2x(40, 18000, 18000, 24, 0);
  Bytes file = MakeBitmap(info, {}, Bytes(240000 - 54, 0x40));
  ASSERT_LE(ImageBufferBytes(18000, 18000, 24), IMG_FILL_ALLOWANCE_BYTES + file.size() * IMG_MAX_BYTES_PER_FILE_BYTE);
  for (BOOL fPaletteManager : {0u, 1u}) {
    ImageRecord* pimg = nullptr;
    EXPECT_EQ(Load(file, &pimg, nullptr, fPaletteManager), (ULONG)MSG_NOT_ENOUGH_MEMORY) << fPaletteManager;
    EXPECT_EQ(pimg, nullptr);
    FreeImageRecord(pimg);
  }
}

TEST(BmpThroughLoader, CancelledLoadGivesNoImageAndNoMessage) {
  ImageRecord* pimg = nullptr;
  EXPECT_EQ(Load(MakeBitmap(Info1x(8, 40, 4), ColorTable(16, 3), Bytes(160, 0x12)), &pimg, StopAtOnce), 0u);
  EXPECT_EQ(pimg, nullptr);
  FreeImageRecord(pimg);
}

}  // namespace
