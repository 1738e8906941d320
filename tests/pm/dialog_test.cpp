// dialog_test.cpp: dialogs from templates and message boxes under the test responder -- a modal
// dialog filled and ended by the responder, posted button presses inside the modal loop, a
// responder that does nothing, modeless dialogs, the layout of the controls, message boxes and
// the alarm.
#include <gtest/gtest.h>

#include <string>

#include "tests/pm/pm_support.h"

namespace {

// Opens dialogs, message boxes and the alarm while a recorder answers in a person's place. The
// fixture registers the templates and the recorder, both global, and takes them out again
// afterwards. For a modal dialog TestDlgWP first puts the caller's seed into the field, then the
// recorder's onDialog acts on the open dialog, and OK stores the field in gSaved and ends it. The
// tests then compare the result with what rec.asked noted down.
enum : ULONG { DLG_TEST = 500, IDT_LABEL = 10, IDM_FIELD = 11, IDE_LINE = 12 };

// Both templates share these controls. The last four numbers are x, y, width and height with y
// counted from the bottom, so the buttons at 4 are the lowest row and the label at 60 the highest.
const DLGITEM kItems[] = {
    {WC_STATIC, "Name:", IDT_LABEL, WS_VISIBLE | SS_TEXT | DT_LEFT, 6, 60, 40, 8},
    {WC_MLE, "", IDM_FIELD, WS_VISIBLE | WS_TABSTOP | MLS_BORDER, 50, 58, 100, 12},
    {WC_ENTRYFIELD, "", IDE_LINE, WS_VISIBLE | WS_TABSTOP | ES_MARGIN, 50, 38, 100, 8},
    {WC_BUTTON, "~OK", DID_OK, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 6, 4, 40, 14},
    {WC_BUTTON, "~Cancel", DID_CANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 52, 4, 40, 14},
};
// Only the second template has WS_VISIBLE, so loading it shows the dialog at once.
const DLGTEMPLATE kDialogs[] = {
    {DLG_TEST, "Test Dialog", FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU, 160, 76, kItems, PM_COUNT(kItems)},
    {DLG_TEST + 1, "Modeless", WS_VISIBLE | FS_DLGBORDER, FCF_TITLEBAR, 160, 76, kItems, PM_COUNT(kItems)},
};
const PMRESOURCES kResources = {nullptr, 0, nullptr, 0, kDialogs, PM_COUNT(kDialogs),
                                nullptr, 0, nullptr, 0, nullptr,  0};

// gInitial is what the responder found in the field before typing, gSaved what the procedure read
// back on OK.
std::string gInitial, gSaved;
// Handles OK itself and leaves everything else, Cancel and WM_CLOSE included, to the default
// procedure, which ends the dialog with DID_CANCEL.
MRESULT EXPENTRY TestDlgWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      // mp2 is the last argument of WinDlgBox or WinLoadDlg. It must point to a NUL-terminated
      // string, so every test that opens the dialog passes a seed.
      WinSendDlgItemMsg(hwnd, IDM_FIELD, MLM_INSERT, MPFROMP(static_cast<const char*>(mp2)), 0);
      return MRFROMLONG(FALSE);
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == DID_OK) {
        char buf[64];
        WinQueryDlgItemText(hwnd, IDM_FIELD, sizeof buf, buf);
        gSaved = buf;
        // 7 differs from DID_OK and DID_CANCEL, so a result of 7 proves that this branch ran.
        WinDismissDlg(hwnd, 7);
        return 0;
      }
      break;
    default: break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    pmtest::start();
    PmSetResources(&kResources);
    // The recorder is a member of the fixture, so TearDown has to uninstall it before the fixture
    // goes away.
    pmtest::installRecorder(&rec);
    gInitial.clear();
    gSaved.clear();
  }
  void TearDown() override {
    pmtest::installRecorder(nullptr);
    PmSetResources(nullptr);
    PmProcessPending();
  }
  pmtest::Recorder rec;
};

TEST_F(Dialogs, ResponderFillsAndEndsAModalDialog) {
  rec.onDialog = [](HWND dlg, ULONG) {
    char buf[64];
    WinQueryDlgItemText(dlg, IDM_FIELD, sizeof buf, buf);
    gInitial = buf;
    WinSetDlgItemText(dlg, IDM_FIELD, "typed by the test");
    // Sent rather than posted, so the procedure has saved the text and dismissed the dialog before
    // the responder returns.
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  };
  char seed[] = "from WM_INITDLG";
  ULONG r = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, TestDlgWP, NULLHANDLE, DLG_TEST, seed);
  EXPECT_EQ(r, 7u);
  EXPECT_EQ(gInitial, "from WM_INITDLG");
  EXPECT_EQ(gSaved, "typed by the test");
  ASSERT_EQ(rec.asked.size(), 1u);
  EXPECT_EQ(rec.asked[0].kind, (ULONG)PMR_DIALOG);
  EXPECT_EQ(rec.asked[0].id, (ULONG)DLG_TEST);
  EXPECT_EQ(rec.asked[0].title, "Test Dialog");
  EXPECT_FALSE(WinIsWindow(0, rec.asked[0].hwnd));  // WinDlgBox destroys it
}

