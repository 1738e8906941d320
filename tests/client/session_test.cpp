// session_test.cpp: search and retrieval against weir servers started on loopback: the merged
// results lines and the status lines of a search, failing steps (connect, init, oversize and
// unreadable answers), new_doc.tmp for text and binary documents, the piece loop with known and
// unknown lengths, the stand-in viewer started with the absolute path, WSRC documents taken in,
// relevance feedback, diagnostics, and 100 search-and-retrieve cycles.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "client/globals.h"
#include "client/resource.h"
#include "client/trawl.h"
#include "ir/ui.h"
#include "tests/client/client_env.h"

namespace {

// ---- the databases ----------------------------------------------------------------------------------

std::string repeat_word(const std::string& headline, const std::string& word, int times) {
  // Each line after the headline holds the word once, so `times` is the count n in the score
  // formula of the merge test. The expected scores count only these lines and not "apples" in a
  // headline.
  std::string text = headline + "\n";
  for (int i = 0; i < times; i++) text += word + " filler\n";
  return text;
}

// A text of exactly `size` bytes of short lines after its headline.
std::string long_text(const std::string& headline, size_t size) {
  // The loop overshoots, then the text is cut to size - 1 and a newline added, so 10000 gives 9999
  // bytes plus the newline. The last line may be cut short. `size` must be larger than the
  // headline, or the headline itself is cut, and at 0 the subtraction wraps.
  std::string text = headline + "\n";
  for (int line = 0; text.size() < size; line++) text += "line " + std::to_string(line) + " of plain text\n";
  text.resize(size - 1);
  return text + "\n";
}

// One database of the shared server. The name serves both as the directory under db_root_ and as
// the name given to the server with --db.
struct database_files {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;
};

// kFruitA1 and kMarketB1 both repeat the word 8 times, so each is the best document of its own
// answer and both score 1000. That tie lets the merge test check the order of equal scores.
const std::string kFruitA1 = repeat_word("Apples of the orchard", "apple", 8);
const std::string kFruitA2 = repeat_word("A single fruit", "apple", 1);
const std::string kMarketB1 = repeat_word("Market apples by the crate", "apple", 8);
const std::string kMarketB2 = repeat_word("Four apples and pears", "apple", 4);
// The retrieval tests expect pieces of 10000 bytes, so this text arrives as 10000, 10000 and 5000,
// while kExact fills one piece with nothing left over.
const std::string kLong = long_text("Zebra stripes, a long story", 25000);
const std::string kExact = long_text("Zebra exactly ten thousand", 10000);
// The explicit lengths 13 and 7 are needed because both literals contain zero bytes, at which a
// plain string conversion would stop. The zero, CR LF, escape and high bytes reveal any text
// handling on the way, and the closing word makes the file findable with "zebra".
const std::string kPicture = std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13) +
                             std::string("\x00\xff\x00\r\n\x1b(", 7) + std::string(3000, '\x80') + "zebra-gif";

