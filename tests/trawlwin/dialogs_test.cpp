// dialogs_test.cpp: window tests of trawl's keys and of its source dialogs: every accelerator,
// the Known Sources dialog's focus and first selection, surface, buttons and closing, and the
// Edit Source dialog's fields.
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "trawlwin.h"

namespace {

using Lines = std::vector<std::string>;

// Sends the message a click on the push button would cause. WinSendMsg returns only after the
// dialog has handled it, so callers can check the result on the next line.
void press(HWND dlg, ULONG id) { WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE)); }

// Gives an empty string for an empty field; text over 511 characters is cut to the buffer.
std::string item_text(HWND dlg, ULONG id) {
  char text[512] = "";
  WinQueryDlgItemText(dlg, id, sizeof text, text);
  return text;
}

}  // namespace

// Each table row prepares the window, presses one key in the query field and checks the effect.
// The six Ctrl letters appear in both cases, because Shift or Caps Lock changes the character that
// arrives; F2 comes by its virtual key with no character.
TEST_F(TrawlWindow, EveryAcceleratorSendsItsCommand) {
  struct key_case {
    USHORT fs, chr, vkey;
    std::function<void()> setup;
    std::function<bool()> happened;
  };
  // Asks for exactly one box, so a key that ran its command twice would fail as well.
  auto box_titled = [](const char* title) {
    return [title] { return responder.boxes.size() == 1 && responder.boxes[0].title == title; };
  };
  auto dialog_shown = [](ULONG id) { return [id] { return responder.dialogs == std::vector<ULONG>{id}; }; };
  auto close_list = [] {
    if (hwndSourceList != NULLHANDLE) WinSendMsg(hwndSourceList, WM_CLOSE, 0, 0);
  };
  // Ctrl+F is judged by an empty list of sources in use, which proves something only if a source
  // was there before the key.
  auto one_in_use = [this] {
    use_sources({"alpha"});
    WinSendMsg(hwndSourceList, WM_CLOSE, 0, 0);
    responder.dialogs.clear();
  };
  const key_case cases[] = {
      {KC_CTRL, 'l', 0, close_list, [] { return hwndSourceList != NULLHANDLE; }},
      {KC_CTRL, 'L', 0, close_list, [] { return hwndSourceList != NULLHANDLE; }},
      {KC_CTRL, 'u', 0, close_list, box_titled("Cannot Use a Source")},
      {KC_CTRL, 'U', 0, close_list, box_titled("Cannot Use a Source")},
      {KC_CTRL, 's', 0, close_list, box_titled("Cannot Stop Using a Source")},
      {KC_CTRL, 'S', 0, close_list, box_titled("Cannot Stop Using a Source")},
      {KC_CTRL, 'e', 0, close_list, box_titled("Cannot Edit a Source")},
      {KC_CTRL, 'E', 0, close_list, box_titled("Cannot Edit a Source")},
      {KC_CTRL, 'c', 0, close_list, dialog_shown(DLG_EDITSRC)},
      {KC_CTRL, 'C', 0, close_list, dialog_shown(DLG_EDITSRC)},
      {KC_CTRL, 'f', 0, one_in_use, [] { return lines(hwndSources).empty(); }},
      {KC_CTRL, 'F', 0, one_in_use, [] { return lines(hwndSources).empty(); }},
      {0, 0, VK_F2, close_list, dialog_shown(DLG_ABOUT)},
  };
  // Cancel declines the offer to list sources that Ctrl+E brings up when nothing is selected.
  responder.box_answer = MBID_CANCEL;
  for (const key_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.chr << " vkey " << c.vkey);
    c.setup();
    // Cleared after the setup, so that only what the key itself causes is counted.
    responder.boxes.clear();
    responder.dialogs.clear();
    PmPressKey(hwndQuery, c.fs, c.chr, c.vkey);
    PmProcessPending();
    EXPECT_TRUE(c.happened());
    // The letter never reaches the query field.
    char text[16];
    WinQueryWindowText(hwndQuery, sizeof text, text);
    EXPECT_STREQ(text, "");
  }
}

TEST_F(TrawlWindow, SearchButtonRunsTheSearch) {
  use_sources({"beta"});
  set_query("zebra");
  WinSendMsg(hwndSearch, BM_CLICK, 0, 0);
  PmProcessPending();
  // The status list keeps its newest line first, so back() is the oldest line there: the one
  // written when the search began.
  EXPECT_EQ(lines(hwndResults).size(), 2u);
  EXPECT_EQ(lines(hwndStatus).back(), "Searching on \"zebra\".");
}

