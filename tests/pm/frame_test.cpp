// frame_test.cpp: frame windows from resources -- client creation, title bar, menu bar and
// its MM_ messages, the system menu with an added item that sends its command, accelerators
// turned into WM_COMMAND, Alt+F4 and closing the frame, and the string and message tables.
#include <gtest/gtest.h>

#include <string>

#include "tests/pm/pm_support.h"

using pmtest::seen;
using pmtest::seenOf;

namespace {

// The command ids tie the resource tables to the checks. IDM_OPEN is reachable from both the menu
// and the keys and IDM_EXIT from the menu, while IDM_ABOUT and IDM_HELP start out with keys alone.
// IDM_ABOUT gets a menu item when a test inserts one into the system menu.
enum : USHORT { IDM_FILE = 30, IDM_OPEN = 31, IDM_EXIT = 32, IDM_ABOUT = 20, IDM_HELP = 55 };

// The tilde marks the mnemonic and the tab splits off the shortcut text. That text is display
// only: Ctrl+O works because kKeys has entries for it, so the two must be changed together.
const MENUDEF kFileItems[] = {
    {MIS_TEXT, 0, IDM_OPEN, "~Open\tCtrl+O", nullptr, 0},
    {MIS_SEPARATOR, 0, 0, nullptr, nullptr, 0},
    {MIS_TEXT, 0, IDM_EXIT, "E~xit", nullptr, 0},
};
const MENUDEF kBar[] = {{MIS_SUBMENU | MIS_TEXT, 0, IDM_FILE, "~File", kFileItems, PM_COUNT(kFileItems)}};
// The menu, accelerator and icon tables all use id 1000 because WinCreateStdWindow takes a single
// resource id for the frame. Both fixtures pass 1000.
const MENURES kMenus[] = {{1000, kBar, PM_COUNT(kBar)}};
// Ctrl+O needs two entries because character accelerators are matched by case: with Shift down the
// key arrives as 'O' instead of 'o'.
const ACCELDEF kKeys[] = {
    {AF_CHAR | AF_CONTROL, 'o', IDM_OPEN},
    {AF_CHAR | AF_CONTROL, 'O', IDM_OPEN},
    {AF_VIRTUALKEY, VK_F2, IDM_ABOUT},
    {AF_VIRTUALKEY, VK_F1, IDM_HELP},
};
const ACCELRES kAccels[] = {{1000, kKeys, PM_COUNT(kKeys)}};
// The string tests count on these exact lengths: string 0 has 21 characters, and string 3 has 12,
// counting the tab as one.
const STRINGDEF kStrings[] = {{0, "Trawl Test, Version 1"}, {3, "~About...\tF2"}};
const STRINGDEF kMessages[] = {{1000, "Not enough memory."}};
// An XPM picture: the first string gives 4 columns, 4 rows, 2 colours and 1 character per pixel,
// then come the two colours and the four rows.
const char* const kXpm[] = {"4 4 2 1", ". c #ffffff", "# c #804000", "#..#", ".##.", ".##.", "#..#"};
const ICONDEF kIcons[] = {{1000, kXpm, 0, 0, nullptr}};
const PMRESOURCES kResources = {
    kMenus,   PM_COUNT(kMenus),   kAccels,   PM_COUNT(kAccels),   nullptr, 0,
    kStrings, PM_COUNT(kStrings), kMessages, PM_COUNT(kMessages), kIcons,  PM_COUNT(kIcons)};

class Frames : public ::testing::Test {
 protected:
  // The resources must be in place before the frame is created, since its menu, accelerators and
  // icon are looked up then. The record is emptied before creation and not after it, so that a
  // test can still find the client's WM_CREATE.
  void SetUp() override {
    pmtest::start();
    PmSetResources(&kResources);
    PmProcessPending();
    seen.clear();
    ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
               FCF_SHELLPOSITION | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE;
    frame =
        WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "pmtest.record", "Frame Test", 0, NULLHANDLE, 1000, &client);
    ASSERT_NE(frame, NULLHANDLE);
    ASSERT_NE(client, NULLHANDLE);
    PmProcessPending();
  }
  // The frame is checked first because a test may already have destroyed it. The queue is drained
  // because all tests share the one that pmtest::start() made, and a leftover message would reach
  // the next test.
  void TearDown() override {
    if (WinIsWindow(0, frame)) WinDestroyWindow(frame);
    PmSetResources(nullptr);
    PmProcessPending();
    QMSG q;  // a WM_QUIT left by a test
    while (WinPeekMsg(0, &q, 0, 0, 0, PM_REMOVE)) {
    }
  }
  // Lists the command ids the client received, in order of arrival. The window check matters
  // because all windows of class pmtest.record write to the same record. The id is the low half of
  // mp1; the source of the command is in mp2.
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
  // The text is set on the title bar but read from the frame, which shows that the two share one
  // title.
  WinSetWindowText(title, "New Title");
  char buf[32];
  WinQueryWindowText(frame, sizeof buf, buf);
  EXPECT_STREQ(buf, "New Title");
  EXPECT_NE(WinWindowFromID(frame, FID_MENU), NULLHANDLE);
  EXPECT_NE(WinWindowFromID(frame, FID_SYSMENU), NULLHANDLE);
  EXPECT_TRUE(WinIsWindowVisible(frame));
  // FCF_SHELLPOSITION leaves the size to the window system, so the test can ask for no more than a
  // plausible minimum.
  RECTL r;
  WinQueryWindowRect(client, &r);
  EXPECT_GT(r.xRight, 100);
  EXPECT_GT(r.yTop, 100);
  EXPECT_FALSE(seenOf(WM_SIZE).empty());
}

