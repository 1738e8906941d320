// session_bench.cpp: fetching a 10 MB document from weir through the session operations, in
// 10000-byte pieces on one connection as trawl does, side by side with a plain socket loop
// that moves messages of the same sizes (the same small request, the same reply) over one
// loopback connection. The two alternate in turns of 50 pieces; every pair gives the CPU time per
// piece on both ends (the client thread from getrusage, weir and the plain peer from their
// process CPU clocks) and the ratio of the two sides, and the summary is the median of those.
// CPU time, not the rate, is the comparison: on a loaded machine loopback latency decides the
// rate and hides what either end does.
//
// The client runs on one CPU and both servers (weir and the plain peer) on another, the same
// two for both loops. Left to the scheduler, where the two ends of a connection land decides
// the rate more than anything either end does (on a virtual machine the plain loop ran at
// half or at double speed from one run to the next, and at double speed whenever it came
// right after a session fetch), and the ratio would compare placements instead of the
// session's own work.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/pairs.h"
#include "ir/sockets.h"
#include "ir/ui.h"
#include "tests/session/support.h"

namespace {

constexpr long DOCUMENT_SIZE = 10000000;
constexpr long PIECE = 10000;

struct Setup {
  std::string dir;
  WeirProcess weir = {};
  any* id = nullptr;
  long request_size = 0;  // packet bytes of one retrieval request
  long reply_size = 0;    // packet bytes of one 10000-byte answer
  pid_t plain_pid = 0;
  long plain_fd = 0;
} setup;

// The two CPUs used: the last two this process may run on; -1 when it may use only one (then
// nothing is pinned).
struct Placement {
  int client = -1;
  int servers = -1;
} placement;

void choose_cpus() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
  if (cpus.size() < 2) return;
  placement.servers = cpus[cpus.size() - 1];
  placement.client = cpus[cpus.size() - 2];
}

// Moves this process (and what it starts from now on) to `cpu`; nothing for -1.
void run_on(int cpu) {
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

bool prepare() {
  setup.dir = make_temp_dir();
  std::string db = setup.dir + "/bench";
  mkdir(db.c_str(), 0755);
  write_file(db + "/big.txt", numbered_text(DOCUMENT_SIZE));
  if (!start_weir(&setup.weir, {"--db", "bench=" + db}, setup.dir)) return false;

  Client client;
  make_client(&client);
  if (client_open(&client, setup.weir.port) <= 0) return false;
  SearchResponseAPDU* found = client_search(&client, "long document", "bench");
  if (info_of(found) == nullptr || info_of(found)->DocHeaders == nullptr) return false;
  setup.id = duplicateAny(info_of(found)->DocHeaders[0]->DocumentID);
  free_answer(found);
  long room = client.room;
  generate_retrieval_apdu(client.request.data() + 25, &room, setup.id, 1, 0, PIECE, const_cast<char*>("TEXT"),
                          const_cast<char*>("bench"));
  setup.request_size = 25 + client.room - room;
  long length = 0;
  free_answer(client_retrieve(&client, setup.id, 0, PIECE, "TEXT", "bench", 1, &length));
  setup.reply_size = 25 + length;
  client_close(&client);
  return length > PIECE;
}

// Pieces first .. first + count - 1 of the document through the session operations on an open
// client, appended to text; false on any failure.
bool session_pieces(Client* client, long first, long count, std::string* text) {
  for (long k = first; k < first + count; k++) {
    long start = k * PIECE;
    SearchResponseAPDU* piece = client_retrieve(client, setup.id, start, start + PIECE, "TEXT", "bench");
    WAISSearchResponse* info = info_of(piece);
    if (info == nullptr || info->Text == nullptr) return false;
    text->append(info->Text[0]->DocumentText->bytes, info->Text[0]->DocumentText->size);
    free_answer(piece);
  }
  return true;
}

// One whole document through connect, init and the piece loop; false on any failure.
bool fetch_document(std::string* text) {
  Client client;
  make_client(&client);
  if (client_open(&client, setup.weir.port) <= 0) return false;
  text->clear();
  bool ok = session_pieces(&client, 0, DOCUMENT_SIZE / PIECE, text);
  client_close(&client);
  return ok;
}

bool move_all(int fd, char* data, long n, bool sending) {
  while (n > 0) {
    ssize_t k =
        sending ? send(fd, data, static_cast<size_t>(n), MSG_NOSIGNAL) : recv(fd, data, static_cast<size_t>(n), 0);
    if (k <= 0) return false;
    data += k;
    n -= k;
  }
  return true;
}

// The plain peer: answers every request of request_size bytes with reply_size bytes.
void plain_server(int listener) {
  int fd = accept(listener, nullptr, nullptr);
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  std::vector<char> request(static_cast<size_t>(setup.request_size)), reply(static_cast<size_t>(setup.reply_size), 'r');
  while (move_all(fd, request.data(), setup.request_size, false) &&
         move_all(fd, reply.data(), setup.reply_size, true)) {
  }
  close(fd);
}

// Starts the plain peer as a process of its own, as weir is, and connects to it.
bool start_plain_peer() {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0)
    return false;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  setup.plain_pid = fork();
  if (setup.plain_pid == 0) {
    plain_server(listener);
    _exit(0);
  }
  close(listener);
  setup.plain_fd = connect_to_server(const_cast<char*>("127.0.0.1"), ntohs(address.sin_port));
  return setup.plain_fd != 0;
}