TEST_F(TrawlWindow, KnownSourcesOpensWithTheFocusOnItsFirstSource) {
  // By keyboard alone: Ctrl+L, Down to the second source, Tab to Use Selected Source, Space.
  PmPressKey(hwndQuery, KC_CTRL, 'l', 0);
  PmProcessPending();
  ASSERT_NE(known_sources_list(), NULLHANDLE);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), known_sources_list());
  // List box items count from 0, and LIT_FIRST asks for the first selected one; Down then moves
  // the selection from 0 to 1.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(known_sources_list(), LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)), 0);
  PmPressKey(known_sources_list(), 0, 0, VK_DOWN);
  PmProcessPending();
  EXPECT_EQ(LONGFROMMR(WinSendMsg(known_sources_list(), LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)), 1);
  // The count of three depends on the tab order of the dialog's controls; a control added between
  // the list and Use Selected Source changes it.
  for (int i = 0; i < 3; i++) {  // Close, Edit Source, Use Selected Source
    PmPressKey(WinQueryFocus(HWND_DESKTOP), 0, 0, VK_TAB);
    PmProcessPending();
  }
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(hwndSourceList, IDB_USESOURCE));
  PmPressKey(WinQueryFocus(HWND_DESKTOP), 0, ' ', 0);
  PmProcessPending();
  // A refusal would have shown a box; none means that the selection made with Down reached the
  // command. Item 1 of alpha, beta, nosuch, servers is beta.
  EXPECT_TRUE(responder.boxes.empty());
  EXPECT_EQ(lines(hwndSources), (Lines{"beta"}));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndQuery);  // back to the question

  // Reopened by Create a New Source, the first source is selected as well.
  responder.on_dialog = [](HWND dlg, ULONG id) {
    if (id == DLG_EDITSRC) press(dlg, IDB_CANCEL);
  };
  command(IDM_NEWSOURCE);
  PmProcessPending();
  // The selection was last moved to item 1, so 0 here shows that opening the list sets it afresh.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(known_sources_list(), LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)), 0);
}

// The double click lands on the dialog itself and not on a list item, so the source used must come
// from the selection. Item 2 is nosuch.
TEST_F(TrawlWindow, DoubleClickOnTheKnownSourcesSurfaceUsesTheSelectedSource) {
  command(IDM_LISTSOURCES);
  select_line(known_sources_list(), 2);
  SWP list;
  WinQueryWindowPos(known_sources_list(), &list);
  // Above the list box, inside the dialog: the dialog's own surface.
  RECTL rcl;
  WinQueryWindowRect(hwndSourceList, &rcl);
  // Window coordinates start at the bottom left, so y + cy is the row just above the list box.
  // With y 40 and cy 100 the click goes to row 141, and the dialog must be at least 143 high for
  // that row to lie inside it.
  ASSERT_GT(rcl.yTop - (list.y + list.cy), 2);
  PmDoubleClick(hwndSourceList, list.x + 4, list.y + list.cy + 1);
  PmProcessPending();
  EXPECT_EQ(lines(hwndSources), (Lines{"nosuch"}));
}

TEST_F(TrawlWindow, KnownSourcesClosesByButtonAndByWindowClose) {
  command(IDM_LISTSOURCES);
  // The handle is kept because closing resets hwndSourceList, and WinIsWindow needs the old value
  // to tell that the window was really destroyed and not just hidden.
  HWND dlg = hwndSourceList;
  press(dlg, IDB_CLOSESOURCES);
  PmProcessPending();
  EXPECT_EQ(hwndSourceList, NULLHANDLE);
  EXPECT_FALSE(WinIsWindow(hab, dlg));

  // Opened a second time to close it by the other route, which must leave the same state as the
  // button.
  command(IDM_LISTSOURCES);
  dlg = hwndSourceList;
  WinSendMsg(dlg, WM_CLOSE, 0, 0);
  PmProcessPending();
  EXPECT_EQ(hwndSourceList, NULLHANDLE);
  EXPECT_FALSE(WinIsWindow(hab, dlg));
  // With the dialog closed, Use Source refuses.
  command(IDM_USESOURCE);
  ASSERT_EQ(responder.boxes.size(), 1u);
  EXPECT_EQ(responder.boxes[0].title, "Cannot Use a Source");
}

