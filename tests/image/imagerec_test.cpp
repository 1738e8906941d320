// The image record: a new record's fields, row strides, the format names, the message
// table and its "not found" form, the picture-size bound of the decoders, and the faulting-in
// of pixel buffers ahead of a decoder.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "viewer/image/imagerec.h"
#include "viewer/image/messages.h"
#include "viewer/image/prefault.h"

TEST(ImageRecord, NewRecordHasTheFixedHeaderFieldsAndZeroElsewhere) {
  ImageRecord* pimg = AllocImageRecord();
  ASSERT_NE(pimg, nullptr);
  EXPECT_EQ(pimg->bmi.hdr.cbFix, 64u);
  EXPECT_EQ(pimg->bmi.hdr.cPlanes, 1);
  EXPECT_EQ(pimg->bmi.hdr.cBitCount, 8);
  ImageRecord zero = {};
  zero.bmi.hdr.cbFix = 64;
  zero.bmi.hdr.cPlanes = 1;
  zero.bmi.hdr.cBitCount = 8;
  EXPECT_EQ(memcmp(pimg, &zero, sizeof(ImageRecord)), 0);
  FreeImageRecord(pimg);
  FreeImageRecord(nullptr);
}

TEST(ImageRecord, LayoutStartsWithTheBitmapHeaderAndColourTable) {
  EXPECT_EQ(offsetof(ImageRecord, bmi), 0u);
  EXPECT_EQ(offsetof(BITMAPINFO2, argbColor), 64u);
  EXPECT_EQ(offsetof(ImageRecord, aulColorUse), 64u + 1024u);
}

TEST(ImageRecord, FreeReleasesAllBuffers) {
  // Run under LeakSanitizer: the three buffers go with the record.
  ImageRecord* pimg = AllocImageRecord();
  pimg->pbBits = (PBYTE)malloc(10);
  pimg->pbOriginal = (PBYTE)malloc(10);
  pimg->pbFullColor = (PBYTE)malloc(10);
  FreeImageRecord(pimg);
}

TEST(ImageRecord, StridesPadRowsToFourBytes) {
  struct {
    ULONG cx, cBits, cb;
  } cases[] = {{3, 24, 12}, {5, 8, 8}, {1, 24, 4}, {1, 8, 4}, {4, 8, 4}, {4, 24, 12}, {0, 8, 0}, {0, 24, 0}};
  for (auto c : cases) EXPECT_EQ(ImageStride(c.cx, c.cBits), c.cb) << c.cx << " " << c.cBits;
  EXPECT_EQ(ImageBufferBytes(65535, 65535, 24), 196608ull * 65535);
  EXPECT_EQ(ImageBufferBytes(0xFFFFFFFF, 2, 24), (((uint64_t)0xFFFFFFFF * 3 + 3) & ~3ull) * 2);
}

TEST(ImageRecord, FormatNames) {
  const char* apsz[] = {"Bitmap", "Pointer", "Icon", "GIF87a", "GIF89a", "JFIF"};
  for (ULONG i = 0; i < 6; i++) EXPECT_STREQ(ImageFormatName(i), apsz[i]);
  EXPECT_STREQ(ImageFormatName(6), "");
}