// One server and one set of database files serve the whole suite, as starting them for each test
// would be slow. Tests that need a failing or limited server start their own on the same
// directories and stop it themselves.
class SessionTest : public ClientTest {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp writes the chosen name into its argument, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/trawl-logic-db-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    db_root_ = pattern;
    // "many" is left empty here because the loop below fills it. The only file of "odd" is a
    // source description that breaks off after its version, which the client has to refuse.
    const database_files dbs[] = {
        {"fruit", {{"a1.txt", kFruitA1}, {"a2.txt", kFruitA2}}},
        {"market", {{"b1.txt", kMarketB1}, {"b2.txt", kMarketB2}}},
        {"long", {{"exact.txt", kExact}, {"long.txt", kLong}, {"zebra.gif", kPicture}}},
        {"odd", {{"broken.src", "(:source :version 3 zebra)"}}},
        {"many", {}},
    };
    for (const auto& db : dbs) {
      std::filesystem::create_directories(db_root_ + "/" + db.name);
      for (const auto& [file, content] : db.files) {
        std::ofstream out(db_root_ + "/" + db.name + "/" + file, std::ios::binary);
        out << content;
      }
    }
    // 45 documents are more than the 40 headlines at which the client reports an answer as maxed
    // out.
    for (int i = 0; i < 45; i++) {
      std::ofstream out(db_root_ + "/many/kiwi" + std::to_string(i) + ".txt");
      out << "Kiwi number " << i << "\n";
    }
    // The server starts only after the files are written, so that the directories it is given are
    // already filled.
    ASSERT_TRUE(start_weir(server_args(), &weir_));
  }
  static void TearDownTestSuite() {
    // The server goes first, so that it is not running on directories that are being deleted. The
    // error_code form of remove_all keeps a failed cleanup from throwing.
    stop_weir(&weir_);
    std::error_code ec;
    std::filesystem::remove_all(db_root_, ec);
  }
  // Builds the argument list anew for each call, so callers may append options such as
  // --max-record. An empty `fault` adds no --fault option and gives a well-behaved server.
  static std::vector<std::string> server_args(const std::string& fault = "") {
    std::vector<std::string> args;
    for (const char* db : {"fruit", "market", "long", "odd", "many"})
      args.push_back("--db"), args.push_back(std::string(db) + "=" + db_root_ + "/" + db);
    args.push_back("--directory");
    args.push_back("servers");
    if (!fault.empty()) args.push_back("--fault"), args.push_back(fault);
    return args;
  }

  // Writes the .src files, loads the table and puts every source in use, in table order.
  void use_sources(const std::vector<std::pair<std::string, std::string>>& name_db, int port = 0) {
    // Port 0 stands for the shared server. Any other port sends all the listed sources to a server
    // that the test started itself.
    for (const auto& [name, db] : name_db) write_src_file(name, port != 0 ? port : weir_.port, db);
    load_sources();
    // The table ends at its first null entry, so this loop relies on load_sources leaving no gaps.
    for (int i = 0; sources[i] != nullptr; i++) sources[i]->selected = 1;
    list_selsrc();
  }
  void search(const char* words) {
    // The words go in through the query window because search_command takes no argument, so a test
    // follows the same path as a user.
    WinSetWindowText(hwndQuery, words);
    search_command();
  }
  // Installs a stand-in viewer for `type` that writes its arguments into viewer-args.
  std::string install_viewer(const char* type) {
    std::string script = dir() + "/viewer.sh";
    // printf repeats its format for each argument, so a single path comes out as "path|" and a
    // second argument would show up. The output is written under another name and then moved, so a
    // reader polling for viewer-args cannot see it half written.
    write_file(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + dir() + "/viewer-args.tmp\"\nmv \"" + dir() +
                           "/viewer-args.tmp\" \"" + dir() + "/viewer-args\"\n");
    // Without the execute permission the launch itself would fail.
    chmod(script.c_str(), 0755);
    write_file("viewers.txt", std::string(" ") + type + " " + script + "\n");
    load_viewers();
    return script;
  }
  std::string wait_for_viewer() {
    // The viewer runs as its own process, so its output may come after display_command returns.
    // 500 waits of 10 ms give it about five seconds. The relative name works only while the test's
    // working directory is dir().
    for (int i = 0; i < 500; i++) {
      if (access("viewer-args", F_OK) == 0) return read_file("viewer-args");
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(the viewer did not run)";
  }
  // The results line of the first header whose headline is `headline`.
  long line_of(const std::string& headline) {
    // A results line is score, length and headline, so the headline is compared with the end of
    // the line. The first match in list order wins, and -1 means none, which callers should check
    // before using it as an index.
    std::vector<std::string> lines = list_lines(hwndResults);
    for (size_t i = 0; i < lines.size(); i++)
      if (lines[i].size() >= headline.size() &&
          lines[i].compare(lines[i].size() - headline.size(), headline.size(), headline) == 0)
        return static_cast<long>(i);
    return -1;
  }

  static std::string db_root_;
  static weir_process weir_;
};

// Static members that are not inline need a definition outside the class.
std::string SessionTest::db_root_;
weir_process SessionTest::weir_;

// Builds the expected line with the client's own length formatter, so only the layout and the
// score are pinned here. The score is padded to four digits: 325 becomes "0325".
std::string result_line(long score, size_t size, const std::string& headline) {
  char line[256];
  snprintf(line, sizeof line, "%04ld %s %s", score, format_doc_length(static_cast<long>(size)), headline.c_str());
  return line;
}

