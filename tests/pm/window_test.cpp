// window_test.cpp: windows and procedures -- the subclass chain (newest first, unhandled messages
// down to the class procedure and typed keys back to the control), WM_SIZE layout in bottom-left
// coordinates, painting with the origin at the bottom left, ids, texts and destruction order.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/pm/pm_support.h"

using pmtest::seen;
using pmtest::seenOf;

namespace {

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    pmtest::start();
    PmProcessPending();
    seen.clear();
    hwnd = pmtest::makeRecordWindow(300, 200);
    ASSERT_NE(hwnd, NULLHANDLE);
  }
  void TearDown() override {
    if (WinIsWindow(0, hwnd)) WinDestroyWindow(hwnd);
    PmProcessPending();
  }
  HWND hwnd = 0;
};

// ---- the procedure chain ----

PFNWP gOuterNext = nullptr;
PFNWP gInnerNext = nullptr;
std::string gTrail;

MRESULT EXPENTRY InnerWP(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR) gTrail += 'i';
  if (msg == WM_CHAR && SHORT1FROMMP(mp2) == 13) return MRFROMLONG(TRUE);  // Enter swallowed
  return gInnerNext(h, msg, mp1, mp2);
}

MRESULT EXPENTRY OuterWP(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR) gTrail += 'o';
  if (msg == WM_USER + 9) return MRFROMLONG(99);
  return gOuterNext(h, msg, mp1, mp2);
}

TEST_F(Windows, SubclassChainRunsNewestFirstAndTypingStillReachesTheControl) {
  HWND mle =
      WinCreateWindow(hwnd, WC_MLE, "", WS_VISIBLE | MLS_BORDER, 5, 5, 200, 80, hwnd, HWND_TOP, 7, nullptr, nullptr);
  ASSERT_NE(mle, NULLHANDLE);
  gInnerNext = WinSubclassWindow(mle, InnerWP);
  ASSERT_NE(gInnerNext, nullptr);
  gOuterNext = WinSubclassWindow(mle, OuterWP);
  EXPECT_EQ(gOuterNext, InnerWP);
  gTrail.clear();

  PmPressKey(mle, 0, 'a', 0);
  PmPressKey(mle, 0, 13, VK_NEWLINE);
  PmPressKey(mle, KC_SHIFT, 'B', 0);
  char text[32];
  WinQueryWindowText(mle, sizeof text, text);
  EXPECT_STREQ(text, "aB");           // Enter never reached the control
  EXPECT_EQ(gTrail, "oioioioioioi");  // press and release of three keys, outer before inner

  // A key sent by the program runs the chain too and is then played into the control.
  WinSendMsg(mle, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT('c', 0));
  WinQueryWindowText(mle, sizeof text, text);
  EXPECT_STREQ(text, "aBc");
  // Messages the newer procedures do not handle reach the class procedure.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, WM_USER + 9, 0, 0)), 99);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_QUERYTEXTLENGTH, 0, 0)), 3);
}

// ---- layout ----

HWND gPlaced = 0;
MRESULT EXPENTRY LayoutWP(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_SIZE) {
    RECTL r;
    WinQueryWindowRect(h, &r);
    SHORT w = (SHORT)r.xRight;
    WinSetWindowPos(gPlaced, HWND_TOP, 5, 1, w - 10, 30, SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW);
  }
  return pmtest::RecordWP(h, msg, mp1, mp2);
}

TEST_F(Windows, SizeLayoutUsesBottomLeftCoordinates) {
  WinRegisterClass(0, "pmtest.layout", LayoutWP, CS_SIZEREDRAW, 0);
  HWND top =
      WinCreateWindow(HWND_DESKTOP, "pmtest.layout", "layout", 0, 20, 20, 300, 200, 0, HWND_TOP, 2, nullptr, nullptr);
  ASSERT_NE(top, NULLHANDLE);
  gPlaced = WinCreateWindow(top, WC_LISTBOX, nullptr, WS_VISIBLE, 0, 0, 0, 0, top, HWND_TOP, 3, nullptr, nullptr);
  HWND corner =
      WinCreateWindow(top, WC_STATIC, "x", WS_VISIBLE | SS_TEXT, 0, 0, 10, 10, top, HWND_TOP, 4, nullptr, nullptr);
  WinShowWindow(top, TRUE);
  PmProcessPending();

  auto sizes = seenOf(WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(SHORT1FROMMP(sizes.back().mp2), 300);
  EXPECT_EQ(SHORT2FROMMP(sizes.back().mp2), 200);

  struct Case {
    LONG width, height;
  } cases[] = {{300, 200}, {420, 310}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    WinSetWindowPos(top, HWND_TOP, 0, 0, c.width, c.height, SWP_SIZE);
    PmProcessPending();
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(gPlaced, &swp));
    EXPECT_EQ(swp.x, 5);
    EXPECT_EQ(swp.y, 1);
    EXPECT_EQ(swp.cx, c.width - 10);
    EXPECT_EQ(swp.cy, 30);
    RECTL q;  // as the toolkit holds it: y grows downwards from the top
    ASSERT_TRUE(PmQueryToolkitRect(gPlaced, &q));
    EXPECT_EQ(q.yTop, c.height - 31);
    EXPECT_EQ(q.yBottom, c.height - 1);
    // A child placed once keeps its place at the bottom left when the parent grows.
    ASSERT_TRUE(PmQueryToolkitRect(corner, &q));
    EXPECT_EQ(q.xLeft, 0);
    EXPECT_EQ(q.yTop, c.height - 10);
    EXPECT_EQ(q.yBottom, c.height);
  }
  WinDestroyWindow(top);
}

