// hostile_bench.cpp: what hostile clients cost weir's other clients, measured on loopback:
// a normal client's whole search (connect, init, search) without an attack and while 520
// slow clients on 8 addresses send one byte a second and reconnect whenever closed, and
// weir's resident memory with 200 idle connections at --max-record 4000000 and after they
// close. `--weir PATH` measures another weir build (only options every build knows are used).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ir/sockets.h"
#include "ir/ui.h"
#include "ir/wmessage.h"
#include "ir/zprot.h"
#include "tests/session/support.h"

namespace {

// Dealt out by i % ATTACK_ADDRESSES, the 520 connections come to exactly 65 from each source
// address.
constexpr int ATTACKERS = 520;
constexpr int ATTACK_ADDRESSES = 8;  // 127.0.0.2 ... 127.0.0.9
constexpr int CALM_SEARCHES = 20;
constexpr int ATTACKED_SEARCHES = 40;
// One budget for a whole conversation: connect, init and search share it, so a slow init leaves
// less time for the search.
constexpr long long SEARCH_TIMEOUT_MS = 3000;
constexpr int IDLE_CONNECTIONS = 200;
constexpr const char* BIG_RECORD = "4000000";

// ---- a normal client with a time-out -----------------------------------------------------------

std::string framed(const char* apdu, long length) {
  // The packet is the header followed by the APDU. The APDU is copied by length, not up to a NUL,
  // because its binary encoding may contain zero bytes.
  std::string packet(HEADER_LENGTH, '\0');
  writeWAISPacketHeader(packet.data(), static_cast<int32_t>(length), Z3950, "wais      ", NO_COMPRESSION, NO_ENCODING,
                        HEADER_VERSION);
  return packet + std::string(apdu, static_cast<size_t>(length));
}

// The encoded length is the distance from the buffer's start to the end pointer the writer
// returns. The structure can be freed before framing because the packet is built from the buffer
// alone.
std::string init_packet() {
  std::vector<char> buffer(1000);
  InitAPDU* init = makeInitAPDU(1, 0, 0, 0, 0, 30000, 30000, "bench", nullptr, nullptr, nullptr, nullptr, nullptr);
  long left = static_cast<long>(buffer.size());
  char* end = writeInitAPDU(init, buffer.data(), &left);
  freeInitAPDU(init);
  return framed(buffer.data(), end - buffer.data());
}

std::string search_packet() {
  std::vector<char> buffer(30000);
  DocObj* none[1] = {nullptr};
  long room = static_cast<long>(buffer.size());
  char* end = generate_search_apdu(buffer.data(), &room, const_cast<char*>("salmon river"), const_cast<char*>("demo"),
                                   none, 40);
  return framed(buffer.data(), end - buffer.data());
}

// Binds to the given loopback source before connecting, so that one machine can appear as several
// clients; port 0 lets the kernel choose the local port. The caller owns the returned descriptor;
// on failure it is already closed and -1 comes back.
int connect_from(const char* source, long port, long long timeout_ms) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Whole seconds and the rest in microseconds: 1500 ms becomes 1 s and 500000 us.
  timeval limit = {static_cast<time_t>(timeout_ms / 1000), static_cast<suseconds_t>(timeout_ms % 1000 * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);  // bounds the connect
  sockaddr_in from = {}, to = {};
  from.sin_family = to.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  to.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Receives the n bytes by the deadline; false when they do not come.
bool receive_by(int fd, char* at, size_t n, long long deadline) {
  while (n > 0) {
    // Worked out again for each piece, so a reply that trickles in cannot stretch the deadline.
    // The test for left <= 0 also keeps a negative time-out from poll, which would wait without
    // end.
    long long left = deadline - monotonic_ms();
    pollfd p = {fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    ssize_t k = recv(fd, at, n, MSG_DONTWAIT);
    if (k <= 0) return false;
    at += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// Reads the reply to its end, so that the next exchange on this connection starts at a header. The
// contents are not looked at: any complete reply counts as served.
bool exchange(int fd, const std::string& request, long long deadline) {
  if (!send_all(fd, request.data(), static_cast<long>(request.size()), deadline)) return false;
  char header[HEADER_LENGTH];
  if (!receive_by(fd, header, HEADER_LENGTH, deadline)) return false;
  // The first ten header characters are the decimal length of what follows the header:
  // "0000000123" means 123 more bytes.
  std::vector<char> body(static_cast<size_t>(atol(std::string(header, 10).c_str())));
  return receive_by(fd, body.data(), body.size(), deadline);
}

// One whole conversation as trawl has it; its time in ms, or -1 when it was not served in time.
double timed_search(long port, const std::string& init, const std::string& search) {
  long long start_ms = monotonic_ms();
  long long deadline = start_ms + SEARCH_TIMEOUT_MS;
  int fd = connect_from("127.0.0.1", port, SEARCH_TIMEOUT_MS);
  // The && chain sends the search only after the whole init reply has come, and never uses a
  // descriptor of -1.
  bool ok = fd >= 0 && exchange(fd, init, deadline) && exchange(fd, search, deadline);
  if (fd >= 0) close(fd);
  return ok ? static_cast<double>(monotonic_ms() - start_ms) : -1.0;
}

void report(const char* what, const std::vector<double>& times, int asked) {
  // Failed searches (-1) are left out of the latencies and show only in the served count, so the
  // percentiles describe served searches alone.
  std::vector<double> served;
  for (double t : times)
    if (t >= 0) served.push_back(t);
  std::sort(served.begin(), served.end());
  printf("%s: %zu of %d searches served", what, served.size(), asked);
  // The indexes need the sorted order and at least one entry. With 40 served, the median is entry
  // 20 and the 90th percentile entry 36, counted from 0.
  if (!served.empty())
    printf(", latency median %.0f ms, 90th percentile %.0f ms, max %.0f ms", served[served.size() / 2],
           served[served.size() * 9 / 10], served.back());
  printf("\n");
}

// ---- the slow attack ----------------------------------------------------------------------------

struct Attack {
  // Set before the attacker thread starts and only read afterwards, so it needs no atomic, unlike
  // stop and holding, which pass between running threads.
  long port;
  std::atomic<bool> stop{false};
  std::atomic<long> connects{0};
  std::atomic<int> holding{0};
};

// Keeps ATTACKERS connections, each sending one byte of a never-ending request per second and
// opened again as soon as weir closes it, until told to stop (or 120 s pass).
void run_attack(Attack* attack) {
  // The leading digits announce 99999 bytes. At one byte a second the request cannot be complete
  // within the 120 s limit.
  std::string request = "0000099999z2wais        0";
  std::vector<int> fds(ATTACKERS, -1);
  std::vector<size_t> sent(ATTACKERS, 0);
  char source[32];
  long long end = monotonic_ms() + 120000, next_byte = 0;
  std::vector<pollfd> polls(ATTACKERS);
  while (!attack->stop && monotonic_ms() < end) {
    int open = 0;
    // stop is tested for each slot too, since a connect may block for up to a second and a full
    // pass over 520 slots could hold up the join.
    for (int i = 0; i < ATTACKERS && !attack->stop; ++i) {
      if (fds[i] >= 0) {
        ++open;
        continue;
      }
      snprintf(source, sizeof source, "127.0.0.%d", 2 + i % ATTACK_ADDRESSES);
      fds[i] = connect_from(source, attack->port, 1000);
      // A new connection starts the request from its first byte. A failed connect leaves -1 in the
      // slot, which the next turn tries again.
      sent[i] = 0;
      if (fds[i] >= 0) ++attack->connects, ++open;
    }
    attack->holding = open;
    long long now = monotonic_ms();
    if (now >= next_byte) {
      for (int i = 0; i < ATTACKERS; ++i) {
        if (fds[i] < 0) continue;
        char c = sent[i] < request.size() ? request[sent[i]] : 'x';
        // MSG_DONTWAIT keeps one full socket from stalling the others, and MSG_NOSIGNAL keeps a
        // closed one from ending the benchmark with SIGPIPE.
        if (send(fds[i], &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) ++sent[i];
      }
      next_byte = now + 1000;
    }
    // poll ignores negative descriptors, so empty slots can stay in and entry i still belongs to
    // connection i.
    for (int i = 0; i < ATTACKERS; ++i) polls[i] = {fds[i], POLLIN, 0};
    if (poll(polls.data(), polls.size(), 50) <= 0) continue;
    for (int i = 0; i < ATTACKERS; ++i) {
      if (fds[i] < 0 || (polls[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char sink[256];
      ssize_t n = recv(fds[i], sink, sizeof sink, MSG_DONTWAIT);
      // Only end of stream or a real error frees the slot for a reconnect; reply bytes are thrown
      // away.
      if (n == 0 || (n < 0 && errno != EAGAIN)) {
        close(fds[i]);
        fds[i] = -1;
      }
    }
  }
  for (int fd : fds)
    if (fd >= 0) close(fd);
}

void measure_attack(const std::string& db_dir, const std::string& log_dir) {
  WeirProcess weir = {};
  if (!start_weir(&weir, {"--db", "demo=" + db_dir}, log_dir, false)) {
    fprintf(stderr, "bench_weir_hostile: weir did not start\n");
    exit(1);
  }
  std::string init = init_packet(), search = search_packet();
  std::vector<double> calm, attacked;
  for (int i = 0; i < CALM_SEARCHES; ++i) calm.push_back(timed_search(weir.port, init, search));
  report("no attack", calm, CALM_SEARCHES);

  Attack attack;
  attack.port = weir.port;
  std::thread attacker(run_attack, &attack);
  // Waits up to 3 s for all connections to be open, then goes on with however many there are.
  for (int wait = 0; wait < 300 && attack.holding < ATTACKERS; ++wait) usleep(10000);
  usleep(2000000);  // every attacker has sent a few bytes
  for (int i = 0; i < ATTACKED_SEARCHES; ++i) {
    attacked.push_back(timed_search(weir.port, init, search));
    usleep(100000);
  }
  // Must come before the join, or the thread would run on to its 120 s limit. After the join,
  // connects is final; a total above 520 means some connections were reopened.
  attack.stop = true;
  attacker.join();
  char what[160];
  snprintf(what, sizeof what, "%d slow clients (a byte a second, %d addresses, %ld connects)", ATTACKERS,
           ATTACK_ADDRESSES, attack.connects.load());
  report(what, attacked, ATTACKED_SEARCHES);
  stop_weir(&weir);
}

// ---- memory of idle connections ----------------------------------------------------------------

long status_field(pid_t pid, const char* field) {
  std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find(field);
  // atol skips the blanks after the field name and stops at the unit, so "VmRSS:  10240 kB" gives
  // 10240.
  return at == std::string::npos ? -1 : atol(status.c_str() + at + strlen(field));
}

// Waits (at most 10 s) until weir runs `threads` threads: its connections have been taken up
// or have ended.
void await_threads(pid_t pid, long threads, bool at_least) {
  for (int wait = 0; wait < 1000; ++wait) {
    long now = status_field(pid, "Threads:");
    if (at_least ? now >= threads : now <= threads) return;
    usleep(10000);
  }
}

void measure_memory(const std::string& db_dir, const std::string& log_dir) {
  WeirProcess weir = {};
  if (!start_weir(&weir, {"--db", "demo=" + db_dir, "--max-record", BIG_RECORD}, log_dir, false)) {
    fprintf(stderr, "bench_weir_hostile: weir did not start\n");
    exit(1);
  }
  // Both baselines are taken before any connection opens. Waiting for 200 more threads relies on
  // weir running one per connection.
  long threads = status_field(weir.pid, "Threads:");
  long before = status_field(weir.pid, "VmRSS:");
  std::vector<int> fds;
  for (int i = 0; i < IDLE_CONNECTIONS; ++i) fds.push_back(connect_from("127.0.0.1", weir.port, 1000));
  await_threads(weir.pid, threads + IDLE_CONNECTIONS, true);
  usleep(200000);
  long idle = status_field(weir.pid, "VmRSS:");
  for (int fd : fds)
    if (fd >= 0) close(fd);
  await_threads(weir.pid, threads, false);
  usleep(500000);
  long after = status_field(weir.pid, "VmRSS:");
  // VmRSS is in KiB, hence the division by 1024 for MB. Growth from 10240 to 20240 over 200
  // connections prints as 50 KiB each.
  printf(
      "resident memory at --max-record %s: %.1f MB at start, %.1f MB with %d idle connections (%.0f KiB each), "
      "%.1f MB after they closed\n",
      BIG_RECORD, before / 1024.0, idle / 1024.0, IDLE_CONNECTIONS,
      static_cast<double>(idle - before) / IDLE_CONNECTIONS, after / 1024.0);
  stop_weir(&weir);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--weir") == 0 && i + 1 < argc) weir_program = argv[++i];
  }
  rlimit files;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;  // weir inherits it: 520 attackers and their server
    setrlimit(RLIMIT_NOFILE, &files);
  }
  // Logs go to dir and the texts to its demo subdirectory, which keeps the logs out of the
  // database weir serves.
  std::string dir = make_temp_dir();
  std::string db = dir + "/demo";
  mkdir(db.c_str(), 0755);
  write_file(db + "/fish.txt", "Fish ladders\nSalmon climb the weir on the river.\n");
  write_file(db + "/long.txt", numbered_text(25000));
  printf("weir: %s\n", weir_program);
  measure_attack(db, dir);
  measure_memory(db, dir);
  remove_tree(dir);
  return 0;
}