// The status lines of one source that answered, newest first as the window lists them. In time
// they run from the bottom, "Connecting to Server", up to the number of responses.
std::vector<std::string> source_steps(long count) {
  return {"Number of responses: " + std::to_string(count) + ".",
          "Reading Search Response.",
          "Waiting for server to send data . . .",
          "Connection open, sending query . . .",
          "Initiating Connection . . .",
          "Connecting to Server '127.0.0.1'."};
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// ---- search -----------------------------------------------------------------------------------------

TEST_F(SessionTest, SearchListsMergedLinesAndStatusNewestFirst) {
  use_sources({{"fruit", "fruit"}, {"market", "market"}});
  search("apple");
  // Within an answer the scores are relative to its best document: (1 + ln n) / (1 + ln 8).
  const long four = std::lround(1000.0 * (1.0 + std::log(4.0)) / (1.0 + std::log(8.0)));
  // ln 1 is 0, so the numerator is just 1000: 1000 / 3.079 rounds to 325, and for four occurrences
  // 2386 / 3.079 rounds to 775.
  const long one = std::lround(1000.0 / (1.0 + std::log(8.0)));
  // The answers are merged by score and not listed source by source: the second source's 775
  // stands above the first source's 325. The two lines of 1000 keep the order of the source table.
  EXPECT_EQ(list_lines(hwndResults),
            (std::vector<std::string>{result_line(1000, kFruitA1.size(), "Apples of the orchard"),
                                      result_line(1000, kMarketB1.size(), "Market apples by the crate"),
                                      result_line(four, kMarketB2.size(), "Four apples and pears"),
                                      result_line(one, kFruitA2.size(), "A single fruit")}));
  // The query line is the oldest, so it comes last. The whole list is compared, so any additional
  // status line fails the test.
  EXPECT_EQ(list_lines(hwndStatus), concat({source_steps(2), source_steps(2), {"Searching on \"apple\"."}}));
  EXPECT_EQ(list_lines(hwndSources), (std::vector<std::string>{"fruit", "market"}));
  EXPECT_TRUE(seen_boxes.empty());
}

TEST_F(SessionTest, SearchRefusesWithoutTextOrSources) {
  search("apple");
  // The list holds only this line, which shows that the refusal comes before any "Searching on" or
  // connection line.
  EXPECT_EQ(list_lines(hwndStatus), (std::vector<std::string>{"Cannot search, no sources have been specified."}));
  use_sources({{"fruit", "fruit"}});
  // A source is in use by now, so the empty query is the only reason left to refuse.
  search("");
  EXPECT_EQ(list_lines(hwndStatus)[0], "Cannot search, no text has been entered.");
  EXPECT_TRUE(list_lines(hwndResults).empty());
}

TEST_F(SessionTest, AnUnreachableSourceEndsTheSearch) {
  // A port held bound but not listening: connections to it are refused, and no other server
  // can take it meanwhile.
  int holder = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(holder, 0);
  // The address starts zeroed, so the port is 0 and bind picks a free one. getsockname then tells
  // which port it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
  int dead_port = ntohs(address.sin_port);
  // The checks below need the dead source to stand second in the table: the first source must have
  // answered before the failure, and the third must still be waiting.
  write_src_file("a-fruit", weir_.port, "fruit");
  write_src_file("b-dead", dead_port, "fruit");
  write_src_file("c-market", weir_.port, "market");
  load_sources();
  for (int i = 0; sources[i] != nullptr; i++) sources[i]->selected = 1;
  search("apple");
  std::vector<std::string> status = list_lines(hwndStatus);
  ASSERT_GE(status.size(), 2u);
  // This line being the newest also shows that the third source was never tried, since that would
  // have added a "Connecting" line above it.
  EXPECT_EQ(status[0], "Unable to connect to Server.");
  EXPECT_EQ(status[1], "Connecting to Server '127.0.0.1'.");
  EXPECT_EQ(list_lines(hwndResults).size(), 2u);  // the first source's two headlines only
  // Answers are kept by table position, so the entry of the source that could not be reached stays
  // null.
  EXPECT_EQ(query_responses[1], nullptr);
  // Closed only now, because the port has to stay taken for as long as the search may connect to
  // it.
  close(holder);
}

// One fault and what a search must show when the faulty source comes first and a healthy one
// second. `lines` is 0 when the loop ends at the first source, and 4 when both sources give their
// two headlines.
struct fault_case {
  const char* fault;
  const char* newest;  // the newest status line; "init" for the failed init's own line
  size_t lines;        // results lines listed
};

TEST_F(SessionTest, FailingStepsShowAStatusLineAndEndTheLoop) {
  // The first two faults hit the search answer, after a good init, and the next four make the init
  // itself fail. The last two disturb the transfer but leave an answer that can be read.
  const fault_case cases[] = {
      {"oversize", "Search failed: no answer from the server.", 0},
      {"bad-apdu", "Search failed: the answer could not be read.", 0},
      {"close-mid", "init", 0},
      {"reset", "init", 0},
      {"refuse-init", "init", 0},
      {"bad-init", "init", 0},
      {"noise", "Number of responses: 2.", 4},  // junk before the header is skipped
      {"dribble", "Number of responses: 2.", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    weir_process faulty;
    ASSERT_TRUE(start_weir(server_args(c.fault), &faulty));
    // The tables and the negotiated room outlive a search, so they are reset by hand for each
    // case. Otherwise the sources would still name the port of the server stopped in the round
    // before.
    free_sources();
    free_responses();
    message_length = MESSAGE_BUFFER_ROOM;
    write_src_file("a", faulty.port, "fruit");
    // The healthy source stands second on purpose: if the loop went on after a failure, its two
    // headlines and a second "Connecting" line would appear.
    write_src_file("b", weir_.port, "market");
    load_sources();
    sources[0]->selected = sources[1]->selected = 1;
    search("apple");
    std::string newest = c.newest;
    // The expected line contains the port, which is known only once the server has started, so the
    // table holds a marker instead.
    if (newest == "init")
      newest = "Error opening connection to 127.0.0.1 via service " + std::to_string(faulty.port) + ".";
    std::vector<std::string> status = list_lines(hwndStatus);
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status[0], newest);
    EXPECT_EQ(list_lines(hwndResults).size(), c.lines);
    if (c.lines == 0) {
      EXPECT_EQ(query_responses[0], nullptr);  // nothing of the failed answer is kept
      EXPECT_EQ(std::count(status.begin(), status.end(), "Connecting to Server '127.0.0.1'."), 1);
    }
    // Neither a failed step nor these servers' own limits may leave the room smaller than it was
    // at the start.
    EXPECT_EQ(message_length, MESSAGE_BUFFER_ROOM);
    stop_weir(&faulty);
  }
}

TEST_F(SessionTest, TheRoomNeverExceedsTheBuffers) {
  // The expected room is the smaller of the server's record limit and the client's buffers:
  // 1000000 is held down to MESSAGE_BUFFER_ROOM, while 30000 and 6000 are taken as they are.
  const struct {
    const char* max_record;
    long room;
  } cases[] = {{"1000000", MESSAGE_BUFFER_ROOM}, {"30000", 30000}, {"6000", 6000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max_record);
    weir_process server;
    std::vector<std::string> args = server_args();
    args.push_back("--max-record");
    args.push_back(c.max_record);
    ASSERT_TRUE(start_weir(args, &server));
    free_sources();
    remove("big.src");
    // Each case starts from the full room, so that its result comes from this server and not from
    // the limit agreed in the case before.
    message_length = MESSAGE_BUFFER_ROOM;
    write_src_file("big", server.port, "long");
    load_sources();
    sources[0]->selected = 1;
    search("zebra");
    EXPECT_EQ(message_length, c.room);
    EXPECT_EQ(list_lines(hwndStatus)[0], "Number of responses: 3.");
    EXPECT_EQ(list_lines(hwndResults).size(), 3u);
    // A retrieval works within that room as well, when a piece fits it.
    select_line(hwndResults, line_of("Zebra stripes, a long story"));
    display_command();
    EXPECT_EQ(message_length, c.room);
    // With a room of 6000 a piece of 10000 bytes cannot arrive, so only the unchanged room is
    // checked there. The margin of 1000 allows for what surrounds the text in an answer.
    if (c.room > PIECE_SIZE + 1000) {
      EXPECT_NE(read_file("new_doc.tmp").find(kLong.substr(20000)), std::string::npos);
    }
    stop_weir(&server);
  }
}

TEST_F(SessionTest, ARequestThatDoesNotFitEndsTheLoop) {
  use_sources({{"fruit", "fruit"}, {"market", "market"}});
  search("apple");
  for (int i = 0; i < 2 * MAX_RFDOCS; i++) {
    select_line(hwndResults, i % 2);
    add_feedback_command();
  }
  // A server whose records are at most 300 bytes: the init fits, then a search carrying 24
  // feedback documents does not fit the room it leaves.
  weir_process small;
  std::vector<std::string> args = server_args();
  args.push_back("--max-record");
  args.push_back("300");
  ASSERT_TRUE(start_weir(args, &small));
  // The port is changed in the loaded record, since the feedback documents hang on that record and
  // have to stay with it for the next search.
  snprintf(sources[0]->tcp_port, sizeof sources[0]->tcp_port, "%d", small.port);
  search("apple");
  // Stopped before the checks, because a failing ASSERT leaves the test at once and would skip
  // this call.
  stop_weir(&small);
  // The room has shrunk to the server's limit, so the init went through and it is the search
  // request that was too long.
  EXPECT_EQ(message_length, 300);
  std::vector<std::string> status = list_lines(hwndStatus);
  ASSERT_GE(status.size(), 2u);
  EXPECT_EQ(status[0], "Error generating search APDU: request too long");
  EXPECT_EQ(status[1], "Connection open, sending query . . .");
  EXPECT_TRUE(list_lines(hwndResults).empty());
  EXPECT_EQ(query_responses[0], nullptr);
}

TEST_F(SessionTest, DiagnosticsAreShownInMessageBoxes) {
  use_sources({{"fruit", "fruit"}, {"nosuch", "nosuch"}});
  search("apple");
  // A diagnostic from one source does not take away the headlines of another: the two from "fruit"
  // are still listed.
  EXPECT_EQ(list_lines(hwndResults).size(), 2u);
  ASSERT_EQ(seen_boxes.size(), 1u);
  EXPECT_EQ(seen_boxes[0].kind, PMR_MESSAGEBOX);
  EXPECT_EQ(seen_boxes[0].text, "Code: DB, Unknown database: nosuch");
  EXPECT_EQ(seen_boxes[0].title, "Problem with a Source:");
  EXPECT_EQ(seen_boxes[0].id, 600u);
  EXPECT_EQ(seen_boxes[0].style, MB_OK);
}

TEST_F(SessionTest, FortyHeadlinesMaxOutTheAnswer) {
  use_sources({{"many", "many"}});
  search("kiwi");
  EXPECT_EQ(list_lines(hwndStatus)[0], "Number of responses maxed out at 40.");
  EXPECT_EQ(list_lines(hwndResults).size(), 40u);
}

// ---- retrieval --------------------------------------------------------------------------------------

std::string text_piece(const std::string& headline, long id, const std::string& text) {
  // The heading that goes before the text of each piece. It is repeated for every piece, so a
  // document of three pieces contains it three times, and the tests count pieces by it.
  return "Headline: " + headline + "\n Text\n     DocumentID: " + std::to_string(id) + "\n     VersionNumber:  0\n" +
         text;
}

TEST_F(SessionTest, ATextDocumentOfThreePiecesIsWrittenAndShown) {
  use_sources({{"long", "long"}});
  std::string script = install_viewer("TEXT");
  search("zebra");
  long line = line_of("Zebra stripes, a long story");
  ASSERT_GE(line, 0);
  const WAISDocumentHeader* header = ordered_header(line);
  ASSERT_EQ(header->DocumentLength, 25000);
  // The number is taken from the header in the search answer, as the heading of every piece must
  // show the same document.
  long id = document_id_number(header->DocumentID);
  select_line(hwndResults, line);
  display_command();
  EXPECT_EQ(read_file("new_doc.tmp"), text_piece("Zebra stripes, a long story", id, kLong.substr(0, 10000)) +
                                          text_piece("Zebra stripes, a long story", id, kLong.substr(10000, 10000)) +
                                          text_piece("Zebra stripes, a long story", id, kLong.substr(20000)));
  std::string path = dir() + "/new_doc.tmp";
  // The viewer gets exactly one argument, the absolute path. The bar is the one the script prints
  // after each argument.
  EXPECT_EQ(wait_for_viewer(), path + "|");
  std::vector<std::string> status = list_lines(hwndStatus);
  ASSERT_GE(status.size(), 14u);
  EXPECT_EQ(status[0], "Viewer Launched . . . ");
  // These status lines are cut to 127 characters, so the expected text is cut as well, in case the
  // test directory has a long name.
  EXPECT_EQ(status[1], path.substr(0, 127));
  EXPECT_EQ(status[2], ("Calling '" + script + "'.").substr(0, 127));
  EXPECT_EQ(status[3], "Document type is 'TEXT'.");
  EXPECT_EQ(status[4], "Running program.");
  // Bytes Received: 0, then the growing total after each of the three pieces.
  for (int i = 5; i <= 7; i++) EXPECT_EQ(status[i].rfind("Bytes Received: ", 0), 0u) << status[i];
  EXPECT_EQ(status[8], "Bytes Received: 0");
  EXPECT_LT(std::stol(status[6].substr(16)), std::stol(status[5].substr(16)));
  EXPECT_EQ(status[9], "Connection open, sending query . . .");
  EXPECT_EQ(status[10], "Initiating Connection . . .");
  EXPECT_EQ(status[11], "Connecting to Server '127.0.0.1'.");
  EXPECT_EQ(status[12], "type is 'TEXT'");
}

TEST_F(SessionTest, AViewerThatCannotStartIsReportedAndTheDocumentKept) {
  use_sources({{"long", "long"}});
  const std::string missing = dir() + "/no-such-viewer";
  write_file("viewers.txt", " TEXT " + missing + "\n");
  load_viewers();
  search("zebra");
  long line = line_of("Zebra stripes, a long story");
  ASSERT_GE(line, 0);
  select_line(hwndResults, line);
  display_command();
  // The text alone is 25000 bytes, so the three headings make the file larger than that. The
  // failed launch leaves it in place.
  EXPECT_GT(read_file("new_doc.tmp").size(), 25000u);  // the three pieces with their headers
  std::vector<std::string> status = list_lines(hwndStatus);
  ASSERT_GE(status.size(), 3u);
  EXPECT_EQ(status[0], "Document Viewer launch failed.  Error number " + std::to_string(ENOENT));
  EXPECT_EQ(status[1], dir() + "/new_doc.tmp");
  EXPECT_EQ(status[2], ("Calling '" + missing + "'.").substr(0, 127));
}

TEST_F(SessionTest, UnknownAndExactLengthsAreFetchedWhole) {
  use_sources({{"long", "long"}});
  install_viewer("TEXT");
  const struct {
    const char* headline;
    long length;  // the length the header claims; the document's own when 0 is not meant
    bool override_length;
    size_t pieces;
  } cases[] = {
      {"Zebra stripes, a long story", -1, true, 3},  // absent: fetched until the server's diagnostic
      {"Zebra stripes, a long story", 0, true, 3},
      {"Zebra stripes, a long story", 0, false, 3},
  };
  search("zebra");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    long line = line_of(c.headline);
    WAISDocumentHeader* header = ordered_header(line);
    int32_t saved = header->DocumentLength;
    if (c.override_length) header->DocumentLength = static_cast<int32_t>(c.length);
    select_line(hwndResults, line);
    display_command();
    // The header belongs to the answer, which the next round uses again, so its real length is put
    // back.
    header->DocumentLength = saved;
    std::string file = read_file("new_doc.tmp");
    size_t count = 0;
    // The lines of the document never contain "Headline: ", so each hit is the heading of one
    // piece.
    for (size_t at = file.find("Headline: "); at != std::string::npos; at = file.find("Headline: ", at + 1)) count++;
    EXPECT_EQ(count, c.pieces);
    EXPECT_NE(file.find(kLong.substr(20000)), std::string::npos);
  }
  // A document of exactly 10000 bytes is one piece; the exact file is checked above for three.
  search("zebra");
  long line = -1;
  // Found by its length instead of its headline, which also shows that the header carries exactly
  // 10000.
  for (long i = 0; i < headline_count(); i++)
    if (ordered_header(i)->DocumentLength == 10000) line = i;
  ASSERT_GE(line, 0);
  select_line(hwndResults, line);
  display_command();
  std::string file = read_file("new_doc.tmp");
  EXPECT_EQ(file.find("Headline: "), 0u);
  // A second heading would mean that the client asked for another piece although the first one had
  // already delivered the whole length.
  EXPECT_EQ(file.find("Headline: ", 1), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 100), kExact.substr(kExact.size() - 100));
}

