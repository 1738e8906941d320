// slider_test.cpp: the slider class -- arm position in increments and its notifications, shaft
// breadth, ticks, scale texts and detents, the keyboard and mouse dragging, the read-only style,
// creation data from a dialog template and parts drawn by the owner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pm/pm_support.h"

using pmtest::seen;

namespace {

// The slider notifications the owner got, in order: (code, increment).
std::vector<std::pair<USHORT, LONG>> sliderNotes(ULONG id) {
  std::vector<std::pair<USHORT, LONG>> out;
  for (const pmtest::Seen& s : pmtest::seenOf(WM_CONTROL)) {
    USHORT code = SHORT2FROMMP(s.mp1);
    if (SHORT1FROMMP(s.mp1) == id && (code == SLN_CHANGE || code == SLN_SLIDERTRACK))
      out.emplace_back(code, LONGFROMMP(s.mp2));
  }
  return out;
}

LONG armOf(HWND s) {
  return LONGFROMMR(WinSendMsg(s, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), 0));
}

BOOL setArm(HWND s, SHORT increment) {
  return LONGFROMMR(WinSendMsg(s, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                               MPFROMSHORT(increment)));
}

class Slider : public pmtest::WithRecordWindow {
 protected:
  HWND make(USHORT increments, ULONG style = 0, ULONG id = 101) {
    SLDCDATA cd{sizeof(SLDCDATA), increments, 0, 0, 0};
    return WinCreateWindow(hwnd, WC_SLIDER, nullptr, WS_VISIBLE | style, 10, 20, 320, 60, hwnd, HWND_TOP, id, &cd,
                           nullptr);
  }
  // The x of increment i, and the y of the arm's middle, in the slider.
  static POINTL armPoint(HWND s, SHORT i) {
    MRESULT tick = WinSendMsg(s, SLM_QUERYTICKPOS, MPFROMSHORT(i), 0);
    MRESULT at = WinSendMsg(s, SLM_QUERYSLIDERINFO, MPFROMSHORT(SMA_SHAFTPOSITION), 0);
    MRESULT dim = WinSendMsg(s, SLM_QUERYSLIDERINFO, MPFROMSHORT(SMA_SHAFTDIMENSIONS), 0);
    return POINTL{(LONG)SHORT1FROMMR(tick), (LONG)SHORT2FROMMR(at) + SHORT2FROMMR(dim) / 2};
  }
};

TEST_F(Slider, ArmMovesByIncrementAndTellsTheOwnerWhenItMoved) {
  HWND s = make(101);
  ASSERT_NE(s, NULLHANDLE);
  EXPECT_EQ(armOf(s), 0);
  EXPECT_TRUE(setArm(s, 40));
  EXPECT_EQ(armOf(s), 40);
  EXPECT_TRUE(setArm(s, 40));    // already there: no second notification
  EXPECT_TRUE(setArm(s, 100));   // the last increment
  EXPECT_FALSE(setArm(s, 101));  // past it
  EXPECT_FALSE(setArm(s, -1));
  EXPECT_EQ(armOf(s), 100);
  EXPECT_EQ(sliderNotes(101), (std::vector<std::pair<USHORT, LONG>>{{SLN_CHANGE, 40}, {SLN_CHANGE, 100}}));
  // Back to 0: the notification carries 0, not the slider's handle.
  seen.clear();
  EXPECT_TRUE(setArm(s, 0));
  EXPECT_EQ(sliderNotes(101), (std::vector<std::pair<USHORT, LONG>>{{SLN_CHANGE, 0}}));
}

