// support.h: what the session and weir tests share: a capture of the status lines, temporary
// database directories, a weir process started on a free loopback port, and a small client
// that drives the session operations the way trawl does.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ir/wprot.h"

// Names the rows of a table of cases "row0", "row1", ... so that a test's name does not carry
// the raw bytes of its case.
struct RowName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return "row" + std::to_string(info.index);
  }
};

// ---- status lines -------------------------------------------------------------------------------

// Every SendToStatus line since the last clear_status, oldest first.
extern std::vector<std::string> status_lines;
void clear_status();

// ---- files ------------------------------------------------------------------------------------------

// A new empty directory under the system's temporary directory.
std::string make_temp_dir();
void remove_tree(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
// `size` bytes of numbered text lines, the same for the same size.
std::string numbered_text(size_t size);

// ---- a weir process -------------------------------------------------------------------------------

struct WeirProcess {
  pid_t pid;
  long port;
  std::string log_path;  // its --log file
  int out_fd;            // the read end of its standard output
  std::string err_path;  // its standard error
};

// The weir program start_weir runs: this build's, unless a benchmark names another.
extern const char* weir_program;

// Starts weir with `args` and --port 0 on 127.0.0.1, its log file (unless `with_log` is
// false) and standard error in `log_dir`, and waits for its "listening on 127.0.0.1:PORT"
// line. False (and nothing running) when it does not come.
bool start_weir(WeirProcess* weir, const std::vector<std::string>& args, const std::string& log_dir,
                bool with_log = true);
// SIGTERM and wait; the exit status (-1 when it did not end by itself).
int stop_weir(WeirProcess* weir);
// The log lines of weir so far that contain `part`.
std::vector<std::string> weir_log_lines(const WeirProcess* weir, const std::string& part);

// ---- a client -------------------------------------------------------------------------------------

constexpr long ROOM = 30000;  // the APDU area of each message buffer, as trawl's

struct Client {
  std::vector<char> request;   // ROOM + 25 bytes
  std::vector<char> response;  // ROOM + 25 bytes
  long connection;             // 0 when none
  long room;                   // the server's record size after init
};

void make_client(Client* client);
// connect_to_server and init_connection; the init's result (-1 when either fails).
long client_open(Client* client, long port);
void client_close(Client* client);
// A search of `words` in `database`: the decoded answer, or NULL (the exchange's result in
// *length when given).
SearchResponseAPDU* client_search(Client* client, const char* words, const char* database, DocObj** feedback = nullptr,
                                  long max_docs = 40, long* length = nullptr);
// The retrieval of bytes start..end of a document: the decoded answer or NULL.
SearchResponseAPDU* client_retrieve(Client* client, any* id, long start, long end, const char* type,
                                    const char* database, long chunk_type = 1, long* length = nullptr);
// The search-response information of an answer (NULL for NULL).
WAISSearchResponse* info_of(SearchResponseAPDU* response);
// Frees an answer with its information.
void free_answer(SearchResponseAPDU* response);
