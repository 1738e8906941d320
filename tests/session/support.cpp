// support.cpp: the shared pieces of the session and weir tests: the status-line capture (this
// test program's SendToStatus), temporary directories, starting and stopping weir, and the
// small client built on the session operations.
#include "tests/session/support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ir/cutil.h"
#include "ir/sockets.h"
#include "ir/ui.h"

// Runs weir as a child process for the tests and talks to it over loopback. start_weir fills the
// WeirProcess that weir_log_lines reads and stop_weir ends. A Client goes through make_client,
// client_open, its searches and retrievals, then client_close; each request is encoded behind 25
// bytes left for the packet header and passed to exchange, which sends it and decodes the reply.
// The rest captures status lines and handles files.
extern char** environ;

std::vector<std::string> status_lines;

void SendToStatus(char* str, short reset) {
  if (reset) status_lines.clear();
  status_lines.push_back(str);
}

void SendToResults(char* str) { (void)str; }

void clear_status() { status_lines.clear(); }

std::string make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "session-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable copy with its own closing NUL.
  std::vector<char> text(pattern.begin(), pattern.end());
  text.push_back('\0');
  if (mkdtemp(text.data()) == nullptr) return std::string();
  return text.data();
}

void remove_tree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so weir_log_lines then finds no lines.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string numbered_text(size_t size) {
  std::string text;
  for (long line = 0; text.size() < size; ++line) {
    char row[80];
    snprintf(row, sizeof row, "line %06ld of the long document about weirs and rivers\n", line);
    text += row;
  }
  text.resize(size);
  return text;
}

const char* weir_program = WEIR_PROGRAM;

bool start_weir(WeirProcess* weir, const std::vector<std::string>& args, const std::string& log_dir, bool with_log) {
  static int started = 0;
  // The process id and the counter give every start in this process its own pair of files.
  std::string stem = log_dir + "/weir-" + std::to_string(getpid()) + "-" + std::to_string(started++);
  weir->log_path = stem + ".log";
  weir->err_path = stem + ".err";
  unlink(weir->log_path.c_str());
  int out[2];
  if (pipe(out) != 0) return false;
  int log = open(weir->err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  std::vector<std::string> words = {weir_program, "--port", "0"};
  if (with_log) words.insert(words.end(), {"--log", weir->log_path});
  words.insert(words.end(), args.begin(), args.end());
  // argv points into the strings of words, so words must not change from here until posix_spawn
  // returns.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, log, 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  int spawned = posix_spawn(&weir->pid, weir_program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With a write end still open here, a weir that died before printing would give no end of file,
  // and the wait below would last its full 20 s.
  close(out[1]);
  close(log);
  if (spawned != 0) {
    close(out[0]);
    return false;
  }
  weir->out_fd = out[0];

  std::string line;
  char c;
  // Reads one byte at a time up to the first newline; the 20 s limit applies to each byte, not to
  // the whole line. End of file or an error also ends the loop, leaving a partial line.
  pollfd p = {out[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) == 1 && read(out[0], &c, 1) == 1) line += c;
  const std::string prefix = "listening on 127.0.0.1:";
  // Needs pid and out_fd already set, because stop_weir reaps the child and closes the pipe
  // through them.
  if (line.compare(0, prefix.size(), prefix) != 0) {
    stop_weir(weir);
    return false;
  }
  weir->port = atol(line.c_str() + prefix.size());
  return weir->port > 0;
}

int stop_weir(WeirProcess* weir) {
  // Makes a second stop harmless; kill with pid 0 would signal the test's own process group.
  if (weir->pid <= 0) return -1;
  kill(weir->pid, SIGTERM);
  int status = 0;
  pid_t done = 0;
  // Up to 200 checks 50 ms apart give weir about 10 s to finish after SIGTERM.
  for (int i = 0; i < 200 && (done = waitpid(weir->pid, &status, WNOHANG)) == 0; ++i) usleep(50000);
  if (done == 0) {
    kill(weir->pid, SIGKILL);
    waitpid(weir->pid, &status, 0);
  }
  close(weir->out_fd);
  weir->pid = 0;
  // done is still 0 after a SIGKILL, so a forced end gives -1, as does death by any signal.
  return done != 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> weir_log_lines(const WeirProcess* weir, const std::string& part) {
  std::vector<std::string> lines;
  std::istringstream text(read_file(weir->log_path));
  std::string line;
  while (std::getline(text, line))
    if (line.find(part) != std::string::npos) lines.push_back(line);
  return lines;
}

void make_client(Client* client) {
  client->request.assign(ROOM + 25, 0);
  client->response.assign(ROOM + 25, 0);
  // Zero lets client_close run even when client_open was never called or could not connect.
  client->connection = 0;
  client->room = ROOM;
}

long client_open(Client* client, long port) {
  client->connection = connect_to_server(const_cast<char*>("127.0.0.1"), port);
  if (client->connection == 0) return -1;
  char user_info[] = "dredge Dredge release 8 b2, from host: 127.0.0.1";
  long size = init_connection(client->request.data(), client->response.data(), ROOM, client->connection, user_info);
  // Capped because the buffers hold no more than ROOM after the header: 8192 stays 8192, 40000
  // becomes 30000. A failed init leaves the connection set, so client_close is still needed.
  if (size > 0) client->room = size < ROOM ? size : ROOM;
  return size;
}

void client_close(Client* client) {
  if (client->connection != 0) close_connection(client->connection);
  client->connection = 0;
}

static SearchResponseAPDU* exchange(Client* client, long room_left, long* length) {
  // The generators count room down as they write, so the difference is the request's length: 30000
  // with 29900 left means 100 bytes.
  long n = interpret_message(client->request.data(), client->room - room_left, client->response.data(), client->room,
                             client->connection);
  // Set before decoding, so a caller can tell a failed exchange (0) from a reply that did not
  // decode. It is not touched when the request could not be built.
  if (length != nullptr) *length = n;
  if (n == 0) return nullptr;
  SearchResponseAPDU* response = nullptr;
  char* apdu = client->response.data() + 25;
  if (readSearchResponseAPDU(&response, apdu, apdu + n) == nullptr) return nullptr;
  return response;
}

SearchResponseAPDU* client_search(Client* client, const char* words, const char* database, DocObj** feedback,
                                  long max_docs, long* length) {
  // Stands in for absent feedback as a list holding just its closing null.
  DocObj* none[1] = {nullptr};
  long room = client->room;
  if (generate_search_apdu(client->request.data() + 25, &room, const_cast<char*>(words), const_cast<char*>(database),
                           feedback != nullptr ? feedback : none, max_docs) == nullptr)
    return nullptr;
  return exchange(client, room, length);
}

SearchResponseAPDU* client_retrieve(Client* client, any* id, long start, long end, const char* type,
                                    const char* database, long chunk_type, long* length) {
  long room = client->room;
  if (generate_retrieval_apdu(client->request.data() + 25, &room, id, chunk_type, start, end, const_cast<char*>(type),
                              const_cast<char*>(database)) == nullptr)
    return nullptr;
  return exchange(client, room, length);
}

WAISSearchResponse* info_of(SearchResponseAPDU* response) {
  return response != nullptr ? static_cast<WAISSearchResponse*>(response->DatabaseDiagnosticRecords) : nullptr;
}

void free_answer(SearchResponseAPDU* response) {
  if (response == nullptr) return;
  // Must come first, since the information is reached through a field of the response freed next.
  freeWAISSearchResponse(info_of(response));
  freeSearchResponseAPDU(response);
}
