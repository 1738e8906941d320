// controls_test.cpp: the control messages -- list boxes (insert at the top, at the end and
// sorted, selection, texts, search, notifications, double clicks), multi-line entry fields
// (limit, transfer buffer export and import, 8-bit text), entry fields and buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/pm/pm_support.h"

using pmtest::seen;
using pmtest::seenOf;

namespace {

// Sends messages to list boxes, multi-line entry fields, entry fields and buttons and compares the
// replies, texts and notifications with fixed expectations. The fixture makes a fresh owner window
// for every test, make puts the controls into it, and seenOf returns the recorded messages of one
// kind. That record is shared, so a test clears it just before the action it examines. Sent
// messages are answered on return, while posted ones need PmProcessPending first. DblWP and its
// two globals serve the double-click test, where they stand in front of the list's own procedure.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    pmtest::start();
    // Drains what an earlier test may have left in the queue before the record is cleared; the
    // other way round, late messages would count as this test's own.
    PmProcessPending();
    seen.clear();
    hwnd = pmtest::makeRecordWindow(400, 300);
    ASSERT_NE(hwnd, NULLHANDLE);
  }
  void TearDown() override {
    // The handle is checked first because the window may already be gone. The queue is drained
    // afterwards so that nothing is left for the next test.
    if (WinIsWindow(0, hwnd)) WinDestroyWindow(hwnd);
    PmProcessPending();
  }
  // The test window is passed both as parent and as owner, so it receives the controls'
  // notifications. Every control gets the same place and size, and the double-click test depends
  // on the height of 200 for its coordinates.
  HWND make(PCSZ cls, ULONG style, ULONG id, PCSZ text = nullptr) {
    return WinCreateWindow(hwnd, cls, text, WS_VISIBLE | style, 10, 10, 300, 200, hwnd, HWND_TOP, id, nullptr, nullptr);
  }
  static std::string item(HWND list, SHORT i) {
    char buf[128];
    // The index travels in the low half of mp1 and the buffer size in the high half, so a text is
    // cut to 127 characters and its NUL.
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buf), MPFROMP(buf));
    return buf;
  }
  static std::vector<std::string> items(HWND list) {
    std::vector<std::string> out;
    LONG n = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
    for (SHORT i = 0; i < n; i++) out.push_back(item(list, i));
    return out;
  }
  HWND hwnd = 0;
};

TEST_F(Controls, ListBoxInsertsAtTopEndAndSorted) {
  HWND l = make(WC_LISTBOX, LS_HORZSCROLL, 103);
  struct Step {
    SHORT where;
    const char* text;
    LONG index;
  } steps[] = {
      {LIT_END, "middle", 0},          {LIT_END, "last", 1},    {0, "first", 0},
      {LIT_SORTASCENDING, "alpha", 0}, {99, "past the end", 4},
  };
  // The steps build on one another. After "middle" and "last", index 0 puts "first" on top;
  // "alpha" sorts before it and also lands at 0; index 99 lies beyond the four lines, so the text
  // is appended at 4.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(l, LM_INSERTITEM, MPFROMSHORT(s.where), MPFROMP(s.text))), s.index);
  }
  EXPECT_EQ(items(l), (std::vector<std::string>{"alpha", "first", "middle", "last", "past the end"}));
  // The reply is the number of lines left, 5 - 1 = 4. With "first" gone, index 1 is now "middle",
  // which gives the length 6 below.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(l, LM_DELETEITEM, MPFROMSHORT(1), 0)), 4);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(l, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(1), 0)), 6);
  char cut[4];
  // Four bytes hold three characters and the NUL, and the reply counts the characters copied, not
  // the full length of 6.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(l, LM_QUERYITEMTEXT, MPFROM2SHORT(1, sizeof cut), MPFROMP(cut))), 3);
  EXPECT_STREQ(cut, "mid");
  WinSendMsg(l, LM_DELETEALL, 0, 0);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(l, LM_QUERYITEMCOUNT, 0, 0)), 0);
}

TEST_F(Controls, StatusStyleListKeepsTheNewestLineOnTop) {
  HWND l = make(WC_LISTBOX, 0, 109);
  for (const char* line : {"one", "two", "three"}) {
    WinSendMsg(l, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP(line));
    WinSendMsg(l, LM_SETTOPINDEX, MPFROMSHORT(0), 0);
  }
  EXPECT_EQ(items(l), (std::vector<std::string>{"three", "two", "one"}));
  EXPECT_EQ(LONGFROMMR(WinSendMsg(l, LM_QUERYTOPINDEX, 0, 0)), 0);
}

