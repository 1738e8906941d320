// The display arithmetic: painting plans (fit and actual size, centring, clipping, the
// source rectangle, the scale shown in the title), the own scaler's pixel choice, scroll
// commands and keys, the scroll-bar decision, and fitting the frame to an image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "viewer/layout.h"
#include "viewer/texts.h"

namespace {

// The corners come in the order left, bottom, right, top, with y counted upwards from the bottom
// edge. Right and top are exclusive, so Rect(0, 0, W, H) covers a whole W x H client.
RECTL Rect(LONG xLeft, LONG yBottom, LONG xRight, LONG yTop) { return {xLeft, yBottom, xRight, yTop}; }

// The four checks are non-fatal, so one failing run shows every wrong side of the rectangle, and
// pszWhat tells which of a test's several rectangles it was.
void ExpectRect(const RECTL& rcl, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop, const char* pszWhat) {
  EXPECT_EQ(rcl.xLeft, xLeft) << pszWhat;
  EXPECT_EQ(rcl.yBottom, yBottom) << pszWhat;
  EXPECT_EQ(rcl.xRight, xRight) << pszWhat;
  EXPECT_EQ(rcl.yTop, yTop) << pszWhat;
}

// An image cx x cy in a W x H client, the whole client to paint.
PAINTINPUT Paint(ULONG cx, ULONG cy, LONG W, LONG H, BOOL fStretch, BOOL fCenter) {
  // Zeroing leaves the minimised flag, the scroll-bar flags and the scroll positions off, so a
  // case sets only what it is about.
  PAINTINPUT in = {};
  in.cx = cx;
  in.cy = cy;
  in.cxClient = W;
  in.cyClient = H;
  in.fStretch = fStretch;
  in.fCenter = fCenter;
  // With the whole client to paint, clipping plays no part unless a test narrows this rectangle
  // afterwards.
  in.rclUpdate = Rect(0, 0, W, H);
  return in;
}

// The plan is not cleared first, so every field a test reads must have been set by PlanPaint
// itself, also when there is nothing to draw.
PAINTPLAN Plan(const PAINTINPUT& in) {
  PAINTPLAN plan;
  PlanPaint(&in, &plan);
  return plan;
}

// The tighter side decides the scale: 400 / 1600 = 0.25 against 400 / 1200 = 0.33. The image
// becomes 400 x 300, and the 100 spare rows are split into 50 below and 50 above, which is why
// black filling is asked for.
TEST(PlanPaint, FitLargeImageIntoSquareClient) {
  PAINTPLAN plan = Plan(Paint(1600, 1200, 400, 400, TRUE, TRUE));
  EXPECT_TRUE(plan.fFit);
  EXPECT_DOUBLE_EQ(plan.s, 0.25);
  EXPECT_EQ(plan.dw, 400);
  EXPECT_EQ(plan.dh, 300);
  EXPECT_TRUE(plan.fFillBlack);
  EXPECT_TRUE(plan.fSetScale);
  // The record's scale for a fitted image is the negated factor. The title turns -0.25 into
  // "25.0%", as checked below.
  EXPECT_FLOAT_EQ(plan.flScale, -0.25f);
  ExpectRect(plan.rclDest, 0, 50, 400, 350, "destination");
  ExpectRect(plan.rclSrc, 0, 0, 1600, 1200, "source");

  // Carries the planned scale on into the title, so that the sign convention is tested between the
  // two functions and not only within PlanPaint.
  ImageRecord img = {};
  snprintf(img.szFileName, sizeof(img.szFileName), "BIG.GIF");
  img.bmi.hdr.cx = 1600;
  img.bmi.hdr.cy = 1200;
  img.cShades = 256;
  img.flScale = plan.flScale;
  char sz[260];
  EXPECT_STREQ(FormatTitle(&img, sz, sizeof(sz)), "Ogle - BIG.GIF 25.0% (1600x1200x256)");
}

TEST(PlanPaint, ExactSizeFitHasNoScale) {
  PAINTPLAN plan = Plan(Paint(400, 300, 400, 300, TRUE, TRUE));
  EXPECT_TRUE(plan.fFit);
  // A fit that comes out at factor 1 is stored as 0, the same value as for actual size, and not as
  // -1.
  EXPECT_FLOAT_EQ(plan.flScale, 0.0f);
  EXPECT_FALSE(plan.fFillBlack);
  ExpectRect(plan.rclSrc, 0, 0, 400, 300, "source");

  // Stretching is off here, so the fit can only come from the minimised flag. Leaving the scale
  // alone keeps the value that belongs to the normal window.
  PAINTINPUT in = Paint(800, 600, 400, 300, FALSE, TRUE);
  in.fMinimized = TRUE;  // minimised: fitted, but the record's scale is kept
  plan = Plan(in);
  EXPECT_TRUE(plan.fFit);
  EXPECT_FALSE(plan.fSetScale);
  EXPECT_DOUBLE_EQ(plan.s, 0.5);
}

TEST(PlanPaint, FittedSizesAreExactFloors) {
  // 290 * 101 / 145 is 202 exactly, where the product with a rounded 101/145 falls below it.
  PAINTPLAN plan = Plan(Paint(145, 290, 101, 300, TRUE, FALSE));
  // The width is the tighter side, 101 / 145 against 300 / 290, so the height has to be derived
  // from it. A floor taken after rounding the ratio would give 201.
  EXPECT_EQ(plan.dw, 101);
  EXPECT_EQ(plan.dh, 202);
  ExpectRect(plan.rclSrc, 0, 0, 145, 290, "source");

  // s = 0.3: pixel 1..2 of the window shows source pixels floor(3.33) to ceil(6.67).
  PAINTINPUT in = Paint(1000, 1000, 300, 300, TRUE, TRUE);
  // The source rectangle is rounded outwards, so source pixels only partly covered by the update
  // area are still included.
  in.rclUpdate = Rect(1, 1, 2, 2);
  plan = Plan(in);
  ExpectRect(plan.rclSrc, 3, 3, 7, 7, "source");
}

TEST(PlanPaint, CentringGivesTheSparePixelToTheRightAndTop) {
  // Fitted: 800 x 598 at s = 0.5 is 400 x 299 in 400 x 400.
  PAINTPLAN plan = Plan(Paint(800, 598, 400, 400, TRUE, TRUE));
  // The 101 spare rows are halved with truncation, 50 below, and the remainder goes above.
  EXPECT_EQ(plan.dh, 299);
  ExpectRect(plan.rclDest, 0, 50, 400, 349, "fitted, odd height");  // 50 below, 51 above
  plan = Plan(Paint(598, 800, 400, 400, TRUE, TRUE));
  ExpectRect(plan.rclDest, 50, 0, 349, 400, "fitted, odd width");  // 50 left, 51 right

  // Actual size: 99 x 99 in 400 x 400.
  plan = Plan(Paint(99, 99, 400, 400, FALSE, TRUE));
  // Here 301 pixels are spare in both directions: 150 left and below, 151 right and above.
  // Unscaled, source and destination have the same size.
  EXPECT_FALSE(plan.fFit);
  EXPECT_TRUE(plan.fFillBlack);
  ExpectRect(plan.rclDest, 150, 150, 249, 249, "actual size");
  ExpectRect(plan.rclSrc, 0, 0, 99, 99, "actual size source");
}

TEST(PlanPaint, WithoutCentringTopLeftAtActualSizeBottomLeftFitted) {
  PAINTPLAN plan = Plan(Paint(100, 50, 400, 400, FALSE, FALSE));
  // At actual size the image hangs from the top edge, so its bottom lies at 400 - 50 = 350.
  ExpectRect(plan.rclDest, 0, 350, 100, 400, "actual size");
  ExpectRect(plan.rclSrc, 0, 0, 100, 50, "actual size source");
  EXPECT_FLOAT_EQ(plan.flScale, 0.0f);

  // Fitted, the factor is 0.5 and the image stands on the bottom edge, leaving the spare 200 rows
  // above it.
  plan = Plan(Paint(800, 400, 400, 400, TRUE, FALSE));
  EXPECT_EQ(plan.dh, 200);
  ExpectRect(plan.rclDest, 0, 0, 400, 200, "fitted");
}

TEST(PlanPaint, ClippingToTheUpdateRectangle) {
  PAINTINPUT in = Paint(1600, 1200, 400, 400, TRUE, TRUE);
  // The image occupies rows 50 to 350. The overlap is 100..200 by 50..100, and taking off the
  // image's origin and dividing by 0.25 gives source columns 400..800 and rows 0..200.
  in.rclUpdate = Rect(100, 0, 200, 100);  // reaches into the bottom margin
  PAINTPLAN plan = Plan(in);
  EXPECT_TRUE(plan.fFillBlack);
  ExpectRect(plan.rclDest, 100, 50, 200, 100, "destination");
  ExpectRect(plan.rclSrc, 400, 0, 800, 200, "source");

  // The image ends at row 350, below this strip, so there is black to fill but no pixel to draw.
  in.rclUpdate = Rect(0, 360, 400, 400);  // the top margin only
  plan = Plan(in);
  EXPECT_TRUE(plan.fFillBlack);
  EXPECT_FALSE(plan.fDraw);

  in = Paint(99, 99, 400, 400, FALSE, TRUE);
  // The image lies at 150..249 both ways. The overlap starts 50 columns into it and covers its
  // lowest 10 rows, and those offsets are the source rectangle directly.
  in.rclUpdate = Rect(200, 0, 400, 160);  // actual size: a corner of the image
  plan = Plan(in);
  ExpectRect(plan.rclDest, 200, 150, 249, 160, "actual size destination");
  ExpectRect(plan.rclSrc, 50, 0, 99, 10, "actual size source");
}

TEST(PlanPaint, ActualSizeFollowsTheScrollBars) {
  PAINTINPUT in = Paint(1000, 800, 400, 300, FALSE, TRUE);
  in.fHBarShown = in.fVBarShown = TRUE;
  // The vertical position counts down from the top while bitmap rows count up from the bottom: the
  // view's upper edge is 800 - 50 = 750 and its lower edge 750 - 300 = 450.
  in.lHScrollPos = 100;
  in.lVScrollPos = 50;  // 0 is the top of the image
  PAINTPLAN plan = Plan(in);
  EXPECT_FALSE(plan.fFillBlack);
  ExpectRect(plan.rclSrc, 100, 450, 500, 750, "source");
  ExpectRect(plan.rclDest, 0, 0, 400, 300, "destination");

  // The positions are still 100 and 50 but must be ignored, so the view returns to the image's
  // top-left corner, rows 500 to 800.
  in.fHBarShown = in.fVBarShown = FALSE;  // detached bars do not count
  plan = Plan(in);
  ExpectRect(plan.rclSrc, 0, 500, 400, 800, "source without bars");
}

TEST(PlanPaint, NothingToDrawFillsBlack) {
  // An empty image, a client without width and one without height. These sizes would otherwise end
  // up as divisors or empty rectangles, and the record's scale must not be touched.
  for (PAINTINPUT in : {Paint(0, 0, 400, 300, FALSE, TRUE), Paint(100, 100, 0, 300, TRUE, TRUE),
                        Paint(100, 100, 400, 0, FALSE, FALSE)}) {
    PAINTPLAN plan = Plan(in);
    EXPECT_TRUE(plan.fFillBlack);
    EXPECT_FALSE(plan.fDraw);
    EXPECT_FALSE(plan.fSetScale);
  }
}

// An 8-bit image whose pixel at column x, row y (from the bottom) is 10 * y + x.
ImageRecord* GridImage(ULONG cx, ULONG cy) {
  // The value names its place: 23 is row 2, column 3. This holds while there are at most 10
  // columns and no value passes 255, where the cast would wrap. The caller releases the record
  // with FreeImageRecord.
  ImageRecord* pimg = AllocImageRecord();
  pimg->bmi.hdr.cx = cx;
  pimg->bmi.hdr.cy = cy;
  ULONG cbRow = ImageStride(cx, 8);
  pimg->pbBits = (PBYTE)calloc(cbRow, cy);
  for (ULONG y = 0; y < cy; y++)
    for (ULONG x = 0; x < cx; x++) pimg->pbBits[y * cbRow + x] = (BYTE)(10 * y + x);
  return pimg;
}

TEST(OwnScalePixels, ColumnAndRowChoice) {
  ImageRecord* pimg = GridImage(5, 4);
  RECTL rcl = Rect(1, 1, 4, 4);  // 3 x 3 source pixels
  PBYTE pb = OwnScalePixels(pimg, &rcl, 5, 2);
  ASSERT_NE(pb, nullptr);
  // Columns 1 + floor(i * 3 / 5) = 1 1 2 2 3; rows 1 + floor(j * 3 / 2) = 1 2; rows of 8 bytes.
  const BYTE abWant[16] = {11, 11, 12, 12, 13, 0, 0, 0, 21, 21, 22, 22, 23, 0, 0, 0};
  // The comparison includes the three padding bytes of each row, which must be zero.
  EXPECT_EQ(std::vector<BYTE>(pb, pb + 16), std::vector<BYTE>(abWant, abWant + 16));
  // The returned buffer belongs to the caller and is released with free.
  free(pb);

  // Columns floor(i * 5 / 2) = 0 2 and rows floor(j * 4 / 2) = 0 2, with each row of two pixels
  // padded to 4 bytes.
  rcl = Rect(0, 0, 5, 4);  // shrinking: every other column and row
  pb = OwnScalePixels(pimg, &rcl, 2, 2);
  ASSERT_NE(pb, nullptr);
  const BYTE abHalf[8] = {0, 2, 0, 0, 20, 22, 0, 0};
  EXPECT_EQ(std::vector<BYTE>(pb, pb + 8), std::vector<BYTE>(abHalf, abHalf + 8));
  free(pb);
  FreeImageRecord(pimg);
}

TEST(OwnScalePixels, RefusesEmptyAndOutsideRectangles) {
  ImageRecord* pimg = GridImage(5, 4);
  RECTL rcl = Rect(0, 0, 5, 4);
  EXPECT_EQ(OwnScalePixels(pimg, &rcl, 0, 10), nullptr);
  EXPECT_EQ(OwnScalePixels(pimg, &rcl, 10, 0), nullptr);
  // Left equals right, so the rectangle has height but no width.
  RECTL rclEmpty = Rect(2, 2, 2, 3);
  EXPECT_EQ(OwnScalePixels(pimg, &rclEmpty, 10, 10), nullptr);
  // The right edge, 6, lies one past the image's 5 columns. Accepting it would read padding as
  // pixels.
  RECTL rclOutside = Rect(0, 0, 6, 4);
  EXPECT_EQ(OwnScalePixels(pimg, &rclOutside, 10, 10), nullptr);
  // The rectangle is valid again, so the refusal must come from the bit count alone.
  pimg->bmi.hdr.cBitCount = 24;
  EXPECT_EQ(OwnScalePixels(pimg, &rcl, 10, 10), nullptr);
  FreeImageRecord(pimg);
}

TEST(ScrollPosition, CommandsAndAlarms) {
  // The range starts at 0, so -1 cannot be a real position and can mark the alarm rows.
  const LONG N = -1;  // alarm
  struct {
    USHORT usCmd;
    LONG lPos;
    LONG lNew;
  } const acase[] = {
      {SB_LINEUP, 50, 42},      {SB_LINEUP, 5, 0},          {SB_LINEUP, 0, N},      {SB_LINEDOWN, 50, 58},
      {SB_LINEDOWN, 95, 100},   {SB_LINEDOWN, 100, N},      {SB_PAGEUP, 50, 10},    {SB_PAGEUP, 30, 0},
      {SB_PAGEUP, 0, N},        {SB_PAGEDOWN, 50, 90},      {SB_PAGEDOWN, 70, 100}, {SB_PAGEDOWN, 100, N},
      {SB_PIXELBACK, 50, 49},   {SB_PIXELBACK, 0, N},       {SB_PIXELON, 50, 51},   {SB_PIXELON, 100, N},
      {SB_TOSTART, 50, 0},      {SB_TOSTART, 0, N},         {SB_TOEND, 50, 100},    {SB_TOEND, 100, N},
      {SB_SLIDERTRACK, 50, 77}, {SB_SLIDERPOSITION, 0, 77}, {0x30, 100, 77},
  };
  for (const auto& c : acase) {
    // An impossible start value shows whether ScrollPosition wrote a result at all.
    LONG lNew = -99;
    // The range is 0 to 100, a page 40 and the slider at 77; a line is a step of 8. A step is
    // clamped, so a line up from 5 gives 0, and only a step from the very end gives the alarm. The
    // last row's 0x30 goes to the slider position too.
    SCROLLRESULT res = ScrollPosition(TRUE, c.usCmd, c.lPos, 0, 100, 40, 77, &lNew);
    if (c.lNew == N) {
      EXPECT_EQ(res, SCROLL_ALARM) << c.usCmd << " at " << c.lPos;
    } else {
      EXPECT_EQ(res, SCROLL_MOVE) << c.usCmd << " at " << c.lPos;
      EXPECT_EQ(lNew, c.lNew) << c.usCmd << " at " << c.lPos;
    }
  }
  LONG lNew = -99;
  // The end of scrolling neither moves nor alarms, and the output stays unwritten.
  EXPECT_EQ(ScrollPosition(TRUE, SB_ENDSCROLL, 50, 0, 100, 40, 77, &lNew), SCROLL_NOTHING);
  EXPECT_EQ(lNew, -99);
  // The same step from 50 gave 58 above. With the first argument FALSE any command here, even a
  // slider one, is answered with the alarm.
  EXPECT_EQ(ScrollPosition(FALSE, SB_LINEDOWN, 50, 0, 100, 40, 77, &lNew), SCROLL_ALARM);
  EXPECT_EQ(ScrollPosition(FALSE, SB_SLIDERTRACK, 50, 0, 100, 40, 77, &lNew), SCROLL_ALARM);
}

TEST(ScrollKeyCommand, AcceleratorTable) {
  const struct {
    ULONG idCmd;
    BOOL fVertical;
    USHORT usCmd;
  } acase[] = {
      {8101, 0, 0x11}, {8102, 0, 0x12}, {8103, 1, 0x11}, {8104, 1, 0x12}, {8105, 0, 1}, {8106, 0, 2},
      {8107, 1, 1},    {8108, 1, 2},    {8109, 0, 3},    {8110, 0, 4},    {8111, 1, 3}, {8112, 1, 4},
      {8113, 0, 0x13}, {8114, 0, 0x14}, {8115, 1, 0x13}, {8116, 1, 0x14},
  };
  for (const auto& c : acase) {
    // Neither 9 nor 0 occurs in the matching table column, so a call that returned TRUE without
    // writing its outputs would fail.
    BOOL fVertical = 9;
    USHORT usCmd = 0;
    ASSERT_TRUE(ScrollKeyCommand(c.idCmd, &fVertical, &usCmd)) << c.idCmd;
    EXPECT_EQ(fVertical, c.fVertical) << c.idCmd;
    EXPECT_EQ(usCmd, c.usCmd) << c.idCmd;
  }
  BOOL fVertical;
  USHORT usCmd;
  // The ids just below and just above the range must be refused.
  EXPECT_FALSE(ScrollKeyCommand(8100, &fVertical, &usCmd));
  EXPECT_FALSE(ScrollKeyCommand(8117, &fVertical, &usCmd));
}

// The 400 x 300 client is the area beside the bars shown now, so removing a bar gives back 15
// pixels and adding one takes them away.
SCROLLBARINPUT Bars(LONG iw, LONG ih, BOOL fHShown, BOOL fVShown) {
  SCROLLBARINPUT in = {};
  in.iw = iw;
  in.ih = ih;
  in.cxClient = 400;
  in.cyClient = 300;
  in.fHBarShown = fHShown;
  in.fVBarShown = fVShown;
  in.cxVBar = 15;
  in.cyHBar = 15;
  return in;
}

// Changing one bar changes the room for the other. From no bars, an 800-wide image brings the
// horizontal one and leaves 285 rows: 290 then needs a vertical bar, 280 does not. The other way,
// dropping the horizontal bar gives 315 rows, enough for 310 but not for 320.
TEST(PlanScrollBars, ToggleCases) {
  struct {
    const char* pszCase;
    SCROLLBARINPUT in;
    // These are toggles, not states: 1 means the bar changes, whether it appears or goes.
    BOOL tH, tV;
  } acase[] = {
      {"1: wider, V needed under the new H bar", Bars(800, 290, 0, 0), 1, 1},
      {"1: wider, V not needed", Bars(800, 280, 0, 0), 1, 0},
      {"1: wider, V already shown", Bars(800, 100, 0, 1), 1, 0},
      {"2: fits, H and V go", Bars(400, 310, 1, 1), 1, 1},
      {"2: fits, V stays", Bars(400, 320, 1, 1), 1, 0},
      {"2: fits, no V", Bars(400, 100, 1, 0), 1, 0},
      {"3: taller, H needed beside the new V bar", Bars(390, 500, 0, 0), 1, 1},
      {"3: taller, H not needed", Bars(380, 500, 0, 0), 0, 1},
      {"3: taller, H already shown", Bars(500, 500, 1, 0), 0, 1},
      {"4: lower, H goes as well", Bars(410, 300, 1, 1), 1, 1},
      {"4: lower, H stays", Bars(420, 300, 1, 1), 0, 1},
      {"4: lower, no H", Bars(400, 200, 0, 1), 0, 1},
      {"5: fits, no bars", Bars(400, 300, 0, 0), 0, 0},
      {"5: both shown, fits without both", Bars(410, 310, 1, 1), 1, 1},
      {"5: both shown and needed", Bars(500, 400, 1, 1), 0, 0},
      {"no image, both shown", Bars(0, 0, 1, 1), 1, 1},
  };
  for (auto& c : acase) {
    SCROLLBARPLAN plan;
    PlanScrollBars(&c.in, &plan);
    EXPECT_EQ(plan.tH, c.tH) << c.pszCase;
    EXPECT_EQ(plan.tV, c.tV) << c.pszCase;
    // The resulting state is the toggle applied to the present one: a hidden bar that toggles is
    // shown, a shown one that toggles is gone.
    EXPECT_EQ(plan.fSetH, c.tH != c.in.fHBarShown) << c.pszCase;
    EXPECT_EQ(plan.fSetV, c.tV != c.in.fVBarShown) << c.pszCase;
  }

  // The image is larger than the client both ways, so without stretching bars would be needed. The
  // hidden vertical bar must not toggle, or it would appear.
  SCROLLBARINPUT in = Bars(800, 600, 1, 0);
  in.fStretch = TRUE;  // stretching: every shown bar goes
  SCROLLBARPLAN plan;
  PlanScrollBars(&in, &plan);
  EXPECT_TRUE(plan.tH);
  EXPECT_FALSE(plan.tV);
  EXPECT_FALSE(plan.fSetH);
  EXPECT_FALSE(plan.fSetV);
}

TEST(PlanScrollBars, RangesPositionsAndThumbs) {
  SCROLLBARINPUT in = Bars(800, 300, 0, 0);  // both bars come: each takes room from the other
  in.lHScrollPos = 50;                       // a bar that was hidden starts from 0
  SCROLLBARPLAN plan;
  PlanScrollBars(&in, &plan);
  // The maximum is the image size less the visible part, and that part is already reduced by the
  // other new bar: 400 - 15 = 385 and 300 - 15 = 285.
  EXPECT_EQ(plan.lHScrollMax, 800 - 385);
  EXPECT_EQ(plan.lHScrollPos, 0);
  EXPECT_EQ(plan.cxVisible, 385);
  EXPECT_EQ(plan.lVScrollMax, 300 - 285);
  EXPECT_EQ(plan.cyVisible, 285);

  in = Bars(1000, 800, 1, 1);  // both stay: positions kept and clamped
  in.lHScrollPos = 700;
  // The new maxima are 1000 - 400 = 600 and 800 - 300 = 500. Position 700 is clamped to 600, and
  // 333 stays as it is although its old range was twice as long.
  in.lHScrollMax = 900;
  in.lVScrollPos = 333;
  in.lVScrollMax = 1000;
  PlanScrollBars(&in, &plan);
  EXPECT_EQ(plan.lHScrollMax, 600);
  EXPECT_EQ(plan.lHScrollPos, 600);
  EXPECT_EQ(plan.lVScrollMax, 500);
  EXPECT_EQ(plan.lVScrollPos, 333);

  // In this transition positions are scaled with their range instead: 150 of 300 becomes 300 of
  // 600.
  in.fFsTransition = TRUE;  // entering full screen: the same view
  in.lHScrollPos = 150;
  in.lHScrollMax = 300;
  PlanScrollBars(&in, &plan);
  EXPECT_EQ(plan.lHScrollPos, 300);
  EXPECT_EQ(plan.lVScrollPos, 167);  // floor(333 * 500 / 1000 + 0.5)

  in = Bars(400, 100, 1, 0);  // a bar that goes keeps its values
  in.lHScrollPos = 12;
  in.lHScrollMax = 34;
  PlanScrollBars(&in, &plan);
  EXPECT_FALSE(plan.fSetH);
  EXPECT_EQ(plan.lHScrollPos, 12);
  EXPECT_EQ(plan.lHScrollMax, 34);
}

// A 1024 x 768 screen, 4-pixel sizing borders, decoration 8 x 48, bars 15; the frame at
// (100, 200) of 500 x 400, its top edge at 600.
FRAMEFITINPUT Frame(ULONG fl, LONG iw, LONG ih, BOOL fStretch) {
  FRAMEFITINPUT in = {};
  in.fl = fl;
  in.iw = iw;
  in.ih = ih;
  in.x = 100;
  in.y = 200;
  in.cx = 500;
  in.cy = 400;
  // The client agrees with the frame less its decoration: 500 - 8 and 400 - 48.
  in.cxClient = 492;
  in.cyClient = 352;
  in.cxDecor = 8;
  in.cyDecor = 48;
  in.cxScreen = 1024;
  in.cyScreen = 768;
  in.cxBorder = 4;
  in.cyBorder = 4;
  in.cxVBar = 15;
  in.cyHBar = 15;
  in.fStretch = fStretch;
  return in;
}

// The wanted values are x, y, cx, cy of the frame, with y its lower edge.
struct FitCase {
  const char* pszCase;
  FRAMEFITINPUT in;
  FRAMEFIT want;
};

TEST(FitFrame, EachFlag) {
  // With SFI_ASPECT the size starts from the client, not from the image: 500 wide at 400:300 gives
  // 375 rows, a frame of 508 x 423, and 600 - 423 = 177 for y.
  FRAMEFITINPUT inAspect = Frame(SFI_SIZE | SFI_ASPECT, 400, 300, TRUE);
  inAspect.cxClient = 500;
  inAspect.cyClient = 500;
  // At 300:200 a client 100 wide needs 66.67 rows. Rounded up to 67 and with 48 added, the frame
  // is 115 high.
  FRAMEFITINPUT inAspectRound = inAspect;
  inAspectRound.iw = 300;
  inAspectRound.ih = 200;
  inAspectRound.cxClient = inAspectRound.cyClient = 100;
  // The top edge stays at 600 unless a flag moves it: 200 rows and 48 of decoration make 248, so y
  // is 352. SFI_TOPLEFT pushes the 4-pixel border off the screen, x = -4 and y = 768 + 4 - 248 =
  // 524. In the stretching case the width is cut to 1024, the client is 1016 wide, so 508 high,
  // and 508 + 48 = 556.
  const FitCase acase[] = {
      {"SIZE keeps the top-left corner", Frame(SFI_SIZE, 300, 200, FALSE), {100, 352, 308, 248}},
      {"SHOW and UNMAXIMIZE change nothing here",
       Frame(SFI_SIZE | SFI_SHOW | SFI_UNMAXIMIZE, 300, 200, FALSE),
       {100, 352, 308, 248}},
      {"without SIZE the frame keeps its size", Frame(0, 300, 200, FALSE), {100, 200, 500, 400}},
      {"TOPLEFT without SIZE", Frame(SFI_TOPLEFT, 300, 200, FALSE), {-4, 372, 500, 400}},
      {"TOPLEFT", Frame(SFI_SIZE | SFI_TOPLEFT, 300, 200, FALSE), {-4, 524, 308, 248}},
      {"KEEPONSCREEN, larger than the screen",
       Frame(SFI_SIZE | SFI_KEEPONSCREEN, 2000, 1000, FALSE),
       {-4, 0, 1028, 772}},
      {"larger than the screen, off it", Frame(SFI_SIZE, 2000, 1000, FALSE), {100, 0, 924, 600}},
      {"KEEPONSCREEN, tall: a vertical bar", Frame(SFI_SIZE | SFI_KEEPONSCREEN, 300, 2000, FALSE), {100, 0, 323, 772}},
      {"stretching: aspect kept on the screen",
       Frame(SFI_SIZE | SFI_KEEPONSCREEN, 2000, 1000, TRUE),
       {0, 44, 1024, 556}},
      {"ASPECT: the client cut to the image's shape", inAspect, {100, 177, 508, 423}},
      {"ASPECT rounds the cut side up", inAspectRound, {100, 485, 108, 115}},
      {"no image, SIZE: the decoration alone", Frame(SFI_SIZE, 0, 0, FALSE), {100, 552, 8, 48}},
  };
  for (const FitCase& c : acase) {
    FRAMEFIT fit;
    FitFrame(&c.in, &fit);
    EXPECT_EQ(fit.x, c.want.x) << c.pszCase;
    EXPECT_EQ(fit.y, c.want.y) << c.pszCase;
    EXPECT_EQ(fit.cx, c.want.cx) << c.pszCase;
    EXPECT_EQ(fit.cy, c.want.cy) << c.pszCase;
  }
}

TEST(FrameFitFlags, CallersAndSettings) {
  OGLESETTINGS set;
  DefaultSettings(&set);  // size to image, keep on screen
  EXPECT_EQ(FrameFitFlags(FRAME_NEW_IMAGE, &set), SFI_SHOW | SFI_SIZE | SFI_KEEPONSCREEN);
  EXPECT_EQ(FrameFitFlags(FRAME_START_EMPTY, &set), SFI_SHOW | SFI_KEEPONSCREEN);
  EXPECT_EQ(FrameFitFlags(FRAME_FIT_IMAGE, &set), SFI_SIZE | SFI_UNMAXIMIZE | SFI_KEEPONSCREEN);
  EXPECT_EQ(FrameFitFlags(FRAME_AFTER_ROTATE, &set), SFI_SHOW | SFI_SIZE | SFI_KEEPONSCREEN);

  // The three settings are switched on together: SFI_SHOW disappears for a new image, and
  // FRAME_FIT_IMAGE gains SFI_ASPECT.
  set.fMoveToTopLeft = 1;  // takes precedence over keeping on screen
  set.fStretchToWindow = 1;
  set.fAutoFullScreen = 1;
  EXPECT_EQ(FrameFitFlags(FRAME_NEW_IMAGE, &set), SFI_SIZE | SFI_TOPLEFT);
  EXPECT_EQ(FrameFitFlags(FRAME_FIT_IMAGE, &set), SFI_SIZE | SFI_UNMAXIMIZE | SFI_TOPLEFT | SFI_ASPECT);

  // Stretching and automatic full screen stay on from above. FRAME_FIT_IMAGE still sizes the frame
  // with fSizeWindowToImage off, and FRAME_START_EMPTY still shows it, while the other two callers
  // are left with no flags.
  set.fSizeWindowToImage = 0;
  set.fRefitAfterRotate = 0;
  set.fMoveToTopLeft = 0;
  set.fKeepOnScreen = 0;
  EXPECT_EQ(FrameFitFlags(FRAME_NEW_IMAGE, &set), 0u);
  EXPECT_EQ(FrameFitFlags(FRAME_START_EMPTY, &set), SFI_SHOW);
  EXPECT_EQ(FrameFitFlags(FRAME_FIT_IMAGE, &set), SFI_SIZE | SFI_UNMAXIMIZE | SFI_ASPECT);
  EXPECT_EQ(FrameFitFlags(FRAME_AFTER_ROTATE, &set), 0u);
}

}  // namespace