TEST_F(Frames, AcceleratorsBecomeCommandsBeforeTheFocusWindowSeesTheKey) {
  // The edit field has the focus role here: keys go to it, while the resulting commands must turn
  // up at the client, its parent and owner.
  HWND mle = WinCreateWindow(client, WC_MLE, "", WS_VISIBLE, 0, 0, 100, 50, client, HWND_TOP, 107, nullptr, nullptr);
  struct Case {
    USHORT fs, chr, vkey, cmd;
  } cases[] = {{KC_CTRL, 'o', 0, IDM_OPEN},
               {KC_CTRL | KC_SHIFT, 'O', 0, IDM_OPEN},
               {0, 0, VK_F2, IDM_ABOUT},
               {0, 0, VK_F1, IDM_HELP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    // Emptying the record each round lets the check below demand exactly one command, for example
    // {31} for Ctrl+O.
    seen.clear();
    PmPressKey(mle, c.fs, c.chr, c.vkey);
    EXPECT_TRUE(commands().empty());  // posted, as the platform does
    PmProcessPending();
    EXPECT_EQ(commands(), (std::vector<USHORT>{c.cmd}));
    auto cmd = seenOf(WM_COMMAND);
    // Stops the test before back() is called on an empty vector, which would be undefined
    // behaviour.
    ASSERT_FALSE(cmd.empty());
    EXPECT_EQ(SHORT1FROMMP(cmd.back().mp2), CMDSRC_ACCELERATOR);
  }
  // Comparing with exactly "o" also proves that none of the accelerator keys pressed above left a
  // character in the field.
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
  // The second half of mp1 says whether submenus are searched too. IDM_FILE lies on the bar
  // itself, so FALSE finds it; IDM_OPEN lies one level down and is found with TRUE alone.
  ASSERT_TRUE(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(IDM_FILE, FALSE), MPFROMP(&mi)));
  EXPECT_NE(mi.hwndSubMenu, NULLHANDLE);
  EXPECT_TRUE(mi.afStyle & MIS_SUBMENU);
  EXPECT_FALSE(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(IDM_OPEN, FALSE), MPFROMP(&mi)));
  ASSERT_TRUE(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(IDM_OPEN, TRUE), MPFROMP(&mi)));
  // The position counts within the item's own submenu, where Open comes first.
  EXPECT_EQ(mi.iPosition, 0);
  char text[32];
  WinSendMsg(bar, MM_QUERYITEMTEXT, MPFROM2SHORT(IDM_OPEN, sizeof text), MPFROMP(text));
  EXPECT_STREQ(text, "~Open\tCtrl+O");

  EXPECT_TRUE(PmSelectMenuItem(bar, IDM_OPEN));
  PmProcessPending();
  EXPECT_EQ(commands(), (std::vector<USHORT>{IDM_OPEN}));
  EXPECT_EQ(SHORT1FROMMP(seenOf(WM_COMMAND).back().mp2), CMDSRC_MENU);

  // In mp2 the first half is the mask of attributes to change and the second their new values:
  // (MIA_DISABLED, MIA_DISABLED) disables the item, and (MIA_DISABLED, 0) below enables it again.
  WinSendMsg(bar, MM_SETITEMATTR, MPFROM2SHORT(IDM_EXIT, TRUE), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(bar, MM_QUERYITEMATTR, MPFROM2SHORT(IDM_EXIT, TRUE), MPFROMSHORT(MIA_DISABLED))),
            MIA_DISABLED);
  EXPECT_FALSE(PmSelectMenuItem(bar, IDM_EXIT));
  WinSendMsg(bar, MM_SETITEMATTR, MPFROM2SHORT(IDM_EXIT, TRUE), MPFROM2SHORT(MIA_DISABLED, 0));
  EXPECT_TRUE(PmSelectMenuItem(bar, IDM_EXIT));
}