TEST_F(Controls, ListBoxSelectionSearchAndNotification) {
  HWND l = make(WC_LISTBOX, 0, 105);
  for (const char* t : {"Apple", "banana", "cherry"}) WinSendMsg(l, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t));
  // With nothing selected the reply has to read as -1 both as a long and as its low short, since
  // callers may take either form.
  MRESULT none = WinSendMsg(l, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0);
  EXPECT_EQ(LONGFROMMR(none), -1);
  EXPECT_EQ((SHORT)SHORT1FROMMR(none), LIT_NONE);
  seen.clear();
  EXPECT_TRUE(WinSendMsg(l, LM_SELECTITEM, MPFROMSHORT(2), MPFROMLONG(TRUE)));
  EXPECT_EQ(LONGFROMMR(WinSendMsg(l, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)), 2);
  auto notes = seenOf(WM_CONTROL);
  ASSERT_FALSE(notes.empty());
  // The low half of mp1 is the control's id and the high half the notification code. Only the last
  // notification is checked, so earlier ones do no harm.
  EXPECT_EQ(SHORT1FROMMP(notes.back().mp1), 105);
  EXPECT_EQ(SHORT2FROMMP(notes.back().mp1), LN_SELECT);
  char sel[16];
  // The window text of a list box is the text of its selected line.
  WinQueryWindowText(l, sizeof sel, sel);
  EXPECT_STREQ(sel, "cherry");
  // LIT_NONE in place of an index clears the selection.
  WinSendMsg(l, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), 0);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(l, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)), -1);

  // Without flags the whole line must match, ignoring case: "apple" finds "Apple", but "err" finds
  // nothing. LSS_SUBSTRING finds "err" inside "cherry" at index 2, and LSS_CASESENSITIVE rejects
  // "apple".
  struct Find {
    USHORT flags;
    const char* text;
    LONG index;
  } finds[] = {{0, "apple", 0},
               {LSS_CASESENSITIVE, "apple", -1},
               {LSS_PREFIX, "ban", 1},
               {LSS_SUBSTRING, "err", 2},
               {0, "err", -1}};
  for (const Find& f : finds) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(l, LM_SEARCHSTRING, MPFROM2SHORT(f.flags, LIT_FIRST), MPFROMP(f.text))), f.index);
  }
}

TEST_F(Controls, MultipleSelectionIsWalkedFromEachFoundLine) {
  HWND l = make(WC_LISTBOX, LS_MULTIPLESEL, 104);
  for (const char* t : {"a", "b", "c", "d", "e"}) WinSendMsg(l, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t));
  for (SHORT i : {1, 3, 4}) WinSendMsg(l, LM_SELECTITEM, MPFROMSHORT(i), MPFROMLONG(TRUE));
  WinSendMsg(l, LM_SELECTITEM, MPFROMSHORT(4), MPFROMLONG(FALSE));
  std::vector<LONG> found;
  // Each query passes the index found last and gets the next selected line after it, so the walk
  // goes 1, 3 and then LIT_NONE, which ends it.
  for (LONG i = LONGFROMMR(WinSendMsg(l, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)); i != LIT_NONE;
       i = LONGFROMMR(WinSendMsg(l, LM_QUERYSELECTION, MPFROMSHORT(i), 0)))
    found.push_back(i);
  EXPECT_EQ(found, (std::vector<LONG>{1, 3}));
}

PFNWP gListNext = nullptr;
// Starts at -2, which is neither a line index nor the -1 of an empty selection, so a procedure
// that was never called can be told apart.
LONG gDblSelection = -2;
// Notes the selection at the moment the double click arrives. Returning without calling gListNext
// keeps the message from the list's own procedure, so no LN_ENTER goes out.
MRESULT EXPENTRY DblWP(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_BUTTON1DBLCLK) {
    gDblSelection = LONGFROMMR(WinSendMsg(h, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
    return MRFROMLONG(TRUE);
  }
  return gListNext(h, msg, mp1, mp2);
}

TEST_F(Controls, DoubleClickSelectsTheLineFirstThenReachesTheProcedure) {
  HWND l = make(WC_LISTBOX, 0, 103);
  for (const char* t : {"zero", "one", "two", "three"}) WinSendMsg(l, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t));
  PmProcessPending();
  // Without a subclass the list tells its owner LN_ENTER.
  seen.clear();
  // y counts from the bottom edge, so 195 in a list 200 high is 5 below the top, inside the first
  // line.
  PmDoubleClick(l, 20, 195);
  auto notes = seenOf(WM_CONTROL);
  bool entered = false;
  for (auto& n : notes) entered |= SHORT2FROMMP(n.mp1) == LN_ENTER;
  EXPECT_TRUE(entered);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(l, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)), 0);

  gListNext = WinSubclassWindow(l, DblWP);
  WinSendMsg(l, LM_SELECTITEM, MPFROMSHORT(3), MPFROMLONG(TRUE));
  seen.clear();
  PmDoubleClick(l, 20, 195);  // on the first line: its press selects it before the double click
  EXPECT_EQ(gDblSelection, 0);
  for (auto& n : seenOf(WM_CONTROL)) EXPECT_NE(SHORT2FROMMP(n.mp1), LN_ENTER);  // the subclass took it
}

