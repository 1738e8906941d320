// search_test.cpp: window tests of trawl's sources, search, retrieval, taking in a retrieved
// source description and relevance feedback, driven through the main window's commands.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "trawlwin.h"

namespace {

using Lines = std::vector<std::string>;

// weir scores 1000 x weight / best weight; a seed word found c times in a document weighs
// (1 + ln c) times the word's rarity, which is the same for every document of one database.
long weir_score(int count, int best) { return std::lround(1000.0 * (1 + std::log(count)) / (1 + std::log(best))); }

// Mirrors a line of the results list: score and byte size, each padded with zeros to at least four
// digits, then three spaces and the headline. apple.txt holds 87 bytes, so as best match it gives
// "1000 0087   Apple orchard notes".
std::string result_line(long score, size_t size, const char* headline) {
  char line[256];
  snprintf(line, sizeof line, "%04ld %04ld   %s", score, static_cast<long>(size), headline);
  return line;
}

// The expected size is the byte count of the file that weir was given, so changing a document's
// text in the fixture needs no change here.
size_t size_of(const std::string& path) { return TrawlWindowFiles::read(path).size(); }

}  // namespace

// The table index of a source equals its line in this list: 0 alpha, 1 beta, 2 nosuch, 3 servers.
// The other tests rely on that order when they look into sources[]. The fixture's notes.txt must
// not appear, as it has no .src ending.
TEST_F(TrawlWindow, ListSourcesListsTheSrcFilesOnceAndTheButtonReopens) {
  command(IDM_LISTSOURCES);
  ASSERT_NE(hwndSourceList, NULLHANDLE);
  EXPECT_EQ(lines(known_sources_list()), (Lines{"alpha", "beta", "nosuch", "servers"}));
  HWND first = hwndSourceList;

  // A file added on disk is not listed: the directory is read once per run. The Sources button
  // behaves like List Sources and opens the dialog anew.
  write_file("aardvark.src", src_text("alpha"));
  // Clicking while the dialog is open must destroy the old window and create another. That is why
  // the handle is compared and the old one is checked with WinIsWindow, besides the contents.
  WinSendMsg(hwndSrcbut, BM_CLICK, 0, 0);
  PmProcessPending();
  ASSERT_NE(hwndSourceList, NULLHANDLE);
  EXPECT_NE(hwndSourceList, first);
  EXPECT_FALSE(WinIsWindow(hab, first));
  EXPECT_EQ(lines(known_sources_list()), (Lines{"alpha", "beta", "nosuch", "servers"}));
  EXPECT_TRUE(responder.boxes.empty());
}

TEST_F(TrawlWindow, UseSourceFromTheDialogPutsItInUse) {
  command(IDM_LISTSOURCES);
  // An old result is planted first. Without it the later check for an empty results list would
  // pass even if using a source cleared nothing.
  SendToResults(const_cast<char*>("an old result"));
  select_line(known_sources_list(), 1);
  WinSendMsg(hwndSourceList, WM_COMMAND, MPFROMSHORT(IDB_USESOURCE), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  EXPECT_EQ(lines(hwndSources), (Lines{"beta"}));
  EXPECT_TRUE(lines(hwndResults).empty());
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndQuery);
  ASSERT_NE(sources[1], nullptr);
  EXPECT_EQ(sources[1]->selected, 1);
  EXPECT_EQ(sources[0]->selected, 0);

  // The menu command works on the same selection as the dialog's button. Alpha is put in use after
  // beta but listed before it, so the list follows the table and not the order of use.
  select_line(known_sources_list(), 0);
  command(IDM_USESOURCE);
  EXPECT_EQ(lines(hwndSources), (Lines{"alpha", "beta"}));
}

