// mainwnd_test.cpp: window tests of trawl's frame: the message boxes of the commands, the child
// layout (the status list's newest line uncovered), the results list's fixed-pitch font, the
// painted labels, keys, menus, the About and Document Viewers dialogs and Help.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "trawlwin.h"

namespace {

using Lines = std::vector<std::string>;

// Acts as a click on a dialog's push button; the message is handled before the call returns.
void press(HWND dlg, ULONG id) { WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE)); }

// Lists the sources and takes away the selection the list opens with.
void list_unselected() {
  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_LISTSOURCES), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  // The list opens with its first source selected, so without this the "nothing selected" cases
  // would act on alpha instead of being refused.
  WinSendMsg(WinWindowFromID(hwndSourceList, IDL_SOURCELIST), LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMLONG(FALSE));
}

// One row of the refusal table. The action must raise exactly one box; text, title and style are
// what that box must show, and the name marks the row in a failure report.
struct box_case {
  const char* name;
  std::function<void()> action;
  const char* text;
  const char* title;
  ULONG style;
};

}  // namespace

// The rows run in order in one window and inherit what earlier rows left open or selected. A row
// that depends on the Known Sources list therefore sets its state itself, and the search, which
// puts a source in use, comes last.
TEST_F(TrawlWindow, EachCommandRefusalShowsItsMessageBox) {
  auto close_list = [] {
    if (hwndSourceList != NULLHANDLE) WinSendMsg(hwndSourceList, WM_CLOSE, 0, 0);
  };
  const char* no_known = "No sources have been selected.\nList sources (^L) and select one first.";
  const char* no_doc = "No document has been selected.\nClick on a headline first to select it.";
  const box_case cases[] = {
      {"use, Known Sources closed",
       [&] {
         close_list();
         command(IDM_USESOURCE);
       },
       no_known, "Cannot Use a Source", MB_OK},
      {"use, nothing selected",
       [] {
         list_unselected();
         command(IDM_USESOURCE);
       },
       no_known, "Cannot Use a Source", MB_OK},
      {"stop using, nothing selected", [] { command(IDM_STOPSOURCE); },
       "No sources have been selected.\nSelect one from the \"Look in these Sources\" window.",
       "Cannot Stop Using a Source", MB_OK},
      {"edit, nothing selected",
       [] {
         list_unselected();
         command(IDM_EDITSOURCE);
       },
       "No sources have been selected.\nList sources and select one first.\nDo you want to list sources?",
       "Cannot Edit a Source", MB_OKCANCEL},
      {"delete, nothing selected",
       [] {
         list_unselected();
         press(hwndSourceList, IDB_DELSOURCE);
       },
       no_known, "Cannot Delete a Source", MB_OK},
      {"feedback, no headline selected", [] { command(IDM_USEDOC); }, no_doc,
       "Cannot Use a Document for Relevance Feedback", MB_OK},
      {"feedback removal, nothing selected", [] { command(IDM_STOPDOC); },
       "No relevance feedback document has been selected.\nClick on a document first to select one.",
       "Cannot Remove a Document for Relevance Feedback", MB_OK},
      {"display, no headline selected", [] { command(IDM_DISPLAYDOC); }, no_doc, "Cannot Display a Document", MB_OK},
      {"diagnostics of a search",
       [this] {
         // This box comes out of a search that ran, not from a missing selection: nosuch is listed
         // as a source, but its database is unknown.
         use_sources({"nosuch"});
         set_query("zebra");
         command(ID_SEARCH);
       },
       "Code: DB, Unknown database: nosuch", "Problem with a Source:", MB_OK},
  };
  for (const box_case& c : cases) {
    SCOPED_TRACE(c.name);
    responder.boxes.clear();
    // Cancel matters for the edit row, the only one that asks a question; OK would go on to list
    // the sources.
    responder.box_answer = MBID_CANCEL;
    c.action();
    // Stops the test here, because the next line reads the first box and must not do so in an
    // empty vector.
    ASSERT_EQ(responder.boxes.size(), 1u);
    const seen_box& box = responder.boxes[0];
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.title, c.title);
    EXPECT_EQ(box.style, c.style);
    EXPECT_EQ(box.id, ID_MSGBOX);
    EXPECT_EQ(box.parent, HWND_DESKTOP);
    EXPECT_EQ(box.owner, hwndFrame);
  }
}