TEST_F(SessionTest, ABinaryDocumentIsWrittenAsReceived) {
  use_sources({{"long", "long"}});
  install_viewer("GIF");
  search("zebra");
  // The picture has no headline of its own, and the server lists it under its file name.
  long line = line_of("zebra.gif");
  ASSERT_GE(line, 0);
  select_line(hwndResults, line);
  display_command();
  // The file equals the document byte for byte: no heading is written before a binary piece.
  EXPECT_EQ(read_file("new_doc.tmp"), kPicture);
  EXPECT_EQ(wait_for_viewer(), dir() + "/new_doc.tmp|");
}

TEST_F(SessionTest, AnAnswerWithoutTextEndsTheRetrieval) {
  weir_process faulty;
  ASSERT_TRUE(start_weir(server_args("no-text"), &faulty));
  // The fault touches only retrieval, so the same server can also answer the search that supplies
  // the headline.
  use_sources({{"long", "long"}}, faulty.port);
  install_viewer("TEXT");
  search("zebra");
  select_line(hwndResults, line_of("Zebra stripes, a long story"));
  display_command();
  EXPECT_EQ(read_file("new_doc.tmp"), "");
  std::vector<std::string> status = list_lines(hwndStatus);
  auto at = std::find(status.begin(), status.end(), "No text was returned");
  ASSERT_NE(at, status.end());
  // The status list is newest first, so the entry before the message is what happened after it.
  EXPECT_EQ(*(at - 1), "Running program.");  // the pieces so far (none) are still shown
  stop_weir(&faulty);
}