TEST_F(Controls, MleLimitExportAndImport) {
  HWND e = make(WC_MLE, MLS_WORDWRAP | MLS_BORDER | MLS_VSCROLL, 107);
  WinSendMsg(e, MLM_SETTEXTLIMIT, MPFROMLONG(12), 0);
  // The text has 17 characters and the limit is 12, so the insertion is cut after "lin": 8
  // characters, the line end and 3 more.
  WinSendMsg(e, MLM_INSERT, MPFROMP("line one\nline two"), 0);
  LONG len = LONGFROMMR(WinSendMsg(e, MLM_QUERYTEXTLENGTH, 0, 0));
  EXPECT_EQ(len, 12);

  char buf[64];
  // The filler shows whether the export writes beyond the characters it reports.
  memset(buf, '#', sizeof buf);
  WinSendMsg(e, MLM_SETIMPORTEXPORT, MPFROMP(buf), MPFROMLONG(sizeof buf));
  IPT from = 0;
  // Both variables are read and updated by the export: from moves on from 0 to 12 while count
  // falls from 12 to 0.
  ULONG count = (ULONG)len;
  EXPECT_EQ(LONGFROMMR(WinSendMsg(e, MLM_EXPORT, MPFROMP(&from), MPFROMP(&count))), 12);
  EXPECT_EQ(std::string(buf, 12), "line one\nlin");
  EXPECT_EQ(buf[12], '#');  // no NUL is added: the caller puts it
  EXPECT_EQ(from, 12);
  EXPECT_EQ(count, 0u);

  // A small transfer buffer is never overrun: the export goes on where it stopped.
  char small[5];
  WinSendMsg(e, MLM_SETIMPORTEXPORT, MPFROMP(small), MPFROMLONG(sizeof small));
  from = 0;
  count = 12;
  std::string whole;
  // Twelve characters through five bytes take at least three calls. The bound of five passes makes
  // an export that stops advancing fail the test instead of hanging it.
  for (int i = 0; i < 5 && count > 0; i++) {
    LONG n = LONGFROMMR(WinSendMsg(e, MLM_EXPORT, MPFROMP(&from), MPFROMP(&count)));
    ASSERT_LE(n, 5);
    // Appends by the returned length, because the buffer holds no NUL to stop at.
    whole.append(small, (size_t)n);
  }
  EXPECT_EQ(whole, "line one\nlin");

  WinSendMsg(e, MLM_SETTEXTLIMIT, MPFROMLONG(-1), 0);
  WinSetWindowText(e, "");
  const char latin[] = "caf\xe9\xa0\xfc\nx";  // 8-bit text, a no-break space, a line end
  // The NUL is left out of the copy: the import goes by the length it is given, 8 bytes.
  memcpy(buf, latin, sizeof latin - 1);
  WinSendMsg(e, MLM_SETIMPORTEXPORT, MPFROMP(buf), MPFROMLONG(sizeof buf));
  IPT at = -1;
  EXPECT_EQ(LONGFROMMR(WinSendMsg(e, MLM_IMPORT, MPFROMP(&at), MPFROMLONG(sizeof latin - 1))), 8);
  char back[16];
  EXPECT_EQ(WinQueryWindowText(e, sizeof back, back), 8);
  EXPECT_STREQ(back, latin);
}

TEST_F(Controls, EntryFieldAndButtons) {
  HWND f = make(WC_ENTRYFIELD, ES_MARGIN, 31, "start");
  char buf[64];
  WinQueryWindowText(f, sizeof buf, buf);
  EXPECT_STREQ(buf, "start");
  WinSendMsg(f, EM_SETTEXTLIMIT, MPFROMSHORT(4), 0);
  // The limit of 4 also applies to text set by the program, not only to typed text.
  WinSetWindowText(f, "abcdefgh");
  WinQueryWindowText(f, sizeof buf, buf);
  EXPECT_STREQ(buf, "abcd");

  HWND push = make(WC_BUTTON, BS_PUSHBUTTON | BS_DEFAULT, 111, "Search");
  HWND check = make(WC_BUTTON, BS_AUTOCHECKBOX, 112, "~Check");
  seen.clear();
  WinSendMsg(push, BM_CLICK, 0, 0);
  EXPECT_TRUE(seenOf(WM_COMMAND).empty());  // a push button posts its command
  PmProcessPending();
  auto cmds = seenOf(WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(SHORT1FROMMP(cmds[0].mp1), 111);
  EXPECT_EQ(SHORT1FROMMP(cmds[0].mp2), CMDSRC_PUSHBUTTON);

  EXPECT_EQ(LONGFROMMR(WinSendMsg(check, BM_QUERYCHECK, 0, 0)), 0);
  // The box toggles itself from 0 to 1. Its WM_CONTROL is sent, so it is in the record without
  // draining the queue, unlike the push button's command.
  WinSendMsg(check, BM_CLICK, 0, 0);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(check, BM_QUERYCHECK, 0, 0)), 1);
  auto notes = seenOf(WM_CONTROL);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(SHORT1FROMMP(notes.back().mp1), 112);
  EXPECT_EQ(SHORT2FROMMP(notes.back().mp1), BN_CLICKED);
}

}  // namespace