// ---- painting ----

RECTL gPaintRect;
MRESULT EXPENTRY PaintWP(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_PAINT) {
    WinInvalidateRegion(h, NULLHANDLE, TRUE);
    HPS hps = WinBeginPaint(h, NULLHANDLE, &gPaintRect);
    WinFillRect(hps, &gPaintRect, CLR_WHITE);
    RECTL corner = {0, 0, 10, 10};
    WinFillRect(hps, &corner, CLR_BLACK);
    RECTL topRight = {gPaintRect.xRight - 10, gPaintRect.yTop - 10, gPaintRect.xRight, gPaintRect.yTop};
    WinFillRect(hps, &topRight, CLR_BROWN);
    GpiSetColor(hps, CLR_BLUE);
    POINTL from = {20, 50}, to = {120, 50};
    GpiMove(hps, &from);
    GpiLine(hps, &to);
    WinEndPaint(hps);
    return 0;
  }
  return WinDefWindowProc(h, msg, mp1, mp2);
}

TEST_F(Windows, PaintingHasItsOriginAtTheBottomLeft) {
  WinRegisterClass(0, "pmtest.paint", PaintWP, CS_SIZEREDRAW, 0);
  HWND w = WinCreateWindow(HWND_DESKTOP, "pmtest.paint", "paint", WS_VISIBLE, 30, 30, 200, 120, 0, HWND_TOP, 5, nullptr,
                           nullptr);
  ASSERT_NE(w, NULLHANDLE);
  PmProcessPending();
  EXPECT_EQ(PmQueryWindowPel(w, 2, 2), PM_RGB(0, 0, 0));
  EXPECT_EQ(PmQueryWindowPel(w, 2, 117), PM_RGB(255, 255, 255));
  EXPECT_EQ(PmQueryWindowPel(w, 197, 117), PM_RGB(128, 128, 0));
  EXPECT_EQ(PmQueryWindowPel(w, 197, 2), PM_RGB(255, 255, 255));
  EXPECT_EQ(PmQueryWindowPel(w, 60, 50), PM_RGB(0, 0, 255));
  // Invalidating the whole window inside WM_PAINT makes the paint cover all of it.
  EXPECT_EQ(gPaintRect.xLeft, 0);
  EXPECT_EQ(gPaintRect.yBottom, 0);
  EXPECT_EQ(gPaintRect.xRight, 200);
  EXPECT_EQ(gPaintRect.yTop, 120);
  // The surface answers in the same coordinates.
  HPS hps = WinGetPS(w);
  POINTL p = {3, 3};
  EXPECT_EQ(GpiQueryPel(hps, &p), PM_RGB(0, 0, 0));
  WinReleasePS(hps);
  WinDestroyWindow(w);
}

TEST_F(Windows, AnotherThreadPaintsAndTheWindowThreadShowsIt) {
  // Its own WM_PAINT leaves the surface as it is (the default procedure only validates).
  HWND w = pmtest::makeRecordWindow(160, 100);
  ASSERT_NE(w, NULLHANDLE);
  PmProcessPending();
  ASSERT_EQ(PmQueryWindowPel(w, 80, 80), PM_RGB(255, 255, 255));
  std::thread painter([w] {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    HPS hps = WinGetPS(w);
    RECTL band = {0, 70, 160, 90};
    WinFillRect(hps, &band, CLR_DARKGREEN);
    WinReleasePS(hps);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  });
  painter.join();
  PmProcessPending();
  EXPECT_EQ(PmQueryWindowPel(w, 80, 80), PM_RGB(0, 128, 0));
  EXPECT_EQ(PmQueryWindowPel(w, 80, 95), PM_RGB(255, 255, 255));
  WinDestroyWindow(w);
}

