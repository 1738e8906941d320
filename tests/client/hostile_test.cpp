// hostile_test.cpp: the client against a scripted hostile peer: pieces larger than asked for,
// documents that never end or claim 2^31-1 bytes (stopped at the retrieval limit), headlines
// carrying line ends and control bytes, and a source description that hides a second server.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "client/globals.h"
#include "client/resource.h"
#include "client/trawl.h"
#include "tests/client/client_env.h"
#include "tests/client/hostile_peer.h"

namespace {

class HostileTest : public ClientTest {
 protected:
  void TearDown() override {
    stop_hostile_peer(&peer);
    Max_Retrieval_Bytes = MAX_RETRIEVAL_BYTES;
    ClientTest::TearDown();
  }

  // Starts the peer, puts one source on it in use and searches, so that the results list holds
  // its documents in their order.
  void serve(std::vector<peer_document> documents, peer_script script) {
    ASSERT_TRUE(start_hostile_peer(&peer, std::move(documents), std::move(script)));
    write_src_file("hostile", peer.port, "any");
    write_file("viewers.txt", " TEXT /bin/true\n GIF /bin/true\n");
    load_viewers();
    load_sources();
    ASSERT_NE(sources[0], nullptr);
    sources[0]->selected = 1;
    WinSetWindowText(hwndQuery, "anything");
    search_command();
  }

  void fetch(long line) {
    select_line(hwndResults, line);
    display_command();
  }

  bool status_has(const std::string& line) {
    std::vector<std::string> status = list_lines(hwndStatus);
    return std::find(status.begin(), status.end(), line) != status.end();
  }

  hostile_peer peer;
};

// A piece of `size` bytes of `c`, never ending the document.
peer_script endless(char c, long size) {
  return [c, size](size_t, long, long) { return peer_piece{std::string(static_cast<size_t>(size), c)}; };
}

TEST_F(HostileTest, NoMoreThanEachPieceAskedForIsWritten) {
  serve({{"A picture of 100 bytes", 100, "GIF"}, {"A text of 100 bytes", 100, "TEXT"}}, endless('x', 29000));
  fetch(0);
  EXPECT_EQ(read_file("new_doc.tmp"), std::string(100, 'x'));
  fetch(1);
  std::string text = read_file("new_doc.tmp");
  EXPECT_EQ(text.substr(text.find("VersionNumber:  0\n") + 18), std::string(100, 'x'));
  using ranges = std::vector<std::pair<long, long>>;
  EXPECT_EQ(peer.asked(), (ranges{{0, 100}, {0, 100}}));
  EXPECT_EQ(list_lines(hwndStatus)[0], "Viewer Launched . . . ");
}

TEST_F(HostileTest, ADocumentWithoutEndStopsAtTheRetrievalLimit) {
  Max_Retrieval_Bytes = 5 * PIECE_SIZE;
  const struct {
    const char* name;
    long declared;
    long piece;  // what the peer sends for every piece
  } cases[] = {
      {"unknown length", 0, PIECE_SIZE},
      {"unknown length, oversized pieces", 0, 29000},
      {"2^31-1 bytes declared", 2147483647, PIECE_SIZE},
  };
  std::vector<peer_document> documents;
  for (const auto& c : cases) documents.push_back({c.name, c.declared, "GIF"});
  serve(documents, [&cases](size_t doc, long, long) {
    return peer_piece{std::string(static_cast<size_t>(cases[doc].piece), 'z')};
  });
  using ranges = std::vector<std::pair<long, long>>;
  ranges five;
  for (long p = 0; p < 5; p++) five.emplace_back(p * PIECE_SIZE, (p + 1) * PIECE_SIZE);
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(cases[i].name);
    size_t before = peer.asked().size();
    fetch(static_cast<long>(i));
    ranges asked = peer.asked();
    EXPECT_EQ(ranges(asked.begin() + static_cast<long>(before), asked.end()), five);
    EXPECT_EQ(read_file("new_doc.tmp"), std::string(static_cast<size_t>(5 * PIECE_SIZE), 'z'));
    std::vector<std::string> status = list_lines(hwndStatus);
    auto stop = std::find(status.begin(), status.end(),
                          "Retrieval stopped at 50000 bytes, the most trawl fetches of one document.");
    ASSERT_NE(stop, status.end());
    EXPECT_EQ(*(stop - 1), "Running program.");  // what arrived is shown
    EXPECT_EQ((stop + 1)->rfind("Bytes Received: ", 0), 0u);
    EXPECT_EQ(status[0], "Viewer Launched . . . ");
  }
}

