// presparam_test.cpp: presentation parameters -- a fixed-pitch font by name and size for a
// surface's text and for a list box, inherited by children and removed again; background colours
// as RGB values and as the desktop's scheme colours; the query with and without inheritance.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/pm/pm_support.h"

namespace {

const DLGITEM kStatics[] = {
    {WC_STATIC, "", 11, WS_VISIBLE | SS_TEXT, 4, 30, 40, 10},
    {WC_STATIC, "", 12, WS_VISIBLE | SS_TEXT, 4, 16, 40, 10},
    {WC_STATIC, "", 13, WS_VISIBLE | SS_TEXT, 4, 2, 40, 10},
};
const DLGTEMPLATE kStaticsDialog = {77,  "Colours", 0,        FCF_TITLEBAR | FCF_DLGBORDER,
                                    100, 44,        kStatics, PM_COUNT(kStatics)};

class PresParam : public pmtest::WithRecordWindow {
 protected:
  static BOOL setFont(HWND w, const char* name) {
    return WinSetPresParam(w, PP_FONTNAMESIZE, (ULONG)strlen(name) + 1, (PVOID)name);
  }
  static BOOL setColour(HWND w, ULONG id, ULONG rgb) { return WinSetPresParam(w, id, sizeof rgb, &rgb); }
  // The extent of what text `s` leaves on a fresh surface: width and height of the dark pixels.
  static SIZEL ink(HWND w, const char* s) {
    HPS hps = WinGetPS(w);
    RECTL all{0, 0, 300, 100};
    WinFillRect(hps, &all, CLR_WHITE);
    GpiSetColor(hps, CLR_BLACK);
    POINTL at{10, 40};
    GpiCharStringAt(hps, &at, (LONG)strlen(s), s);
    LONG left = 1000, right = -1, bottom = 1000, top = -1;
    for (LONG y = 0; y < 100; y++)
      for (LONG x = 0; x < 300; x++) {
        POINTL p{x, y};
        if (GpiQueryPel(hps, &p) != PM_RGB(255, 255, 255)) {
          left = std::min(left, x), right = std::max(right, x);
          bottom = std::min(bottom, y), top = std::max(top, y);
        }
      }
    WinReleasePS(hps);
    return right < 0 ? SIZEL{0, 0} : SIZEL{right - left + 1, top - bottom + 1};
  }
  // Whether window `w` shows anything dark between columns x0..x1 in its top `rows` rows.
  static bool darkNear(HWND w, LONG x0, LONG x1, LONG rows) {
    RECTL r;
    WinQueryWindowRect(w, &r);
    for (LONG y = r.yTop - rows; y < r.yTop; y++)
      for (LONG x = x0; x <= x1; x++)
        if ((PmQueryWindowPel(w, x, y) & 0xff) < 100) return true;
    return false;
  }
};

TEST_F(PresParam, ACourierFontIsFixedPitchInTheSizeNamedAndInheritedBySurfaces) {
  HWND child =
      WinCreateWindow(hwnd, "pmtest.record", "", WS_VISIBLE, 0, 0, 300, 100, hwnd, HWND_TOP, 5, nullptr, nullptr);
  ASSERT_NE(child, NULLHANDLE);
  PmProcessPending();
  SIZEL narrow0 = ink(child, "iiiiiiii"), wide0 = ink(child, "WWWWWWWW");
  EXPECT_GT(wide0.cx, narrow0.cx * 3 / 2);  // the toolkit's own font is proportional

  ASSERT_TRUE(setFont(hwnd, "8.Courier"));  // on the parent: the child's text takes it
  SIZEL narrow = ink(child, "iiiiiiii"), wide = ink(child, "WWWWWWWW");
  EXPECT_GT(wide.cx, 30);
  EXPECT_NEAR(narrow.cx, wide.cx,
              wide.cx / 8 + 2);  // every character one advance wide: only the ink at the ends differs

  ASSERT_TRUE(setFont(child, "20.Courier"));
  SIZEL big = ink(child, "WWWWWWWW");
  EXPECT_GT(big.cx, wide.cx * 2);
  EXPECT_GT(big.cy, wide.cy * 2);

  // Without its own the child has its parent's again; without both the toolkit's.
  EXPECT_TRUE(WinRemovePresParam(child, PP_FONTNAMESIZE));
  EXPECT_EQ(ink(child, "WWWWWWWW").cx, wide.cx);
  EXPECT_TRUE(WinRemovePresParam(hwnd, PP_FONTNAMESIZE));
  EXPECT_FALSE(WinRemovePresParam(hwnd, PP_FONTNAMESIZE));
  EXPECT_EQ(ink(child, "WWWWWWWW").cx, wide0.cx);
}

TEST_F(PresParam, AListBoxShowsItsLinesInTheFontSet) {
  HWND plain =
      WinCreateWindow(hwnd, WC_LISTBOX, nullptr, WS_VISIBLE, 0, 150, 200, 100, hwnd, HWND_TOP, 1, nullptr, nullptr);
  HWND fixed =
      WinCreateWindow(hwnd, WC_LISTBOX, nullptr, WS_VISIBLE, 0, 20, 200, 100, hwnd, HWND_TOP, 2, nullptr, nullptr);
  for (HWND l : {plain, fixed}) WinSendMsg(l, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("iiiiiiiiiiiiii"));
  ASSERT_TRUE(setFont(fixed, "8.Courier"));
  PmProcessPending();
  // Fourteen narrow letters reach much further in a fixed-pitch font.
  EXPECT_FALSE(darkNear(plain, 70, 80, 24));
  EXPECT_TRUE(darkNear(fixed, 70, 80, 24));

  // Texts not of the form "points.face" are refused and change nothing.
  for (const char* bad : {"Courier", ".Courier", "8.", "x8.Courier", "0.Courier"})
    EXPECT_FALSE(setFont(fixed, bad)) << bad;
  char buf[32];
  ULONG found = 0;
  EXPECT_EQ(WinQueryPresParam(fixed, PP_FONTNAMESIZE, 0, &found, sizeof buf, buf, 0), 10u);
  EXPECT_STREQ(buf, "8.Courier");
  EXPECT_EQ(found, PP_FONTNAMESIZE);
  EXPECT_EQ(WinQueryPresParam(plain, PP_FONTNAMESIZE, 0, &found, sizeof buf, buf, 0), 0u);
}

TEST_F(PresParam, BackgroundColoursAsValuesAndAsTheDesktopsColours) {
  HWND dlg = WinCreateDlg(HWND_DESKTOP, hwnd, WinDefDlgProc, &kStaticsDialog, nullptr);
  ASSERT_NE(dlg, NULLHANDLE);
  WinShowWindow(dlg, TRUE);
  HWND orange = WinWindowFromID(dlg, 11), scheme = WinWindowFromID(dlg, 12), plain = WinWindowFromID(dlg, 13);
  EXPECT_TRUE(setColour(orange, PP_BACKGROUNDCOLOR, 0x00ff8000));
  EXPECT_TRUE(setColour(scheme, PP_BACKGROUNDCOLOR, 0xffffffd6));
  PmProcessPending();
  EXPECT_EQ(PmQueryWindowPel(orange, 2, 2), PM_RGB(255, 128, 0));
  LONG desk = PmQueryWindowPel(plain, 2, 2);
  EXPECT_EQ(PmQueryWindowPel(scheme, 2, 2), desk);
  EXPECT_NE(desk, PM_RGB(255, 255, 0xd6));

  // Set on the dialog, the colour shows behind the statics that have none of their own.
  EXPECT_TRUE(setColour(dlg, PP_BACKGROUNDCOLOR, 0x00004080));
  PmProcessPending();
  EXPECT_EQ(PmQueryWindowPel(plain, 2, 2), PM_RGB(0, 0x40, 0x80));
  EXPECT_EQ(PmQueryWindowPel(orange, 2, 2), PM_RGB(255, 128, 0));

  // The query looks at the parents unless told not to, and takes the second id when the first is missing.
  ULONG value = 0, found = 0;
  EXPECT_EQ(WinQueryPresParam(plain, PP_FOREGROUNDCOLOR, PP_BACKGROUNDCOLOR, &found, sizeof value, &value, 0), 4u);
  EXPECT_EQ(found, PP_BACKGROUNDCOLOR);
  EXPECT_EQ(value, 0x00004080u);
  EXPECT_EQ(WinQueryPresParam(plain, PP_BACKGROUNDCOLOR, 0, &found, sizeof value, &value, QPF_NOINHERIT), 0u);
  EXPECT_EQ(WinQueryPresParam(orange, PP_BACKGROUNDCOLOR, 0, &found, sizeof value, &value, QPF_NOINHERIT), 4u);
  EXPECT_EQ(value, 0x00ff8000u);
  WinDestroyWindow(dlg);
}

}  // namespace