TEST_F(Frames, AnItemAddedToTheSystemMenuSendsItsCommand) {
  HWND sys = WinWindowFromID(frame, FID_SYSMENU);
  // The id of the system menu's single top entry is asked for by position, so the test need not
  // know it. Its submenu holds the actual items.
  USHORT first = SHORT1FROMMR(WinSendMsg(sys, MM_ITEMIDFROMPOSITION, MPFROMSHORT(0), 0));
  MENUITEM mi;
  ASSERT_TRUE(WinSendMsg(sys, MM_QUERYITEM, MPFROM2SHORT(first, FALSE), MPFROMP(&mi)));
  HWND sub = mi.hwndSubMenu;
  ASSERT_NE(sub, NULLHANDLE);
  LONG before = LONGFROMMR(WinSendMsg(sub, MM_QUERYITEMCOUNT, 0, 0));
  char about[16];
  // The text needs 13 bytes with its terminator, so it fits the buffer uncut.
  WinLoadString(0, NULLHANDLE, 3, sizeof about, about);
  mi = MENUITEM{MIT_END, MIS_SEPARATOR, 0, 0, NULLHANDLE, 0};
  WinSendMsg(sub, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(nullptr));
  // The record is reused with MIT_END still in its position, so the text item lands behind the
  // separator just added.
  mi.afStyle = MIS_TEXT;
  mi.id = IDM_ABOUT;
  // Insertion returns a position counted from 0. With 7 items before, the separator takes position
  // 7 and About position 8, which is before + 1.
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
  // WinGetMsg returns FALSE for WM_QUIT, so this both proves that the loop would end and takes the
  // message off the queue.
  EXPECT_FALSE(WinGetMsg(0, &q, 0, 0, 0));
}

TEST_F(Frames, AltF4ClosesAFrameMadeWithASystemMenuAndNoOther) {
  // The key the system menu shows beside Close, with no window manager to take it.
  PmPressKey(client, KC_ALT, 0, VK_F4);
  PmProcessPending();
  EXPECT_EQ(seenOf(WM_CLOSE).size(), 1u);  // the frame's SC_CLOSE, as its Close item gives
  QMSG q;
  // Taking WM_QUIT out here keeps it from the rest of the test. The default handling of WM_CLOSE
  // posts it without destroying the frame, so the client can be used again below.
  EXPECT_TRUE(WinPeekMsg(0, &q, 0, WM_QUIT, WM_QUIT, PM_REMOVE));

  // F4 alone is not the system key, and a frame without a system menu has none.
  ULONG fl = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_SHELLPOSITION;
  HWND client2 = 0;
  HWND frame2 = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "pmtest.record", "Bare", 0, NULLHANDLE, 0, &client2);
  ASSERT_NE(frame2, NULLHANDLE);
  PmProcessPending();
  // The WM_CLOSE from the first half is still recorded and would make the final check fail.
  seen.clear();
  PmPressKey(client, 0, 0, VK_F4);
  PmPressKey(client2, KC_ALT, 0, VK_F4);
  PmProcessPending();
  EXPECT_TRUE(seenOf(WM_CLOSE).empty());
  // TearDown knows just the fixture's own frame, so this one has to be destroyed here.
  WinDestroyWindow(frame2);
}