TEST_F(SessionTest, AFailedExchangeReconnectsOnceAndGivesUp) {
  use_sources({{"long", "long"}});
  install_viewer("TEXT");
  search("zebra");
  // The same databases on a server whose retrieval answers never fit: the first exchange fails,
  // the client connects again, sends the piece once more, fails again and shows what it has.
  weir_process faulty;
  ASSERT_TRUE(start_weir(server_args("oversize"), &faulty));
  // The port is switched after the search, so the headline comes from the healthy server and the
  // retrieval goes to the faulty one.
  snprintf(sources[0]->tcp_port, sizeof sources[0]->tcp_port, "%d", faulty.port);
  select_line(hwndResults, line_of("Zebra stripes, a long story"));
  display_command();
  stop_weir(&faulty);
  // Leaving out the exchange's own lines about what it drained:
  std::vector<std::string> status;
  for (const std::string& line : list_lines(hwndStatus))
    if (line.rfind("drain received ", 0) != 0) status.push_back(line);
  auto at = std::find(status.begin(), status.end(), "really couldn't deliver message");
  ASSERT_NE(at, status.end());
  // Going down the list is going back in time: the byte count starts at 0, the first answer cannot
  // be read, the client connects again, and the second attempt fails too.
  EXPECT_EQ(*(at + 1), "Bad Connection . . .");
  EXPECT_EQ(*(at + 2), "Interpret message failed during doc retrieval");
  EXPECT_EQ(*(at + 3), "Bytes Received: 0");
  EXPECT_EQ(*(at - 1), "Running program.");
  EXPECT_EQ(read_file("new_doc.tmp"), "");
  // The viewer is started even though no piece arrived, with the path of an empty file.
  EXPECT_EQ(wait_for_viewer(), dir() + "/new_doc.tmp|");
}

