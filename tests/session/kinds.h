// kinds.h: the three kinds of weir database for the tests and the benchmark: a directory read
// at start (memory), an index built by weir-index (xapian:), and the same files split over two
// shards that two xapian-tcpsrv on loopback serve (remote:).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

enum WeirKind { KIND_MEMORY, KIND_XAPIAN, KIND_REMOTE };

// The kind the environment's WEIR_KIND names (memory, xapian or remote; memory when unset).
WeirKind weir_kind_from_environment();
const char* weir_kind_name(WeirKind kind);

// Runs a program (looked up on PATH) to its end: its exit status, -1 when it could not run or
// was killed. Its standard output and error go to *output when given.
int run_program(const std::vector<std::string>& words, std::string* output = nullptr);
// Runs weir-index with `args`; its exit status (-1 when it could not run). Its standard output
// and error go to *output when given.
int run_weir_index(const std::vector<std::string>& args, std::string* output = nullptr);

// One xapian-tcpsrv serving one index on 127.0.0.1.
struct ShardProcess {
  pid_t pid;
  long port;
};

// Starts xapian-tcpsrv on a free loopback port for `index`; false when it does not listen.
bool start_shard(ShardProcess* shard, const std::string& index);
// Stops it (SIGTERM, then SIGKILL) and waits for it.
void stop_shard(ShardProcess* shard);

// A database of the given kind over the files of one directory, ready for weir's --db.
struct KindedDatabase {
  WeirKind kind;
  std::string source;                // what follows "NAME=" in --db
  std::vector<ShardProcess> shards;  // remote: its two servers
};

// Builds it in `work` from the plain files of `dir` (for remote: the files dealt alternately,
// in name order, into two shards indexed with --store-text). False when a step fails.
bool prepare_database(KindedDatabase* db, WeirKind kind, const std::string& dir, const std::string& work);
void release_database(KindedDatabase* db);
