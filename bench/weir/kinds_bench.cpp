// kinds_bench.cpp: weir's three kinds of database side by side on one generated collection of
// 50 000 texts: the in-memory index read at start, a Xapian index (xapian:) and the same files
// in two shards served by two xapian-tcpsrv on loopback (remote:). Measured: the index builds
// (time and size), weir's start-up until its first answer, and searches (latency p50/p99 with
// one client, searches per second with 1 and with 64 clients). Start-ups and searches go in
// rounds that take the kinds in turn (memory, xapian, remote, memory, ...); the ratios to the
// in-memory index are the medians of each round's ratio, with their lowest and highest.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ir/cutil.h"
#include "ir/ui.h"
#include "bench/pairs.h"
#include "ir/wmessage.h"
#include "tests/session/kinds.h"
#include "tests/session/support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DOCUMENTS = 50000;
constexpr int VOCABULARY = 20000;
constexpr int LINES_PER_DOCUMENT = 6;
constexpr int WORDS_PER_LINE = 10;
constexpr int QUERIES = 200;  // searched one after the other by one client, each round
constexpr int CLIENTS = 64;
constexpr int QUERIES_PER_CLIENT = 10;  // each of the 64 clients, each round
constexpr int START_ROUNDS = 4;
constexpr int SEARCH_ROUNDS = 5;
constexpr int KINDS = 3;
constexpr int RECEIVE_SECONDS = 20;  // a reply that takes longer fails the benchmark

const WeirKind ORDER[KINDS] = {KIND_MEMORY, KIND_XAPIAN, KIND_REMOTE};

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A fixed linear congruential generator: the same collection and queries on every machine.
struct Random {
  uint64_t state;
  uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
  }
  double unit() { return next() / 2147483648.0; }
};

std::vector<std::string> make_vocabulary(Random* r) {
  static const char* const syllables[] = {"ka",  "lo",  "mi", "ne", "ru", "sa", "ti",  "vo",  "pe",   "da",
                                          "gri", "sto", "an", "el", "or", "um", "bre", "fal", "quin", "zor"};
  std::vector<std::string> words;
  for (int i = 0; i < VOCABULARY; ++i) {
    std::string w;
    int n = 2 + static_cast<int>(r->next() % 3);
    for (int k = 0; k < n; ++k) w += syllables[r->next() % 20];
    words.push_back(w);
  }
  return words;
}

// A word rank with frequency falling as 1/rank (log-uniform), from `low` on.
int zipf_rank(Random* r, int low) {
  double lo = std::log(static_cast<double>(low + 1)), hi = std::log(static_cast<double>(VOCABULARY));
  return std::min(VOCABULARY - 1, static_cast<int>(std::exp(lo + r->unit() * (hi - lo))) - 1);
}

struct Setup {
  std::string dir, files;
  std::vector<std::string> vocabulary;
  std::vector<std::string> queries;
  std::vector<std::vector<char>> packets;  // one search request packet per query
  KindedDatabase db[KINDS];
  WeirProcess weir[KINDS];
  double build_seconds[KINDS] = {};
  double size_mb[KINDS] = {};
  bool ready = false;
} setup;

bool generate_collection() {
  Random r{20260101};
  setup.vocabulary = make_vocabulary(&r);
  setup.files = setup.dir + "/collection";
  mkdir(setup.files.c_str(), 0755);
  for (int d = 0; d < DOCUMENTS; ++d) {
    std::string text = "Report " + std::to_string(d) + " on " + setup.vocabulary[zipf_rank(&r, 10)] + " and " +
                       setup.vocabulary[zipf_rank(&r, 10)] + "\n";
    for (int l = 0; l < LINES_PER_DOCUMENT; ++l) {
      for (int w = 0; w < WORDS_PER_LINE; ++w) text += (w ? " " : "") + setup.vocabulary[zipf_rank(&r, 0)];
      text += ".\n";
    }
    char name[32];
    snprintf(name, sizeof name, "/r%05d.txt", d);
    write_file(setup.files + name, text);
  }
  for (int q = 0; q < QUERIES; ++q)
    setup.queries.push_back(setup.vocabulary[zipf_rank(&r, 10)] + " " + setup.vocabulary[zipf_rank(&r, 10)]);
  return true;
}

double megabytes_below(const std::string& path) {
  double total = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(path))
    if (e.is_regular_file() && e.path().extension() != ".log") total += static_cast<double>(e.file_size());
  return total / 1e6;
}