// Every id the viewer names has a text (the JPEG ids 1200 to 1235 from the JPEG table),
// and the ids between and around them have none.
TEST(ImageMessages, EveryIdHasAText) {
  std::vector<ULONG> ids = {
      MSG_CANNOT_OPEN_INPUT,   MSG_CANNOT_OPEN_OUTPUT, MSG_UNRECOGNIZED_FORMAT, MSG_NOT_ENOUGH_MEMORY,
      MSG_FILE_WRITE_ERROR,    MSG_FILE_READ_ERROR,    MSG_DATA_OVERRUN,        MSG_UNEXPECTED_EOF,
      MSG_UNKNOWN_COMPRESSION, MSG_DATA_INTEGRITY,     MSG_DATA_INCOMPLETE,     MSG_DEBUG,
      MSG_NOT_FOUND,           MSG_JPEG_ERROR,         MSG_PROGRESS_READING,    MSG_PROGRESS_DECOMPRESSING,
      MSG_PROGRESS_QUANTIZING, MSG_PROGRESS_DECODING,  MSG_PROGRESS_ANALYZING,  MSG_PROGRESS_CONVERTING,
      MSG_RESTART_NOTICE};
  for (ULONG id = 1200; id <= 1235; id++) ids.push_back(id);
  std::set<std::string> texts;
  for (ULONG id : ids) {
    const char* psz = ImageMessageText(id);
    ASSERT_NE(psz, nullptr) << id;
    EXPECT_GT(strlen(psz), 5u) << id;
    EXPECT_LT(strlen(psz), 256u) << id;  // what the message box loads
    texts.insert(psz);
  }
  EXPECT_EQ(texts.size(), ids.size()) << "two ids share a text";
  for (ULONG id : {0u, 999u, 1004u, 1015u, 1099u, 1106u, 1199u, 1236u, 1999u, 2001u, IMG_CANCELLED})
    EXPECT_EQ(ImageMessageText(id), nullptr) << id;
}

// An id without text is shown by the text of 1013 with the id in eight upper-case hex
// digits; a text is cut to the buffer.
TEST(ImageMessages, IdWithoutTextIsShownAsNotFound) {
  char sz[64];
  char szWant[64];
  snprintf(szWant, sizeof szWant, ImageMessageText(MSG_NOT_FOUND), 0x3ECu);
  EXPECT_STREQ(FormatImageMessage(1004, sz, sizeof(sz)), szWant);
  EXPECT_STREQ(FormatImageMessage(1004, sz, sizeof(sz)), "Message 000003EC not found.");
  EXPECT_STREQ(FormatImageMessage(0xABCDEF12, sz, sizeof(sz)), "Message ABCDEF12 not found.");
  EXPECT_STREQ(FormatImageMessage(1008, sz, sizeof(sz)), "Unexpected end of file.");
  char szSmall[8];
  EXPECT_STREQ(FormatImageMessage(1008, szSmall, sizeof(szSmall)), "Unexpec");
}