TEST_F(Frames, StringAndMessageTables) {
  char buf[64];
  EXPECT_EQ(WinLoadString(0, NULLHANDLE, 0, sizeof buf, buf), 21);
  EXPECT_STREQ(buf, "Trawl Test, Version 1");
  char small[6];
  // Six bytes hold five characters and the terminator; the return value counts the characters
  // copied, not the full length.
  EXPECT_EQ(WinLoadString(0, NULLHANDLE, 3, sizeof small, small), 5);
  EXPECT_STREQ(small, "~Abou");
  // An unknown id gives length 0 and also overwrites the buffer with an empty string, so the text
  // loaded earlier does not linger.
  EXPECT_EQ(WinLoadString(0, NULLHANDLE, 77, sizeof buf, buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(WinLoadMessage(0, NULLHANDLE, 1000, sizeof buf, buf), 18);
  EXPECT_STREQ(buf, "Not enough memory.");
  EXPECT_EQ(WinLoadMessage(0, NULLHANDLE, 1001, sizeof buf, buf), 0);
}

}  // namespace

namespace {

// A frame with scroll bars: their formatting, detaching and re-attaching them, a frame without
// its title bar and menus, and the bars' messages.
class ScrollFrames : public ::testing::Test {
 protected:
  // The frame is created hidden and then placed at a fixed 400 by 300, because the layout tests
  // compute with those numbers. Here the record is cleared after creation, so it holds just what a
  // test itself causes.
  void SetUp() override {
    pmtest::start();
    PmSetResources(&kResources);
    ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_HORZSCROLL | FCF_VERTSCROLL |
               FCF_ACCELTABLE;
    frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "pmtest.record", "Scroll Test", 0, NULLHANDLE, 1000, &client);
    ASSERT_NE(frame, NULLHANDLE);
    WinSetWindowPos(frame, HWND_TOP, 50, 50, 400, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    PmProcessPending();
    seen.clear();
    hbar = WinWindowFromID(frame, FID_HORZSCROLL);
    vbar = WinWindowFromID(frame, FID_VERTSCROLL);
    ASSERT_NE(hbar, NULLHANDLE);
    ASSERT_NE(vbar, NULLHANDLE);
  }
  void TearDown() override {
    WinDestroyWindow(frame);
    PmSetResources(nullptr);
    PmProcessPending();
  }
  SWP posOf(HWND h) {
    SWP swp;
    WinQueryWindowPos(h, &swp);
    return swp;
  }
  // The bar handles are kept because WinWindowFromID no longer finds a control once it is detached
  // from the frame.
  HWND frame = 0, client = 0, hbar = 0, vbar = 0;
};

TEST_F(ScrollFrames, BarsSitAtTheBottomAndRightAndDetachingGivesTheClientTheirRoom) {
  // A frame scroll bar takes one pixel less than the system value (it lies over the border).
  LONG extent = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL) - 1;
  ASSERT_GT(extent, 0);
  SWP c = posOf(client), h = posOf(hbar), v = posOf(vbar);
  EXPECT_EQ(h.y, 0);
  // One extent serves for both bars. If it were 15, the client would start at y = 15 and be 385
  // wide, with the vertical bar at x = 385.
  EXPECT_EQ(h.cy, extent);
  EXPECT_EQ(c.y, extent);  // the client sits above the horizontal bar
  EXPECT_EQ(v.x, 400 - extent);
  EXPECT_EQ(c.cx, 400 - extent);  // and left of the vertical one
  EXPECT_EQ(h.cx, 400 - extent);
  RECTL r = {0, 0, 400, 300};
  // With TRUE the call turns a frame rectangle into the client rectangle inside it, overwriting r.
  // It must agree with the layout the frame really made.
  WinCalcFrameRect(frame, &r, TRUE);
  EXPECT_EQ(r.xRight - r.xLeft, c.cx);
  EXPECT_EQ(r.yTop - r.yBottom, c.cy);

  // Moving a control under HWND_OBJECT hides it without destroying it, so the same handle can be
  // attached again later.
  WinSetParent(hbar, HWND_OBJECT, FALSE);
  WinSetParent(vbar, HWND_OBJECT, FALSE);
  // Changing the parent does not by itself lay the frame out again; this message does, with the
  // flags naming the parts that changed.
  WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(FCF_HORZSCROLL | FCF_VERTSCROLL), 0);
  SWP c2 = posOf(client);
  EXPECT_EQ(c2.y, 0);
  EXPECT_EQ(c2.cx, 400);
  EXPECT_EQ(c2.cy, c.cy + extent);
  EXPECT_FALSE(WinIsWindowVisible(hbar));
  r = {0, 0, 400, 300};
  WinCalcFrameRect(frame, &r, TRUE);
  EXPECT_EQ(r.yTop - r.yBottom, c2.cy);

  WinSetParent(hbar, frame, FALSE);
  WinSetParent(vbar, frame, FALSE);
  WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(FCF_HORZSCROLL | FCF_VERTSCROLL), 0);
  SWP c3 = posOf(client);
  EXPECT_EQ(c3.cx, c.cx);
  EXPECT_EQ(c3.cy, c.cy);
  EXPECT_TRUE(WinIsWindowVisible(hbar));
}

