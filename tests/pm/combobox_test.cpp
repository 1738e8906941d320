// combobox_test.cpp: the combination box class -- its list through the list-box messages, the
// text of a drop-down list (chosen only) and of a drop-down box (typed or chosen), and the
// notifications CBN_LBSELECT and CBN_EFCHANGE.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/pm/pm_support.h"

using pmtest::seen;

namespace {

class ComboBox : public pmtest::WithRecordWindow {
 protected:
  HWND make(ULONG style, ULONG id = 260) {
    HWND b = WinCreateWindow(hwnd, WC_COMBOBOX, nullptr, WS_VISIBLE | style, 10, 150, 200, 100, hwnd, HWND_TOP, id,
                             nullptr, nullptr);
    for (const char* line : {"Graphics Interchange Format", "Bitmap", "JPEG File Interchange Format"})
      WinSendMsg(b, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(line));
    WinSendMsg(b, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP("<All Files>"));
    seen.clear();
    return b;
  }
  static std::string text(HWND b) {
    char buf[128];
    WinQueryWindowText(b, sizeof buf, buf);
    return buf;
  }
  // The combination box notifications of box `id`, in order.
  static std::vector<USHORT> notes(ULONG id) {
    std::vector<USHORT> out;
    for (const pmtest::Seen& s : pmtest::seenOf(WM_CONTROL))
      if (SHORT1FROMMP(s.mp1) == id) out.push_back(SHORT2FROMMP(s.mp1));
    return out;
  }
};

TEST_F(ComboBox, DropDownListShowsTheChosenLine) {
  HWND b = make(CBS_DROPDOWNLIST);
  ASSERT_NE(b, NULLHANDLE);
  SWP swp;
  WinQueryWindowPos(b, &swp);
  EXPECT_LT(swp.cy, 50);  // closed: one line at the top of the box given
  EXPECT_EQ(swp.y + swp.cy, 250);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(b, LM_QUERYITEMCOUNT, 0, 0)), 4);
  char line[64];
  WinSendMsg(b, LM_QUERYITEMTEXT, MPFROM2SHORT(2, sizeof line), MPFROMP(line));
  EXPECT_STREQ(line, "Graphics Interchange Format");  // sorted among the three, after the one at 0
  EXPECT_EQ(text(b), "");                             // inserting selects nothing
  EXPECT_EQ((SHORT)SHORT1FROMMR(WinSendMsg(b, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)), LIT_NONE);

  EXPECT_TRUE(LONGFROMMR(WinSendMsg(b, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE))));
  EXPECT_EQ(text(b), "Bitmap");
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(b, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)), 1);
  EXPECT_EQ((SHORT)SHORT1FROMMR(WinSendMsg(b, LM_QUERYSELECTION, MPFROMSHORT(1), 0)), LIT_NONE);
  EXPECT_EQ(notes(260), (std::vector<USHORT>{CBN_LBSELECT, CBN_EFCHANGE}));

  // Its text can only be one of its lines.
  seen.clear();
  EXPECT_TRUE(WinSetWindowText(b, "jpeg file interchange format"));
  EXPECT_EQ(text(b), "JPEG File Interchange Format");
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(b, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)), 3);
  EXPECT_EQ(notes(260), (std::vector<USHORT>{CBN_LBSELECT, CBN_EFCHANGE}));

  ASSERT_TRUE(PmChooseComboItem(b, 0));
  EXPECT_EQ(text(b), "<All Files>");
  EXPECT_FALSE(PmChooseComboItem(b, 4));
  WinSendMsg(b, LM_DELETEALL, 0, 0);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(b, LM_QUERYITEMCOUNT, 0, 0)), 0);
  EXPECT_EQ(text(b), "");
  EXPECT_EQ((SHORT)SHORT1FROMMR(WinSendMsg(b, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)), LIT_NONE);
}

TEST_F(ComboBox, DropDownTakesTypedAndChosenTexts) {
  HWND b = make(CBS_DROPDOWN);
  ASSERT_NE(b, NULLHANDLE);
  for (char c : std::string("*.gi")) EXPECT_TRUE(PmPressKey(b, KC_CHAR, (USHORT)c, 0));
  EXPECT_EQ(text(b), "*.gi");
  EXPECT_EQ(notes(260), std::vector<USHORT>(4, CBN_EFCHANGE));  // one per typed character, no selection
  EXPECT_EQ((SHORT)SHORT1FROMMR(WinSendMsg(b, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)), LIT_NONE);

  seen.clear();
  ASSERT_TRUE(PmChooseComboItem(b, 2));
  EXPECT_EQ(text(b), "Graphics Interchange Format");
  std::vector<USHORT> chosen = notes(260);
  std::sort(chosen.begin(), chosen.end());
  EXPECT_EQ(chosen, (std::vector<USHORT>{CBN_EFCHANGE, CBN_LBSELECT}));  // the drop-down's text changes first

  // A text set by the program need not be a line; the limit of the entry field applies.
  WinSendMsg(b, EM_SETTEXTLIMIT, MPFROMSHORT(5), 0);
  WinSetWindowText(b, "*.BMP;*.GIF");
  EXPECT_EQ(text(b), "*.BMP");
  WinSendMsg(b, EM_SETTEXTLIMIT, MPFROMSHORT(80), 0);
  WinSetWindowText(b, "*.BMP;*.GIF");
  EXPECT_EQ(text(b), "*.BMP;*.GIF");
  char cut[4];
  EXPECT_EQ(WinQueryWindowText(b, sizeof cut, cut), 3);
  EXPECT_STREQ(cut, "*.B");
}

}  // namespace
