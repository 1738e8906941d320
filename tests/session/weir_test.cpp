// weir_test.cpp: the session operations against a weir on loopback: init, search, the
// retrieval of a document in pieces, relevance feedback, the directory of servers, and every
// failure of the exchange reproduced with one of weir's fault modes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <regex>

#include "ir/cutil.h"
#include "ir/futil.h"
#include "ir/sockets.h"
#include "ir/ui.h"
#include "tests/session/kinds.h"
#include "tests/session/support.h"

namespace {

// Two and a half pieces of 10000 bytes, so reading it piece by piece needs three ranges, and the
// last one is short.
const size_t BIG_SIZE = 25000;

// Fixture that shares one prepared database among the tests of a suite but gives each test its own
// client, and its own weir process once the test calls start(). A test usually calls start(),
// opens the client, runs its exchanges and frees every answer. To read weir's log it first stops
// weir, because the last lines may be written after the client already has its reply.
class WeirSession : public ::testing::Test {
 protected:
  // googletest runs this once for each suite built on the fixture, so the parameterised suites
  // below build the directory and the database again. The static members then hold the values of
  // the suite that is running.
  static void SetUpTestSuite() {
    dir = make_temp_dir();
    std::string db = dir + "/demo";
    mkdir(db.c_str(), 0755);
    write_file(db + "/big.txt", numbered_text(BIG_SIZE));
    // The texts are chosen for the words they share. "river" is in birds and fish, "weir" is once
    // in fish and twice in mill, "wheel" is only in mill and "herons" only in birds. Changing a
    // word here can change the hits or their order in the searches below.
    write_file(db + "/birds.txt", "Birds of the river\nHerons and kingfishers fish in the river; river birds.\n");
    // The blank lines and the spaces around the title check that the headline is the first line
    // with text, trimmed to "Fish ladders". They also count towards the 4 lines expected of this
    // document.
    write_file(db + "/fish.txt", "\n\n  Fish ladders  \nSalmon climb the weir on the river.\n");
    write_file(db + "/mill.txt", "Mill race\nThe mill wheel turns by the weir. Salmon wait below the weir.\n");
    // The length is given because the data holds zero bytes, at which a plain C string would end.
    // The pictures test expects the same 14 as DocumentLength.
    write_file(db + "/sunset.gif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14));
    // The same files served as the database kind the environment names (WEIR_KIND).
    ASSERT_TRUE(prepare_database(&demo, weir_kind_from_environment(), db, dir));
  }
  static void TearDownTestSuite() {
    release_database(&demo);
    remove_tree(dir);
  }

  void SetUp() override {
    make_client(&client);
    // status_lines is shared by all tests, so lines left by an earlier one would break the checks
    // for an exact or empty list.
    clear_status();
  }
  void TearDown() override {
    // Runs even when the test has already closed the client itself or never connected it, so
    // client_close must accept both.
    client_close(&client);
    // pid is zero from the initialiser of weir, so a test that started no process has nothing to
    // stop here.
    if (weir.pid > 0) {
      EXPECT_EQ(stop_weir(&weir), 0);
    }
  }

  void start(std::vector<std::string> args = {}) {
    // The common arguments go in front, so a test's own options, such as --fault, follow them on
    // weir's command line.
    args.insert(args.begin(), {"--db", "demo=" + demo.source, "--directory", "servers"});
    // A failed assertion leaves only start(), not the test that called it. That is one reason why
    // tests check the result of client_open or connect_to_server before going on.
    ASSERT_TRUE(start_weir(&weir, args, dir));
  }

  // The header of the search answer whose headline is `headline`, copied out (NULL if none).
  static const WAISDocumentHeader* header_named(WAISSearchResponse* info, const std::string& headline) {
    // The list ends at a null pointer, and a null info or a null DocHeaders counts as an empty
    // list. The result points at the entry inside the answer itself, so it must not be used after
    // free_answer.
    for (WAISDocumentHeader** h = info != nullptr ? info->DocHeaders : nullptr; h != nullptr && *h != nullptr; ++h)
      if ((*h)->Headline != nullptr && headline == (*h)->Headline) return *h;
    return nullptr;
  }

  static std::vector<std::string> headlines(WAISSearchResponse* info) {
    std::vector<std::string> out;
    // A header without a headline gives an empty string instead of being skipped, so the size of
    // the result is the number of headers. The strings are copies and outlive the answer.
    for (WAISDocumentHeader** h = info != nullptr ? info->DocHeaders : nullptr; h != nullptr && *h != nullptr; ++h)
      out.push_back((*h)->Headline != nullptr ? (*h)->Headline : "");
    return out;
  }

  static std::string dir;
  static KindedDatabase demo;
  WeirProcess weir = {};
  Client client;
};

std::string WeirSession::dir;
KindedDatabase WeirSession::demo;

TEST_F(WeirSession, InitThenSearchListsScoredHeadersBestFirst) {
  start();
  // client_open returns the record size agreed with the server, 30000 by default here, or -1 when
  // the init fails.
  EXPECT_EQ(client_open(&client, weir.port), 30000);
  SearchResponseAPDU* answer = client_search(&client, "salmon weir", "demo");
  ASSERT_NE(answer, nullptr);
  WAISSearchResponse* info = info_of(answer);
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->SeedWordsUsed, "salmon weir");
  std::vector<std::string> found = headlines(info);
  std::vector<std::string> expected = {"Mill race", "Fish ladders"};  // "weir" twice, then once
  // The big document has only the plural "weirs", in its first line. The memory kind matches whole
  // words and misses it, while the other kinds reduce words to their stem and list it last.
  if (demo.kind != KIND_MEMORY)
    expected.push_back("line 000000 of the long document about weirs and rivers");  // stemmed
  EXPECT_EQ(found, expected);
  EXPECT_EQ(answer->NumberOfRecordsReturned, static_cast<int32_t>(expected.size()));
  // Scores are scaled so that the best hit has 1000. Starting from that bound, the loop checks
  // that no score exceeds the one before it; equal neighbours are allowed, and no hit may have a
  // score below 1.
  long previous = 1000;
  for (WAISDocumentHeader** h = info->DocHeaders; *h != nullptr; ++h) {
    EXPECT_LE((*h)->Score, previous);
    EXPECT_GE((*h)->Score, 1);
    previous = (*h)->Score;
  }
  EXPECT_EQ(info->DocHeaders[0]->Score, 1000);

