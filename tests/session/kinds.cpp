// kinds.cpp: building the three kinds of weir database for tests and benchmarks: running
// weir-index, starting and stopping xapian-tcpsrv shards on loopback ports.
#include "tests/session/kinds.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

constexpr int SHARD_TRIES = 5;        // ports tried when another program takes the free one first
constexpr int SHARD_WAIT_MS = 10000;  // for its "Listening..." line

// The program a name without '/' names on PATH; the name itself otherwise (or when not found).
std::string program_path(const std::string& name) {
  const char* path = getenv("PATH");
  if (name.find('/') != std::string::npos || path == nullptr) return name;
  std::string dirs = path;
  for (size_t start = 0; start <= dirs.size();) {
    size_t colon = std::min(dirs.find(':', start), dirs.size());
    std::string candidate = dirs.substr(start, colon - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = colon + 1;
  }
  return name;
}

// Starts `words` with its standard output and error on `out`, in a process group of its own
// (xapian-tcpsrv ends its connection processes by signalling its whole group), killed when
// this process ends however it ends, so that no server outlives a test that was cut short;
// false when it cannot start.
bool spawn(std::vector<std::string> words, pid_t* pid, int out) {
  std::string program = program_path(words[0]);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t parent = getpid();
  int ready[2];  // closed on exec: the parent learns whether exec worked
  if (pipe2(ready, O_CLOEXEC) != 0) return false;
  *pid = fork();
  if (*pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(out, 1);
    dup2(out, 2);
    execv(program.c_str(), argv.data());
    char failed = 1;
    ssize_t ignored = write(ready[1], &failed, 1);
    (void)ignored;
    _exit(127);
  }
  close(ready[1]);
  char failed = 0;
  bool started = *pid > 0 && read(ready[0], &failed, 1) == 0;
  close(ready[0]);
  if (*pid > 0 && !started) waitpid(*pid, nullptr, 0);
  return started;
}

long free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  long port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

// Reads the file at `path` until it holds `line` or the process has ended (or SHARD_WAIT_MS
// have passed).
bool wait_for(const std::string& path, pid_t pid, const std::string& line) {
  for (int waited = 0; waited < SHARD_WAIT_MS; waited += 10) {
    std::string text;
    FILE* f = fopen(path.c_str(), "r");
    char chunk[256];
    size_t n;
    while (f != nullptr && (n = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    if (f != nullptr) fclose(f);
    if (text.find(line) != std::string::npos) return true;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    usleep(10000);
  }
  return false;
}

std::vector<std::string> plain_files(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename().string()[0] != '.') names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The two shards are indexed at the same time, as two machines would.
bool prepare_shards(KindedDatabase* db, const std::string& dir, const std::string& work) {
  std::vector<std::string> names = plain_files(dir);
  std::string index[2];
  int status[2] = {-1, -1};
  std::vector<std::thread> builds;
  for (int k = 0; k < 2; ++k) {
    std::string files = work + "/shard" + std::to_string(k) + "-files";
    index[k] = work + "/shard" + std::to_string(k);
    std::filesystem::create_directories(files);
    for (size_t i = static_cast<size_t>(k); i < names.size(); i += 2) {
      std::error_code linked;
      std::filesystem::create_hard_link(dir + "/" + names[i], files + "/" + names[i], linked);
      if (linked) std::filesystem::copy_file(dir + "/" + names[i], files + "/" + names[i]);
    }
    builds.emplace_back([&status, &index, files, k] { status[k] = run_weir_index({"--store-text", index[k], files}); });
  }
  for (std::thread& t : builds) t.join();
  db->source = "remote:";
  for (int k = 0; k < 2; ++k) {
    ShardProcess shard = {};
    if (status[k] != 0 || !start_shard(&shard, index[k])) return false;
    db->shards.push_back(shard);
    db->source += (k == 0 ? "" : ",") + std::string("127.0.0.1:") + std::to_string(shard.port);
  }
  return true;
}

}  // namespace

WeirKind weir_kind_from_environment() {
  const char* kind = getenv("WEIR_KIND");
  if (kind != nullptr && strcmp(kind, "xapian") == 0) return KIND_XAPIAN;
  if (kind != nullptr && strcmp(kind, "remote") == 0) return KIND_REMOTE;
  return KIND_MEMORY;
}

const char* weir_kind_name(WeirKind kind) {
  return kind == KIND_XAPIAN ? "xapian" : kind == KIND_REMOTE ? "remote" : "memory";
}

int run_program(const std::vector<std::string>& words, std::string* output) {
  pid_t pid = 0;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return -1;  // no other child holds it open
  bool started = spawn(words, &pid, out[1]);
  close(out[1]);
  if (!started) {
    close(out[0]);
    return -1;
  }
  std::string text;
  char chunk[4096];
  ssize_t n;
  while ((n = read(out[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_weir_index(const std::vector<std::string>& args, std::string* output) {
  std::vector<std::string> words = {WEIR_INDEX_PROGRAM};
  words.insert(words.end(), args.begin(), args.end());
  return run_program(words, output);
}

bool start_shard(ShardProcess* shard, const std::string& index) {
  std::string log = index + ".log";  // what it says of each connection goes there
  for (int attempt = 0; attempt < SHARD_TRIES; ++attempt) {
    long port = free_port();
    pid_t pid = 0;
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool started =
        out >= 0 &&
        spawn({"xapian-tcpsrv", "--interface", "127.0.0.1", "--port", std::to_string(port), index}, &pid, out);
    if (out >= 0) close(out);
    if (!started) return false;
    if (wait_for(log, pid, "Listening...")) {
      *shard = ShardProcess{pid, port};
      return true;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return false;
}

void stop_shard(ShardProcess* shard) {
  if (shard->pid <= 0) return;
  kill(-shard->pid, SIGCONT);  // a test may have stopped its group
  kill(shard->pid, SIGTERM);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 100 && (done = waitpid(shard->pid, &status, WNOHANG)) == 0; ++i) usleep(20000);
  if (done == 0) {
    kill(shard->pid, SIGKILL);
    waitpid(shard->pid, &status, 0);
  }
  shard->pid = 0;
}

bool prepare_database(KindedDatabase* db, WeirKind kind, const std::string& dir, const std::string& work) {
  db->kind = kind;
  db->shards.clear();
  std::error_code ec;
  std::filesystem::create_directories(work, ec);
  if (kind == KIND_MEMORY) {
    db->source = dir;
    return true;
  }
  if (kind == KIND_XAPIAN) {
    db->source = "xapian:" + work + "/index";
    return run_weir_index({work + "/index", dir}) == 0;
  }
  return prepare_shards(db, dir, work);
}

void release_database(KindedDatabase* db) {
  for (ShardProcess& s : db->shards) stop_shard(&s);
  db->shards.clear();
}
