// Transforms of the pixel data: the 3 x 2 quarter turns, flip and mirror of odd widths
// at both depths, four turns giving back the original with pbOriginal following, the
// record unchanged without memory, and the scroll positions that keep the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "viewer/image/transform.h"

namespace {

// A record of cx x cy pixels (cbPixel 1 or 3) whose pixel at column x, row y from the
// bottom has the value 10 * y + x + 1 (24-bit: that, + 100 and + 200 as blue, green, red).
ImageRecord* Numbered(ULONG cx, ULONG cy, ULONG cbPixel) {
  // The caller releases the record with FreeImageRecord. Values must fit a byte, so at 24 bits 10
  // * y + x + 1 may be at most 55; the largest use, 5 x 4, reaches 35 + 200 = 235.
  ImageRecord* pimg = AllocImageRecord();
  pimg->bmi.hdr.cx = cx;
  pimg->bmi.hdr.cy = cy;
  pimg->bmi.hdr.cBitCount = (USHORT)(cbPixel * 8);
  ULONG cbRow = ImageStride(cx, cbPixel * 8);
  // Rows are padded to a multiple of four bytes, as 9 to 12 for three 24-bit pixels. calloc makes
  // the padding zero, which Picture checks.
  pimg->pbBits = (PBYTE)calloc(cbRow, cy);
  for (ULONG y = 0; y < cy; y++)
    for (ULONG x = 0; x < cx; x++)
      for (ULONG c = 0; c < cbPixel; c++) pimg->pbBits[y * cbRow + x * cbPixel + c] = (BYTE)(10 * y + x + 1 + 100 * c);
  return pimg;
}

// The first channel's values, top row first, as the picture shows them.
std::vector<std::vector<int>> Picture(const ImageRecord* pimg, const BYTE* pb) {
  // pb is passed separately so that any buffer with the record's current dimensions can be read.
  ULONG cbPixel = pimg->bmi.hdr.cBitCount / 8;
  ULONG cbRow = ImageStride(pimg->bmi.hdr.cx, pimg->bmi.hdr.cBitCount);
  std::vector<std::vector<int>> rows;
  // Rows are stored bottom first, so counting down gives the top row first. The test before the
  // decrement ends the loop at 0, where an unsigned y >= 0 would never be false.
  for (ULONG y = pimg->bmi.hdr.cy; y-- > 0;) {
    std::vector<int> row;
    for (ULONG x = 0; x < pimg->bmi.hdr.cx; x++) {
      const BYTE* p = pb + y * cbRow + x * cbPixel;
      row.push_back(p[0]);
      for (ULONG c = 1; c < cbPixel; c++) EXPECT_EQ(p[c], p[0] + 100 * c) << "channels stay together";
    }
    for (ULONG i = pimg->bmi.hdr.cx * cbPixel; i < cbRow; i++) EXPECT_EQ(pb[y * cbRow + i], 0) << "padding is cleared";
    rows.push_back(row);
  }
  return rows;
}

// Copies the whole buffer, padding included, with the size taken from the record as it is now:
// after a quarter turn that is the turned size.
std::vector<BYTE> Bytes(const ImageRecord* pimg, const BYTE* pb) {
  return std::vector<BYTE>(pb, pb + ImageBufferBytes(pimg->bmi.hdr.cx, pimg->bmi.hdr.cy, pimg->bmi.hdr.cBitCount));
}

typedef std::vector<std::vector<int>> Rows;

TEST(TransformImageData, QuarterTurnsOfThreeByTwo) {
  // Shown as   11 12 13
  //             1  2  3
  for (ULONG cbPixel : {1u, 3u}) {
    ImageRecord* pimg = Numbered(3, 2, cbPixel);
    // 0 is success. Fatal, because the checks after it assume the new dimensions.
    ASSERT_EQ(TransformImageData(pimg, TRANSFORM_ROTATE_CW), 0u);
    EXPECT_EQ(pimg->bmi.hdr.cx, 2u);
    EXPECT_EQ(pimg->bmi.hdr.cy, 3u);
    // The top row is the old left column read from bottom to top.
    EXPECT_EQ(Picture(pimg, pimg->pbBits), (Rows{{1, 11}, {2, 12}, {3, 13}})) << cbPixel;
    FreeImageRecord(pimg);

    pimg = Numbered(3, 2, cbPixel);
    ASSERT_EQ(TransformImageData(pimg, TRANSFORM_ROTATE_CCW), 0u);
    // Counter-clockwise, the top row is the old right column read from top to bottom: 13, 3.
    EXPECT_EQ(Picture(pimg, pimg->pbBits), (Rows{{13, 3}, {12, 2}, {11, 1}})) << cbPixel;
    FreeImageRecord(pimg);
  }
}

TEST(TransformImageData, FlipAndMirrorOfOddWidths) {
  for (ULONG cbPixel : {1u, 3u}) {
    // With an odd width the middle column must stay where it is in a mirror, and with three rows
    // so must the middle row in a flip.
    for (ULONG cx : {3u, 5u}) {
      ImageRecord* pimg = Numbered(cx, 3, cbPixel);
      Rows rowsBefore = Picture(pimg, pimg->pbBits);
      ASSERT_EQ(TransformImageData(pimg, TRANSFORM_FLIP), 0u);
      Rows rowsFlipped(rowsBefore.rbegin(), rowsBefore.rend());
      EXPECT_EQ(Picture(pimg, pimg->pbBits), rowsFlipped) << cbPixel << " " << cx;
      FreeImageRecord(pimg);

      pimg = Numbered(cx, 3, cbPixel);
      ASSERT_EQ(TransformImageData(pimg, TRANSFORM_MIRROR), 0u);
      // rowsBefore serves here too, since Numbered builds the same picture each time.
      Rows rowsMirrored = rowsBefore;
      for (auto& row : rowsMirrored) std::reverse(row.begin(), row.end());
      EXPECT_EQ(Picture(pimg, pimg->pbBits), rowsMirrored) << cbPixel << " " << cx;
      EXPECT_EQ(pimg->bmi.hdr.cx, cx);
      FreeImageRecord(pimg);
    }
  }
}

TEST(TransformImageData, FlipAndMirrorTakePbOriginalAlong) {
  for (ULONG ulTransform : {(ULONG)TRANSFORM_FLIP, (ULONG)TRANSFORM_MIRROR}) {
    ImageRecord* pimg = Numbered(5, 4, 3);
    ImageRecord* pimgWant = Numbered(5, 4, 3);
    pimg->pbOriginal = (PBYTE)malloc(ImageBufferBytes(5, 4, 24));
    memcpy(pimg->pbOriginal, pimg->pbBits, ImageBufferBytes(5, 4, 24));
    // This allocator always fails, so a result of 0 shows that flip and mirror manage without
    // memory from it, even with a second buffer to change.
    ASSERT_EQ(TransformImageData(pimg, ulTransform, [](size_t) -> void* { return nullptr; }), 0u);
    ASSERT_EQ(TransformImageData(pimgWant, ulTransform), 0u);
    EXPECT_EQ(Bytes(pimg, pimg->pbOriginal), Bytes(pimgWant, pimgWant->pbBits)) << ulTransform;
    EXPECT_EQ(Bytes(pimg, pimg->pbBits), Bytes(pimgWant, pimgWant->pbBits)) << ulTransform;
    FreeImageRecord(pimg);
    FreeImageRecord(pimgWant);
  }
}

// Larger than one tile of the rotation, in neither dimension a multiple of it: every
// pixel where the mapping puts it.
TEST(TransformImageData, TurnsOfPicturesLargerThanATile) {
  const ULONG cx = 150, cy = 70;
  for (ULONG cbPixel : {1u, 3u}) {
    for (BOOL fClockwise : {TRUE, FALSE}) {
      ImageRecord* pimg = AllocImageRecord();
      pimg->bmi.hdr.cx = cx;
      pimg->bmi.hdr.cy = cy;
      pimg->bmi.hdr.cBitCount = (USHORT)(8 * cbPixel);
      // The turned rows are cy pixels long and have their own padding: at 8 bits 150 pixels take
      // 152 bytes before, and 70 take 72 after.
      ULONG cbRow = ImageStride(cx, 8 * cbPixel), cbNewRow = ImageStride(cy, 8 * cbPixel);
      pimg->pbBits = (PBYTE)calloc(cbRow, cy);
      // i * 7 alone would repeat every 256 bytes; adding i / 251 shifts the pattern, so that a
      // pixel copied from the wrong place is likely to differ.
      for (ULONG i = 0; i < cbRow * cy; i++) pimg->pbBits[i] = (BYTE)(i * 7 + i / 251);
      // A copy is needed because the transform changes or replaces pbBits.
      std::vector<BYTE> abBefore(pimg->pbBits, pimg->pbBits + cbRow * cy);
      ASSERT_EQ(TransformImageData(pimg, fClockwise ? TRANSFORM_ROTATE_CW : TRANSFORM_ROTATE_CCW), 0u);
      for (ULONG r = 0; r < cy; r++) {
        for (ULONG x = 0; x < cx; x++) {
          // Rows count from the bottom here. Clockwise, the pixel at x = 0, r = 0 goes to column 0
          // of row 149, the top left; counter-clockwise it goes to column 69 of row 0, the bottom
          // right.
          ULONG X = fClockwise ? r : cy - 1 - r, R = fClockwise ? cx - 1 - x : x;
          for (ULONG c = 0; c < cbPixel; c++)
            ASSERT_EQ(pimg->pbBits[R * cbNewRow + X * cbPixel + c], abBefore[r * cbRow + x * cbPixel + c])
                << cbPixel << " " << fClockwise << " " << x << "," << r;
        }
      }
      FreeImageRecord(pimg);
    }
  }
}

TEST(TransformImageData, FourTurnsGiveBackTheOriginalWithPbOriginalFollowing) {
  for (ULONG ulTurn : {(ULONG)TRANSFORM_ROTATE_CW, (ULONG)TRANSFORM_ROTATE_CCW}) {
    ImageRecord* pimg = Numbered(5, 3, 3);
    ImageRecord* pimgOriginal = Numbered(5, 3, 3);  // a distinct unadjusted copy
    // Flipping the top bit of each pixel byte makes the two buffers differ everywhere, so a turn
    // that mixed them up would show. The padding byte stays 0.
    for (size_t i = 0; i < Bytes(pimg, pimg->pbBits).size(); i++)
      pimgOriginal->pbBits[i] ^= i % 16 == 15 ? 0 : 0x80;  // rows of 15 bytes and 1 of padding
    // Hands the buffer over to pimg.
    pimg->pbOriginal = pimgOriginal->pbBits;
    // Without this, both records would free the same buffer.
    pimgOriginal->pbBits = nullptr;
    std::vector<BYTE> abBits = Bytes(pimg, pimg->pbBits), abOriginal = Bytes(pimg, pimg->pbOriginal);

    // Has no pbOriginal and so gives the expected pbBits of a plain turn.
    ImageRecord* pimgOnce = Numbered(5, 3, 3);
    ASSERT_EQ(TransformImageData(pimgOnce, ulTurn), 0u);
    ASSERT_EQ(TransformImageData(pimg, ulTurn), 0u);
    EXPECT_EQ(Bytes(pimg, pimg->pbBits), Bytes(pimgOnce, pimgOnce->pbBits));
    // Sized for the turned picture, 3 x 5: rows of 12 bytes, 60 in all, against 48 before. The
    // zeros it starts with match the cleared padding.
    std::vector<BYTE> abTurnedOriginal(ImageBufferBytes(3, 5, 24));
    RotatePixels(abOriginal.data(), abTurnedOriginal.data(), 5, 3, 3, ulTurn == TRANSFORM_ROTATE_CW);
    EXPECT_EQ(Bytes(pimg, pimg->pbOriginal), abTurnedOriginal);
    // With the turn above these make four, which must restore dimensions, pixels and padding of
    // both buffers.
    for (int i = 0; i < 3; i++) ASSERT_EQ(TransformImageData(pimg, ulTurn), 0u);
    EXPECT_EQ(pimg->bmi.hdr.cx, 5u);
    EXPECT_EQ(Bytes(pimg, pimg->pbBits), abBits);
    EXPECT_EQ(Bytes(pimg, pimg->pbOriginal), abOriginal);
    FreeImageRecord(pimg);
    FreeImageRecord(pimgOriginal);
    FreeImageRecord(pimgOnce);
  }

  ImageRecord* pimg = Numbered(7, 4, 1);  // 8-bit: pbOriginal is the colour table, untouched
  pimg->pbOriginal = (PBYTE)calloc(1024, 1);
  pimg->pbOriginal[5] = 9;
  ASSERT_EQ(TransformImageData(pimg, TRANSFORM_ROTATE_CW), 0u);
  // Undoes the turn before it, so the result can be compared with a fresh 7 x 4 record.
  ASSERT_EQ(TransformImageData(pimg, TRANSFORM_ROTATE_CCW), 0u);
  ImageRecord* pimgWant = Numbered(7, 4, 1);
  EXPECT_EQ(Picture(pimg, pimg->pbBits), Picture(pimgWant, pimgWant->pbBits));
  EXPECT_EQ(pimg->pbOriginal[5], 9);
  FreeImageRecord(pimg);
  FreeImageRecord(pimgWant);
}

// The number of allocations FailAfter still grants. It lives outside the function because an
// allocator is passed nothing but the size; set it before each use.
int cAllocsLeft;

// Starting from 1, the first call succeeds and later ones return null.
void* FailAfter(size_t cb) { return cAllocsLeft-- > 0 ? malloc(cb) : nullptr; }

// A turn has to obtain both buffers before it changes the record; otherwise a failure of the
// second would leave pbBits turned and pbOriginal not.
TEST(TransformImageData, WithoutMemoryNothingChanges) {
  for (int cAllowed : {0, 1}) {  // the new pixels, or the new original, cannot be had
    ImageRecord* pimg = Numbered(3, 2, 3);
    pimg->pbOriginal = (PBYTE)malloc(ImageBufferBytes(3, 2, 24));
    memcpy(pimg->pbOriginal, pimg->pbBits, ImageBufferBytes(3, 2, 24));
    // Kept to show that the record still owns the same buffers, not just equal contents.
    PBYTE pbBits = pimg->pbBits, pbOriginal = pimg->pbOriginal;
    std::vector<BYTE> abBits = Bytes(pimg, pbBits);
    cAllocsLeft = cAllowed;
    // A failed allocation is reported as 1003.
    EXPECT_EQ(TransformImageData(pimg, TRANSFORM_ROTATE_CW, FailAfter), 1003u);
    EXPECT_EQ(pimg->pbBits, pbBits);
    EXPECT_EQ(pimg->pbOriginal, pbOriginal);
    EXPECT_EQ(pimg->bmi.hdr.cx, 3u);
    EXPECT_EQ(pimg->bmi.hdr.cy, 2u);
    EXPECT_EQ(Bytes(pimg, pimg->pbBits), abBits);
    FreeImageRecord(pimg);
  }
}

TEST(TransformScrollPositions, FlipMirrorAndRotation) {
  // The position is measured from the other end of the range: 100 - 30.
  EXPECT_EQ(FlippedScrollPos(30, 100), 70);
  EXPECT_EQ(FlippedScrollPos(0, 0), 0);

  double fx, fy;
  // Both positions are a quarter of their range, 25 of 100 and 10 of 40, so the two directions
  // differ only in which fraction becomes 0.75.
  RotationViewFractions(TRUE, 25, 100, 10, 40, &fx, &fy);  // clockwise
  EXPECT_DOUBLE_EQ(fx, 0.25);
  EXPECT_DOUBLE_EQ(fy, 0.75);
  RotationViewFractions(FALSE, 25, 100, 10, 40, &fx, &fy);  // counter-clockwise
  EXPECT_DOUBLE_EQ(fx, 0.75);
  EXPECT_DOUBLE_EQ(fy, 0.25);
  // A range of 0 means there is nothing to scroll; both fractions are then 0 instead of the result
  // of a division by zero.
  RotationViewFractions(TRUE, 5, 0, 5, 0, &fx, &fy);
  EXPECT_DOUBLE_EQ(fx, 0.0);
  EXPECT_DOUBLE_EQ(fy, 0.0);

  LONG lH, lV;
  // The positions are rounded to the nearest whole one: 0.75 * 30 is 22.5 and 0.25 * 10 is 2.5.
  RotatedScrollPositions(0.25, 0.75, 30, 10, &lH, &lV);
  EXPECT_EQ(lH, 23);  // floor(22.5 + 0.5)
  EXPECT_EQ(lV, 3);   // floor(2.5 + 0.5)
  // Clockwise: the left edge in view becomes the top edge, the top edge the right one.
  RotationViewFractions(TRUE, 0, 100, 0, 40, &fx, &fy);
  // The ranges change places with the turn: 40 is now horizontal and 100 vertical.
  RotatedScrollPositions(fx, fy, 40, 100, &lH, &lV);
  EXPECT_EQ(lH, 40);
  EXPECT_EQ(lV, 0);
}

}  // namespace
