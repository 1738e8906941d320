// load_test.cpp: a bounded load on one weir over loopback: 64 client processes at once, each
// doing init, search and the retrieval of a whole document 20 times over; every exchange must
// work and every byte arrive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "ir/ui.h"
#include "tests/session/support.h"

namespace {

// Forks client processes that all talk to one running server and compare what they fetch with the
// text the parent wrote to disk. A child reports through its exit status, where a number names the
// step that failed. The parent collects the children, stops the server and only then counts its
// log lines, which must match the requests sent.
constexpr int CLIENTS = 64;
constexpr int ROUNDS = 20;
constexpr size_t DOCUMENT_SIZE = 25000;

// One client's work; 0 when every round went right, otherwise the number of the failed step.
int run_client(long port, const std::string& expected) {
  for (int round = 0; round < ROUNDS; ++round) {
    Client client;
    make_client(&client);
    if (client_open(&client, port) != ROOM) return 1;
    SearchResponseAPDU* found = client_search(&client, "long document", "load");
    WAISSearchResponse* info = info_of(found);
    if (info == nullptr || info->DocHeaders == nullptr) return 2;
    const WAISDocumentHeader* header = info->DocHeaders[0];
    if (header->DocumentLength != static_cast<int32_t>(expected.size())) return 3;
    std::string text;
    // 25000 bytes take three requests: 0 to 10000, 10000 to 20000 and 20000 to 25000. That is the
    // factor 3 in the retrieval count at the end, 64 * 20 * 3 = 3840 lines.
    for (long start = 0; start < header->DocumentLength; start += 10000) {
      long end = std::min(start + 10000, static_cast<long>(header->DocumentLength));
      SearchResponseAPDU* piece = client_retrieve(&client, header->DocumentID, start, end, "TEXT", "load");
      WAISSearchResponse* piece_info = info_of(piece);
      if (piece_info == nullptr || piece_info->Text == nullptr) return 4;
      const any* body = piece_info->Text[0]->DocumentText;
      text.append(body->bytes, body->size);
      free_answer(piece);
    }
    // Kept until here because header, with the document's ID and length, is used by each retrieval
    // in the loop.
    free_answer(found);
    client_close(&client);
    if (text != expected) return 5;
  }
  return 0;
}

TEST(WeirLoad, SixtyFourClientsAtOnceLoseNoByte) {
  std::string dir = make_temp_dir();
  std::string db = dir + "/load";
  mkdir(db.c_str(), 0755);
  std::string expected = numbered_text(DOCUMENT_SIZE);
  write_file(db + "/doc.txt", expected);
  write_file(db + "/other.txt", "Another document of the load database\n");
  WeirProcess weir = {};
  ASSERT_TRUE(start_weir(&weir, {"--db", "load=" + db}, dir));

  std::vector<pid_t> children;
  for (int i = 0; i < CLIENTS; ++i) {
    pid_t pid = fork();
    // _exit ends the child without running the test program's exit handlers or flushing the output
    // buffers it inherited.
    if (pid == 0) _exit(run_client(weir.port, expected));
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  // Waiting starts after the last fork; waiting inside the first loop would run the clients one
  // after another.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "client " << pid;
  }
  EXPECT_EQ(stop_weir(&weir), 0);
  EXPECT_EQ(weir_log_lines(&weir, ": init").size(), static_cast<size_t>(CLIENTS * ROUNDS));
  EXPECT_EQ(weir_log_lines(&weir, ": search load").size(), static_cast<size_t>(CLIENTS * ROUNDS));
  EXPECT_EQ(weir_log_lines(&weir, ": retrieve load").size(), static_cast<size_t>(CLIENTS * ROUNDS * 3));
  EXPECT_TRUE(weir_log_lines(&weir, "closing").empty());
  remove_tree(dir);
}

}  // namespace
