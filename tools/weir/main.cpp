// main.cpp: the weir WAIS server's command line, the databases it indexes at start-up, and the
// two line sinks of the ir library, which weir sends to its log.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ir/cutil.h"
#include "tools/weir/weir.h"
#include "tools/weir/xapian.h"

namespace {

constexpr long DEFAULT_MAX_RECORD = 30000;
constexpr long DEFAULT_IDLE_SECONDS = 60;
constexpr long SMALLEST_RECORD = 64;
constexpr long LARGEST_RECORD = 0xFFFFFF;
constexpr long MOST_CONNECTIONS = 4096;
constexpr long DEFAULT_REMOTE_TIMEOUT = 10;

const char* const USAGE =
    "usage: weir [--host 127.0.0.1] [--port N] --db NAME=DIR [--db NAME=DIR ...] [--directory NAME]\n"
    "            [--max-record N] [--idle SECONDS] [--deadline SECONDS] [--connections N]\n"
    "            [--per-address N] [--log FILE] [--remote-timeout SECONDS] [--fault MODE]\n"
    "databases: NAME=DIR (read at start), NAME=xapian:INDEXDIR (made by weir-index),\n"
    "           NAME=remote:HOST:PORT[,HOST:PORT...] (shards served by xapian-tcpsrv)\n"
    "faults: noise dribble oversize close-mid reset refuse-init bad-init no-text bad-apdu\n";

struct WeirOptions {
  std::vector<std::pair<std::string, std::string>> dbs;
  std::string directory;
  std::string log;                               // the --log file, empty for none
  bool per_address_given;                        // --per-address given (else a quarter of the slots)
  long remote_timeout = DEFAULT_REMOTE_TIMEOUT;  // seconds a remote shard has for each answer
};

WeirOptions options;

// Shows the problem and the usage; 0, the result of a command line that is not usable.
int refuse(const std::string& problem) {
  fprintf(stderr, "weir: %s\n%s", problem.c_str(), USAGE);
  return 0;
}

bool number_in(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  errno = 0;
  long n = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || n < low || n > high) return false;
  *value = n;
  return true;
}

// Parses the command line into server and options; 0 when it is not usable (message shown).
int parse_command_line(int argc, char** argv, WeirServer* server) {
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      fputs(USAGE, stdout);
      exit(0);
    }
    if (i + 1 >= argc) return refuse("missing value for " + option);
    const char* value = argv[++i];
    if (option == "--host") {
      server->host = value;
    } else if (option == "--port") {
      if (!number_in(value, 0, 65535, &server->port)) return refuse("--port takes 0 to 65535");
    } else if (option == "--db") {
      const char* equals = strchr(value, '=');
      if (equals == nullptr || equals == value || equals[1] == '\0') return refuse("--db takes NAME=DIR");
      options.dbs.push_back({std::string(value, equals), std::string(equals + 1)});
    } else if (option == "--directory") {
      options.directory = value;
    } else if (option == "--max-record") {
      if (!number_in(value, SMALLEST_RECORD, LARGEST_RECORD, &server->max_record))
        return refuse("--max-record takes 64 to 16777215");
    } else if (option == "--idle") {
      if (!number_in(value, 1, 86400, &server->idle_seconds)) return refuse("--idle takes 1 to 86400 seconds");
    } else if (option == "--deadline") {
      if (!number_in(value, 1, 86400, &server->deadline_seconds)) return refuse("--deadline takes 1 to 86400 seconds");
    } else if (option == "--connections") {
      if (!number_in(value, 1, MOST_CONNECTIONS, &server->max_connections))
        return refuse("--connections takes 1 to 4096");
    } else if (option == "--per-address") {
      if (!number_in(value, 1, MOST_CONNECTIONS, &server->per_address)) return refuse("--per-address takes 1 to 4096");
      options.per_address_given = true;
    } else if (option == "--log") {
      options.log = value;
    } else if (option == "--remote-timeout") {
      if (!number_in(value, 1, 3600, &options.remote_timeout))
        return refuse("--remote-timeout takes 1 to 3600 seconds");
    } else if (option == "--fault") {
      if (!weir_fault_from_name(value, &server->fault)) return refuse("unknown fault " + std::string(value));
    } else {
      return refuse("unknown option " + option);
    }
  }
  if (options.dbs.empty()) return refuse("at least one --db NAME=DIR is needed");
  if (!options.per_address_given) server->per_address = std::max(1L, server->max_connections / 4);
  if (server->per_address > server->max_connections) return refuse("--per-address takes no more than --connections");
  return 1;
}

// Once the port is known: the directory of servers, then the feedback terms of every document.
int finish_databases(WeirServer* server) {
  std::string error;
  if (!options.directory.empty() &&
      !weir_add_directory(server->index, options.directory, server->host, server->port, &error)) {
    fprintf(stderr, "weir: %s\n", error.c_str());
    return 0;
  }
  weir_finish_index(server->index);
  return 1;
}

}  // namespace

// The ir library reports through these while a request is answered; weir has no window, so
// they go to its log with the request lines.
void SendToStatus(char* str, short reset) {
  (void)reset;
  weir_log_request("status: %s", str);
}

void SendToResults(char* str) { weir_log_request("result: %s", str); }

int main(int argc, char** argv) {
  WeirIndex index;
  WeirServer server = {&index, "127.0.0.1", 0, DEFAULT_MAX_RECORD, DEFAULT_IDLE_SECONDS, FAULT_NONE};
  if (!parse_command_line(argc, argv, &server)) return 2;
  if (!options.log.empty() && !weir_log_open(options.log.c_str())) {
    fprintf(stderr, "weir: cannot open the log %s: %s\n", options.log.c_str(), strerror(errno));
    return 1;
  }
  for (const auto& [name, dir] : options.dbs) {
    std::string error;
    int added = weir_is_xapian_spec(dir)
                    ? weir_add_xapian_database(&index, name, dir, options.remote_timeout * 1000, &error)
                    : weir_add_database(&index, name, dir, &error);
    if (!added) {
      fprintf(stderr, "weir: %s\n", error.c_str());
      return 1;
    }
  }
  return weir_serve(&server, finish_databases);
}