TEST_F(Slider, ShaftBreadthTicksScaleTextsAndDetents) {
  HWND s = make(101);
  MRESULT dim = WinSendMsg(s, SLM_QUERYSLIDERINFO, MPFROMSHORT(SMA_SHAFTDIMENSIONS), 0);
  SHORT breadth = (SHORT)SHORT2FROMMR(dim);
  ASSERT_GT(breadth, 0);
  EXPECT_GT((SHORT)SHORT1FROMMR(dim), 250);  // spread over the control's width
  WinSendMsg(s, SLM_SETSLIDERINFO, MPFROMSHORT(SMA_SHAFTDIMENSIONS), MPFROMSHORT(breadth * 2));
  EXPECT_EQ((SHORT)SHORT2FROMMR(WinSendMsg(s, SLM_QUERYSLIDERINFO, MPFROMSHORT(SMA_SHAFTDIMENSIONS), 0)), breadth * 2);

  EXPECT_TRUE(LONGFROMMR(WinSendMsg(s, SLM_SETTICKSIZE, MPFROM2SHORT(SMA_SETALLTICKS, 4), 0)));
  for (SHORT i = 0; i <= 100; i += 25) WinSendMsg(s, SLM_SETTICKSIZE, MPFROM2SHORT(i, 8), 0);
  EXPECT_FALSE(LONGFROMMR(WinSendMsg(s, SLM_SETTICKSIZE, MPFROM2SHORT(101, 8), 0)));
  EXPECT_EQ(LONGFROMMR(WinSendMsg(s, SLM_QUERYTICKSIZE, MPFROMSHORT(3), 0)), 4);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(s, SLM_QUERYTICKSIZE, MPFROMSHORT(75), 0)), 8);

  EXPECT_TRUE(LONGFROMMR(WinSendMsg(s, SLM_SETSCALETEXT, MPFROMSHORT(50), MPFROMP("50"))));
  EXPECT_TRUE(LONGFROMMR(WinSendMsg(s, SLM_SETSCALETEXT, MPFROMSHORT(100), MPFROMP("100%"))));
  char buf[8];
  EXPECT_EQ(LONGFROMMR(WinSendMsg(s, SLM_QUERYSCALETEXT, MPFROM2SHORT(100, sizeof buf), MPFROMP(buf))), 4);
  EXPECT_STREQ(buf, "100%");
  EXPECT_EQ(LONGFROMMR(WinSendMsg(s, SLM_QUERYSCALETEXT, MPFROM2SHORT(7, sizeof buf), MPFROMP(buf))), 0);
  EXPECT_STREQ(buf, "");

  // Ticks stand at increasing places, the first near the left edge, the last near the right.
  LONG x0 = SHORT1FROMMR(WinSendMsg(s, SLM_QUERYTICKPOS, MPFROMSHORT(0), 0));
  LONG x50 = SHORT1FROMMR(WinSendMsg(s, SLM_QUERYTICKPOS, MPFROMSHORT(50), 0));
  LONG x100 = SHORT1FROMMR(WinSendMsg(s, SLM_QUERYTICKPOS, MPFROMSHORT(100), 0));
  EXPECT_LT(x0, 20);
  EXPECT_GT(x100, 300);
  EXPECT_NEAR(x50, (x0 + x100) / 2, 1);

  USHORT d = SHORT1FROMMR(WinSendMsg(s, SLM_ADDDETENT, MPFROMSHORT(50), 0));
  ASSERT_NE(d, 0);
  MRESULT where = WinSendMsg(s, SLM_QUERYDETENTPOS, MPFROMSHORT(d), 0);
  EXPECT_EQ(SHORT1FROMMR(where), 50);
  EXPECT_EQ((LONG)SHORT2FROMMR(where), x50);
  EXPECT_TRUE(LONGFROMMR(WinSendMsg(s, SLM_REMOVEDETENT, MPFROMSHORT(d), 0)));
  EXPECT_FALSE(LONGFROMMR(WinSendMsg(s, SLM_REMOVEDETENT, MPFROMSHORT(d), 0)));
}

