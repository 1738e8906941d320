// table_test.cpp: the source table and the merge, without a server: the sorted load of a
// directory, creation, writing failures, deletion through the confirmation dialog, gaps, the
// sources in use, the size column, the merged order of hand-made answers, the feedback limits
// and the "Similar to:" numbering, the host identification, and the viewers dialog.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/globals.h"
#include "client/resource.h"
#include "client/trawl.h"
#include "pm/responder.h"
#include "tests/client/client_env.h"

namespace {

// Drives the client's global state directly and checks what each call leaves in it and in the list
// windows. Most tests write small files into the current directory, load them, then compare the
// sources table, the status lines or a file read back. The merge tests fill query_responses with
// hand-made answers and have compute_headline_ordering build headline_order, which ordered_header
// and the results list then read. Dialogs run without a user: dialog_button and dialog_hook must
// be set before the call that opens the dialog, and seen_boxes records what was shown.
class TableTest : public ClientTest {};

// Carries the host, port and database that let a file load; the same text with only :ip-name is
// what broken.src uses to be refused. The db text goes between the quotes as it is, so it must not
// contain a quote itself.
std::string minimal_src(const std::string& db) {
  return "(:source :ip-name \"h\" :tcp-port 210 :database-name \"" + db + "\")";
}

// Stops at the first NULL slot, so entries behind a gap are not listed. After a deletion the table
// has to be compressed before this gives the whole of it.
std::vector<std::string> table_names() {
  std::vector<std::string> names;
  for (int i = 0; i < MAX_SOURCES && sources[i] != nullptr; i++) names.push_back(sources[i]->filename);
  return names;
}

TEST_F(TableTest, LoadSortsByNameIgnoringCaseAndSkipsBadFiles) {
  write_file("beta.src", minimal_src("b"));
  write_file("Alpha.src", minimal_src("a"));
  write_file("GAMMA.SRC", minimal_src("g"));
  write_file("delta.Src", minimal_src("d"));
  write_file("broken.src", "(:source :ip-name \"h\")");
  write_file("notes.txt", minimal_src("n"));
  mkdir("dir.src", 0755);
  load_sources();
  // Plain byte order would put GAMMA before beta. The ending is matched in any case, but only .src
  // and .SRC are taken off the name, so delta.Src keeps its own. The text file and the directory
  // named dir.src are left out.
  EXPECT_EQ(table_names(), (std::vector<std::string>{"Alpha", "beta", "delta.Src", "GAMMA"}));
  std::vector<std::string> status = list_lines(hwndStatus);
  EXPECT_NE(std::find(status.begin(), status.end(), "Bad file format in 'broken.src'."), status.end());
  EXPECT_NE(std::find(status.begin(), status.end(), "Loading 'beta.src'."), status.end());
  // New status lines go in at the top, so the announcement made before the first file is read ends
  // up last.
  EXPECT_EQ(status.back(), "loading sources . . .");
  EXPECT_STREQ(sources[0]->database_name, "a");
  EXPECT_EQ(sources[0]->selected, 0);
}

// Needs a file system that tells Same.src from same.src. The table names compare equal when case
// is ignored, so the database names show which file landed in which slot.
TEST_F(TableTest, NamesDifferingOnlyInCaseAreBothLoaded) {
  write_file("Same.src", minimal_src("upper"));
  write_file("same.src", minimal_src("lower"));
  load_sources();
  ASSERT_EQ(table_names().size(), 2u);
  // Equal names keep the order of the directory search.
  EXPECT_STREQ(sources[0]->database_name, "upper");
  EXPECT_STREQ(sources[1]->database_name, "lower");
}

TEST_F(TableTest, AnEmptyDirectoryLoadsNothing) {
  load_sources();
  EXPECT_EQ(sources[0], nullptr);
  std::vector<std::string> status = list_lines(hwndStatus);
  ASSERT_EQ(status.size(), 2u);
  // Finding the text at position 0 makes this a prefix check; the line after it then requires
  // something to follow the prefix, without fixing the code's value.
  EXPECT_EQ(status[0].rfind("No .src files found in current directory.", 0), 0u);
  EXPECT_GT(status[0].size(), strlen("No .src files found in current directory."));  // the error code
}

TEST_F(TableTest, NewSourceTakesTheFirstFreeSlotWithDefaults) {
  write_file("one.src", minimal_src("1"));
  load_sources();
  // The one loaded source holds slot 0, so the new one gets index 1, which is also the return
  // value, and sel_source is left pointing at it.
  ASSERT_EQ(new_source(), 1);
  ASSERT_EQ(sources[1], sel_source);
  EXPECT_STREQ(sel_source->version, "3");
  EXPECT_STREQ(sel_source->ip_address, "");
  EXPECT_STREQ(sel_source->ip_name, "");
  EXPECT_STREQ(sel_source->tcp_port, "210");
  EXPECT_STREQ(sel_source->database_name, "New Database");
  EXPECT_STREQ(sel_source->cost, "0.00");
  EXPECT_STREQ(sel_source->cost_unit, ":free");
  EXPECT_STREQ(sel_source->maintainer, "?");
  EXPECT_STREQ(sel_source->description, "New");
  EXPECT_STREQ(sel_source->filename, "new-src");
  EXPECT_EQ(sel_source->rfdocs[0], nullptr);
  // Written and read back, the new source keeps its values.
  write_source(sel_source);
  source back{};
  // write_source adds .src to the table name, so the name new-src, which already ends in src,
  // becomes the file new-src.src.
  ASSERT_EQ(load_source("new-src.src", &back), 1);
  EXPECT_STREQ(back.cost_unit, ":free");
  EXPECT_STREQ(back.database_name, "New Database");
}

TEST_F(TableTest, AFileThatCannotBeWrittenIsReported) {
  ASSERT_EQ(new_source(), 1);
  // The directory does not exist, so opening the file for writing fails whatever rights the test
  // runs with. The message box and the newest status line must both name the file with its ending.
  fs_strlcpy(sel_source->filename, "no-such-dir/x", sizeof sel_source->filename);
  write_source(sel_source);
  ASSERT_EQ(seen_boxes.size(), 1u);
  EXPECT_EQ(seen_boxes[0].text, "Did you specifiy a filename that was too long?");
  EXPECT_EQ(seen_boxes[0].title, "Error opening file 'no-such-dir/x.src' to write.");
  EXPECT_EQ(seen_boxes[0].id, 600u);
  EXPECT_EQ(list_lines(hwndStatus)[0], "Error opening file 'no-such-dir/x.src' to write.");
}

TEST_F(TableTest, DeleteAsksAndRemovesOnlyOnOk) {
  for (const char* name : {"a", "b", "c"}) write_file(std::string(name) + ".src", minimal_src(name));
  load_sources();
  const struct {
    unsigned long button;  // 0: the dialog is closed without either button
    bool removed;
  } answers[] = {{DID_CANCEL, false}, {0, false}, {DID_OK, true}};
  // The order of the rows matters: both refusals need b.src and slot 1 still in place, and the OK
  // row removes them for good.
  for (const auto& a : answers) {
    SCOPED_TRACE(a.button);
    seen_boxes.clear();
    dialog_button = a.button;
    delok = 1;  // an earlier OK must not count
    delete_source(1, hwndFrame);
    ASSERT_EQ(seen_boxes.size(), 1u);
    EXPECT_EQ(seen_boxes[0].kind, PMR_DIALOG);
    EXPECT_EQ(seen_boxes[0].id, DLG_DELOK);
    EXPECT_EQ(seen_boxes[0].list, (std::vector<std::string>{"b.src"}));
    EXPECT_EQ(access("b.src", F_OK) != 0, a.removed);
    // Deletion only empties the slot and leaves a gap between a and c. Closing it is a separate
    // step, done by compress_sources after the loop.
    EXPECT_EQ(sources[1] == nullptr, a.removed);
  }
  compress_sources();
  EXPECT_EQ(table_names(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(sources[2], nullptr);
}

// Fills slots 0, 3, 6, 9 and 12 and the very last one, so the entries must move down over gaps of
// different widths to slots 0 to 5. The last slot checks that the scan reaches the end of the
// table and clears what it moved.
TEST_F(TableTest, CompressKeepsTheOrder) {
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (int i = 0; i < 5; i++) {
    sources[i * 3] = static_cast<source*>(fs_malloc(sizeof(source)));
    fs_strlcpy(sources[i * 3]->filename, names[i], SOURCE_FIELD_SIZE);
  }
  sources[MAX_SOURCES - 1] = static_cast<source*>(fs_malloc(sizeof(source)));
  fs_strlcpy(sources[MAX_SOURCES - 1]->filename, "last", SOURCE_FIELD_SIZE);
  compress_sources();
  EXPECT_EQ(table_names(), (std::vector<std::string>{"a", "b", "c", "d", "e", "last"}));
  EXPECT_EQ(sources[6], nullptr);
  EXPECT_EQ(sources[MAX_SOURCES - 1], nullptr);
}

TEST_F(TableTest, SelectedSourcesAreNumberedInTableOrder) {
  for (const char* name : {"a", "b", "c", "d"}) write_file(std::string(name) + ".src", minimal_src(name));
  load_sources();
  sources[1]->selected = 1;
  sources[3]->selected = 1;
  sources[2]->selected = 2;  // only 1 counts as selected
  // The numbers count selected sources from 0 and are not table indexes: number 0 is slot 1 and
  // number 1 is slot 3. Slot 2 is passed over because its mark is 2.
  EXPECT_EQ(find_nth_selected_source(0), sources[1]);
  EXPECT_EQ(find_nth_selected_source(1), sources[3]);
  EXPECT_EQ(find_nth_selected_source(2), nullptr);
  list_selsrc();
  EXPECT_EQ(list_lines(hwndSources), (std::vector<std::string>{"b", "d"}));
  unselect_nth_selected_source(0);
  EXPECT_EQ(sources[1]->selected, 0);
  // Numbers are worked out afresh on each call, so once slot 1 is unselected, slot 3 moves from
  // number 1 to number 0. Code that unselects several by number has to allow for this shift.
  EXPECT_EQ(find_nth_selected_source(0), sources[3]);
  unselect_nth_selected_source(3);
  EXPECT_EQ(list_lines(hwndStatus)[0], "Error: cannot find 3th source.");
  unselect_all_sources();
  EXPECT_EQ(find_nth_selected_source(0), nullptr);
  // Clearing covers marks other than 1 as well, so the 2 set above is gone too.
  EXPECT_EQ(sources[2]->selected, 0);
}

// ---- the merge ----------------------------------------------------------------------------------------

// An answer with the given scores, headline "s<answer>h<header>" each, length 100.
SearchResponseAPDU* make_answer(int answer, const std::vector<long>& scores, long returned = -2) {
  auto** headers = static_cast<WAISDocumentHeader**>(fs_malloc((scores.size() + 1) * sizeof(WAISDocumentHeader*)));
  for (size_t h = 0; h < scores.size(); h++) {
    char headline[32];  // formatted, not concatenated: GCC 12 at -O3 warns -Wrestrict on "s" + string
    snprintf(headline, sizeof headline, "s%dh%zu", answer, h);
    headers[h] = makeWAISDocumentHeader(makeAny(1, s_strdup("1")), 0, static_cast<int32_t>(scores[h]), -1, 100, -1,
                                        nullptr, nullptr, nullptr, s_strdup(headline), nullptr);
  }
  // An answer without scores passes NULL instead of an empty list, and the unused block is
  // released below. Otherwise the response keeps the headers array, so it must not be freed here.
  WAISSearchResponse* info = makeWAISSearchResponse(nullptr, scores.empty() ? nullptr : headers, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr);
  if (scores.empty()) fs_free(headers);
  // The value -2 stands for "as many as there are scores", which leaves 0 free for an answer that
  // holds headers but claims none. The result goes in both as the result count and as the number
  // of records returned.
  long n = returned == -2 ? static_cast<long>(scores.size()) : returned;
  return makeSearchResponseAPDU(0, static_cast<int32_t>(n), static_cast<int32_t>(n), 0, -1, -1, nullptr, info);
}

std::vector<std::string> merged_headlines() {
  // The order is computed anew on each call, so a test may change query_responses and simply call
  // this again.
  compute_headline_ordering();
  std::vector<std::string> names;
  for (long k = 0; k < headline_count(); k++) names.push_back(ordered_header(k)->Headline);
  return names;
}

TEST_F(TableTest, MergeOrdersByScoreWithTiesToTheEarlierAnswer) {
  query_responses[0] = make_answer(0, {500, 900, 500, -1});
  query_responses[1] = make_answer(1, {900, 700, 500});
  query_responses[2] = make_answer(2, {1000}, 0);  // claims no records: contributes nothing
  query_responses[4] = make_answer(4, {2000});     // behind the first NULL: never looked at
  // The two 900s come first, answer 0 before answer 1, then 700, then the three 500s: both of
  // answer 0 in header order, then the one of answer 1. Slot 3 is NULL and ends the scan, so the
  // 2000 in slot 4 does not lead the list.
  EXPECT_EQ(merged_headlines(), (std::vector<std::string>{"s0h1", "s1h0", "s1h1", "s0h0", "s0h2", "s1h2"}));
  EXPECT_EQ(already_taken(0, 1), 1);
  EXPECT_EQ(already_taken(0, 3), 0);  // the score of -1 is never listed
  WinSendMsg(hwndResults, LM_DELETEALL, 0, 0);
  Wdisplay_search_response();
  std::vector<std::string> lines = list_lines(hwndResults);
  ASSERT_EQ(lines.size(), 6u);
  // Score in four digits, a blank, the six-character size column "0100  ", another blank, then the
  // headline.
  EXPECT_EQ(lines[0], "0900 0100   s0h1");
}

TEST_F(TableTest, OnlyTheBest1024HeadlinesAreListed) {
  std::vector<long> scores;
  for (int i = 0; i < 700; i++) scores.push_back(i);
  query_responses[0] = make_answer(0, scores);
  query_responses[1] = make_answer(1, scores);
  compute_headline_ordering();
  EXPECT_EQ(headline_count(), MAX_HEADLINES);
  // The list is closed by an answer number of -1, so headline_order needs one row more than
  // MAX_HEADLINES.
  EXPECT_EQ(headline_order[MAX_HEADLINES][0], -1);
  EXPECT_EQ(ordered_header(0)->Score, 699);
  EXPECT_EQ(ordered_header(MAX_HEADLINES - 1)->Score, 188);  // 512 scores from 699 down, twice each
  EXPECT_EQ(ordered_header(MAX_HEADLINES), nullptr);
}

TEST_F(TableTest, SizeColumn) {
  // Sizes below 2048 are shown as they are. From there they are divided by 1024 and cut, not
  // rounded: 2097151 / 1024 gives 2047k, and one byte more moves on to 2097152 / 1048576 = 0002m.
  // From 1073741824 up there is no number at all. For -1 the sign takes one of the four places.
  const struct {
    long len;
    const char* text;
  } cases[] = {{0, "0000  "},         {7, "0007  "},         {1500, "1500  "},   {2047, "2047  "},
               {2048, "0002k"},       {2097151, "2047k"},    {2097152, "0002m"}, {1073741823, "1023m"},
               {1073741824, "large"}, {2147483647, "large"}, {-1, "-001  "}};
  for (const auto& c : cases) EXPECT_STREQ(format_doc_length(c.len), c.text) << c.len;
  query_responses[0] = make_answer(0, {7});
  // make_answer gives every header length 100, so the length is changed in place before the merge;
  // the response hangs on an untyped pointer and needs the cast.
  static_cast<WAISSearchResponse*>(query_responses[0]->DatabaseDiagnosticRecords)->DocHeaders[0]->DocumentLength = 1500;
  compute_headline_ordering();
  Wdisplay_search_response();
  EXPECT_EQ(list_lines(hwndResults), (std::vector<std::string>{"0007 1500   s0h0"}));
}

// ---- relevance feedback -------------------------------------------------------------------------------

void add_rfdoc(source* src, const std::string& text) {
  // The count doubles as the index of the first free slot, and the document and its headline must
  // go in at the same index. Nothing here checks the limit, so callers must stay below MAX_RFDOCS.
  long n = count_rfdocs(src);
  src->rfdocs[n] = makeDocObjUsingWholeDocument(makeAny(1, s_strdup("x")), s_strdup("TEXT"));
  fs_strlcpy(src->rfheadlines[n], text.c_str(), SOURCE_FIELD_SIZE);
}

TEST_F(TableTest, TakingOutTheFirstOfThreeKeepsTheOthers) {
  for (const char* name : {"a", "b"}) write_file(std::string(name) + ".src", minimal_src(name));
  load_sources();
  sources[0]->selected = sources[1]->selected = 1;
  for (const char* t : {"a:1", "a:2", "a:3"}) add_rfdoc(sources[0], t);
  add_rfdoc(sources[1], "b:1");
  list_feedback();
  EXPECT_EQ(list_lines(hwndDocuments), (std::vector<std::string>{"a:1", "a:2", "a:3", "b:1"}));
  select_line(hwndDocuments, 0);
  remove_feedback_command();
  EXPECT_EQ(list_lines(hwndDocuments), (std::vector<std::string>{"a:2", "a:3", "b:1"}));
  // The remaining entries move down one place, headlines together with documents, and the freed
  // third slot becomes NULL so that the count still ends in the right place.
  EXPECT_STREQ(sources[0]->rfheadlines[0], "a:2");
  EXPECT_STREQ(sources[0]->rfheadlines[1], "a:3");
  EXPECT_EQ(sources[0]->rfdocs[2], nullptr);
  EXPECT_EQ(count_rfdocs(sources[1]), 1);
  // The numbering counts the heading line even when it is not shown: with every source in use,
  // the line after the last entry names nothing.
  select_line(hwndDocuments, 3);
  remove_feedback_command();
  EXPECT_EQ(list_lines(hwndDocuments).size(), 3u);
}

TEST_F(TableTest, TooManyFeedbackDocumentsStopTheSearch) {
  for (int i = 0; i < MAX_SOURCES; i++) {
    sources[i] = static_cast<source*>(fs_malloc(sizeof(source)));
    // These addresses are only markers and must not be followed. Each source has its own value,
    // 0x1000 plus its index, which shows later whose entry came last.
    for (int j = 0; j < MAX_RFDOCS; j++) sources[i]->rfdocs[j] = reinterpret_cast<DocObj*>(0x1000 + i);
  }
  EXPECT_EQ(generate_feedback_list(), 0);
  EXPECT_EQ(list_lines(hwndStatus)[0], "Max feedback documents reached, ignoring the rest.");
  // With every slot full no room is left for the closing NULL, so the list is refused. One entry
  // fewer fits exactly: the NULL takes the last place and the last source's marker the one before.
  sources[MAX_SOURCES - 1]->rfdocs[MAX_RFDOCS - 1] = nullptr;
  EXPECT_EQ(generate_feedback_list(), 1);
  EXPECT_EQ(feedback_docs[MAX_FEEDBACK_DOCS - 1], nullptr);
  EXPECT_EQ(feedback_docs[MAX_FEEDBACK_DOCS - 2], reinterpret_cast<DocObj*>(0x1000 + MAX_SOURCES - 1));
  // A NULL in the first slot makes each source's feedback list read as empty, so the markers are
  // not taken for allocated documents afterwards.
  for (int i = 0; i < MAX_SOURCES; i++) sources[i]->rfdocs[0] = nullptr;  // not real documents
}

TEST_F(TableTest, HostIdentificationIsFourDottedBytes) {
  char host[16];
  trawl::gethostname(host, 80);
  // gethostid returns a signed long, which may be sign-extended to 64 bits; the mask keeps 32 bits
  // so that the top byte prints as 0 to 255. An id of 0x0A0B0C0D gives 10.11.12.13.
  unsigned long id = static_cast<unsigned long>(gethostid()) & 0xFFFFFFFFUL;
  char expected[32];
  snprintf(expected, sizeof expected, "%lu.%lu.%lu.%lu", id >> 24, (id >> 16) & 0xFF, (id >> 8) & 0xFF, id & 0xFF);
  EXPECT_STREQ(host, expected);
  char info[USER_INFO_SIZE];
  make_user_info(info, sizeof info);
  EXPECT_EQ(std::string(info), std::string("dredge Dredge release 8 b2, from host: ") + expected);
  // The C library's function of that name is still the C library's.
  char name[256];
  EXPECT_EQ(::gethostname(name, sizeof name), 0);
}

// ---- the viewers dialog -------------------------------------------------------------------------------

std::string field_text(HWND dialog, unsigned long id) {
  char text[200] = "";
  WinQueryWindowText(WinWindowFromID(dialog, id), sizeof text, text);
  return text;
}

TEST_F(TableTest, ViewersDialogShowsEditsAndSavesTheTable) {
  write_file("viewers.txt", " TEXT tv\n GIF gv\n");
  load_viewers();
  std::vector<std::string> shown;
  dialog_hook = [&](HWND dialog, unsigned long) {
    // The twelve fields are the six rows in pairs: id 320 + 2 * row is the type and the next id
    // its program. So 323 is viewers[1][1] and 324 is viewers[2][0].
    for (unsigned long id = 320; id <= 331; id++) shown.push_back(field_text(dialog, id));
    // Enter and Tab change nothing in a field; another key goes through to it.
    HWND field = WinWindowFromID(dialog, 321);
    PmPressKey(field, 0, 13, VK_NEWLINE);
    PmPressKey(field, 0, 9, VK_TAB);
    EXPECT_EQ(field_text(dialog, 321), "tv");
    WinSetDlgItemText(dialog, 323, std::string(20000, 'g').c_str());
    WinSetDlgItemText(dialog, 324, "JPEG");
    WinSetDlgItemText(dialog, 325, "jv");
  };
  dialog_button = DID_OK;
  WinDlgBox(HWND_DESKTOP, hwndClient, DlgViewersWP, NULLHANDLE, DLG_VIEWERS, nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"TEXT", "tv", "GIF", "gv", "none", "none", "none", "none", "none", "none",
                                             "none", "none"}));
  // The 20000 characters typed into the field are cut to what a table entry holds with its
  // terminator, 63, and the saved file shows the same cut text.
  EXPECT_EQ(std::string(viewers[1][1]), std::string(VIEWER_TEXT_SIZE - 1, 'g'));
  EXPECT_STREQ(viewers[2][0], "JPEG");
  EXPECT_EQ(read_file("viewers.txt"),
            " TEXT tv\n GIF " + std::string(63, 'g') + "\n JPEG jv\n none none\n none none\n none none\n");
  // Close leaves the table as it was.
  dialog_hook = [](HWND dialog, unsigned long) { WinSetDlgItemText(dialog, 320, "CHANGED"); };
  dialog_button = DID_CANCEL;
  WinDlgBox(HWND_DESKTOP, hwndClient, DlgViewersWP, NULLHANDLE, DLG_VIEWERS, nullptr);
  EXPECT_STREQ(viewers[0][0], "TEXT");
}

}  // namespace
