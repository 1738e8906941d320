// gpi_test.cpp: bitmaps drawn unscaled and stretched with their rows bottom first, scrolling a
// window's pixels, the display's capabilities, and palettes -- realized and animated on a palette
// display (PM_PALETTE_DISPLAY=1, the same tests run both ways), left alone on a true-colour one.
#include <gtest/gtest.h>

#include <vector>

#include "tests/pm/pm_support.h"

namespace {

MRESULT EXPENTRY QuietWP(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_PAINT) {
    WinValidateRect(h, nullptr, FALSE);  // the tests draw through spaces of their own
    return 0;
  }
  return WinDefWindowProc(h, msg, mp1, mp2);
}

bool paletteDisplay() {
  LONG caps = 0;
  DevQueryCaps(NULLHANDLE, CAPS_ADDITIONAL_GRAPHICS, 1, &caps);
  return (caps & CAPS_PALETTE_MANAGER) != 0;
}

// A bitmap-info record of cx x cy at `bits`, with colour i = (i, 255 - i, i / 2) for 8 bits.
BITMAPINFO2 infoOf(ULONG cx, ULONG cy, USHORT bits) {
  BITMAPINFO2 bmi{};
  bmi.hdr.cbFix = 64;
  bmi.hdr.cx = cx;
  bmi.hdr.cy = cy;
  bmi.hdr.cPlanes = 1;
  bmi.hdr.cBitCount = bits;
  for (int i = 0; i < 256; i++) bmi.argbColor[i] = RGB2{(BYTE)(i / 2), (BYTE)(255 - i), (BYTE)i, 0};
  return bmi;
}

class Gpi : public ::testing::Test {
 protected:
  void SetUp() override {
    HAB hab = pmtest::start();
    WinRegisterClass(hab, "pmtest.quiet", QuietWP, 0, 0);
    hwnd = WinCreateWindow(HWND_DESKTOP, "pmtest.quiet", "gpi", WS_VISIBLE, 0, 0, 64, 48, 0, HWND_TOP, 1, nullptr,
                           nullptr);
    ASSERT_NE(hwnd, NULLHANDLE);
    PmProcessPending();
    hps = WinGetPS(hwnd);
    RECTL all = {0, 0, 64, 48};
    WinFillRect(hps, &all, CLR_BLACK);
  }
  void TearDown() override {
    WinReleasePS(hps);
    WinDestroyWindow(hwnd);
    PmProcessPending();
  }
  LONG pel(LONG x, LONG y) {
    PmProcessPending();
    return PmQueryWindowPel(hwnd, x, y);
  }
  HWND hwnd = 0;
  HPS hps = 0;
};

TEST_F(Gpi, A24BitBitmapIsDrawnBottomRowFirstUnscaledAndStretched) {
  // 3 x 2: bottom row red, green, blue; top row white, black, grey (rows padded to 12 bytes).
  const BYTE rows[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0};
  BITMAPINFO2 bmi = infoOf(3, 2, 24);
  HBITMAP hbm = GpiCreateBitmap(hps, &bmi.hdr, CBM_INIT, rows, &bmi);
  ASSERT_NE(hbm, NULLHANDLE);
  POINTL at = {10, 10};
  ASSERT_TRUE(WinDrawBitmap(hps, hbm, nullptr, &at, 0, 0, DBM_NORMAL));
  EXPECT_EQ(pel(10, 10), PM_RGB(255, 0, 0));
  EXPECT_EQ(pel(12, 10), PM_RGB(0, 0, 255));
  EXPECT_EQ(pel(10, 11), PM_RGB(255, 255, 255));
  EXPECT_EQ(pel(13, 10), PM_RGB(0, 0, 0));  // nothing beyond its width
  // Only the right column, stretched to 4 x 4 at (30, 30).
  RECTL src = {2, 0, 3, 2}, dst = {30, 30, 34, 34};
  ASSERT_TRUE(WinDrawBitmap(hps, hbm, &src, reinterpret_cast<PPOINTL>(&dst), 0, 0, DBM_STRETCH));
  EXPECT_EQ(pel(30, 30), PM_RGB(0, 0, 255));
  EXPECT_EQ(pel(33, 31), PM_RGB(0, 0, 255));
  EXPECT_EQ(pel(33, 33), PM_RGB(128, 128, 128));
  EXPECT_EQ(pel(34, 33), PM_RGB(0, 0, 0));
  EXPECT_TRUE(GpiDeleteBitmap(hbm));
}

TEST_F(Gpi, ScrollingMovesThePixelsAndReportsTheUncoveredStrip) {
  RECTL band = {0, 0, 64, 8};
  WinFillRect(hps, &band, CLR_WHITE);
  RECTL uncovered;
  LONG kind = WinScrollWindow(hwnd, 0, 10, nullptr, nullptr, NULLHANDLE, &uncovered, 0);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(uncovered.yBottom, 0);
  EXPECT_EQ(uncovered.yTop, 10);
  EXPECT_EQ(uncovered.xRight, 64);
  EXPECT_EQ(pel(5, 12), PM_RGB(255, 255, 255));  // the white band moved up by 10
  EXPECT_EQ(pel(5, 19), PM_RGB(0, 0, 0));
  kind = WinScrollWindow(hwnd, -4, 0, nullptr, nullptr, NULLHANDLE, &uncovered, 0);
  EXPECT_EQ(uncovered.xLeft, 60);
  EXPECT_EQ(uncovered.xRight, 64);
}