TEST_F(HostileTest, ADocumentEndedByItsServerIsNotCutByTheLimit) {
  Max_Retrieval_Bytes = 5 * PIECE_SIZE;
  // Four pieces, the last one carrying the end: below the limit, nothing is said about it.
  serve({{"Four pieces", 0, "GIF"}}, [](size_t, long start, long end) {
    return peer_piece{std::string(static_cast<size_t>(end - start), 'f'), start >= 3 * PIECE_SIZE};
  });
  fetch(0);
  EXPECT_EQ(read_file("new_doc.tmp").size(), static_cast<size_t>(4 * PIECE_SIZE));
  EXPECT_EQ(peer.asked().size(), 4u);
  EXPECT_FALSE(status_has("Retrieval stopped at 50000 bytes, the most trawl fetches of one document."));
}

TEST_F(HostileTest, ControlBytesInHeadlinesShowAsBlanks) {
  const struct {
    std::string sent;
    std::string shown;
  } cases[] = {
      {"first\r\nsecond", "first  second"},
      {"tab\there", "tab here"},
      {"bell\x07 and\x7f delete", "bell  and  delete"},
      {"next\x85line \x9b"
       "31m",
       "next line  31m"},
      {"\r\nleading and trailing\r\n", "leading and trailing"},
      {"caf\xe9 au lait", "caf\xe9 au lait"},  // Latin-1 letters stay
  };
  std::vector<peer_document> documents;
  for (const auto& c : cases) documents.push_back({c.sent, 100, "TEXT"});
  serve(documents, endless('t', 100));
  std::vector<std::string> expected;
  for (size_t i = 0; i < std::size(cases); i++) {
    char score[8];
    snprintf(score, sizeof score, "%04zu", 1000 - i);
    expected.push_back(std::string(score) + " 0100   " + cases[i].shown);
  }
  EXPECT_EQ(list_lines(hwndResults), expected);

  // The same blanks in the "Similar to:" list and in the document's headline line.
  select_line(hwndResults, 0);
  add_feedback_command();
  EXPECT_EQ(list_lines(hwndDocuments), std::vector<std::string>{"hostile:first  second"});
  fetch(0);
  EXPECT_EQ(read_file("new_doc.tmp").rfind("Headline: first  second\n", 0), 0u);
}

TEST_F(HostileTest, ARetrievedDescriptionIsSavedAsEditSourceShowedIt) {
  // The address value hides a second host, port and database behind escaped quotes; the scan
  // finds the real ones first, so the dialog shows those. Saved as it stood, the hidden ones
  // would come first in the file.
  const std::string description =
      "(:source :version 3 :ip-name \"127.0.0.1\" :tcp-port 210 :database-name \"db\" :ip-address "
      "\"1.2.3.4\\\" :ip-name evil.example :tcp-port 6666 :database-name other\\\"\" :description \"kind\")";
  serve({{"evil.src", static_cast<long>(description.size()), "WSRC"}}, [&](size_t, long start, long end) {
    return peer_piece{description.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)), true};
  });
  std::vector<std::pair<unsigned long, std::string>> shown;
  dialog_hook = [&](HWND dialog, unsigned long id) {
    if (id != DLG_EDITSRC) return;
    for (unsigned long field : {IDE_IPNAME, IDE_TCPPORT, IDE_DBNAME, IDE_IPADDRESS}) {
      char text[256] = "";
      WinQueryDlgItemText(dialog, field, sizeof text, text);
      shown.emplace_back(field, text);
    }
    WinSetDlgItemText(dialog, IDE_FILENAME, "taken");
  };
  dialog_button = DID_OK;
  fetch(0);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].second, "127.0.0.1");
  EXPECT_EQ(shown[1].second, "210");
  EXPECT_EQ(shown[2].second, "db");
  source back{};
  ASSERT_EQ(load_source("taken.src", &back), 1);
  EXPECT_STREQ(back.ip_name, "127.0.0.1");
  EXPECT_STREQ(back.tcp_port, "210");
  EXPECT_STREQ(back.database_name, "db");
  EXPECT_STREQ(back.ip_address, "1.2.3.4\\\" ");  // cut at the first keyword it hid
  EXPECT_STREQ(back.description, "kind");
}

}  // namespace