// Runs the same command twice from the same start, changing only the answer. The boxes are not
// cleared in between, so the second run brings the count to 2.
TEST_F(TrawlWindow, EditWithoutASelectionListsTheSourcesOnlyOnOk) {
  responder.box_answer = MBID_CANCEL;
  command(IDM_EDITSOURCE);
  ASSERT_EQ(responder.boxes.size(), 1u);
  EXPECT_EQ(hwndSourceList, NULLHANDLE);
  // After Cancel no source has been loaded either, so the refusal did no hidden work.
  EXPECT_EQ(sources_loaded, 0);

  responder.box_answer = MBID_OK;
  command(IDM_EDITSOURCE);
  ASSERT_EQ(responder.boxes.size(), 2u);
  ASSERT_NE(hwndSourceList, NULLHANDLE);
  EXPECT_EQ(lines(known_sources_list()), (Lines{"alpha", "beta", "nosuch", "servers"}));
  // OK only lists the sources; it does not go on to open the edit dialog, though the list now has
  // entries.
  EXPECT_TRUE(responder.dialogs.empty());
}

// Positions count from the bottom left corner, so terms with h keep a distance from the top edge.
// In a client of 600 by 400, the query field starts at row 330 and is 50 high, which leaves 20
// rows above it for its label. Documents spans columns 5 to 289 and sources starts at 300.
TEST_F(TrawlWindow, ChildrenArePlacedFromTheClientSize) {
  RECTL rcl;
  WinQueryWindowRect(hwndClient, &rcl);
  LONG w = rcl.xRight, h = rcl.yTop;
  ASSERT_GT(w, 200);
  ASSERT_GT(h, 200);
  struct place {
    HWND hwnd;
    LONG x, y, cx, cy;
  };
  const place table[] = {
      {hwndStatus, 70, 1, w - 75, 30},
      {hwndQuery, 5, h - 70, w - 95, 50},
      {hwndResults, 5, 31, w - 10, h - 205},
      {hwndDocuments, 5, h - 151, w / 2 - 15, 60},
      {hwndSources, w / 2, h - 151, w / 2 - 5, 60},
      {hwndSearch, w - 83, h - 40, 80, 30},
      {hwndSrcbut, w - 88, h - 80, 85, 30},
  };
  for (const place& p : table) {
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(p.hwnd, &swp));
    EXPECT_EQ(swp.x, p.x) << p.hwnd;
    EXPECT_EQ(swp.y, p.y) << p.hwnd;
    EXPECT_EQ(swp.cx, p.cx) << p.hwnd;
    EXPECT_EQ(swp.cy, p.cy) << p.hwnd;
  }
  EXPECT_EQ(lines(hwndStatus), (Lines{"Status messages will appear here."}));
  char text[32];
  WinQueryWindowText(hwndSearch, sizeof text, text);
  EXPECT_STREQ(text, "Search");
  WinQueryWindowText(hwndSrcbut, sizeof text, text);
  EXPECT_STREQ(text, "Sources");
  WinQueryWindowText(WinWindowFromID(hwndFrame, FID_TITLEBAR), sizeof text, text);
  EXPECT_STREQ(text, "Trawl, Version 1.1");
  EXPECT_EQ(WinWindowFromID(hwndClient, ID_RESULTS), hwndResults);
  EXPECT_EQ(WinWindowFromID(hwndClient, ID_STATUS), hwndStatus);
}