TEST_F(TrawlWindow, StopUsingAndFlushRefillTheSourcesList) {
  use_sources({"alpha", "beta", "servers"});
  ASSERT_EQ(lines(hwndSources), (Lines{"alpha", "beta", "servers"}));
  select_line(hwndSources, 1);
  command(IDM_STOPSOURCE);
  EXPECT_EQ(lines(hwndSources), (Lines{"alpha", "servers"}));

  // A double click on a line of the list stops using that source at once.
  RECTL rcl;
  WinQueryWindowRect(hwndSources, &rcl);
  // Window coordinates grow upwards from the lower left corner, so yTop - 6 is six units below the
  // upper edge, on the first line. With alpha and servers listed the click hits alpha, and servers
  // remains.
  PmDoubleClick(hwndSources, 10, rcl.yTop - 6);
  PmProcessPending();
  EXPECT_EQ(lines(hwndSources), (Lines{"servers"}));

  SendToResults(const_cast<char*>("an old result"));
  command(IDM_FLUSHSOURCES);
  EXPECT_TRUE(lines(hwndSources).empty());
  EXPECT_TRUE(lines(hwndResults).empty());
  // The fixture writes four source files, so indexes 0 to 3 cover the whole table.
  for (int i = 0; i < 4; i++) EXPECT_EQ(sources[i]->selected, 0);
}

TEST_F(TrawlWindow, SearchListsMergedResultsAndItsStatusLines) {
  use_sources({"alpha", "beta"});
  set_query("zebra");
  command(ID_SEARCH);

  // Scores are relative to the best document of each database, so the best of both get 1000: apple
  // with three zebras and banana with two. Berry has one against two, 1000 / 1.693 = 591, and
  // avocado one against three, 1000 / 2.099 = 477. The merged list is ordered by score, and at the
  // tie alpha's document comes before beta's.
  EXPECT_EQ(lines(hwndResults),
            (Lines{result_line(1000, size_of(data_dir + "/alpha/apple.txt"), "Apple orchard notes"),
                   result_line(1000, size_of(data_dir + "/beta/banana.txt"), "Banana shipping list"),
                   result_line(weir_score(1, 2), size_of(data_dir + "/beta/berry.txt"), "Berry picking guide"),
                   result_line(weir_score(1, 3), size_of(data_dir + "/alpha/avocado.txt"), "Avocado ripening table")}));
  // New status lines go in at the top, so the expected list reads backwards in time: the query
  // line is last, and above it stand six lines for each of the two sources searched.
  EXPECT_EQ(lines(hwndStatus),
            (Lines{"Number of responses: 2.", "Reading Search Response.", "Waiting for server to send data . . .",
                   "Connection open, sending query . . .", "Initiating Connection . . .", "Connecting to Server ''.",
                   "Number of responses: 2.", "Reading Search Response.", "Waiting for server to send data . . .",
                   "Connection open, sending query . . .", "Initiating Connection . . .", "Connecting to Server ''.",
                   "Searching on \"zebra\"."}));
  EXPECT_TRUE(responder.boxes.empty());
}

TEST_F(TrawlWindow, EnterInTheQueryFieldSearchesAndInsertsNothing) {
  use_sources({"alpha"});
  set_query("zebra");
  // A key flag of 0 stands for the press. The text is read back afterwards because an entry field
  // that handled the key itself could put a line break into the query.
  PmPressKey(hwndQuery, 0, 13, VK_NEWLINE);
  PmProcessPending();
  char text[128];
  WinQueryWindowText(hwndQuery, sizeof text, text);
  EXPECT_STREQ(text, "zebra");
  EXPECT_EQ(lines(hwndResults).size(), 2u);
  Lines status = lines(hwndStatus);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back(), "Searching on \"zebra\".");
  EXPECT_EQ(status.front(), "Number of responses: 2.");

  // The release of Enter alone starts nothing.
  WinSendMsg(hwndStatus, LM_DELETEALL, 0, 0);
  // The status list was emptied just before, so one line in it would betray a second search.
  PmPressKey(hwndQuery, KC_KEYUP, 13, VK_NEWLINE);
  PmProcessPending();
  EXPECT_TRUE(lines(hwndStatus).empty());
  WinQueryWindowText(hwndQuery, sizeof text, text);
  EXPECT_STREQ(text, "zebra");
}