TEST_F(SessionTest, AHeaderWithoutTypesIsFetchedAsText) {
  use_sources({{"long", "long"}});
  install_viewer("TEXT");
  search("zebra");
  long line = line_of("Zebra exactly ten thousand");
  WAISDocumentHeader* header = ordered_header(line);
  char** types = header->Types;
  header->Types = nullptr;
  select_line(hwndResults, line);
  display_command();
  // The list goes back before any check, so the header is whole again when the answer is released.
  header->Types = types;
  std::vector<std::string> status = list_lines(hwndStatus);
  // Only lines that begin with "type is" count here, so "Document type is 'TEXT'." does not. That
  // second line must appear all the same, with TEXT as the default.
  EXPECT_EQ(
      std::count_if(status.begin(), status.end(), [](const std::string& l) { return l.rfind("type is", 0) == 0; }), 0);
  EXPECT_NE(std::find(status.begin(), status.end(), "Document type is 'TEXT'."), status.end());
  EXPECT_EQ(read_file("new_doc.tmp"),
            text_piece("Zebra exactly ten thousand", document_id_number(header->DocumentID), kExact));
}

TEST_F(SessionTest, ATempFileThatCannotBeMadeFetchesNothing) {
  use_sources({{"long", "long"}});
  search("zebra");
  // A directory under that name makes opening the file for writing fail whatever the user's
  // permissions are, even for root.
  mkdir("new_doc.tmp", 0755);
  select_line(hwndResults, line_of("Zebra exactly ten thousand"));
  display_command();
  EXPECT_EQ(list_lines(hwndStatus)[0], "Cannot open temp file 'new_doc.tmp'.");
  rmdir("new_doc.tmp");
}