TEST(ImageSizeBound, RefusesWhatNoDataOrMemoryCouldHold) {
  // The 35-byte GIF declaring 65535 x 65535.
  EXPECT_FALSE(ImageSizeAcceptable(65535, 65535, 8, 35, 0));
  // 4 GB is refused whatever the file size.
  EXPECT_FALSE(ImageSizeAcceptable(65535, 65535, 8, 0xFFFFFFFF, 0));
  // The whole load within 1 GiB, also with a huge file. True colour: pbBits and
  // pbFullColor (37152-byte rows), the quantiser's output (12384-byte rows), each
  // rounded up to 2 MiB with 2 MiB of alignment beyond, its error rows and 1 MiB of
  // small allocations: 12249 rows of 12384 pixels fit (1070893360 bytes), 12250 do not
  // (1075087664). A picture at 8 bits holds its pixel buffer and the small allocations:
  // 32640 rows of 32768 pixels.
  EXPECT_TRUE(ImageSizeAcceptable(12384, 12249, 24, 0xFFFFFFFF, 0));
  EXPECT_FALSE(ImageSizeAcceptable(12384, 12250, 24, 0xFFFFFFFF, 0));
  EXPECT_TRUE(ImageSizeAcceptable(32768, 32640, 8, 0xFFFFFFFF, 0));
  EXPECT_FALSE(ImageSizeAcceptable(32768, 32641, 8, 0xFFFFFFFF, 0));
  // What the decoder keeps meanwhile counts too.
  EXPECT_TRUE(ImageSizeAcceptable(32768, 32640, 8, 0xFFFFFFFF, 1048576));
  EXPECT_FALSE(ImageSizeAcceptable(32768, 32640, 8, 0xFFFFFFFF, 1048577));
  EXPECT_TRUE(ImageSizeAcceptable(1000, 1000, 24, 0xFFFFFFFF, IMG_MAX_LOAD_BYTES - ImageLoadBytes(1000, 1000, 24)));
  EXPECT_FALSE(
      ImageSizeAcceptable(1000, 1000, 24, 0xFFFFFFFF, IMG_MAX_LOAD_BYTES - ImageLoadBytes(1000, 1000, 24) + 1));
  EXPECT_FALSE(ImageSizeAcceptable(1, 1, 8, 0xFFFFFFFF, ~(uint64_t)0));
  // A 240 KB file declaring 18000 x 18000 at 24 bits: its pixel buffer alone (972 MB)
  // passes both rules, the whole load (2.3 GB) does not.
  EXPECT_LE(ImageBufferBytes(18000, 18000, 24), IMG_MAX_LOAD_BYTES);
  EXPECT_LE(ImageBufferBytes(18000, 18000, 24), IMG_FILL_ALLOWANCE_BYTES + 240000 * IMG_MAX_BYTES_PER_FILE_BYTE);
  EXPECT_FALSE(ImageSizeAcceptable(18000, 18000, 24, 240000, 0));
  // The allowance for small files: 1 MiB.
  EXPECT_TRUE(ImageSizeAcceptable(1024, 1024, 8, 0, 0));
  EXPECT_FALSE(ImageSizeAcceptable(1024, 1025, 8, 0, 0));
  // 4096 bytes of picture per byte of file: a 12-megapixel true-colour picture needs
  // a file of at least (36 MB - 1 MiB) / 4096 bytes, about 8.5 KB.
  ULONG cbMin = (ULONG)((ImageBufferBytes(4000, 3000, 24) - IMG_FILL_ALLOWANCE_BYTES + 4095) / 4096);
  EXPECT_TRUE(ImageSizeAcceptable(4000, 3000, 24, cbMin, 0));
  EXPECT_FALSE(ImageSizeAcceptable(4000, 3000, 24, cbMin - 1, 0));
  // Pictures without pixels, and widths whose stride would wrap in 32 bits.
  EXPECT_TRUE(ImageSizeAcceptable(0, 100000, 24, 0, 0));
  EXPECT_FALSE(ImageSizeAcceptable(0xFFFFFFFF, 1, 24, 0xFFFFFFFF, 0));
}

// The pages of two buffers are faulted in while the decoder's thread writes them bottom-up,
// claiming each row before it writes it: every byte keeps what the decoder wrote, also when a
// claim jumps far below the thread (which is then stopped); small buffers get no thread.
TEST(PixelBufferPrefault, LeavesWhatTheDecoderWritesAndSkipsSmallBuffers) {
  const size_t cb = 24u << 20, cbRow = 12000;
  for (size_t cbJump : {(size_t)0, cb / 2}) {
    PBYTE apb[2] = {AllocPixelBuffer(cb, 0), AllocPixelBuffer(cb, 0)};
    ASSERT_NE(apb[0], nullptr);
    ASSERT_NE(apb[1], nullptr);
    PREFAULT* pjob = StartPrefault(apb, 2, cb);
    size_t offLow = cb;
    while (offLow > 0) {
      size_t offNext = offLow > cbRow ? offLow - cbRow : 0;
      if (cbJump != 0 && offLow == cb) offNext = cb - cbJump;
      PrefaultClaim(pjob, offNext);
      for (size_t i = offNext; i < offLow; i++) apb[0][i] = (BYTE)(i * 7), apb[1][i] = (BYTE)(i * 13);
      offLow = offNext;
    }
    StopPrefault(pjob);
    size_t cBad = 0;
    for (size_t i = 0; i < cb; i++) cBad += apb[0][i] != (BYTE)(i * 7) || apb[1][i] != (BYTE)(i * 13);
    EXPECT_EQ(cBad, 0u) << "jump " << cbJump;
    free(apb[0]);
    free(apb[1]);
  }

  PBYTE pbSmall = AllocPixelBuffer(4096, 1);
  EXPECT_EQ(StartPrefault(&pbSmall, 1, 4096), nullptr);
  PrefaultClaim(nullptr, 0);
  StopPrefault(nullptr);
  free(pbSmall);
}