TEST_F(TrawlWindow, NothingCoversTheStatusListsNewestLine) {
  SendToStatus(const_cast<char*>("Newest line WWWW gggg"), 0);
  PmProcessPending();
  SWP status, results;
  ASSERT_TRUE(WinQueryWindowPos(hwndStatus, &status));
  ASSERT_TRUE(WinQueryWindowPos(hwndResults, &results));
  // The upper edge of the status list may touch the lower edge of the results but not pass it: 1 +
  // 30 is 31, just where the results start.
  EXPECT_LE(status.y + status.cy, results.y);
  // The top rows of the status list, where its newest line is, look in the main window exactly
  // as the list alone draws them.
  int differing = 0;
  // Compares 8 rows of 22 columns, 176 points in all. Adding the list's position turns its own
  // coordinates into those of the client, so each pair is the same spot, and a sibling lying over
  // the list would make them differ.
  for (LONG y = status.cy - 1; y >= status.cy - 8; y--)
    for (LONG x = 2; x < 200; x += 9)
      differing += PmQueryWindowPel(hwndClient, status.x + x, status.y + y) != PmQueryWindowPel(hwndStatus, x, y);
  EXPECT_EQ(differing, 0);
}

// The horizontal extent (first and last column with ink) of each text line of a picture of a list
// box, top first; `rgb` is its PPM file (P6, maxval 255). Ink: dark pixels away from the frame.
std::vector<std::pair<int, int>> ink_extents(const std::string& rgb) {
  // Bad input gives an empty result, which the caller's check on the number of lines then reports.
  std::vector<std::pair<int, int>> lines;
  int width = 0, height = 0, maxval = 0, used = 0;
  // sscanf does not count %n, so a full header gives 3, and `used` holds the header's length in
  // bytes. The pixels start one byte later, after the single white space that ends a PPM header.
  if (sscanf(rgb.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &used) != 3 || maxval != 255) return lines;
  const unsigned char* pixels = reinterpret_cast<const unsigned char*>(rgb.data()) + used + 1;
  // Checked before any pixel is read: a 100 by 50 picture needs 15000 bytes after the header, and
  // a shorter file would be read past its end.
  if (rgb.size() < static_cast<size_t>(used + 1 + width * height * 3)) return lines;
  bool in_line = false;
  // Three pixels are left out on each side, and 20 at the right, so that the border does not count
  // as ink.
  for (int y = 3; y < height - 3; y++) {
    int first = -1, last = -1;
    for (int x = 3; x < width - 20; x++) {
      const unsigned char* p = pixels + (y * width + x) * 3;
      // A pixel is ink when its three channels add up to less than 384, that is, when they average
      // under 128. `last` follows each dark pixel while `first` stays at the leftmost.
      if (p[0] + p[1] + p[2] < 3 * 128) last = x, first = first < 0 ? x : first;
    }
    // A row without ink ends the current text line. Ink in rows 10 to 20 and 25 to 35 gives two
    // entries, however wide each row is.
    if (first < 0) {
      in_line = false;
      continue;
    }
    if (!in_line) lines.emplace_back(first, last);
    in_line = true;
    // Each further row of the band can only widen its extent, so the result covers the widest
    // reach of all its rows.
    lines.back().first = std::min(lines.back().first, first);
    lines.back().second = std::max(lines.back().second, last);
  }
  return lines;
}

TEST_F(TrawlWindow, TheResultsListShowsAFixedPitchFont) {
  // Ten narrow and ten wide letters take the same width in a fixed-pitch font; in a
  // proportional one the narrow line is a third as wide or less. (Letters of one piece each,
  // so that every line is one band of rows.)
  SendToResults(const_cast<char*>("llllllllll"));
  SendToResults(const_cast<char*>("WWWWWWWWWW"));
  PmProcessPending();
  // The window can be saved only as a PNG, so pngtopnm, which must be installed, turns it into the
  // plain pixels that ink_extents reads.
  std::string png = work_dir + "/results.png", ppm = work_dir + "/results.ppm";
  ASSERT_TRUE(PmSaveWindowImage(hwndResults, png.c_str()));
  ASSERT_EQ(system(("pngtopnm " + png + " > " + ppm).c_str()), 0);
  std::vector<std::pair<int, int>> lines = ink_extents(read_file(ppm));
  ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
  // Both columns are part of the ink, hence the + 1: columns 5 to 84 are 80 wide.
  double narrow = lines[0].second - lines[0].first + 1, wide = lines[1].second - lines[1].first + 1;
  // Guards the ratio below, which would mean little if hardly any ink had been found.
  EXPECT_GT(wide, 40);
  // Not 1, because a narrow letter does not fill its cell and the line loses a little at both
  // ends. With 74 against 80 pixels the ratio is 0.925, which passes.
  EXPECT_GT(narrow / wide, 0.8) << narrow << " against " << wide;

  // What is not "POINTS.FACE" is refused.
  for (const char* text : {"Courier", "10.", ".Courier", "x10.Courier", "0.Courier"})
    EXPECT_FALSE(
        WinSetPresParam(hwndResults, PP_FONTNAMESIZE, static_cast<ULONG>(strlen(text) + 1), const_cast<char*>(text)))
        << text;
  // The value is well formed, and 11 is its length with the terminating zero, so the refusal is
  // due to the parameter's id alone.
  EXPECT_FALSE(WinSetPresParam(hwndResults, PP_FONTNAMESIZE + 1, 11, const_cast<char*>("10.Courier")));
}