TEST_F(SessionTest, DisplayWithoutASelectedHeadline) {
  use_sources({{"fruit", "fruit"}});
  search("apple");
  // A new results list has no selected line, so the command has nothing to work on and must ask
  // for one.
  display_command();
  ASSERT_EQ(seen_boxes.size(), 1u);
  EXPECT_EQ(seen_boxes[0].text, "No document has been selected.\nClick on a headline first to select it.");
  EXPECT_EQ(seen_boxes[0].title, "Cannot Display a Document");
  EXPECT_EQ(seen_boxes[0].id, 600u);
}

// ---- source descriptions from the directory of servers ----------------------------------------------

TEST_F(SessionTest, AWsrcDocumentIsTakenInThroughEditSource) {
  use_sources({{"servers", "servers"}});
  // The word occurs in the generated descriptions, such as "market: 2 documents", so this search
  // lists the .src documents.
  search("documents");
  long line = line_of("market.src");
  ASSERT_GE(line, 0);
  select_line(hwndResults, line);
  // Sets the button with which the next dialog ends, so it has to be set before the command that
  // opens the dialog.
  dialog_button = DID_CANCEL;
  display_command();
  EXPECT_EQ(sources[1], nullptr);  // cancelled: the table is as it was
  ASSERT_FALSE(seen_boxes.empty());
  EXPECT_EQ(seen_boxes.back().kind, PMR_DIALOG);
  EXPECT_EQ(seen_boxes.back().id, DLG_EDITSRC);

  // A type spelled in small letters is a source description as well.
  WAISDocumentHeader* header = ordered_header(line);
  // The letters are replaced in place, which leaves the end of the string untouched. The second
  // display works on the same header and the same selected line.
  header->Types[0][0] = 'w', header->Types[0][1] = 's', header->Types[0][2] = 'r', header->Types[0][3] = 'c';
  dialog_button = DID_OK;
  display_command();
  ASSERT_NE(sources[1], nullptr);
  // The record gets a general file name, while its database name comes from the description. It
  // joins the table without being put in use.
  EXPECT_STREQ(sources[1]->filename, "new-src");
  EXPECT_STREQ(sources[1]->database_name, "market");
  EXPECT_EQ(sources[1]->selected, 0);
  std::string written = read_file("new-src.src");
  EXPECT_EQ(
      written.rfind("(:source\n   :version 3\n   :ip-address \"127.0.0.1\"\n   :ip-name \"127.0.0.1\"\n   :tcp-port " +
                        std::to_string(weir_.port) +
                        "\n   :database-name \"market\"\n   :cost 0.00\n"
                        "   :cost-unit :free\n   :maintainer \"weir\"\n\t:description\n\"market: 2 documents",
                    0),
      0u)
      << written;
  EXPECT_EQ(written.substr(written.size() - 4), "\"\n);");
  EXPECT_NE(hwndSourceList, NULLHANDLE);  // Known Sources reopened, the new source at its end
  EXPECT_EQ(list_lines(WinWindowFromID(hwndSourceList, 201)), (std::vector<std::string>{"servers", "new-src"}));
}

TEST_F(SessionTest, BadAndUnplaceableDescriptionsAreRefused) {
  use_sources({{"odd", "odd"}});
  search("zebra");
  ASSERT_EQ(headline_count(), 1);
  select_line(hwndResults, 0);
  display_command();
  ASSERT_EQ(seen_boxes.size(), 1u);
  EXPECT_EQ(seen_boxes[0].text, "Bad Source Format");
  EXPECT_EQ(seen_boxes[0].title, "Cannot Load Retrieved Source");

  // With 1024 records in the table no retrieved description can be added.
  for (int i = 1; i < MAX_SOURCES; i++) sources[i] = static_cast<source*>(fs_malloc(sizeof(source)));
  // Boxes pile up over the whole test, so the list is emptied before each command whose box is to
  // be counted.
  seen_boxes.clear();
  display_command();
  ASSERT_EQ(seen_boxes.size(), 1u);
  EXPECT_EQ(seen_boxes[0].text, "Maximum Source Limit Reached");
  EXPECT_EQ(seen_boxes[0].title, "Cannot Load Retrieved Source");
  seen_boxes.clear();
  EXPECT_EQ(new_source(), 0);
  ASSERT_EQ(seen_boxes.size(), 1u);
  EXPECT_EQ(seen_boxes[0].text, "Maximum number of sources in use.");
  EXPECT_EQ(seen_boxes[0].title, "Cannot Add a Source");
}

// ---- relevance feedback -----------------------------------------------------------------------------