  const WAISDocumentHeader* fish = header_named(info, "Fish ladders");
  ASSERT_NE(fish, nullptr);
  EXPECT_EQ(fish->DocumentLength, static_cast<int32_t>(read_file(dir + "/demo/fish.txt").size()));
  // Two blank lines, the title and the sentence: blank lines are counted.
  EXPECT_EQ(fish->Lines, 4);
  ASSERT_NE(fish->Types, nullptr);
  EXPECT_STREQ(fish->Types[0], "TEXT");
  EXPECT_EQ(fish->Types[1], nullptr);
  ASSERT_NE(fish->Date, nullptr);
  // The date depends on when the file was written, so only its form of eight digits is checked.
  EXPECT_TRUE(std::regex_match(fish->Date, std::regex("[0-9]{8}")));
  free_answer(answer);
  EXPECT_TRUE(status_lines.empty());
  EXPECT_EQ(stop_weir(&weir), 0);  // weir logs a request after its reply: all lines are in now
  EXPECT_EQ(weir_log_lines(&weir, "search demo \"salmon weir\"").size(), 1u);
}

TEST_F(WeirSession, PicturesAreTypedAndHeadlinedByName) {
  start();
  ASSERT_GT(client_open(&client, weir.port), 0);
  SearchResponseAPDU* answer = client_search(&client, "sunset", "demo");
  ASSERT_NE(answer, nullptr);
  const WAISDocumentHeader* gif = header_named(info_of(answer), "sunset.gif");
  ASSERT_NE(gif, nullptr);
  EXPECT_STREQ(gif->Types[0], "GIF");
  EXPECT_EQ(gif->DocumentLength, 14);
  free_answer(answer);
}

TEST_F(WeirSession, DocumentOfTwoAndAHalfPiecesComesInThreeRanges) {
  start();
  ASSERT_GT(client_open(&client, weir.port), 0);
  SearchResponseAPDU* found = client_search(&client, "long document", "demo");
  ASSERT_NE(found, nullptr);
  const WAISDocumentHeader* big = info_of(found)->DocHeaders[0];
  ASSERT_EQ(big->DocumentLength, static_cast<int32_t>(BIG_SIZE));

  std::string text;
  long length = big->DocumentLength;
  // For 25000 bytes the pieces start at 0, 10000 and 20000; the next start, 30000, is past the
  // length and ends the loop. The end is exclusive and cut to the length, so the last range is
  // 20000-25000.
  for (long piece = 0; piece * 10000 < length; ++piece) {
    long start = piece * 10000, end = std::min(start + 10000, length);
    SearchResponseAPDU* answer = client_retrieve(&client, big->DocumentID, start, end, "TEXT", "demo");
    ASSERT_NE(answer, nullptr);
    WAISSearchResponse* info = info_of(answer);
    ASSERT_NE(info->Text, nullptr);
    EXPECT_EQ(info->Diagnostics, nullptr);
    const any* body = info->Text[0]->DocumentText;
    // Appends by the stored size, since the bytes are a counted block and not a C string.
    text.append(body->bytes, body->size);
    free_answer(answer);
  }
  // big and its DocumentID point into this answer, so it has to live until the last piece has been
  // fetched.
  free_answer(found);
  EXPECT_EQ(text, numbered_text(BIG_SIZE));
  EXPECT_EQ(stop_weir(&weir), 0);
  std::vector<std::string> log = weir_log_lines(&weir, "retrieve demo");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[0].find(" bytes 0-10000: 10000 bytes"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find(" bytes 10000-20000: 10000 bytes"), std::string::npos) << log[1];
  EXPECT_NE(log[2].find(" bytes 20000-25000: 5000 bytes"), std::string::npos) << log[2];
}

TEST_F(WeirSession, RangeStartingAtTheEndGetsADiagnosticAndNoText) {
  start();
  ASSERT_GT(client_open(&client, weir.port), 0);
  SearchResponseAPDU* found = client_search(&client, "long document", "demo");
  ASSERT_NE(found, nullptr);
  any* id = info_of(found)->DocHeaders[0]->DocumentID;
  // The first start, 25000, equals the length and is the first position without a byte; the
  // second, 35000, lies well beyond it. Both must give the same diagnostic, not an empty text.
  for (long start : {static_cast<long>(BIG_SIZE), static_cast<long>(BIG_SIZE) + 10000}) {
    SearchResponseAPDU* answer = client_retrieve(&client, id, start, start + 10000, "TEXT", "demo");
    ASSERT_NE(answer, nullptr);
    WAISSearchResponse* info = info_of(answer);
    EXPECT_EQ(info->Text, nullptr);
    ASSERT_NE(info->Diagnostics, nullptr);
    EXPECT_STREQ(info->Diagnostics[0]->DIAG, "RG");
    EXPECT_NE(info->Diagnostics[0]->ADDINFO, nullptr);
    free_answer(answer);
  }
  free_answer(found);
}

TEST_F(WeirSession, LineRangeGivesWholeLines) {
  start();
  ASSERT_GT(client_open(&client, weir.port), 0);
  SearchResponseAPDU* found = client_search(&client, "long document", "demo");
  ASSERT_NE(found, nullptr);
  // The final argument, 2, makes weir read the range as lines and not as bytes. Lines count from 0
  // and the end is exclusive, so 2 to 4 means the third and fourth lines.
  SearchResponseAPDU* answer =
      client_retrieve(&client, info_of(found)->DocHeaders[0]->DocumentID, 2, 4, "TEXT", "demo", 2);
  ASSERT_NE(answer, nullptr);
  ASSERT_NE(info_of(answer)->Text, nullptr);
  const any* body = info_of(answer)->Text[0]->DocumentText;
  std::string all = numbered_text(BIG_SIZE);
  size_t line = all.find('\n') + 1;
  size_t from = all.find('\n', line) + 1;
  size_t to = all.find('\n', all.find('\n', from) + 1) + 1;
  EXPECT_EQ(std::string(body->bytes, body->size), all.substr(from, to - from));
  free_answer(answer);
  free_answer(found);
}

TEST_F(WeirSession, UnknownDatabaseGetsADiagnosticWithAdditionalInformation) {
  start();
  ASSERT_GT(client_open(&client, weir.port), 0);
  SearchResponseAPDU* answer = client_search(&client, "river", "nowhere");
  ASSERT_NE(answer, nullptr);
  WAISSearchResponse* info = info_of(answer);
  // The exchange itself succeeds, so the answer is not null; the error shows only in Diagnostics,
  // with no list of headers beside it.
  EXPECT_EQ(info->DocHeaders, nullptr);
  ASSERT_NE(info->Diagnostics, nullptr);
  EXPECT_STREQ(info->Diagnostics[0]->DIAG, "DB");
  EXPECT_STREQ(info->Diagnostics[0]->ADDINFO, "Unknown database: nowhere");
  free_answer(answer);
}

TEST_F(WeirSession, FeedbackDocumentsRaiseDocumentsSharingTheirWords) {
  start();
  ASSERT_GT(client_open(&client, weir.port), 0);
  // The baseline: without feedback, "wheel" finds one document, so the further hits of the later
  // search must come from the feedback document.
  SearchResponseAPDU* plain = client_search(&client, "wheel", "demo");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(headlines(info_of(plain)), std::vector<std::string>{"Mill race"});

  SearchResponseAPDU* birds = client_search(&client, "herons", "demo");
  ASSERT_NE(birds, nullptr);
  ASSERT_EQ(headlines(info_of(birds)), std::vector<std::string>{"Birds of the river"});
  // The list of feedback documents ends with a null pointer. Its entry is built from an ID inside
  // birds, so birds is freed only after the search that uses it.
  DocObj* feedback[2] = {makeDocObjUsingWholeDocument(info_of(birds)->DocHeaders[0]->DocumentID, nullptr), nullptr};
  SearchResponseAPDU* raised = client_search(&client, "wheel", "demo", feedback);
  CSTFreeDocObj(feedback[0]);
  ASSERT_NE(raised, nullptr);
  std::vector<std::string> found = headlines(info_of(raised));
  EXPECT_NE(std::find(found.begin(), found.end(), "Mill race"), found.end());
  auto fish = std::find(found.begin(), found.end(), "Fish ladders");  // shares "river" and "fish"
  ASSERT_NE(fish, found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), "Birds of the river"), found.end());
  // The picture shares no words with the feedback document, so its absence shows that feedback
  // does not simply return the whole database.
  EXPECT_EQ(std::find(found.begin(), found.end(), "sunset.gif"), found.end());
  free_answer(raised);
  free_answer(birds);
  free_answer(plain);
}