TEST_F(TrawlWindow, ClientPaintsWhiteWithBrownLabels) {
  // Forces a complete repaint before any pixel is read, so the result does not depend on what was
  // drawn earlier.
  WinInvalidateRect(hwndClient, nullptr, FALSE);
  WinUpdateWindow(hwndClient);
  PmProcessPending();
  HPS hps = WinGetPS(hwndClient);
  RECTL rcl;
  WinQueryWindowRect(hwndClient, &rcl);
  // "Status:" is drawn from (5, 5) in the bottom-left corner, left of the status list.
  POINTL corner = {2, 2};
  EXPECT_EQ(GpiQueryPel(hps, &corner), PM_RGB(255, 255, 255));
  // Tells whether the rectangle holds any pixel that is not white. The upper bounds are not
  // included, and -1 is passed over because it is no colour.
  auto brown_in = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
    for (LONG y = y0; y < y1; y++)
      for (LONG x = x0; x < x1; x++) {
        POINTL pt = {x, y};
        LONG pel = GpiQueryPel(hps, &pt);
        if (pel != PM_RGB(255, 255, 255) && pel != -1) return true;
      }
    return false;
  };
  EXPECT_TRUE(brown_in(5, 5, 60, 20));                          // "Status:"
  EXPECT_TRUE(brown_in(5, rcl.yTop - 15, 80, rcl.yTop - 2));    // "Tell me about:"
  EXPECT_TRUE(brown_in(5, rcl.yTop - 85, 60, rcl.yTop - 72));   // "Similar to:"
  // The query field ends 20 rows below the top edge, so these three rows are the first above it.
  // In a client 400 high they are rows 380 to 382, and they must stay white.
  EXPECT_FALSE(brown_in(5, rcl.yTop - 20, 60, rcl.yTop - 17));  // below "Tell me about:", above the query field
  WinReleasePS(hps);
}

