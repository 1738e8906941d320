// weir_hostile_test.cpp: weir on loopback against clients that try to hold it up: a request
// dribbled past its deadline, connections held open from several addresses while a normal
// client must still be served, a client that stops reading its reply, idle connections that
// must not cost their --max-record, limits outside their ranges, and the log: no request lines
// without --log, escaped control bytes, the file opened again on SIGHUP. Short deadlines keep
// each test brief.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ir/sockets.h"
#include "ir/ui.h"
#include "ir/wmessage.h"
#include "tests/session/support.h"

namespace {

constexpr size_t BIG_SIZE = 3000000;  // a retrieval far larger than the socket buffers
// How long a test waits for something weir is to do (a line in its log, a connection closed):
// far beyond what a loaded machine takes, and each wait ends as soon as the thing is done.
constexpr int PATIENCE_MS = 30000;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

// A connection to weir from `source` (an address of 127.0.0.0/8); -1 when it cannot be made.
int connect_from(const char* source, long port, int receive_buffer = 0) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (receive_buffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in from = {};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads and drops whatever comes until weir closes the connection or `ms` pass; true when it
// closed. The bytes read are added to *received when given.
bool closed_within(int fd, int ms, size_t* received = nullptr) {
  long long end = monotonic_ms() + ms;
  std::vector<char> sink(65536);
  long long now = monotonic_ms();
  do {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::max(0LL, end - now))) > 0) {
      ssize_t n = recv(fd, sink.data(), sink.size(), MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
      if (n > 0 && received != nullptr) *received += static_cast<size_t>(n);
    }
    now = monotonic_ms();
  } while (now < end);
  return false;
}

bool still_open(int fd) { return !closed_within(fd, 50); }

// "address:port" of this end of a connection, as weir names its peer.
std::string peer_of(int fd) {
  sockaddr_in address = {};
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  char text[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// The start of weir's line for the connection it closed to make room.
std::string closed_line_of(int fd) { return std::string(" ").append(peer_of(fd)).append(": closed after "); }

// The packet of one request APDU: the 25-byte header, then the APDU.
std::string framed(const char* apdu, long length) {
  std::string packet(HEADER_LENGTH, '\0');
  writeWAISPacketHeader(packet.data(), static_cast<int32_t>(length), Z3950, "wais      ", NO_COMPRESSION, NO_ENCODING,
                        HEADER_VERSION);
  return packet + std::string(apdu, static_cast<size_t>(length));
}

std::string retrieval_packet(const std::string& id, long start, long end) {
  std::vector<char> buffer(2000);
  any doc_id = {static_cast<uint32_t>(id.size()), const_cast<char*>(id.data())};
  long room = static_cast<long>(buffer.size());
  char* stop =
      generate_retrieval_apdu(buffer.data(), &room, &doc_id, 1, start, end, nullptr, const_cast<char*>("demo"));
  return stop != nullptr ? framed(buffer.data(), stop - buffer.data()) : std::string();
}

bool send_text(int fd, const std::string& bytes) { return send_all(fd, bytes.data(), static_cast<long>(bytes.size())); }

// Sends one request and reads its whole reply; the reply's APDU length, -1 when it fails.
long raw_exchange(int fd, const std::string& request) {
  if (!send_text(fd, request)) return -1;
  std::vector<char> reply(HEADER_LENGTH);
  size_t have = 0, want = HEADER_LENGTH;
  for (int rounds = 0; have < want && rounds < 100000; ++rounds) {
    ssize_t n = recv(fd, reply.data() + have, want - have, 0);
    if (n <= 0) return -1;
    have += static_cast<size_t>(n);
    if (have == HEADER_LENGTH && want == HEADER_LENGTH) {
      want += static_cast<size_t>(atol(std::string(reply.data(), 10).c_str()));
      reply.resize(want);
    }
  }
  return have == want ? static_cast<long>(want) - HEADER_LENGTH : -1;
}

// weir's resident memory in KiB, from /proc.
long resident_kib(pid_t pid) {
  std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("VmRSS:");
  return at == std::string::npos ? -1 : atol(status.c_str() + at + 6);
}

// Waits until weir's log file holds a line containing `part`; false after `ms`.
bool log_shows(const WeirProcess* weir, const std::string& part, int ms) {
  for (long long end = monotonic_ms() + ms; monotonic_ms() < end; usleep(20000))
    if (!weir_log_lines(weir, part).empty()) return true;
  return false;
}

// One normal client's whole conversation, as trawl has it: connect, init, search, close.
bool normal_search(long port) {
  Client client;
  make_client(&client);
  bool ok = client_open(&client, port) > 0;
  SearchResponseAPDU* answer = ok ? client_search(&client, "salmon", "demo") : nullptr;
  ok = answer != nullptr && info_of(answer) != nullptr && info_of(answer)->DocHeaders != nullptr;
  free_answer(answer);
  client_close(&client);
  return ok;
}

class WeirHostile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = make_temp_dir();
    mkdir((dir + "/demo").c_str(), 0755);
    write_file(dir + "/demo/fish.txt", "Fish ladders\nSalmon climb the weir on the river.\n");
    write_file(dir + "/demo/big.txt", numbered_text(BIG_SIZE));
  }
  static void TearDownTestSuite() { remove_tree(dir); }

  void TearDown() override {
    for (int fd : fds)
      if (fd >= 0) close(fd);
    if (weir.pid > 0) {
      EXPECT_EQ(stop_weir(&weir), 0);
    }
  }

  void start(std::vector<std::string> args, bool with_log = true) {
    args.insert(args.begin(), {"--db", "demo=" + dir + "/demo"});
    ASSERT_TRUE(start_weir(&weir, args, dir, with_log));
  }

  int open_from(const char* source, int receive_buffer = 0) {
    int fd = connect_from(source, weir.port, receive_buffer);
    fds.push_back(fd);
    return fd;
  }

  static std::string dir;
  WeirProcess weir = {};
  std::vector<int> fds;
};