TEST_F(WeirSession, MaxDocumentsRetrievedBoundsTheAnswer) {
  start();
  ASSERT_GT(client_open(&client, weir.port), 0);
  SearchResponseAPDU* all = client_search(&client, "the", "demo");
  ASSERT_NE(all, nullptr);
  // The four text files contain "the" and the picture does not. The next search sets the maximum
  // to 2, below these 4 hits, so the limit really has something to cut.
  EXPECT_EQ(headlines(info_of(all)).size(), 4u);
  free_answer(all);
  SearchResponseAPDU* answer = client_search(&client, "the", "demo", nullptr, 2);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(headlines(info_of(answer)).size(), 2u);
  free_answer(answer);
}

TEST_F(WeirSession, DirectoryOfServersDescribesEveryOtherDatabase) {
  start();
  ASSERT_GT(client_open(&client, weir.port), 0);
  SearchResponseAPDU* answer = client_search(&client, "demo", "servers");
  ASSERT_NE(answer, nullptr);
  const WAISDocumentHeader* src = header_named(info_of(answer), "demo.src");
  ASSERT_NE(src, nullptr);
  EXPECT_STREQ(src->Types[0], "WSRC");
  // The DocumentLength from the header is used as the end of the range, so the whole description
  // comes in one retrieval.
  SearchResponseAPDU* text = client_retrieve(&client, src->DocumentID, 0, src->DocumentLength, "WSRC", "servers");
  ASSERT_NE(text, nullptr);
  ASSERT_NE(info_of(text)->Text, nullptr);
  const any* body = info_of(text)->Text[0]->DocumentText;
  std::string description(body->bytes, body->size);
  EXPECT_EQ(description.compare(0, 9, "(:source\n"), 0);
  EXPECT_NE(description.find("   :ip-address \"127.0.0.1\"\n"), std::string::npos);
  // The port differs from run to run, so it is taken from the running process; the description
  // must name the port on which weir really listens.
  EXPECT_NE(description.find("   :tcp-port " + std::to_string(weir.port) + "\n"), std::string::npos);
  EXPECT_NE(description.find("   :database-name \"demo\"\n"), std::string::npos);
  EXPECT_EQ(description.substr(description.size() - 3), "\n);");
  EXPECT_LT(description.size(), 4095u);
  free_answer(text);
  free_answer(answer);
}