TEST_F(ScrollFrames, WithoutTitleBarAndMenusTheClientCoversTheWholeFrame) {
  SWP before = posOf(client);
  // All handles are collected before the first control is detached, while the frame can still find
  // them by id.
  HWND parts[] = {WinWindowFromID(frame, FID_TITLEBAR),
                  WinWindowFromID(frame, FID_SYSMENU),
                  WinWindowFromID(frame, FID_MENU),
                  WinWindowFromID(frame, FID_MINMAX),
                  hbar,
                  vbar};
  for (HWND p : parts) {
    ASSERT_NE(p, NULLHANDLE);
    WinSetParent(p, HWND_OBJECT, FALSE);
  }
  WinSendMsg(frame, WM_UPDATEFRAME, 0, 0);
  SWP c = posOf(client);
  EXPECT_EQ(c.cx, 400);
  EXPECT_EQ(c.cy, 300);
  EXPECT_GT(c.cy, before.cy);
  // The parked controls are not the frame's children now, but they are still there.
  EXPECT_EQ(WinWindowFromID(frame, FID_MENU), NULLHANDLE);
  for (HWND p : parts) WinSetParent(p, frame, FALSE);
  WinSendMsg(frame, WM_UPDATEFRAME, 0, 0);
  EXPECT_EQ(posOf(client).cy, before.cy);
}

TEST_F(ScrollFrames, TheBarReportsToTheClientAndMovesOnlyWhenTheProgramSetsIt) {
  WinSendMsg(hbar, SBM_SETSCROLLBAR, MPFROMSHORT(10), MPFROM2SHORT(0, 100));
  WinSendMsg(hbar, SBM_SETTHUMBSIZE, MPFROM2SHORT(300, 400), 0);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hbar, SBM_QUERYPOS, 0, 0)), 10);
  // The reply packs the range into one value, with the first position in the low half and the last
  // in the high half.
  MRESULT range = WinSendMsg(hbar, SBM_QUERYRANGE, 0, 0);
  EXPECT_EQ(SHORT1FROMMR(range), 0);
  EXPECT_EQ(SHORT2FROMMR(range), 100);
  // A click on the bar's right arrow, as the user would give it.
  EXPECT_TRUE(PmTriggerScrollBar(hbar, SB_LINERIGHT));
  // The queue is not run first: the notifications are already recorded when the trigger call
  // returns.
  auto got = seenOf(WM_HSCROLL);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].hwnd, client);
  EXPECT_EQ(SHORT2FROMMP(got[0].mp2), SB_LINERIGHT);
  EXPECT_EQ(SHORT2FROMMP(got.back().mp2), SB_ENDSCROLL);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hbar, SBM_QUERYPOS, 0, 0)), 10);  // unmoved until set
  // The bar merely reports the click; the program answers by setting the new position, here 18
  // instead of 10.
  WinSendMsg(hbar, SBM_SETPOS, MPFROMSHORT(18), 0);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hbar, SBM_QUERYPOS, 0, 0)), 18);
}

}  // namespace