std::string WeirHostile::dir;

// ---- requests and replies held to a deadline ------------------------------------------------------

TEST_F(WeirHostile, RequestDribbledByteByByteIsClosedAtItsDeadline) {
  start({"--deadline", "1", "--idle", "30"});
  int fd = open_from("127.0.0.1");
  ASSERT_GE(fd, 0);
  std::string request = "0000000100z2wais        0" + std::string(100, 'x');
  size_t sent = 0;
  long long began = monotonic_ms();
  // A byte each 100 ms keeps every single receive far inside --idle; only the deadline ends it.
  while (sent < request.size() && send(fd, request.data() + sent, 1, MSG_NOSIGNAL) == 1) {
    ++sent;
    if (closed_within(fd, 100)) break;
  }
  EXPECT_LT(sent, request.size());
  EXPECT_LT(monotonic_ms() - began, 5000);
  EXPECT_EQ(stop_weir(&weir), 0);
  EXPECT_EQ(weir_log_lines(&weir, "request not whole within 1 s, closing").size(), 1u);
  EXPECT_TRUE(weir_log_lines(&weir, "idle for").empty());
}

TEST_F(WeirHostile, ClientThatStopsReadingIsClosedAtTheDeadlineAndOthersAreServed) {
  start({"--deadline", "1", "--max-record", "4000000"});
  int fd = open_from("127.0.0.1", 4096);
  ASSERT_GE(fd, 0);
  std::string request = retrieval_packet("0:demo/big.txt", 0, static_cast<long>(BIG_SIZE));
  ASSERT_FALSE(request.empty());
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(send_text(fd, request));  // 12 MB of replies, none read
  EXPECT_TRUE(log_shows(&weir, "reply not taken within 1 s, closing", PATIENCE_MS));
  size_t received = 0;
  EXPECT_TRUE(closed_within(fd, PATIENCE_MS, &received));
  EXPECT_LT(received, 4 * BIG_SIZE);
  EXPECT_TRUE(normal_search(weir.port));
}

// ---- connection slots ---------------------------------------------------------------------------

TEST_F(WeirHostile, AnAddressHoldsItsShareAndAFullServerClosesTheOldestIdleConnection) {
  start({"--connections", "6", "--per-address", "3"});
  // One right after another: weir may take several in the same millisecond, and the order they
  // came in still decides which has waited longest.
  std::vector<int> a, b;
  for (int i = 0; i < 3; ++i) {
    a.push_back(open_from("127.0.0.2"));
    ASSERT_GE(a.back(), 0);
  }
  a.push_back(open_from("127.0.0.2"));  // over its share: the first of its own goes
  EXPECT_TRUE(closed_within(a[0], PATIENCE_MS));
  for (int i = 0; i < 3; ++i) {
    b.push_back(open_from("127.0.0.3"));
    ASSERT_GE(b.back(), 0);
  }
  EXPECT_TRUE(still_open(a[1]));          // 6 slots held, none needed closing
  EXPECT_TRUE(normal_search(weir.port));  // every slot taken: the oldest idle (a[1]) makes room
  EXPECT_TRUE(closed_within(a[1], PATIENCE_MS));
  for (int fd : {a[2], a[3], b[0], b[1], b[2]}) EXPECT_TRUE(still_open(fd));
  EXPECT_EQ(stop_weir(&weir), 0);
  std::vector<std::string> share = weir_log_lines(&weir, "(its address holds 3 connections)");
  ASSERT_EQ(share.size(), 1u);
  EXPECT_NE(share[0].find(closed_line_of(a[0])), std::string::npos) << share[0];
  std::vector<std::string> full = weir_log_lines(&weir, "(all 6 slots taken)");
  ASSERT_EQ(full.size(), 1u);
  EXPECT_NE(full[0].find(closed_line_of(a[1])), std::string::npos) << full[0];
  EXPECT_EQ(weir_log_lines(&weir, "search demo \"salmon\"").size(), 1u);
}