TEST_F(TrawlWindow, DeletingASourceInUseKeepsItsNameUntilTheListIsRebuilt) {
  use_sources({"beta"});
  // The handler runs while the confirmation dialog is up and answers it; press returns once the
  // deletion is over, so the lists can be read straight away.
  responder.on_dialog = [](HWND dlg, ULONG id) {
    if (id == DLG_DELOK) press(dlg, DID_OK);
  };
  select_line(known_sources_list(), 1);
  press(hwndSourceList, IDB_DELSOURCE);
  EXPECT_EQ(lines(known_sources_list()), (Lines{"alpha", "nosuch", "servers"}));
  EXPECT_EQ(lines(hwndSources), (Lines{"beta"}));
  // Flushing rebuilds the list of sources in use, and only then does the deleted name go.
  command(IDM_FLUSHSOURCES);
  EXPECT_TRUE(lines(hwndSources).empty());

  // STOP! keeps the file and the record.
  responder.on_dialog = [](HWND dlg, ULONG id) {
    if (id == DLG_DELOK) press(dlg, DID_CANCEL);
  };
  select_line(known_sources_list(), 0);
  press(hwndSourceList, IDB_DELSOURCE);
  EXPECT_EQ(lines(known_sources_list()), (Lines{"alpha", "nosuch", "servers"}));
  // The source files lie in the current directory, so a bare name is enough to see that alpha's is
  // still there.
  EXPECT_EQ(access("alpha.src", F_OK), 0);
}

// The fields are read inside the handler, since they are gone once OK has closed the dialog; the
// checks wait until the command returns. The order of the field ids must match the order of the
// expected values below.
TEST_F(TrawlWindow, EditSourceShowsEveryFieldAndCutsOverlongValues) {
  command(IDM_LISTSOURCES);
  select_line(known_sources_list(), 0);
  std::vector<std::string> shown;
  std::string typed_after_keys;
  responder.on_dialog = [&](HWND dlg, ULONG id) {
    if (id != DLG_EDITSRC) return;
    for (ULONG field : {IDE_DBNAME, IDE_IPNAME, IDE_IPADDRESS, IDE_COST, IDE_TCPPORT, IDE_VERSION, IDE_COSTUNIT,
                        IDE_MAINTAINER, IDE_DESCRIPTION, IDE_FILENAME})
      shown.push_back(item_text(dlg, field));
    // Enter and Tab are kept out of the fields.
    HWND cost = WinWindowFromID(dlg, IDE_COST);
    // Both keys carry a character as well as a virtual key, 13 and 9, which would show up in the
    // text if the field took them in.
    PmPressKey(cost, 0, 13, VK_NEWLINE);
    PmPressKey(cost, 0, 9, VK_TAB);
    typed_after_keys = item_text(dlg, IDE_COST);
    WinSetDlgItemText(dlg, IDE_MAINTAINER, std::string(300, 'm').c_str());
    press(dlg, DID_OK);
  };
  command(IDM_EDITSOURCE);
  EXPECT_EQ(shown, (Lines{"alpha", "", "127.0.0.1", "0.00", std::to_string(weir.port), "3", ":free", "tests",
                          "The alpha database of the window tests.", "alpha"}));
  EXPECT_EQ(typed_after_keys, "0.00");
  // The 300 typed letters are cut to the record's array less its terminating zero, which the file
  // check below fixes at 127.
  EXPECT_EQ(strlen(sources[0]->maintainer), sizeof sources[0]->maintainer - 1);
  EXPECT_NE(read_file("alpha.src").find(":maintainer \"" + std::string(127, 'm') + "\"\n"), std::string::npos);
  EXPECT_EQ(EditSrcReturn, 1);
}

// The name is turned into no-such-dir/beta.src, and opening it for writing fails because the
// directory does not exist. The record in memory still takes the typed values, and EditSrcReturn
// is 1 just as after a successful save.
TEST_F(TrawlWindow, EditSourceSaveToAnUnwritableFileKeepsTheTypedValues) {
  command(IDM_LISTSOURCES);
  select_line(known_sources_list(), 1);
  responder.on_dialog = [](HWND dlg, ULONG id) {
    if (id != DLG_EDITSRC) return;
    WinSetDlgItemText(dlg, IDE_FILENAME, "no-such-dir/beta");
    WinSetDlgItemText(dlg, IDE_COST, "1.50");
    press(dlg, DID_OK);
  };
  command(IDM_EDITSOURCE);
  ASSERT_EQ(responder.boxes.size(), 1u);
  EXPECT_EQ(responder.boxes[0].text, "Did you specifiy a filename that was too long?");
  EXPECT_EQ(responder.boxes[0].title, "Error opening file 'no-such-dir/beta.src' to write.");
  // The box belongs to the frame, not to the edit dialog.
  EXPECT_EQ(responder.boxes[0].owner, hwndFrame);
  // The same words go to the status list, whose first line is the newest.
  EXPECT_EQ(lines(hwndStatus).front(), "Error opening file 'no-such-dir/beta.src' to write.");
  EXPECT_EQ(EditSrcReturn, 1);
  EXPECT_STREQ(sources[1]->cost, "1.50");
  EXPECT_STREQ(sources[1]->filename, "no-such-dir/beta");
}