TEST_F(WeirSession, SearchWithoutInitIsAnsweredAsAfterAReconnect) {
  start();
  // Connects directly and skips client_open, so no init is sent. The log check at the end confirms
  // that weir saw the search but no init.
  client.connection = connect_to_server(const_cast<char*>("127.0.0.1"), weir.port);
  ASSERT_NE(client.connection, 0);
  SearchResponseAPDU* answer = client_search(&client, "herons", "demo");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(headlines(info_of(answer)), std::vector<std::string>{"Birds of the river"});
  free_answer(answer);
  EXPECT_EQ(stop_weir(&weir), 0);
  EXPECT_TRUE(weir_log_lines(&weir, ": init").empty());
  EXPECT_EQ(weir_log_lines(&weir, ": search demo").size(), 1u);
}

// ---- failures of the init exchange ------------------------------------------------------------------

struct InitFailure {
  const char* fault;
  std::vector<std::string> status;
};

// Takes over the fixture as a suite of its own; each row of the table becomes one test with a
// fresh weir started in that fault mode.
class WeirInitFailure : public WeirSession, public ::testing::WithParamInterface<InitFailure> {};

TEST_P(WeirInitFailure, InitGivesMinusOneWithTheStatusLinesOfItsRow) {
  start({"--fault", GetParam().fault});
  EXPECT_EQ(client_open(&client, weir.port), -1);
  // Compares the whole list, so a row with no status lines also asserts that the failure is
  // silent.
  EXPECT_EQ(status_lines, GetParam().status);
}