// Attackers on six addresses hold more connections than there are slots, each with a request
// begun and never finished, and open a new one for every one closed. A normal client must be
// served every time meanwhile.
TEST_F(WeirHostile, NormalClientIsServedWhileSlowClientsHoldEverySlot) {
  start({"--connections", "16", "--per-address", "4", "--idle", "30", "--deadline", "30"});
  const char* sources[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7"};
  std::vector<int> held(24, -1);
  std::atomic<bool> stop{false};
  std::atomic<int> opened{0};
  auto attack = [&] {
    for (int round = 0; round < 2000 && !stop; ++round) {
      for (size_t i = 0; i < held.size(); ++i) {
        if (held[i] >= 0 && !closed_within(held[i], 0)) continue;
        if (held[i] >= 0) close(held[i]);
        held[i] = connect_from(sources[i % 6], weir.port);
        if (held[i] >= 0 && send(held[i], "0", 1, MSG_NOSIGNAL) == 1) ++opened;
      }
      usleep(5000);
    }
  };
  std::thread attacker(attack);
  // The normal client comes once the attackers have opened their 24 connections and weir is
  // closing some to make room: every slot is held by then, and stays held.
  bool full = false;
  for (long long end = monotonic_ms() + PATIENCE_MS; !full && monotonic_ms() < end; usleep(10000))
    full = opened >= 24 && !weir_log_lines(&weir, "slots taken").empty();
  int served = 0;
  for (int i = 0; full && i < 10; ++i) served += normal_search(weir.port) ? 1 : 0;
  stop = true;
  attacker.join();
  for (int fd : held)
    if (fd >= 0) close(fd);
  ASSERT_TRUE(full) << opened << " connections opened, weir's log: " << read_file(weir.log_path);
  EXPECT_EQ(served, 10);
  EXPECT_EQ(stop_weir(&weir), 0);
  EXPECT_TRUE(weir_log_lines(&weir, "refused").empty());
}

// ---- memory ----------------------------------------------------------------------------------------

TEST_F(WeirHostile, IdleConnectionsDoNotCostTheirRecordSizeAndClosedOnesGiveMemoryBack) {
  start({"--max-record", "4000000"});
  long before = resident_kib(weir.pid);
  ASSERT_GT(before, 0);
  std::vector<Client> clients(40);
  for (Client& c : clients) {
    make_client(&c);
    ASSERT_GT(client_open(&c, weir.port), 0);
  }
  long with_idle = resident_kib(weir.pid);
  for (Client& c : clients) client_close(&c);
  // 7.8 MB each when both buffers are made whole at accept; a thread and its pages are far less.
  EXPECT_LT(with_idle - before, 40 * 1024) << before << " KiB before, " << with_idle << " KiB with 40 idle";
  if (SANITIZED) GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks in quarantine";

  std::string request = retrieval_packet("0:demo/big.txt", 0, static_cast<long>(BIG_SIZE));
  std::vector<int> large;
  for (int i = 0; i < 10; ++i) {
    large.push_back(connect_from("127.0.0.1", weir.port));
    EXPECT_GT(raw_exchange(large.back(), request), static_cast<long>(BIG_SIZE));
  }
  long busy = resident_kib(weir.pid);
  for (int fd : large)
    if (fd >= 0) close(fd);
  long after = busy;
  for (long long end = monotonic_ms() + PATIENCE_MS; after - before > 8 * 1024 && monotonic_ms() < end;) {
    usleep(50000);
    after = resident_kib(weir.pid);
  }
  EXPECT_LT(after - before, 8 * 1024) << before << " KiB before, " << busy << " KiB with 10 large replies, " << after
                                      << " KiB after they closed";
}

// ---- the command line ---------------------------------------------------------------------------

// Runs weir with `args` to its end (killed after 10 s); its exit status, -1 when it was killed.
int exit_status_of(const std::vector<std::string>& args) {
  std::vector<std::string> words = {weir_program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  for (int wait = 0; wait < 200 && waitpid(pid, &status, WNOHANG) == 0; ++wait) usleep(50000);
  if (kill(pid, 0) == 0 && waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(WeirHostile, LimitsOutsideTheirRangesAndALogThatCannotBeOpenedStopWeir) {
  std::string db = "demo=" + dir + "/demo";
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {{{"--db", db, "--deadline", "0"}, 2},
               {{"--db", db, "--connections", "4097"}, 2},
               {{"--db", db, "--connections", "4", "--per-address", "5"}, 2},
               {{"--db", db, "--per-address", "0"}, 2},
               {{"--db", db, "--log", dir + "/no/such/directory/weir.log", "--port", "0"}, 1}};
  for (const Case& k : cases) EXPECT_EQ(exit_status_of(k.args), k.status) << k.args[2];
}

// ---- the log --------------------------------------------------------------------------------------

TEST_F(WeirHostile, WithoutALogFileStandardErrorHasOnlyStartAndStop) {
  start({}, false);
  EXPECT_TRUE(normal_search(weir.port));
  int bad = open_from("127.0.0.1");  // a connection closed by weir: a request line too
  ASSERT_TRUE(send_text(bad, "00000abcdez2wais        0"));
  EXPECT_TRUE(closed_within(bad, PATIENCE_MS));
  EXPECT_EQ(stop_weir(&weir), 0);
  std::vector<std::string> lines;
  std::string text = read_file(weir.err_path);
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  ASSERT_EQ(lines.size(), 2u) << text;
  EXPECT_EQ(lines[0].rfind("weir: listening on 127.0.0.1:", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "weir: stopped");
}

TEST_F(WeirHostile, SearchWordsCannotForgeALogLine) {
  start({});
  Client client;
  make_client(&client);
  ASSERT_GT(client_open(&client, weir.port), 0);
  const char* words = "salmon\n2026-01-01T00:00:00.000Z 127.0.0.1:1: init: forged\x1b[2J\r";
  SearchResponseAPDU* answer = client_search(&client, words, "demo");
  EXPECT_NE(answer, nullptr);
  free_answer(answer);
  client_close(&client);
  EXPECT_EQ(stop_weir(&weir), 0);
  std::vector<std::string> lines = weir_log_lines(&weir, "forged");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("search demo \"salmon\\x0a2026-01-01T00:00:00.000Z 127.0.0.1:1: init: forged\\x1b[2J\\x0d\""),
            std::string::npos)
      << lines[0];
  EXPECT_TRUE(weir_log_lines(&weir, "\x1b").empty());
  EXPECT_TRUE(weir_log_lines(&weir, "\r").empty());
}

TEST_F(WeirHostile, SighupOpensTheLogFileAgainUnderItsName) {
  start({});
  EXPECT_TRUE(normal_search(weir.port));
  // The line is written once the reply has gone: wait for it before the file moves.
  ASSERT_TRUE(log_shows(&weir, "search demo \"salmon\"", PATIENCE_MS));
  std::string moved = weir.log_path + ".1";
  ASSERT_EQ(rename(weir.log_path.c_str(), moved.c_str()), 0);
  ASSERT_EQ(kill(weir.pid, SIGHUP), 0);
  EXPECT_TRUE(log_shows(&weir, "log opened again", PATIENCE_MS));
  Client client;
  make_client(&client);
  ASSERT_GT(client_open(&client, weir.port), 0);
  SearchResponseAPDU* answer = client_search(&client, "river", "demo");
  EXPECT_NE(answer, nullptr);
  free_answer(answer);
  client_close(&client);
  EXPECT_EQ(stop_weir(&weir), 0);
  std::string old_log = read_file(moved), new_log = read_file(weir.log_path);
  EXPECT_NE(old_log.find("search demo \"salmon\""), std::string::npos);
  EXPECT_EQ(old_log.find("search demo \"river\""), std::string::npos);
  EXPECT_NE(new_log.find("search demo \"river\""), std::string::npos);
  EXPECT_EQ(new_log.find("search demo \"salmon\""), std::string::npos);
  EXPECT_NE(new_log.find("stopped"), std::string::npos);
}

}  // namespace
