// frame_test.cpp: frame windows from resources -- client creation, title bar, menu bar and
// its MM_ messages, the system menu with an added item that sends its command, accelerators
// turned into WM_COMMAND, closing the frame, and the string and message tables.
#include <gtest/gtest.h>

#include <string>

#include "tests/pm/pm_support.h"

using pmtest::seen;
using pmtest::seenOf;

namespace {

enum : USHORT { IDM_FILE = 30, IDM_OPEN = 31, IDM_EXIT = 32, IDM_ABOUT = 20, IDM_HELP = 55 };

const MENUDEF kFileItems[] = {
    {MIS_TEXT, 0, IDM_OPEN, "~Open\tCtrl+O", nullptr, 0},
    {MIS_SEPARATOR, 0, 0, nullptr, nullptr, 0},
    {MIS_TEXT, 0, IDM_EXIT, "E~xit", nullptr, 0},
};
const MENUDEF kBar[] = {{MIS_SUBMENU | MIS_TEXT, 0, IDM_FILE, "~File", kFileItems, PM_COUNT(kFileItems)}};
const MENURES kMenus[] = {{1000, kBar, PM_COUNT(kBar)}};
const ACCELDEF kKeys[] = {
    {AF_CHAR | AF_CONTROL, 'o', IDM_OPEN},
    {AF_CHAR | AF_CONTROL, 'O', IDM_OPEN},
    {AF_VIRTUALKEY, VK_F2, IDM_ABOUT},
    {AF_VIRTUALKEY, VK_F1, IDM_HELP},
};
const ACCELRES kAccels[] = {{1000, kKeys, PM_COUNT(kKeys)}};
const STRINGDEF kStrings[] = {{0, "Trawl Test, Version 1"}, {3, "~About...\tF2"}};
const STRINGDEF kMessages[] = {{1000, "Not enough memory."}};
const char* const kXpm[] = {"4 4 2 1", ". c #ffffff", "# c #804000", "#..#", ".##.", ".##.", "#..#"};
const ICONDEF kIcons[] = {{1000, kXpm, 0, 0, nullptr}};
const PMRESOURCES kResources = {kMenus, PM_COUNT(kMenus), kAccels, PM_COUNT(kAccels), nullptr, 0,
                                kStrings, PM_COUNT(kStrings), kMessages, PM_COUNT(kMessages), kIcons, PM_COUNT(kIcons)};

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    pmtest::start();
    PmSetResources(&kResources);
    PmProcessPending();
    seen.clear();
    ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
               FCF_SHELLPOSITION | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE;
    frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "pmtest.record", "Frame Test", 0, NULLHANDLE, 1000,
                               &client);
    ASSERT_NE(frame, NULLHANDLE);
    ASSERT_NE(client, NULLHANDLE);
    PmProcessPending();
  }
  void TearDown() override {
    if (WinIsWindow(0, frame)) WinDestroyWindow(frame);
    PmSetResources(nullptr);
    PmProcessPending();
    QMSG q;  // a WM_QUIT left by a test
    while (WinPeekMsg(0, &q, 0, 0, 0, PM_REMOVE)) {
    }
  }
  std::vector<USHORT> commands(ULONG msg = WM_COMMAND) {
    std::vector<USHORT> out;
    for (auto& s : seenOf(msg))
      if (s.hwnd == client) out.push_back(SHORT1FROMMP(s.mp1));
    return out;
  }
  HWND frame = 0, client = 0;
};

TEST_F(Frames, ClientTitleBarAndFrameParts) {
  EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
  EXPECT_EQ(WinQueryWindow(client, QW_PARENT), frame);
  bool created = false;
  for (auto& s : seen) created |= s.msg == WM_CREATE && s.hwnd == client;
  EXPECT_TRUE(created);  // inside WinCreateStdWindow
  HWND title = WinWindowFromID(frame, FID_TITLEBAR);
  ASSERT_NE(title, NULLHANDLE);
  WinSetWindowText(title, "New Title");
  char buf[32];
  WinQueryWindowText(frame, sizeof buf, buf);
  EXPECT_STREQ(buf, "New Title");
  EXPECT_NE(WinWindowFromID(frame, FID_MENU), NULLHANDLE);
  EXPECT_NE(WinWindowFromID(frame, FID_SYSMENU), NULLHANDLE);
  EXPECT_TRUE(WinIsWindowVisible(frame));
  RECTL r;
  WinQueryWindowRect(client, &r);
  EXPECT_GT(r.xRight, 100);
  EXPECT_GT(r.yTop, 100);
  EXPECT_FALSE(seenOf(WM_SIZE).empty());
}