TEST_F(Dialogs, PressedButtonsAndEnterArePostedIntoTheModalLoop) {
  // The presses are lambdas without captures, which convert to plain function pointers. Enter
  // gives 7 because it triggers the default button OK and so TestDlgWP. A responder that does
  // nothing gives DID_ERROR, so an unanswered dialog cannot block the run.
  struct Case {
    const char* name;
    void (*press)(HWND dlg, ULONG id);
    ULONG result;
  } cases[] = {
      {"cancel button", [](HWND d, ULONG) { WinSendDlgItemMsg(d, DID_CANCEL, BM_CLICK, 0, 0); }, DID_CANCEL},
      {"frame closed", [](HWND d, ULONG) { WinSendMsg(d, WM_CLOSE, 0, 0); }, DID_CANCEL},
      {"Enter in the entry field", [](HWND d, ULONG) { PmPressKey(WinWindowFromID(d, IDE_LINE), 0, 13, VK_NEWLINE); },
       7},
      {"Esc", [](HWND d, ULONG) { PmPressKey(WinWindowFromID(d, IDE_LINE), 0, 27, VK_ESC); }, DID_CANCEL},
      {"nothing at all", [](HWND, ULONG) {}, DID_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec.onDialog = c.press;
    char seed[] = "x";
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, TestDlgWP, NULLHANDLE, DLG_TEST, seed), c.result);
  }
}

TEST_F(Dialogs, ControlsAreLaidOutInsideWithTheOriginAtTheBottomLeft) {
  char seed[] = "";
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, TestDlgWP, NULLHANDLE, DLG_TEST + 1, seed);
  ASSERT_NE(dlg, NULLHANDLE);
  EXPECT_TRUE(WinIsWindowVisible(dlg));  // modeless, WS_VISIBLE: shown at once
  EXPECT_TRUE(rec.asked.empty());        // and nobody is asked
  RECTL d;
  // The window's rectangle starts at 0, so d.yTop is its height.
  WinQueryWindowRect(dlg, &d);
  RECTL ok, label, field;
  // These rectangles count y from the top, the opposite of the template: OK, 4 units above the
  // bottom, has a large yTop, and the label a small one.
  ASSERT_TRUE(PmQueryToolkitRect(WinWindowFromID(dlg, DID_OK), &ok));
  ASSERT_TRUE(PmQueryToolkitRect(WinWindowFromID(dlg, IDT_LABEL), &label));
  ASSERT_TRUE(PmQueryToolkitRect(WinWindowFromID(dlg, IDM_FIELD), &field));
  EXPECT_GT(ok.yTop, d.yTop / 2);  // y 4 of 76: near the bottom edge
  EXPECT_LE(ok.yBottom, d.yTop);
  EXPECT_LT(label.yBottom, d.yTop / 4);  // y 60 of 76: near the top
  EXPECT_GE(label.yTop, 0);
  EXPECT_LE(field.xRight, d.xRight);
  EXPECT_LT(label.xRight, field.xLeft);  // side by side, not overlapping
  // WM_CLOSE in the default dialog procedure ends the dialog with DID_CANCEL.
  WinSendMsg(dlg, WM_CLOSE, 0, 0);
  // The dialog has already been dismissed here, so the call must return the stored result instead
  // of waiting. Dismissing only hides the window, which is why it is destroyed below.
  EXPECT_EQ(WinProcessDlg(dlg), (ULONG)DID_CANCEL);
  EXPECT_FALSE(WinIsWindowVisible(dlg));
  WinDestroyWindow(dlg);
}

TEST_F(Dialogs, MessageBoxesAreAnsweredAndRecorded) {
  // An answer of 0 leaves the choice to the box, which takes OK or Yes; any other answer is
  // returned as it is.
  struct Case {
    ULONG style;
    ULONG answer;
    ULONG expected;
  } cases[] = {{MB_OK, 0, MBID_OK},
               {MB_OKCANCEL, 0, MBID_OK},
               {MB_OKCANCEL, MBID_CANCEL, MBID_CANCEL},
               {MB_YESNO | MB_ICONQUESTION, 0, MBID_YES}};
  for (const Case& c : cases) {
    // Cleared per case, so that the size of 1 below counts this box alone.
    rec.asked.clear();
    rec.answer = c.answer;
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "No sources have been selected.\nList sources first.", "Cannot Use", 600,
                            c.style),
              c.expected);
    ASSERT_EQ(rec.asked.size(), 1u);
    EXPECT_EQ(rec.asked[0].kind, (ULONG)PMR_MESSAGEBOX);
    EXPECT_EQ(rec.asked[0].text, "No sources have been selected.\nList sources first.");
    EXPECT_EQ(rec.asked[0].title, "Cannot Use");
    EXPECT_EQ(rec.asked[0].style, c.style);
    EXPECT_EQ(rec.asked[0].id, 600u);
  }
  rec.asked.clear();
  WinAlarm(HWND_DESKTOP, WA_ERROR);
  ASSERT_EQ(rec.asked.size(), 1u);
  EXPECT_EQ(rec.asked[0].kind, (ULONG)PMR_ALARM);
  EXPECT_EQ(rec.asked[0].style, (ULONG)WA_ERROR);
}

// No template has the id 999. Both calls fail before a window exists, so the recorder is not
// asked, and the null seed never reaches TestDlgWP.
TEST_F(Dialogs, MissingTemplateFails) {
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, TestDlgWP, NULLHANDLE, 999, nullptr), (ULONG)DID_ERROR);
  EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, TestDlgWP, NULLHANDLE, 999, nullptr), NULLHANDLE);
  EXPECT_TRUE(rec.asked.empty());
}

}  // namespace