TEST_F(Slider, ArrowKeysMoveTheArmUnlessReadOnly) {
  HWND s = make(11, 0, 101);
  HWND ro = make(11, SLS_READONLY, 102);
  setArm(s, 5);
  setArm(ro, 5);
  seen.clear();
  struct Key {
    USHORT vkey;
    LONG arm;
  } keys[] = {{VK_RIGHT, 6}, {VK_RIGHT, 7}, {VK_LEFT, 6}, {VK_END, 10}, {VK_RIGHT, 10}, {VK_HOME, 0}, {VK_LEFT, 0}};
  std::vector<std::pair<USHORT, LONG>> expected;
  LONG last = 5;
  for (const Key& k : keys) {
    EXPECT_TRUE(PmPressKey(s, KC_VIRTUALKEY, 0, k.vkey));
    EXPECT_EQ(armOf(s), k.arm);
    if (k.arm != last) expected.emplace_back(SLN_CHANGE, k.arm);
    last = k.arm;
    PmPressKey(ro, KC_VIRTUALKEY, 0, k.vkey);
    EXPECT_EQ(armOf(ro), 5);
  }
  EXPECT_EQ(sliderNotes(101), expected);
  EXPECT_TRUE(sliderNotes(102).empty());
}

TEST_F(Slider, DraggingTracksTheArmAndReportsTheChangeOnRelease) {
  for (ULONG style : {SLS_HORIZONTAL, SLS_SNAPTOINCREMENT}) {
    SCOPED_TRACE(style);
    HWND s = make(101, style);
    setArm(s, 20);
    seen.clear();
    POINTL from = armPoint(s, 20), to = armPoint(s, 60);
    ASSERT_TRUE(PmDragMouse(s, from.x, from.y, to.x, to.y));
    EXPECT_EQ(armOf(s), 60);
    std::vector<std::pair<USHORT, LONG>> notes = sliderNotes(101);
    ASSERT_GE(notes.size(), 3u);
    LONG prev = 20;
    for (size_t i = 0; i + 1 < notes.size(); i++) {
      EXPECT_EQ(notes[i].first, SLN_SLIDERTRACK);
      EXPECT_GT(notes[i].second, prev);  // one notification per new increment, left to right
      prev = notes[i].second;
    }
    EXPECT_EQ(notes[notes.size() - 2].second, 60);
    EXPECT_EQ(notes.back(), std::make_pair(SLN_CHANGE, (LONG)60));

    // Dragged past the end of the shaft the arm stops at the last increment.
    seen.clear();
    PmDragMouse(s, to.x, to.y, to.x + 400, to.y);
    EXPECT_EQ(armOf(s), 100);
    EXPECT_EQ(sliderNotes(101).back(), std::make_pair(SLN_CHANGE, (LONG)100));
    PmProcessPending();
    WinDestroyWindow(s);
  }
}

TEST_F(Slider, AClickBesideTheArmStepsTowardsItAndAReadOnlySliderIgnoresTheMouse) {
  HWND s = make(101, 0, 101);
  HWND ro = make(101, SLS_READONLY, 102);
  WinSetWindowPos(ro, 0, 10, 100, 320, 60, SWP_MOVE | SWP_SIZE);
  setArm(s, 50);
  setArm(ro, 50);
  POINTL right = armPoint(s, 80), left = armPoint(s, 10);
  PmDragMouse(s, right.x, right.y, right.x, right.y);
  EXPECT_EQ(armOf(s), 51);
  PmDragMouse(s, left.x, left.y, left.x, left.y);
  PmDragMouse(s, left.x, left.y, left.x, left.y);
  EXPECT_EQ(armOf(s), 49);
  POINTL arm = armPoint(ro, 50), far = armPoint(ro, 90);
  PmDragMouse(ro, arm.x, arm.y, far.x, far.y);
  PmDragMouse(ro, far.x, far.y, far.x, far.y);
  EXPECT_EQ(armOf(ro), 50);
}

// ---- a dialog whose sliders come from its template, one of them drawn in part by the owner ----

struct DrawnItem {
  ULONG id;
  LONG part;
  RECTL rcl;
};
std::vector<DrawnItem> gDrawn;