TEST_F(Windows, ASpaceKeptByAnotherThreadNeitherBlanksTheWindowNorHoldsUpItsPaint) {
  WinRegisterClass(0, "pmtest.paint", PaintWP, CS_SIZEREDRAW, 0);
  HWND w = WinCreateWindow(HWND_DESKTOP, "pmtest.paint", "paint", WS_VISIBLE, 30, 30, 200, 120, 0, HWND_TOP, 5, nullptr,
                           nullptr);
  ASSERT_NE(w, NULLHANDLE);
  PmProcessPending();
  std::atomic<int> step{0};
  std::thread painter([w, &step] {
    HPS hps = WinGetPS(w);  // kept for the whole life of the thread
    RECTL band = {0, 70, 200, 90};
    WinFillRect(hps, &band, CLR_DARKGREEN);
    step = 1;
    while (step != 2) std::this_thread::yield();
    RECTL low = {100, 20, 200, 40};
    WinFillRect(hps, &low, CLR_DARKRED);
    WinReleasePS(hps);
  });
  while (step != 1) std::this_thread::yield();
  // While the other thread holds its space, the window thread repaints (WinBeginPaint) ...
  WinInvalidateRect(w, nullptr, FALSE);
  PmProcessPending();
  EXPECT_EQ(PmQueryWindowPel(w, 2, 2), PM_RGB(0, 0, 0));  // its own paint went through
  step = 2;
  painter.join();
  PmProcessPending();
  // ... and what the other thread draws afterwards shows, beside the window thread's paint.
  EXPECT_EQ(PmQueryWindowPel(w, 150, 30), PM_RGB(128, 0, 0));
  EXPECT_EQ(PmQueryWindowPel(w, 2, 2), PM_RGB(0, 0, 0));
  WinDestroyWindow(w);
}

MRESULT EXPENTRY RefuseWP(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) return MRFROMLONG(TRUE);
  return pmtest::RecordWP(h, msg, mp1, mp2);
}

TEST_F(Windows, CreationFailsWhenWmCreateRefusesOrTheClassIsUnknown) {
  WinRegisterClass(0, "pmtest.refuse", RefuseWP, 0, 0);
  EXPECT_FALSE(WinRegisterClass(0, WC_LISTBOX, RefuseWP, 0, 0));  // the built-in classes stay
  seen.clear();
  EXPECT_EQ(
      WinCreateWindow(hwnd, "pmtest.refuse", nullptr, WS_VISIBLE, 0, 0, 10, 10, hwnd, HWND_TOP, 30, nullptr, nullptr),
      NULLHANDLE);
  EXPECT_EQ(WinWindowFromID(hwnd, 30), NULLHANDLE);
  EXPECT_EQ(seenOf(WM_DESTROY).size(), 1u);  // the half-made window was taken down
  EXPECT_EQ(WinCreateWindow(hwnd, "pmtest.nosuchclass", nullptr, 0, 0, 0, 1, 1, hwnd, HWND_TOP, 31, nullptr, nullptr),
            NULLHANDLE);
}

// ---- ids, texts, destruction ----

TEST_F(Windows, IdsTextsAndDestructionOrder) {
  HWND a =
      WinCreateWindow(hwnd, "pmtest.record", "child a", WS_VISIBLE, 0, 0, 50, 50, hwnd, HWND_TOP, 21, nullptr, nullptr);
  HWND b = WinCreateWindow(hwnd, WC_BUTTON, "~Press", WS_VISIBLE, 60, 0, 80, 30, hwnd, HWND_TOP, 22, nullptr, nullptr);
  EXPECT_EQ(WinWindowFromID(hwnd, 21), a);
  EXPECT_EQ(WinWindowFromID(hwnd, 22), b);
  EXPECT_EQ(WinWindowFromID(hwnd, 23), NULLHANDLE);
  EXPECT_EQ(WinQueryWindow(a, QW_PARENT), hwnd);
  EXPECT_EQ(WinQueryWindowUShort(b, QWS_ID), 22);

  char small[4];
  EXPECT_EQ(WinQueryWindowText(b, sizeof small, small), 3);
  EXPECT_STREQ(small, "~Pr");
  WinSetWindowText(b, "Go");
  EXPECT_EQ(WinQueryWindowTextLength(b), 2);

  EXPECT_TRUE(WinSetWindowULong(a, QWL_USER, 1234));
  EXPECT_EQ(WinQueryWindowULong(a, QWL_USER), 1234u);
  EXPECT_FALSE(WinSetWindowULong(a, 16, 1));  // past the window words

  seen.clear();
  WinDestroyWindow(hwnd);
  auto destroyed = seenOf(WM_DESTROY);
  ASSERT_EQ(destroyed.size(), 2u);
  EXPECT_EQ(destroyed[0].hwnd, hwnd);  // the window first, then its children
  EXPECT_EQ(destroyed[1].hwnd, a);
  EXPECT_FALSE(WinIsWindow(0, a));
  EXPECT_FALSE(WinIsWindow(0, b));
}

}  // namespace