// The keys build on each other: Ctrl+L opens the list, Ctrl+U needs a selection in it, and Ctrl+S
// needs one in the list of sources in use. The letters come in either case.
TEST_F(TrawlWindow, KeysAndMenusReachTheCommands) {
  PmPressKey(hwndQuery, KC_CTRL, 'l', 0);
  PmProcessPending();
  ASSERT_NE(hwndSourceList, NULLHANDLE);
  select_line(known_sources_list(), 0);
  PmPressKey(hwndQuery, KC_CTRL, 'U', 0);
  PmProcessPending();
  EXPECT_EQ(lines(hwndSources), (Lines{"alpha"}));
  select_line(hwndSources, 0);
  PmPressKey(hwndQuery, KC_CTRL, 's', 0);
  PmProcessPending();
  EXPECT_TRUE(lines(hwndSources).empty());

  // F2 and the About item of the system menu open the About box.
  std::string about_text;
  // The text is copied while the dialog is up, and the press ends it; the checks follow once the
  // key has been processed.
  responder.on_dialog = [&](HWND dlg, ULONG id) {
    char text[64];
    WinQueryDlgItemText(dlg, IDT_ABOUTTEXT, sizeof text, text);
    about_text = text;
    if (id == DLG_ABOUT) press(dlg, IDB_OK);
  };
  PmPressKey(hwndQuery, 0, 0, VK_F2);
  PmProcessPending();
  EXPECT_EQ(responder.dialogs, (std::vector<ULONG>{DLG_ABOUT}));
  EXPECT_EQ(about_text, "Trawl, Version 1.1");

  HWND sysmenu = WinWindowFromID(hwndFrame, FID_SYSMENU);
  ASSERT_NE(sysmenu, NULLHANDLE);
  char item[64] = "";
  // The first short picks the item and the second gives the size of the buffer. In the returned
  // text the tilde marks the mnemonic and the tab sets off the key's name.
  WinSendMsg(sysmenu, MM_QUERYITEMTEXT, MPFROM2SHORT(IDM_ABOUT, sizeof item), MPFROMP(item));
  EXPECT_STREQ(item, "~About...\tF2");
  HWND menu = WinWindowFromID(hwndFrame, FID_MENU);
  ASSERT_NE(menu, NULLHANDLE);
  WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(IDM_FLUSHSOURCES, sizeof item), MPFROMP(item));
  EXPECT_STREQ(item, "~Flush Window:  Stop Using All Sources\tCtrl+F");
}

TEST_F(TrawlWindow, DocumentViewersDialogShowsAndSavesTheTable) {
  std::string first_type;
  responder.on_dialog = [&](HWND dlg, ULONG id) {
    if (id != DLG_VIEWERS) return;
    char text[64];
    WinQueryDlgItemText(dlg, IDE_VIEWERFIRST, sizeof text, text);
    first_type = text;
    // The entry fields have consecutive ids, two to a row: type, then viewer. Offsets 2 and 3 are
    // thus the second row, which is the second line of the saved file; the first row is left as it
    // was.
    WinSetDlgItemText(dlg, IDE_VIEWERFIRST + 2, "GIF");
    WinSetDlgItemText(dlg, IDE_VIEWERFIRST + 3, "ogle");
    press(dlg, IDB_OK);
  };
  command(IDM_VIEWERS);
  EXPECT_EQ(responder.dialogs, (std::vector<ULONG>{DLG_VIEWERS}));
  EXPECT_EQ(first_type, "TEXT");
  EXPECT_EQ(read_file("viewers.txt"),
            " TEXT trawl-standin-viewer\n GIF ogle\n none none\n none none\n none none\n none none\n");
}

TEST_F(TrawlWindow, HelpOpensTheHelpDocumentWithTheDesktopOpener) {
  write_file("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + work_dir + "/viewer-args.tmp\"\nmv \"" + work_dir +
                             "/viewer-args.tmp\" \"" + work_dir + "/viewer-args.txt\"\n");
  chmod("xdg-open", 0755);
  // Wherever the build directory is, the project's help document is found.
  char help[PATH_MAX];
  ASSERT_TRUE(find_help_document(help, sizeof help));
  EXPECT_EQ(help[0], '/');
  // The path depends on the build directory, so the document is recognised by its contents
  // instead.
  EXPECT_EQ(read_file(help), read_file(TRAWL_HELP_SOURCE));
  testing::internal::CaptureStdout();
  PmPressKey(hwndQuery, 0, 0, VK_F1);
  PmProcessPending();
  // A failed start would write its message to standard output, as the next test shows, so silence
  // means that the opener was started.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(viewer_arguments(), (Lines{help}));
}

TEST_F(TrawlWindow, HelpWithoutAnOpenerWritesItsMessage) {
  // Replaces the whole search path; this test puts no opener script into the directory, so the
  // lookup fails.
  setenv("PATH", work_dir.c_str(), 1);  // no xdg-open anywhere
  testing::internal::CaptureStdout();
  command(IDM_HELPINDEX);
  // The message goes to standard output without a line end, and no message box appears.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to open Help File 'WAIS.INF'");
  EXPECT_TRUE(responder.boxes.empty());
}