MRESULT EXPENTRY ShaftPainterWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_DRAWITEM) {
    auto* oi = (POWNERITEM)PVOIDFROMMP(mp2);
    gDrawn.push_back(DrawnItem{SHORT1FROMMP(mp1), oi->idItem, oi->rclItem});
    if (oi->idItem != SDA_SLIDERSHAFT) return MRFROMLONG(FALSE);
    WinFillRect(oi->hps, &oi->rclItem, SHORT1FROMMP(mp1) == 180 ? CLR_RED : CLR_GREEN);
    return MRFROMLONG(TRUE);
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

const SLDCDATA kRange201 = {sizeof(SLDCDATA), 201, 0, 0, 0};
const DLGITEM kSliderItems[] = {
    {WC_SLIDER, nullptr, 180, WS_VISIBLE | SLS_OWNERDRAW, 8, 56, 184, 24, &kRange201},
    {WC_SLIDER, nullptr, 181, WS_VISIBLE, 8, 28, 184, 24, &kRange201},
    {WC_BUTTON, "~Ok", DID_OK, WS_VISIBLE | BS_DEFAULT, 8, 4, 40, 14},
};
const DLGTEMPLATE kSliderDialog = {
    1004, "Sliders", 0, FCF_TITLEBAR | FCF_DLGBORDER, 200, 90, kSliderItems, PM_COUNT(kSliderItems)};

TEST_F(Slider, TemplateCreationDataAndOwnerDrawnShaft) {
  gDrawn.clear();
  HWND dlg = WinCreateDlg(HWND_DESKTOP, hwnd, ShaftPainterWP, &kSliderDialog, nullptr);
  ASSERT_NE(dlg, NULLHANDLE);
  WinShowWindow(dlg, TRUE);
  HWND drawn = WinWindowFromID(dlg, 180), plain = WinWindowFromID(dlg, 181);
  EXPECT_TRUE(setArm(plain, 200));  // 201 increments from the creation data
  EXPECT_FALSE(setArm(plain, 201));
  setArm(drawn, 100);

  MRESULT at = WinSendMsg(drawn, SLM_QUERYSLIDERINFO, MPFROMSHORT(SMA_SHAFTPOSITION), 0);
  MRESULT dim = WinSendMsg(drawn, SLM_QUERYSLIDERINFO, MPFROMSHORT(SMA_SHAFTDIMENSIONS), 0);
  LONG sx = SHORT1FROMMR(at), sy = SHORT2FROMMR(at), len = SHORT1FROMMR(dim), br = SHORT2FROMMR(dim);
  // A point of the shaft away from the arm: red as the owner drew it; the plain slider's is not.
  LONG px = sx + len / 8, py = sy + br / 2;
  EXPECT_EQ(PmQueryWindowPel(drawn, px, py), PM_RGB(255, 0, 0));
  EXPECT_NE(PmQueryWindowPel(plain, px, py), PM_RGB(255, 0, 0));
  EXPECT_NE(PmQueryWindowPel(plain, px, py), PM_RGB(0, 255, 0));
  // The arm and the background were left to the slider: not red.
  POINTL arm = armPoint(drawn, 100);
  EXPECT_NE(PmQueryWindowPel(drawn, arm.x, arm.y), PM_RGB(255, 0, 0));
  EXPECT_NE(PmQueryWindowPel(drawn, 1, 1), PM_RGB(255, 0, 0));

  // The owner was asked for the background, the shaft and the arm of slider 180 only, and the
  // shaft's rectangle is the one the slider reports, origin at its bottom left.
  std::vector<LONG> parts;
  for (const DrawnItem& d : gDrawn) {
    EXPECT_EQ(d.id, 180u);
    parts.push_back(d.part);
    if (d.part == SDA_SLIDERSHAFT) {
      EXPECT_EQ(d.rcl.xLeft, sx);
      EXPECT_EQ(d.rcl.yBottom, sy);
      EXPECT_EQ(d.rcl.xRight - d.rcl.xLeft, len);
      EXPECT_EQ(d.rcl.yTop - d.rcl.yBottom, br);
    }
  }
  ASSERT_GE(parts.size(), 3u);
  EXPECT_EQ(std::vector<LONG>(parts.begin(), parts.begin() + 3),
            (std::vector<LONG>{SDA_BACKGROUND, SDA_SLIDERSHAFT, SDA_SLIDERARM}));
  WinDestroyWindow(dlg);
}

}  // namespace