TEST_F(TrawlWindow, DoubleClickOnAResultFetchesTheDocumentAndStartsItsViewer) {
  use_sources({"alpha"});
  set_query("walrus");
  command(ID_SEARCH);
  ASSERT_EQ(lines(hwndResults).size(), 1u);
  // Both pointers are asserted before use, so a search without a response ends this test instead
  // of crashing the whole run.
  ASSERT_NE(query_responses[0], nullptr);
  auto* info = static_cast<WAISSearchResponse*>(query_responses[0]->DatabaseDiagnosticRecords);
  ASSERT_NE(info, nullptr);
  const any* id = info->DocHeaders[0]->DocumentID;
  long number = 0;
  // The document number is the run of digits at the start of the identifier. The bytes are counted
  // by size and not ended by a zero, so the bound is tested before each byte is read. Bytes '4',
  // '2' give 4, then 42.
  for (uint32_t i = 0; i < id->size && id->bytes[i] >= '0' && id->bytes[i] <= '9'; i++)
    number = number * 10 + (id->bytes[i] - '0');

  RECTL rcl;
  WinQueryWindowRect(hwndResults, &rcl);
  PmDoubleClick(hwndResults, 20, rcl.yTop - 6);
  PmProcessPending();

  std::string document = TrawlWindowFiles::big_document();
  std::string expected;
  // The document arrives in pieces of 10000 bytes, and the file repeats the heading before each of
  // them. substr cuts the last piece short where the text ends, so the loop needs no special case
  // for it.
  for (size_t start = 0; start < document.size(); start += 10000) {
    expected += "Headline: Walrus field report\n Text\n     DocumentID: " + std::to_string(number) +
                "\n     VersionNumber:  0\n" + document.substr(start, 10000);
  }
  EXPECT_EQ(read_file("new_doc.tmp"), expected);
  EXPECT_EQ(viewer_arguments(), (Lines{work_dir + "/new_doc.tmp"}));
  Lines status = lines(hwndStatus);
  ASSERT_GE(status.size(), 6u);
  EXPECT_EQ(status[0], "Viewer Launched . . . ");
  EXPECT_EQ(status[1], work_dir + "/new_doc.tmp");
  EXPECT_EQ(status[2], "Calling 'trawl-standin-viewer'.");
  EXPECT_EQ(status[3], "Document type is 'TEXT'.");
  EXPECT_EQ(status[4], "Running program.");
  // A find from the right limited to position 0 succeeds only if the line starts with these words.
  // The byte count that follows is left open.
  EXPECT_EQ(status[5].rfind("Bytes Received: ", 0), 0u);
}