TEST_F(Frames, AcceleratorsBecomeCommandsBeforeTheFocusWindowSeesTheKey) {
  HWND mle = WinCreateWindow(client, WC_MLE, "", WS_VISIBLE, 0, 0, 100, 50, client, HWND_TOP, 107, nullptr, nullptr);
  struct Case {
    USHORT fs, chr, vkey, cmd;
  } cases[] = {{KC_CTRL, 'o', 0, IDM_OPEN}, {KC_CTRL | KC_SHIFT, 'O', 0, IDM_OPEN}, {0, 0, VK_F2, IDM_ABOUT},
               {0, 0, VK_F1, IDM_HELP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    seen.clear();
    PmPressKey(mle, c.fs, c.chr, c.vkey);
    EXPECT_TRUE(commands().empty());  // posted, as the platform does
    PmProcessPending();
    EXPECT_EQ(commands(), (std::vector<USHORT>{c.cmd}));
    auto cmd = seenOf(WM_COMMAND);
    ASSERT_FALSE(cmd.empty());
    EXPECT_EQ(SHORT1FROMMP(cmd.back().mp2), CMDSRC_ACCELERATOR);
  }
  PmPressKey(mle, 0, 'o', 0);  // without Ctrl it is typing
  PmProcessPending();
  char buf[8];
  WinQueryWindowText(mle, sizeof buf, buf);
  EXPECT_STREQ(buf, "o");
}

TEST_F(Frames, MenuBarItemsSendCommandsAndFollowTheirAttributes) {
  HWND bar = WinWindowFromID(frame, FID_MENU);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(bar, MM_QUERYITEMCOUNT, 0, 0)), 1);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(bar, MM_ITEMIDFROMPOSITION, MPFROMSHORT(0), 0)), IDM_FILE);
  MENUITEM mi;
  ASSERT_TRUE(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(IDM_FILE, FALSE), MPFROMP(&mi)));
  EXPECT_NE(mi.hwndSubMenu, NULLHANDLE);
  EXPECT_TRUE(mi.afStyle & MIS_SUBMENU);
  EXPECT_FALSE(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(IDM_OPEN, FALSE), MPFROMP(&mi)));
  ASSERT_TRUE(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(IDM_OPEN, TRUE), MPFROMP(&mi)));
  EXPECT_EQ(mi.iPosition, 0);
  char text[32];
  WinSendMsg(bar, MM_QUERYITEMTEXT, MPFROM2SHORT(IDM_OPEN, sizeof text), MPFROMP(text));
  EXPECT_STREQ(text, "~Open\tCtrl+O");

  EXPECT_TRUE(PmSelectMenuItem(bar, IDM_OPEN));
  PmProcessPending();
  EXPECT_EQ(commands(), (std::vector<USHORT>{IDM_OPEN}));
  EXPECT_EQ(SHORT1FROMMP(seenOf(WM_COMMAND).back().mp2), CMDSRC_MENU);

  WinSendMsg(bar, MM_SETITEMATTR, MPFROM2SHORT(IDM_EXIT, TRUE), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(bar, MM_QUERYITEMATTR, MPFROM2SHORT(IDM_EXIT, TRUE), MPFROMSHORT(MIA_DISABLED))),
            MIA_DISABLED);
  EXPECT_FALSE(PmSelectMenuItem(bar, IDM_EXIT));
  WinSendMsg(bar, MM_SETITEMATTR, MPFROM2SHORT(IDM_EXIT, TRUE), MPFROM2SHORT(MIA_DISABLED, 0));
  EXPECT_TRUE(PmSelectMenuItem(bar, IDM_EXIT));
}

TEST_F(Frames, AnItemAddedToTheSystemMenuSendsItsCommand) {
  HWND sys = WinWindowFromID(frame, FID_SYSMENU);
  USHORT first = SHORT1FROMMR(WinSendMsg(sys, MM_ITEMIDFROMPOSITION, MPFROMSHORT(0), 0));
  MENUITEM mi;
  ASSERT_TRUE(WinSendMsg(sys, MM_QUERYITEM, MPFROM2SHORT(first, FALSE), MPFROMP(&mi)));
  HWND sub = mi.hwndSubMenu;
  ASSERT_NE(sub, NULLHANDLE);
  LONG before = LONGFROMMR(WinSendMsg(sub, MM_QUERYITEMCOUNT, 0, 0));
  char about[16];
  WinLoadString(0, NULLHANDLE, 3, sizeof about, about);
  mi = MENUITEM{MIT_END, MIS_SEPARATOR, 0, 0, NULLHANDLE, 0};
  WinSendMsg(sub, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(nullptr));
  mi.afStyle = MIS_TEXT;
  mi.id = IDM_ABOUT;
  EXPECT_EQ(LONGFROMMR(WinSendMsg(sub, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(about))), before + 1);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sub, MM_ITEMIDFROMPOSITION, MPFROMSHORT(before + 1), 0)), IDM_ABOUT);

  EXPECT_TRUE(PmSelectMenuItem(sys, IDM_ABOUT));
  PmProcessPending();
  EXPECT_EQ(commands(), (std::vector<USHORT>{IDM_ABOUT}));
  // The frame's own Close item reaches the client as WM_CLOSE, whose default ends the loop.
  seen.clear();
  EXPECT_TRUE(PmSelectMenuItem(sys, SC_CLOSE));
  PmProcessPending();
  EXPECT_EQ(seenOf(WM_CLOSE).size(), 1u);
  QMSG q;
  EXPECT_FALSE(WinGetMsg(0, &q, 0, 0, 0));
}

TEST_F(Frames, StringAndMessageTables) {
  char buf[64];
  EXPECT_EQ(WinLoadString(0, NULLHANDLE, 0, sizeof buf, buf), 21);
  EXPECT_STREQ(buf, "Trawl Test, Version 1");
  char small[6];
  EXPECT_EQ(WinLoadString(0, NULLHANDLE, 3, sizeof small, small), 5);
  EXPECT_STREQ(small, "~Abou");
  EXPECT_EQ(WinLoadString(0, NULLHANDLE, 77, sizeof buf, buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(WinLoadMessage(0, NULLHANDLE, 1000, sizeof buf, buf), 18);
  EXPECT_STREQ(buf, "Not enough memory.");
  EXPECT_EQ(WinLoadMessage(0, NULLHANDLE, 1001, sizeof buf, buf), 0);
}

}  // namespace