TEST_F(Gpi, PalettesShowThroughTheDisplayOnlyWhereItHasAPaletteManager) {
  LONG caps[CAPS_COUNT] = {};
  ASSERT_TRUE(DevQueryCaps(NULLHANDLE, 0, CAPS_COUNT, caps));
  EXPECT_GT(caps[CAPS_WIDTH], 0);
  bool pal = paletteDisplay();
  EXPECT_EQ(caps[CAPS_COLORS], pal ? 256 : 16777216);

  // An 8-bit bitmap with one column per colour index 0..3, and a palette of those four colours
  // marked for animation.
  BITMAPINFO2 bmi = infoOf(4, 1, 8);
  const BYTE row[4] = {0, 1, 2, 3};
  HBITMAP hbm = GpiCreateBitmap(hps, &bmi.hdr, CBM_INIT, row, &bmi);
  ASSERT_NE(hbm, NULLHANDLE);
  ULONG table[4];
  for (int i = 0; i < 4; i++) {
    const RGB2& c = bmi.argbColor[i];
    table[i] = (PC_RESERVED << 24) | (ULONG)PM_RGB(c.bRed, c.bGreen, c.bBlue);
  }
  HPAL hpal = GpiCreatePalette(0, LCOL_PURECOLOR, LCOLF_CONSECRGB, 4, table);
  ASSERT_NE(hpal, NULLHANDLE);
  GpiSelectPalette(hps, hpal);
  ULONG changed = 0;
  WinRealizePalette(hwnd, hps, &changed);
  EXPECT_EQ(changed, pal ? 4u : 0u);
  POINTL at = {20, 20};
  WinDrawBitmap(hps, hbm, nullptr, &at, 0, 0, DBM_NORMAL);
  EXPECT_EQ(pel(21, 20), PM_RGB(1, 254, 0));
  ULONG draws = 0, drawsAfter = 0;
  PmQueryBitmapStats(&draws);
  // Animation: entry 1 becomes pure red.
  ULONG red = (PC_RESERVED << 24) | (ULONG)PM_RGB(255, 0, 0);
  EXPECT_EQ(GpiAnimatePalette(hpal, LCOLF_CONSECRGB, 1, 1, &red), 1);
  PmQueryBitmapStats(&drawsAfter);
  EXPECT_EQ(drawsAfter, draws);  // nothing was drawn again ...
  // ... and on a palette display the pixels drawn through entry 1 changed all the same.
  EXPECT_EQ(pel(21, 20), pal ? PM_RGB(255, 0, 0) : PM_RGB(1, 254, 0));
  EXPECT_EQ(pel(22, 20), PM_RGB(2, 253, 1));
  GpiSelectPalette(hps, NULLHANDLE);
  GpiDeletePalette(hpal);
  GpiDeleteBitmap(hbm);
}

TEST(GpiRestore, AMaximisedFrameKeepsItsRestorePlace) {
  pmtest::start();
  ULONG fl = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_MINMAX;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "pmtest.record", "restore", 0, NULLHANDLE, 0, &client);
  ASSERT_NE(frame, NULLHANDLE);
  WinSetWindowPos(frame, HWND_TOP, 40, 50, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_MAXIMIZE);
  PmProcessPending();
  SWP swp;
  WinQueryWindowPos(frame, &swp);
  EXPECT_TRUE(swp.fl & SWP_MAXIMIZE);
  EXPECT_EQ(WinQueryWindowUShort(frame, QWS_CXRESTORE), 300);
  EXPECT_EQ(WinQueryWindowUShort(frame, QWS_XRESTORE), 40);
  // A new size given while maximised is where it is restored to.
  WinSetWindowPos(frame, HWND_TOP, 60, 70, 320, 240, SWP_MOVE | SWP_SIZE);
  WinQueryWindowPos(frame, &swp);
  EXPECT_TRUE(swp.fl & SWP_MAXIMIZE);
  EXPECT_EQ(WinQueryWindowUShort(frame, QWS_CYRESTORE), 240);
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE);
  PmProcessPending();
  WinQueryWindowPos(frame, &swp);
  EXPECT_FALSE(swp.fl & SWP_MAXIMIZE);
  EXPECT_EQ(swp.cx, 320);
  EXPECT_EQ(swp.x, 60);
  WinDestroyWindow(frame);
}

TEST(GpiPointer, HideLevelCountsHidesAndShows) {
  pmtest::start();
  LONG base = WinQuerySysValue(HWND_DESKTOP, SV_POINTERLEVEL);
  WinShowPointer(HWND_DESKTOP, FALSE);
  WinShowPointer(HWND_DESKTOP, FALSE);
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_POINTERLEVEL), base + 2);
  WinShowPointer(HWND_DESKTOP, TRUE);
  WinShowPointer(HWND_DESKTOP, TRUE);
  WinShowPointer(HWND_DESKTOP, TRUE);  // never below 0
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_POINTERLEVEL), 0);
}

// A thread that sends to the window thread while the window thread waits for it to end.
HWND gTarget = 0;
void SendAndEnd(ULONG_PTR out) {
  DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0);
  ULONG cls = 0;
  PmQueryThreadPriority(&cls, nullptr);
  *reinterpret_cast<ULONG*>(out) = cls;
  WinQueryWindowText(gTarget, 0, nullptr);
  WinSetWindowText(gTarget, "set by the thread");
}

TEST(GpiThreads, WaitingForAThreadAnswersWhatItSends) {
  pmtest::start();
  gTarget = pmtest::makeRecordWindow();
  ULONG cls = 0;
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, SendAndEnd, (ULONG_PTR)&cls, CREATE_READY, 12288), NO_ERROR);
  EXPECT_NE(tid, 0u);
  EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
  EXPECT_EQ(cls, PRTYC_IDLETIME);
  char text[64];
  WinQueryWindowText(gTarget, sizeof text, text);
  EXPECT_STREQ(text, "set by the thread");
  EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), ERROR_INVALID_THREADID);
  WinDestroyWindow(gTarget);
}

}  // namespace