TEST_F(TrawlWindow, RetrievedSourceDescriptionIsTakenInThroughEditSource) {
  use_sources({"servers"});
  set_query("alpha");
  command(ID_SEARCH);
  ASSERT_EQ(lines(hwndResults).size(), 1u);

  // Cancelled, the retrieved description leaves the table as it was.
  responder.on_dialog = [](HWND dlg, ULONG id) {
    // The handler runs while the edit dialog exists, called from the fixture's responder, and the
    // button message is sent and not posted, so it is handled before the handler returns.
    if (id == DLG_EDITSRC) WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  };
  select_line(hwndResults, 0);
  command(IDM_DISPLAYDOC);
  EXPECT_EQ(responder.dialogs, (std::vector<ULONG>{DLG_EDITSRC}));
  // The four sources of the fixture fill slots 0 to 3, so slot 4 is where a source taken in by
  // mistake would show.
  EXPECT_EQ(sources[4], nullptr);
  EXPECT_NE(access("new-src.src", F_OK), 0);
  responder.dialogs.clear();

  std::string shown_db;
  // This handler reads the database name before it changes the file name, so shown_db tells what
  // the dialog was filled with. It captures a local by reference and must not be called once the
  // test body has ended.
  responder.on_dialog = [&](HWND dlg, ULONG id) {
    if (id != DLG_EDITSRC) return;
    char text[128];
    WinQueryDlgItemText(dlg, IDE_DBNAME, sizeof text, text);
    shown_db = text;
    WinSetDlgItemText(dlg, IDE_FILENAME, "alpha-remote");
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  };
  select_line(hwndResults, 0);
  command(IDM_DISPLAYDOC);

  EXPECT_EQ(responder.dialogs, (std::vector<ULONG>{DLG_EDITSRC}));
  EXPECT_EQ(shown_db, "alpha");
  // The description as the server sent it, from the retrieved document.
  std::string retrieved = read_file("new_doc.tmp");
  size_t from = retrieved.find(":description");
  ASSERT_NE(from, std::string::npos);
  // Steps past the opening quote, and the text then runs to the next quote. This works as long as
  // the description has no quote within it.
  from = retrieved.find('"', from) + 1;
  std::string description = retrieved.substr(from, retrieved.find('"', from) - from);
  EXPECT_EQ(description.rfind("alpha: ", 0), 0u);
  // The file takes its name from the changed field, while the contents come from the server's
  // description, with the port weir is really listening on.
  EXPECT_EQ(read_file("alpha-remote.src"),
            "(:source\n   :version 3\n   :ip-address \"127.0.0.1\"\n   :ip-name \"127.0.0.1\"\n   :tcp-port " +
                std::to_string(weir.port) +
                "\n   :database-name \"alpha\"\n   :cost 0.00\n   :cost-unit :free\n   :maintainer \"weir\"\n"
                "\t:description\n\"" +
                description + "\"\n);");
  // The new source goes to the end, after servers, and is not sorted in among the names.
  EXPECT_EQ(lines(known_sources_list()), (Lines{"alpha", "beta", "nosuch", "servers", "alpha-remote"}));
}

TEST_F(TrawlWindow, RelevanceFeedbackIsAddedAndRemovedWithItsLines) {
  use_sources({"alpha", "beta"});
  set_query("zebra");
  command(ID_SEARCH);
  ASSERT_EQ(lines(hwndResults).size(), 4u);
  select_line(hwndResults, 0);
  command(IDM_USEDOC);
  select_line(hwndResults, 2);
  command(IDM_USEDOC);
  EXPECT_EQ(lines(hwndDocuments), (Lines{"alpha:Apple orchard notes", "beta:Berry picking guide"}));

  // Feedback of a source no longer in use is listed under the heading, with five dots.
  select_line(hwndSources, 1);
  command(IDM_STOPSOURCE);
  EXPECT_EQ(lines(hwndDocuments),
            (Lines{"alpha:Apple orchard notes", "These documents may be ignored:", ".....beta:Berry picking guide"}));
  select_line(hwndDocuments, 1);  // the heading: nothing is taken out
  command(IDM_STOPDOC);
  EXPECT_EQ(lines(hwndDocuments),
            (Lines{"alpha:Apple orchard notes", "These documents may be ignored:", ".....beta:Berry picking guide"}));
  select_line(hwndDocuments, 0);
  command(IDM_STOPDOC);
  EXPECT_EQ(lines(hwndDocuments), (Lines{"These documents may be ignored:", ".....beta:Berry picking guide"}));
  select_line(hwndDocuments, 1);
  command(IDM_STOPDOC);
  EXPECT_TRUE(lines(hwndDocuments).empty());
  EXPECT_TRUE(responder.boxes.empty());
}