// The index builds: the whole collection for xapian:, then the two shards (with their texts)
// for remote:. The in-memory index has no build; its "size" is the collection's.
void build_indexes() {
  setup.size_mb[0] = megabytes_below(setup.files);
  for (int k = 0; k < KINDS; ++k) {
    Clock::time_point t0 = Clock::now();
    setup.ready = prepare_database(&setup.db[k], ORDER[k], setup.files, setup.dir + "/" + weir_kind_name(ORDER[k]));
    setup.build_seconds[k] = seconds(t0, Clock::now());
    if (!setup.ready) return;
    if (k > 0) setup.size_mb[k] = megabytes_below(setup.dir + "/" + weir_kind_name(ORDER[k]));
  }
}

std::vector<char> search_packet(const std::string& words) {
  std::vector<char> packet(ROOM + HEADER_LENGTH);
  long room = ROOM;
  if (generate_search_apdu(packet.data() + HEADER_LENGTH, &room, const_cast<char*>(words.c_str()),
                           const_cast<char*>("bench"), nullptr, 40) == nullptr)
    return {};
  writeWAISPacketHeader(packet.data(), static_cast<int32_t>(ROOM - room), Z3950, "wais      ", NO_COMPRESSION,
                        NO_ENCODING, HEADER_VERSION);
  packet.resize(static_cast<size_t>(HEADER_LENGTH + ROOM - room));
  return packet;
}