void stop_plain_peer() {
  close_connection(setup.plain_fd);
  waitpid(setup.plain_pid, nullptr, 0);
}

// `count` plain request/reply pairs on the one connection, each reply's last PIECE bytes
// appended to text.
bool plain_pieces(long count, std::string* text) {
  static std::vector<char> request(static_cast<size_t>(setup.request_size), 'q');
  static std::vector<char> reply(static_cast<size_t>(setup.reply_size));
  int fd = static_cast<int>(setup.plain_fd);
  for (long k = 0; k < count; k++) {
    if (!move_all(fd, request.data(), setup.request_size, true) || !move_all(fd, reply.data(), setup.reply_size, false))
      return false;
    text->append(reply.data() + setup.reply_size - PIECE, PIECE);
  }
  return true;
}

// One document's worth of plain request/reply pairs.
bool fetch_plain(std::string* text) {
  text->clear();
  return plain_pieces(DOCUMENT_SIZE / PIECE, text);
}

// The CPU time a process has used so far, in seconds (its whole CPU clock: user and system,
// every thread); -1 when it cannot be read.
double process_cpu(pid_t pid) {
  clockid_t clock;
  timespec t;
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return -1;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The CPU time of the calling thread so far (getrusage: user and system), in seconds.
double thread_cpu() {
  rusage u;
  getrusage(RUSAGE_THREAD, &u);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// What one document's fetch cost: wall time, and CPU time of the client and of the server.
struct Cost {
  double wall = 0, client = 0, server = 0;
};

// Runs `work` and measures it against the server process; false when the work failed.
template <class Work>
bool measure(Work&& work, pid_t server, Cost* cost) {
  auto w0 = std::chrono::steady_clock::now();
  double c0 = thread_cpu(), s0 = process_cpu(server);
  bool ok = work();
  double c1 = thread_cpu(), s1 = process_cpu(server);
  auto w1 = std::chrono::steady_clock::now();
  cost->wall = std::chrono::duration<double>(w1 - w0).count();
  cost->client = c1 - c0;
  cost->server = s1 - s0;
  return ok;
}

void run_fetches(benchmark::State& state, bool (*fetch)(std::string*)) {
  std::string text;
  text.reserve(DOCUMENT_SIZE);
  for (auto _ : state) {
    if (!fetch(&text)) {
      state.SkipWithError("the fetch failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * DOCUMENT_SIZE);
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * DOCUMENT_SIZE / 1e6, benchmark::Counter::kIsRate);
}

void BM_SessionFetchFromWeir(benchmark::State& state) { run_fetches(state, fetch_document); }
void BM_PlainSocketLoop(benchmark::State& state) { run_fetches(state, fetch_plain); }

constexpr long BATCH = 50;  // pieces on each side of one pair

// One entry per pair (BATCH pieces through the session, then BATCH plain messages), over every
// repetition.
struct Pairs {
  std::vector<double> cpu_ratio, wall_ratio;                                       // session / plain
  std::vector<double> session_client, session_server, plain_client, plain_server;  // CPU us per piece
} pairs;

void add_pair(const Cost& session, const Cost& plain) {
  pairs.cpu_ratio.push_back((session.client + session.server) / (plain.client + plain.server));
  pairs.wall_ratio.push_back(session.wall / plain.wall);
  pairs.session_client.push_back(session.client / BATCH * 1e6);
  pairs.session_server.push_back(session.server / BATCH * 1e6);
  pairs.plain_client.push_back(plain.client / BATCH * 1e6);
  pairs.plain_server.push_back(plain.server / BATCH * 1e6);
}

// A document each way, in turns of BATCH pieces (the session's connect and init, once per
// document, are left out of the pairs), so that every pair compares the two under the same load.
void BM_SideBySide(benchmark::State& state) {
  std::string session_text, plain_text;
  session_text.reserve(DOCUMENT_SIZE);
  plain_text.reserve(DOCUMENT_SIZE);
  for (auto _ : state) {
    Client client;
    make_client(&client);
    bool ok = client_open(&client, setup.weir.port) > 0;
    session_text.clear();
    plain_text.clear();
    for (long first = 0; ok && first < DOCUMENT_SIZE / PIECE; first += BATCH) {
      Cost session, plain;
      ok = measure([&] { return session_pieces(&client, first, BATCH, &session_text); }, setup.weir.pid, &session) &&
           measure([&] { return plain_pieces(BATCH, &plain_text); }, setup.plain_pid, &plain);
      if (ok) add_pair(session, plain);
    }
    client_close(&client);
    if (!ok) {
      state.SkipWithError("a fetch failed");
      return;
    }
  }
  auto median = [](const std::vector<double>& v) { return bench_pairs::summarize(v).median; };
  state.counters["session_cpu_us/piece"] = median(pairs.session_client) + median(pairs.session_server);
  state.counters["plain_cpu_us/piece"] = median(pairs.plain_client) + median(pairs.plain_server);
  state.counters["cpu_ratio"] = median(pairs.cpu_ratio);
  state.counters["wall_ratio"] = median(pairs.wall_ratio);
}

BENCHMARK(BM_SessionFetchFromWeir)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PlainSocketLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

void print_pairs() {
  if (pairs.cpu_ratio.empty()) return;
  auto median = [](const std::vector<double>& v) { return bench_pairs::summarize(v).median; };
  printf(
      "CPU per %ld-byte piece (median over %zu pairs of %ld pieces each): session client %.1f us + weir %.1f us; plain "
      "client %.1f us"
      " + peer %.1f us\n",
      PIECE, pairs.cpu_ratio.size(), BATCH, median(pairs.session_client), median(pairs.session_server),
      median(pairs.plain_client), median(pairs.plain_server));
  bench_pairs::print("session CPU per piece / plain loop CPU per piece, both ends", pairs.cpu_ratio, 1.3);
  bench_pairs::print("session wall time / plain loop wall time (loopback latency included)", pairs.wall_ratio);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  choose_cpus();
  run_on(placement.servers);  // weir and the plain peer keep the CPU they start on
  if (!prepare() || !start_plain_peer()) {
    fprintf(stderr, "bench_session: weir could not be started or asked\n");
    return 1;
  }
  run_on(placement.client);
  printf("10 MB document in %ld-byte pieces: request %ld bytes, reply %ld bytes per piece\n", PIECE, setup.request_size,
         setup.reply_size);
  if (placement.client >= 0)
    printf("client on CPU %d, weir and the plain peer on CPU %d\n", placement.client, placement.servers);
  else
    printf("one CPU only: client and servers share it\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_pairs();
  stop_plain_peer();
  freeAny(setup.id);
  stop_weir(&setup.weir);
  remove_tree(setup.dir);
  return 0;
}