TEST_F(SessionTest, FeedbackIsSentAndListed) {
  // A file name longer than 20 characters shows its last 20 before the colon.
  use_sources({{"fruit-and-more-fruit-from-the-orchard", "fruit"}, {"market", "market"}});
  search("apple");
  select_line(hwndResults, 0);  // "Apples of the orchard", from the first source
  add_feedback_command();
  select_line(hwndResults, 1);  // "Market apples by the crate"
  add_feedback_command();
  EXPECT_EQ(list_lines(hwndDocuments), (std::vector<std::string>{"uit-from-the-orchard:Apples of the orchard",
                                                                 "market:Market apples by the crate"}));
  ASSERT_NE(sources[0]->rfdocs[0], nullptr);
  EXPECT_EQ(sources[0]->rfdocs[0]->ChunkCode, 0);
  EXPECT_STREQ(sources[0]->rfdocs[0]->Type, "TEXT");

  // The next search sends both documents to every source: it still succeeds.
  search("apple");
  EXPECT_EQ(list_lines(hwndResults).size(), 4u);
  // feedback_docs holds the same pointers as the sources' own lists, not copies, in table order
  // and closed by a null.
  EXPECT_EQ(feedback_docs[0], sources[0]->rfdocs[0]);
  EXPECT_EQ(feedback_docs[1], sources[1]->rfdocs[0]);
  EXPECT_EQ(feedback_docs[2], nullptr);

  // A source no longer in use: its entries move under the heading, with five dots.
  sources[0]->selected = 0;
  list_feedback();
  EXPECT_EQ(list_lines(hwndDocuments),
            (std::vector<std::string>{"market:Market apples by the crate", "These documents may be ignored:",
                                      ".....uit-from-the-orchard:Apples of the orchard"}));
  // The heading takes up a list line without standing for a document, so turning a line number
  // into a document has to skip it.
  select_line(hwndDocuments, 1);  // the heading: nothing is removed
  remove_feedback_command();
  EXPECT_EQ(list_lines(hwndDocuments).size(), 3u);
  select_line(hwndDocuments, 2);
  remove_feedback_command();
  EXPECT_EQ(list_lines(hwndDocuments), (std::vector<std::string>{"market:Market apples by the crate"}));
  EXPECT_EQ(sources[0]->rfdocs[0], nullptr);
  EXPECT_TRUE(seen_boxes.empty());
}

TEST_F(SessionTest, FeedbackCommandsRefuseWhatTheyCannotDo) {
  use_sources({{"fruit", "fruit"}, {"market", "market"}});
  search("apple");
  // Nothing is selected in either list, so both commands end with a message box.
  add_feedback_command();
  remove_feedback_command();
  ASSERT_EQ(seen_boxes.size(), 2u);
  EXPECT_EQ(seen_boxes[0].text, "No document has been selected.\nClick on a headline first to select it.");
  EXPECT_EQ(seen_boxes[0].title, "Cannot Use a Document for Relevance Feedback");
  EXPECT_EQ(seen_boxes[1].text,
            "No relevance feedback document has been selected.\nClick on a document first to select one.");
  EXPECT_EQ(seen_boxes[1].title, "Cannot Remove a Document for Relevance Feedback");

  // Twelve documents at most per source.
  for (int i = 0; i < 12; i++) {
    select_line(hwndResults, 0);
    add_feedback_command();
  }
  EXPECT_EQ(count_rfdocs(sources[0]), 12);
  // The thirteenth attempt is refused with a status line and not a box, and the count stays at 12.
  select_line(hwndResults, 0);
  add_feedback_command();
  EXPECT_EQ(list_lines(hwndStatus)[0], "Too many relevance feedback docs to add another one.");
  EXPECT_EQ(count_rfdocs(sources[0]), 12);

  // The headline's source number now names no source in use.
  sources[1]->selected = 0;
  select_line(hwndResults, 1);  // from source 1
  add_feedback_command();
  EXPECT_EQ(list_lines(hwndStatus)[0], "Invalid source used.");
}

// ---- many cycles ------------------------------------------------------------------------------------

TEST_F(SessionTest, HundredSearchAndRetrieveCycles) {
  use_sources({{"long", "long"}, {"fruit", "fruit"}});
  // /bin/true ends at once and ignores its argument, so a hundred launches leave no viewers
  // running.
  write_file("viewers.txt", " TEXT /bin/true\n");
  load_viewers();
  for (int cycle = 0; cycle < 100; cycle++) {
    // The queries alternate, so answers with and without headlines from "fruit" replace each
    // other. The line of the long document is therefore looked up anew in every cycle.
    search(cycle % 2 ? "zebra" : "zebra apple");
    ASSERT_GE(headline_count(), 3);
    select_line(hwndResults, line_of("Zebra stripes, a long story"));
    // This adds 10 documents over the 100 cycles, which stays below the limit of 12 for one
    // source, while the later searches carry more and more feedback.
    if (cycle % 10 == 0) add_feedback_command();
    display_command();
    ASSERT_EQ(list_lines(hwndStatus)[0], "Viewer Launched . . . ") << "cycle " << cycle;
  }
  long id = document_id_number(ordered_header(line_of("Zebra stripes, a long story"))->DocumentID);
  // The file holds one copy of the document after all the cycles, so each retrieval starts it
  // afresh and appends nothing to the one before.
  EXPECT_EQ(read_file("new_doc.tmp"), text_piece("Zebra stripes, a long story", id, kLong.substr(0, 10000)) +
                                          text_piece("Zebra stripes, a long story", id, kLong.substr(10000, 10000)) +
                                          text_piece("Zebra stripes, a long story", id, kLong.substr(20000)));
}

}  // namespace