int connect_loopback(long port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval limit = {RECEIVE_SECONDS, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool move_all(int fd, char* data, size_t n, bool sending) {
  while (n > 0) {
    ssize_t k = sending ? send(fd, data, n, MSG_NOSIGNAL) : recv(fd, data, n, 0);
    if (k <= 0) return false;
    data += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// One search on a connection: the request out, the whole reply in. False when it fails.
bool search_once(int fd, const std::vector<char>& packet, std::vector<char>* reply) {
  if (!move_all(fd, const_cast<char*>(packet.data()), packet.size(), true)) return false;
  if (!move_all(fd, reply->data(), HEADER_LENGTH, false)) return false;
  long length = atol(std::string(reply->data(), 10).c_str());
  return length > 0 && length <= ROOM &&
         move_all(fd, reply->data() + HEADER_LENGTH, static_cast<size_t>(length), false);
}

// The headers of one search's answer (-1 when it has none to read): to check that a kind
// answers at all.
long headers_found(long port, const std::string& words) {
  Client client;
  make_client(&client);
  if (client_open(&client, port) <= 0) return -1;
  SearchResponseAPDU* answer = client_search(&client, words.c_str(), "bench");
  long n = info_of(answer) == nullptr ? -1 : answer->NumberOfRecordsReturned;
  free_answer(answer);
  client_close(&client);
  return n;
}

bool start_kind(int k) {
  return start_weir(&setup.weir[k], {"--db", "bench=" + setup.db[k].source}, setup.dir) &&
         headers_found(setup.weir[k].port, setup.queries[0]) >= 0;
}

// The ratios a[i] / b[i] of the rounds: their median, 10th and 90th percentiles as counters,
// and kept for the summary printed at the end.
std::vector<std::pair<std::string, std::vector<double>>> ratios;

void ratio_counters(benchmark::State& state, const std::string& name, const std::string& label,
                    const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size(); ++i) r.push_back(a[i] / b[i]);
  bench_pairs::Summary s = bench_pairs::summarize(r);
  state.counters[name] = s.median;
  state.counters[name + "_lo"] = s.low;
  state.counters[name + "_hi"] = s.high;
  ratios.push_back({label, r});
}

void BM_IndexBuild(benchmark::State& state) {
  for (auto _ : state) build_indexes();
  if (!setup.ready) {
    state.SkipWithError("an index could not be built or served");
    return;
  }
  state.counters["documents"] = DOCUMENTS;
  state.counters["collection_MB"] = setup.size_mb[0];
  state.counters["xapian_s"] = setup.build_seconds[1];
  state.counters["xapian_MB"] = setup.size_mb[1];
  state.counters["shards_s"] = setup.build_seconds[2];
  state.counters["shards_MB"] = setup.size_mb[2];
}

// From the start of the process to its first answer, each kind in turn, START_ROUNDS times.
void BM_StartUp(benchmark::State& state) {
  std::vector<double> took[KINDS];
  if (!setup.ready) {
    state.SkipWithError("no indexes");
    return;
  }
  for (auto _ : state) {
    for (int round = 0; round < START_ROUNDS; ++round) {
      for (int k = 0; k < KINDS; ++k) {
        Clock::time_point t0 = Clock::now();
        bool ok = start_kind(k);
        took[k].push_back(seconds(t0, Clock::now()));
        stop_weir(&setup.weir[k]);
        if (!ok) {
          state.SkipWithError("weir did not start or answer");
          return;
        }
      }
    }
  }
  for (int k = 0; k < KINDS; ++k)
    state.counters[std::string(weir_kind_name(ORDER[k])) + "_s"] = bench_pairs::median(took[k]);
  ratio_counters(state, "xapian/memory", "start-up time xapian/memory", took[1], took[0]);
  ratio_counters(state, "remote/memory", "start-up time remote/memory", took[2], took[0]);
}

// QUERIES searches on one connection; each one's seconds appended to `latency`. The batch's
// searches per second, 0 on a failure.
double one_client(long port, const std::vector<std::vector<char>>& packets, std::vector<double>* latency) {
  int fd = connect_loopback(port);
  if (fd < 0) return 0;
  std::vector<char> reply(ROOM + HEADER_LENGTH);
  Clock::time_point start = Clock::now();
  for (int q = 0; q < QUERIES; ++q) {
    Clock::time_point t0 = Clock::now();
    if (!search_once(fd, packets[static_cast<size_t>(q)], &reply)) {
      close(fd);
      return 0;
    }
    latency->push_back(seconds(t0, Clock::now()));
  }
  double rate = QUERIES / seconds(start, Clock::now());
  close(fd);
  return rate;
}

// CLIENTS connections at once, each QUERIES_PER_CLIENT searches; searches per second of the
// whole, from the first connect to the last reply; 0 on a failure.
double many_clients(long port, const std::vector<std::vector<char>>& packets, int round) {
  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  Clock::time_point start = Clock::now();
  for (int c = 0; c < CLIENTS; ++c) {
    clients.emplace_back([&, c] {
      int fd = connect_loopback(port);
      bool ok = fd >= 0;
      std::vector<char> reply(ROOM + HEADER_LENGTH);
      for (int q = 0; q < QUERIES_PER_CLIENT && ok; ++q)
        ok = search_once(fd, packets[static_cast<size_t>((c * QUERIES_PER_CLIENT + q + round * 7) % QUERIES)], &reply);
      if (!ok) failures++;
      if (fd >= 0) close(fd);
    });
  }
  for (std::thread& t : clients) t.join();
  double took = seconds(start, Clock::now());
  return failures == 0 ? CLIENTS * QUERIES_PER_CLIENT / took : 0;
}

void BM_Search(benchmark::State& state) {
  std::vector<double> latency[KINDS], rate1[KINDS], rate64[KINDS];
  for (int k = 0; k < KINDS; ++k) {
    if (!setup.ready || !start_kind(k)) {
      state.SkipWithError("weir did not start or answer");
      return;
    }
  }
  for (auto _ : state) {
    for (int round = 0; round < SEARCH_ROUNDS; ++round) {
      for (int k = 0; k < KINDS; ++k) {
        rate1[k].push_back(one_client(setup.weir[k].port, setup.packets, &latency[k]));
        rate64[k].push_back(many_clients(setup.weir[k].port, setup.packets, round));
        if (rate1[k].back() == 0 || rate64[k].back() == 0) {
          state.SkipWithError("a search failed");
          return;
        }
      }
    }
  }
  for (int k = 0; k < KINDS; ++k) {
    std::string kind = weir_kind_name(ORDER[k]);
    state.counters[kind + "_p50_ms"] = 1000 * bench_pairs::percentile(latency[k], 0.50);
    state.counters[kind + "_p99_ms"] = 1000 * bench_pairs::percentile(latency[k], 0.99);
    state.counters[kind + "_1c/s"] = bench_pairs::median(rate1[k]);
    state.counters[kind + "_64c/s"] = bench_pairs::median(rate64[k]);
  }
  ratio_counters(state, "xapian/memory_1c", "searches/s, 1 client, xapian/memory", rate1[1], rate1[0]);
  ratio_counters(state, "remote/memory_1c", "searches/s, 1 client, remote/memory", rate1[2], rate1[0]);
  ratio_counters(state, "xapian/memory_64c", "searches/s, 64 clients, xapian/memory", rate64[1], rate64[0]);
  ratio_counters(state, "remote/memory_64c", "searches/s, 64 clients, remote/memory", rate64[2], rate64[0]);
}

BENCHMARK(BM_IndexBuild)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_StartUp)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Search)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  setup.dir = make_temp_dir();
  Clock::time_point t0 = Clock::now();
  generate_collection();
  printf("%d generated texts (%.1f s), %d queries of two words; kinds: memory, xapian:, remote: (2 shards)\n",
         DOCUMENTS, seconds(t0, Clock::now()), QUERIES);
  for (const std::string& q : setup.queries) setup.packets.push_back(search_packet(q));
  // The searches need the three servers running; the start-up benchmark starts its own.
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [label, r] : ratios) bench_pairs::print(label.c_str(), r);
  printf("goals: a xapian: weir starts in under a second; it searches at least half as fast as the in-memory index\n");
  for (int k = 0; k < KINDS; ++k) {
    stop_weir(&setup.weir[k]);
    release_database(&setup.db[k]);
  }
  remove_tree(setup.dir);
  return 0;
}