TEST_F(TrawlWindow, CreatingASourceAndCancellingLeavesTheTableAndReopensTheList) {
  command(IDM_LISTSOURCES);
  HWND before = hwndSourceList;
  responder.on_dialog = [](HWND dlg, ULONG id) {
    if (id != DLG_EDITSRC) return;
    // Typing before the cancel matters: it shows that a changed field is dropped along with the
    // new entry.
    WinSetDlgItemText(dlg, IDE_DBNAME, "typed but cancelled");
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  };
  command(IDM_NEWSOURCE);
  EXPECT_EQ(responder.dialogs, (std::vector<ULONG>{DLG_EDITSRC}));
  EXPECT_EQ(sources[4], nullptr);
  EXPECT_EQ(sel_source, nullptr);
  ASSERT_NE(hwndSourceList, NULLHANDLE);
  // The dialog is opened anew even after a cancel, so a handle taken before the command is stale.
  EXPECT_NE(hwndSourceList, before);
  EXPECT_EQ(lines(known_sources_list()), (Lines{"alpha", "beta", "nosuch", "servers"}));
  EXPECT_NE(access("new-src.src", F_OK), 0);

  // Saved, the new source is written and listed at the end.
  responder.on_dialog = [](HWND dlg, ULONG id) {
    if (id == DLG_EDITSRC) WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  };
  command(IDM_NEWSOURCE);
  EXPECT_EQ(lines(known_sources_list()), (Lines{"alpha", "beta", "nosuch", "servers", "new-src"}));
  // Nothing was typed this time, so the file shows the values a new source starts with, under the
  // default name new-src.
  EXPECT_EQ(read_file("new-src.src"),
            "(:source\n   :version 3\n   :ip-address \"\"\n   :ip-name \"\"\n   :tcp-port 210\n"
            "   :database-name \"New Database\"\n   :cost 0.00\n   :cost-unit :free\n   :maintainer \"?\"\n"
            "\t:description\n\"New\"\n);");
}

TEST_F(TrawlWindow, EditSourceSavesTheFieldsAndCancelKeepsThem) {
  command(IDM_LISTSOURCES);
  select_line(known_sources_list(), 1);
  responder.on_dialog = [](HWND dlg, ULONG id) {
    if (id != DLG_EDITSRC) return;
    WinSetDlgItemText(dlg, IDE_MAINTAINER, "someone else");
    WinSetDlgItemText(dlg, IDE_COST, "9.99");
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  };
  std::string before = read_file("beta.src");
  WinSendMsg(hwndSourceList, WM_COMMAND, MPFROMSHORT(IDB_EDITSOURCE), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  EXPECT_STREQ(sources[1]->maintainer, "tests");
  EXPECT_STREQ(sources[1]->cost, "0.00");
  EXPECT_EQ(read_file("beta.src"), before);

  responder.on_dialog = [](HWND dlg, ULONG id) {
    if (id != DLG_EDITSRC) return;
    WinSetDlgItemText(dlg, IDE_MAINTAINER, "someone else");
    WinSetDlgItemText(dlg, IDE_FILENAME, "beta2");
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  };
  command(IDM_EDITSOURCE);
  EXPECT_STREQ(sources[1]->maintainer, "someone else");
  EXPECT_EQ(read_file("beta.src"), before);  // the old file stays
  std::string expected = before;
  // The quotes are part of the search, which makes 7 characters, so the word tests inside the
  // description is not matched. All other fields must come back unchanged from reading and
  // writing.
  expected.replace(expected.find("\"tests\""), 7, "\"someone else\"");
  EXPECT_EQ(read_file("beta2.src"), expected);
  // The open list still shows the old name until it is opened again.
  EXPECT_EQ(lines(known_sources_list()), (Lines{"alpha", "beta", "nosuch", "servers"}));
}

TEST_F(TrawlWindow, DeletingASourceShortensTheKnownSourcesList) {
  command(IDM_LISTSOURCES);
  responder.on_dialog = [](HWND dlg, ULONG id) {
    // Only the confirmation is answered with OK. The source is deleted after that answer, so the
    // test also depends on the dialog being shown.
    if (id == DLG_DELOK) WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  };
  select_line(known_sources_list(), 3);
  WinSendMsg(hwndSourceList, WM_COMMAND, MPFROMSHORT(IDB_DELSOURCE), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  EXPECT_EQ(responder.dialogs, (std::vector<ULONG>{DLG_DELOK}));
  EXPECT_EQ(lines(known_sources_list()), (Lines{"alpha", "beta", "nosuch"}));
  EXPECT_NE(access("servers.src", F_OK), 0);
  // The last entry is deleted, so its slot 3 must be null afterwards, and the file on disk is gone
  // as well.
  EXPECT_EQ(sources[3], nullptr);
}