// All four faults give -1 to the caller. Only an undecodable reply and a reset connection leave a
// status line, while a refusal and a connection closed midway leave none.
INSTANTIATE_TEST_SUITE_P(Faults, WeirInitFailure,
                         ::testing::Values(InitFailure{"refuse-init", {}},
                                           InitFailure{"bad-init", {"readinitresponse failed\n"}},
                                           InitFailure{"close-mid", {}}, InitFailure{"reset", {"recv failed"}}),
                         [](const auto& info) {
                           std::string name = info.param.fault;
                           // googletest does not accept dashes in test names, so "refuse-init"
                           // becomes "refuseinit".
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

TEST_F(WeirSession, InitThatCannotBeEncodedSendsNothing) {
  start();
  client.connection = connect_to_server(const_cast<char*>("127.0.0.1"), weir.port);
  ASSERT_NE(client.connection, 0);
  char user_info[] = "dredge Dredge release 8 b2, from host: 127.0.0.1";
  // A room of 16 bytes cannot hold even the user information, so encoding fails and -1 comes back
  // before anything is written to the connection. The empty log search below proves that.
  EXPECT_EQ(init_connection(client.request.data(), client.response.data(), 16, client.connection, user_info), -1);
  EXPECT_TRUE(status_lines.empty());
  client_close(&client);
  EXPECT_EQ(stop_weir(&weir), 0);
  EXPECT_TRUE(weir_log_lines(&weir, "init").empty());
}

// ---- failures of a search or retrieval exchange ----------------------------------------------------

TEST_F(WeirSession, ReplyLargerThanTheRoomIsDrainedAndRefused) {
  start({"--fault", "oversize"});
  ASSERT_EQ(client_open(&client, weir.port), 30000);
  // This error is printed on standard output and not reported through status_lines, so it has to
  // be captured to be checked.
  testing::internal::CaptureStdout();
  // Starts at a value the exchange does not produce, so the 0 expected below must have been
  // written by client_search.
  long length = -1;
  EXPECT_EQ(client_search(&client, "salmon", "demo", nullptr, 40, &length), nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(length, 0);
  // The reply announces 31000 bytes of body behind a 25-byte header, which is more than the 30000
  // the response buffer holds.
  EXPECT_EQ(out, "Error, response_length larger than buffer. reslen 31000, hdrlen 25, buflen 30000\n");
  ASSERT_FALSE(status_lines.empty());
  long drained = 0;
  // Each status line reports one read while draining: group 1 is the number of bytes it took, and
  // the rest shows the start of the reply. The lines are cut to at most 127 characters, so the
  // pattern leaves their end open.
  std::regex line("drain received ([0-9]+) chars\\.\\.\\.'0000031000z2weir        0(x*)(.*)");
  for (const std::string& s : status_lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(s, m, std::regex(line))) << s;
    EXPECT_LE(s.size(), 127u);
    drained += atol(m[1].str().c_str());
  }
  EXPECT_GT(drained, 0);
  // The packet is 31025 bytes, and its 25-byte header was read before draining began, so at most
  // 31000 can be drained. Reading more would eat into the next reply.
  EXPECT_LE(drained, 31025 - 25);
  // The stream is whole again: the next exchange is answered (oversized too, and drained).
  clear_status();
  testing::internal::CaptureStdout();
  EXPECT_EQ(client_search(&client, "salmon", "demo", nullptr, 40, &length), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), out);
  EXPECT_FALSE(status_lines.empty());
}

TEST_F(WeirSession, JunkBeforeTheHeaderIsSkippedAndReported) {
  start({"--fault", "noise"});
  testing::internal::CaptureStdout();
  EXPECT_EQ(client_open(&client, weir.port), 30000);
  std::string out = testing::internal::GetCapturedStdout();
  // The printed message shows the two junk bytes, carriage return and line feed, in escaped form
  // before the 25-byte header, and the 2 in brackets is their count. The ten length digits are
  // matched by pattern because they depend on the size of the reply.
  EXPECT_TRUE(std::regex_match(
      out, std::regex("msg '\\\\x0D\\\\x0A[0-9]{10}z2weir        0'\nFirst header char not '0' \\(2\\); "
                      "this could cause problems\\.\n")))
      << out;
  testing::internal::CaptureStdout();
  SearchResponseAPDU* answer = client_search(&client, "herons", "demo");
  // The text is dropped on purpose, but the call is still needed to give standard output back
  // after the capture.
  testing::internal::GetCapturedStdout();
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(headlines(info_of(answer)), std::vector<std::string>{"Birds of the river"});
  free_answer(answer);
}

TEST_F(WeirSession, ReplyInSingleBytesIsCollectedWhole) {
  start({"--fault", "dribble"});
  ASSERT_EQ(client_open(&client, weir.port), 30000);
  SearchResponseAPDU* found = client_search(&client, "long document", "demo");
  ASSERT_NE(found, nullptr);
  const WAISDocumentHeader* big = info_of(found)->DocHeaders[0];
  // Asks for the middle piece, a full 10000 bytes, so the client has to gather header and body
  // over very many short reads without losing or repeating a byte.
  SearchResponseAPDU* answer = client_retrieve(&client, big->DocumentID, 10000, 20000, "TEXT", "demo");
  ASSERT_NE(answer, nullptr);
  ASSERT_NE(info_of(answer)->Text, nullptr);
  const any* body = info_of(answer)->Text[0]->DocumentText;
  EXPECT_EQ(std::string(body->bytes, body->size), numbered_text(BIG_SIZE).substr(10000, 10000));
  free_answer(answer);
  free_answer(found);
  EXPECT_TRUE(status_lines.empty());
}

// One row: the fault given to weir and the exact status lines the client must leave.
struct ExchangeFailure {
  const char* fault;
  std::vector<std::string> status;
};

class WeirExchangeFailure : public WeirSession, public ::testing::WithParamInterface<ExchangeFailure> {};

// A search on a connection without an init (as after a reconnect), so that the fault meets it.
TEST_P(WeirExchangeFailure, ExchangeGivesZeroWithTheStatusLinesOfItsRow) {
  start({"--fault", GetParam().fault});
  client.connection = connect_to_server(const_cast<char*>("127.0.0.1"), weir.port);
  ASSERT_NE(client.connection, 0);
  // In these tests length tells failures apart: it stays -1 when the request could not be built,
  // is 0 when the exchange failed, and is above 0 when a reply arrived but could not be decoded.
  long length = -1;
  EXPECT_EQ(client_search(&client, "salmon", "demo", nullptr, 40, &length), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(status_lines, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Faults, WeirExchangeFailure,
                         ::testing::Values(ExchangeFailure{"close-mid", {}}, ExchangeFailure{"reset", {"recv failed"}}),
                         [](const auto& info) {
                           std::string name = info.param.fault;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

TEST_F(WeirSession, RetrievalAnsweredWithoutText) {
  // The search still works under this fault. The retrieval gives an answer with neither Text nor
  // Diagnostics, so a caller must test Text for null even when no diagnostic explains its absence.
  start({"--fault", "no-text"});
  ASSERT_GT(client_open(&client, weir.port), 0);
  SearchResponseAPDU* found = client_search(&client, "long document", "demo");
  ASSERT_NE(found, nullptr);
  SearchResponseAPDU* answer =
      client_retrieve(&client, info_of(found)->DocHeaders[0]->DocumentID, 0, 10000, "TEXT", "demo");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(info_of(answer)->Text, nullptr);
  EXPECT_EQ(info_of(answer)->Diagnostics, nullptr);
  free_answer(answer);
  free_answer(found);
}

TEST_F(WeirSession, SearchResponseWithATag5InItsZ3950PartIsRefused) {
  start({"--fault", "bad-apdu"});
  ASSERT_GT(client_open(&client, weir.port), 0);
  long length = 0;
  EXPECT_EQ(client_search(&client, "salmon", "demo", nullptr, 40, &length), nullptr);
  EXPECT_GT(length, 0);  // the exchange worked; the answer does not decode
  EXPECT_TRUE(status_lines.empty());
}

TEST_F(WeirSession, RequestLargerThanTheServersRecordSizeIsNotBuilt) {
  start({"--max-record", "256"});
  ASSERT_EQ(client_open(&client, weir.port), 256);
  // The agreed size becomes the client's limit for building requests.
  EXPECT_EQ(client.room, 256);
  // 300 characters of search words alone exceed the 256 bytes allowed, whatever the rest of the
  // request takes up.
  std::string words(300, 'w');
  long length = -1;
  EXPECT_EQ(client_search(&client, words.c_str(), "demo", nullptr, 40, &length), nullptr);
  EXPECT_EQ(length, -1);  // never sent
  EXPECT_TRUE(status_lines.empty());
}

TEST_F(WeirSession, FailedSendGivesZeroAndNoStatusLine) {
  start();
  ASSERT_GT(client_open(&client, weir.port), 0);
  // Shuts only the sending direction, so the next send fails while the descriptor stays open for
  // client_close in TearDown.
  shutdown(static_cast<int>(client.connection), SHUT_WR);
  long length = -1;
  EXPECT_EQ(client_search(&client, "salmon", "demo", nullptr, 40, &length), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(status_lines.empty());
}

// ---- what weir does with a misbehaving client ----------------------------------------------------

// Sends raw bytes on a new connection and waits for weir to close it; true when it did.
bool closed_after(long port, const std::string& bytes) {
  long fd = connect_to_server(const_cast<char*>("127.0.0.1"), port);
  if (fd == 0) return false;
  // MSG_NOSIGNAL turns a write to a connection weir has already closed into an error return;
  // otherwise SIGPIPE could end the whole test program. With empty bytes nothing is sent, and weir
  // sees a silent client.
  if (!bytes.empty() && send(static_cast<int>(fd), bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) return false;
  char c;
  // Blocks until weir acts. Zero means it closed the connection in an orderly way; a byte of reply
  // gives 1 and a connection error gives -1, and both count as not closed.
  ssize_t n = recv(static_cast<int>(fd), &c, 1, 0);
  close_connection(fd);
  return n == 0;
}

// bytes is a std::string and not a C string because some requests contain zero bytes.
struct BadClient {
  std::string bytes;
  const char* log;
};

TEST_F(WeirSession, MisbehavingClientsAreClosedWithALogLine) {
  // One second keeps the two idle cases short, since closed_after waits for weir to close the
  // connection.
  start({"--idle", "1"});
  // Only the header is sent, announcing 40000 bytes, so weir has to refuse on the announced length
  // without waiting for a body.
  std::string huge = "0000040000z2wais        0";
  std::string bad_header = "00000abcdez2wais        0";
  // The header announces the 4 bytes that follow, and the third of them, \x63, is the type 99
  // named in the log line.
  std::string garbage = "0000000004z2wais        0" + std::string("\x00\x02\x63\x01", 4);
  // Here the type byte is \x14, which weir takes for an init, and the 3 bytes end right after it.
  std::string cut_init = "0000000003z2wais        0" + std::string("\x00\x05\x14", 3);
  // The last two rows are idle clients: one sends nothing, the other stops after 5 of the 25
  // header bytes. Half a header must not keep the connection open, so the idle line is expected
  // twice and the others once.
  for (const BadClient& k : {BadClient{huge, "request of 40000 bytes is larger than the announced 30000, closing"},
                             BadClient{bad_header, "malformed packet header, closing"},
                             BadClient{garbage, "request of unknown PDU type 99, closing"},
                             BadClient{cut_init, "malformed init request, closing"},
                             BadClient{"", "idle for 1 s, closing"}, BadClient{"00000", "idle for 1 s, closing"}}) {
    EXPECT_TRUE(closed_after(weir.port, k.bytes)) << k.log;
  }
  EXPECT_EQ(stop_weir(&weir), 0);
  for (const char* line :
       {"request of 40000 bytes is larger than the announced 30000, closing", "malformed packet header, closing",
        "request of unknown PDU type 99, closing", "malformed init request, closing"})
    EXPECT_EQ(weir_log_lines(&weir, line).size(), 1u) << line;
  EXPECT_EQ(weir_log_lines(&weir, "idle for 1 s, closing").size(), 2u);
}

// Needs no weir and so does not use the fixture: a connection of -1 stands for a local search,
// which is refused with a line in the log file.
TEST(SessionLocalSource, ConnectionMinusOneIsLoggedAndSendsNothing) {
  std::string dir = make_temp_dir();
  std::string log = dir + "/wais.log";
  // log_file_name is a global that now points into the local string log, so it is set back to null
  // before that string goes away.
  log_file_name = log.c_str();
  // The extra 25 bytes hold the packet header that goes in front of the message.
  std::vector<char> request(ROOM + 25), response(ROOM + 25);
  clear_status();
  EXPECT_EQ(interpret_message(request.data(), 10, response.data(), ROOM, -1), 0);
  log_file_name = nullptr;
  // The header is filled in although nothing is sent: the message length 10, padded with zeros to
  // ten digits, followed by the fixed fields that bring it to 25 bytes.
  EXPECT_EQ(std::string(request.data(), 25), "0000000010z2wais        0");
  EXPECT_NE(read_file(log).find("Local search not supported in this version"), std::string::npos);
  EXPECT_TRUE(status_lines.empty());
  remove_tree(dir);
}

}  // namespace
