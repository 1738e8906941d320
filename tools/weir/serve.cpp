// serve.cpp: weir's network side: the listening socket, the connection slots, one thread per
// client connection reading framed requests (each whole within the deadline) until the client
// closes (or is idle, slow, malformed or makes room for another), replies that must go whole
// within the deadline, the faults that change how a reply is sent, and SIGHUP, SIGTERM, SIGINT.
#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ir/sockets.h"
#include "ir/wmessage.h"
#include "tools/weir/weir.h"

namespace {

constexpr int LISTEN_BACKLOG = 128;
constexpr const char NOISE[2] = {'\r', '\n'};
constexpr auto SHUTDOWN_WAIT = std::chrono::seconds(5);
constexpr size_t FIRST_INPUT = 4096;        // an input buffer's size at the first request
constexpr size_t KEPT_BUFFER = 64 * 1024;   // a larger buffer is given back once its request is done
constexpr int MMAP_THRESHOLD = 128 * 1024;  // larger blocks are mapped, so that free returns them

int stop_pipe[2] = {-1, -1};  // the signal handlers' bytes: 's' to stop, 'h' to reopen the log

// The connections being served, so that a new one can find a slot and a shutdown end them all.
std::mutex conns_mutex;
std::condition_variable conns_done;
std::vector<WeirSlot> slots;
uint64_t waits_begun = 0;  // how many times a connection has begun waiting: the next WeirSlot::waiting_order

void on_signal(int signal_number) {
  char c = signal_number == SIGHUP ? 'h' : 's';
  ssize_t ignored = write(stop_pipe[1], &c, 1);
  (void)ignored;
}

// A buffer that grows as requests and replies need it; its bytes are not cleared, so that only
// what is written takes memory.
struct Buffer {
  std::unique_ptr<char[]> data;
  size_t size;
};

// Makes room for at least n bytes, keeping the first `keep`.
void reserve(Buffer* b, size_t n, size_t keep) {
  if (b->size >= n) return;
  size_t size = std::max(n, std::min(2 * b->size, static_cast<size_t>(INT_MAX)));
  auto bigger = std::make_unique_for_overwrite<char[]>(size);
  if (keep > 0) memcpy(bigger.get(), b->data.get(), keep);
  b->data = std::move(bigger);
  b->size = size;
}

void release(Buffer* b) {
  b->data.reset();
  b->size = 0;
}

// What has come in on a connection and is not used yet: bytes [start, end) of buf.
struct InputBuffer {
  Buffer buf;
  size_t start;
  size_t end;
};

enum ReadResult { READ_OK, READ_CLOSED, READ_IDLE, READ_LATE, READ_LOST };

// The times a request is held to: `idle_ms` of silence at most, and once its first byte is
// in, the whole of it by `request_end` (monotonic ms; -1 until then).
struct RequestClock {
  long long idle_ms;
  long long deadline_ms;
  long long last_byte;
  long long request_end;
};

// Waits for more bytes until the clock runs out: READ_OK when there are some to receive.
ReadResult wait_readable(int fd, RequestClock* clock) {
  for (;;) {
    long long now = monotonic_ms();
    long long until = clock->last_byte + clock->idle_ms;
    if (clock->request_end >= 0 && clock->request_end < until) until = clock->request_end;
    if (now >= until) return clock->request_end >= 0 && until == clock->request_end ? READ_LATE : READ_IDLE;
    pollfd p = {fd, POLLIN, 0};
    int n = poll(&p, 1, static_cast<int>(std::min(until - now, static_cast<long long>(INT_MAX))));
    if (n > 0) return READ_OK;
    if (n < 0 && errno != EINTR) return READ_LOST;
  }
}

// Makes at least n bytes ready in `in`, taking whatever the client has sent so far with each
// receive; READ_CLOSED when the client closed with nothing pending.
ReadResult fill(int fd, InputBuffer* in, size_t n, RequestClock* clock) {
  if (clock->request_end < 0 && in->end > in->start) clock->request_end = monotonic_ms() + clock->deadline_ms;
  if (in->end - in->start >= n) return READ_OK;
  if (in->start > 0) {
    memmove(in->buf.data.get(), in->buf.data.get() + in->start, in->end - in->start);
    in->end -= in->start;
    in->start = 0;
  }
  reserve(&in->buf, std::max(n, FIRST_INPUT), in->end);
  while (in->end < n) {
    ReadResult ready = wait_readable(fd, clock);
    if (ready != READ_OK) return ready;
    ssize_t k = recv(fd, in->buf.data.get() + in->end, in->buf.size - in->end, MSG_DONTWAIT);
    if (k > 0) {
      in->end += static_cast<size_t>(k);
      clock->last_byte = monotonic_ms();
      if (clock->request_end < 0) clock->request_end = clock->last_byte + clock->deadline_ms;
      continue;
    }
    if (k == 0) return in->end == 0 ? READ_CLOSED : READ_LOST;
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return READ_LOST;
  }
  return READ_OK;
}

// Sends one reply packet the way the fault says, whole by `deadline` (monotonic ms); false
// when the connection is to be closed. `packet` has room for the noise bytes in front of it.
bool send_reply(const WeirServer* server, int fd, char* packet, long n, long long deadline) {
  switch (server->fault) {
    case FAULT_NOISE:
      memcpy(packet - sizeof NOISE, NOISE, sizeof NOISE);
      return send_all(fd, packet - sizeof NOISE, n + static_cast<long>(sizeof NOISE), deadline);
    case FAULT_DRIBBLE:
      for (long i = 0; i < n; ++i)
        if (!send_all(fd, packet + i, 1, deadline)) return false;
      return true;
    case FAULT_CLOSE_MID:
      send_all(fd, packet, n / 2, deadline);
      errno = 0;
      return false;
    case FAULT_RESET: {
      send_all(fd, packet, n / 2, deadline);
      linger abort = {1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      errno = 0;
      return false;
    }
    default: return send_all(fd, packet, n, deadline);
  }
}

WeirSlot* slot_of(int fd) {
  for (WeirSlot& s : slots)
    if (s.fd == fd) return &s;
  return nullptr;
}

// Marks the connection as answering a request (not to be closed to make room), or as waiting
// again from now on (for its reply to be taken, then for its next request); false when it has
// been closed to make room meanwhile.
bool mark_answering(int fd, bool answering) {
  std::lock_guard<std::mutex> lock(conns_mutex);
  WeirSlot* s = slot_of(fd);
  if (s == nullptr || s->evicted) return false;
  s->answering = answering;
  if (!answering) {
    s->waiting_since = monotonic_ms();
    s->waiting_order = ++waits_begun;
  }
  return true;
}

bool evicted(int fd) {
  std::lock_guard<std::mutex> lock(conns_mutex);
  WeirSlot* s = slot_of(fd);
  return s == nullptr || s->evicted;
}

// Logs why reading a request stopped (nothing for the client's own close or a connection
// closed to make room, which is logged where that is decided).
void log_read_end(const WeirServer* server, const WeirConnection* conn, ReadResult r, bool in_header) {
  if (r == READ_CLOSED || evicted(conn->fd)) return;
  if (r == READ_IDLE)
    weir_log_request("%s: idle for %ld s%s, closing", conn->peer, server->idle_seconds,
                     in_header ? "" : " in a request");
  else if (r == READ_LATE)
    weir_log_request("%s: request not whole within %ld s, closing", conn->peer, server->deadline_seconds);
  else
    weir_log_request("%s: connection lost in a request%s", conn->peer, in_header ? " header" : "");
}

// Reads the next whole request into `in`: its APDU length, or -1 when the connection is to
// be closed (logged).
long read_request(const WeirServer* server, const WeirConnection* conn, InputBuffer* in) {
  long long now = monotonic_ms();
  RequestClock clock = {server->idle_seconds * 1000, server->deadline_seconds * 1000, now, -1};
  ReadResult r = fill(conn->fd, in, HEADER_LENGTH, &clock);
  if (r != READ_OK) {
    log_read_end(server, conn, r, true);
    return -1;
  }
  long length = weir_request_length(in->buf.data.get() + in->start);
  if (length < 0) {
    weir_log_request("%s: malformed packet header, closing", conn->peer);
    return -1;
  }
  if (length > server->max_record) {
    weir_log_request("%s: request of %ld bytes is larger than the announced %ld, closing", conn->peer, length,
                     server->max_record);
    return -1;
  }
  r = fill(conn->fd, in, static_cast<size_t>(HEADER_LENGTH + length), &clock);
  if (r != READ_OK) {
    log_read_end(server, conn, r, false);
    return -1;
  }
  return length;
}

// Answers the request and sends the reply; false when the connection is to be closed.
bool answer_one(const WeirServer* server, WeirConnection* conn, char* request, long length, Buffer* reply,
                std::string* line) {
  reserve(reply, static_cast<size_t>(weir_reply_capacity(server)) + sizeof NOISE, 0);
  char* packet = reply->data.get() + sizeof NOISE;
  line->clear();
  long n = weir_answer(server, conn, request, length, packet, line);
  // A client that does not take its reply is as idle as one that sends nothing.
  if (!mark_answering(conn->fd, false)) return false;
  if (n < 0) {
    weir_log_request("%s: %s, closing", conn->peer, line->c_str());
    return false;
  }
  // The reply goes out first: the log line is off the client's path.
  bool open = send_reply(server, conn->fd, packet, n, monotonic_ms() + server->deadline_seconds * 1000);
  int send_error = errno;
  weir_log_request("%s: %s", conn->peer, line->c_str());
  if (!open && send_error == ETIMEDOUT)
    weir_log_request("%s: reply not taken within %ld s, closing", conn->peer, server->deadline_seconds);
  if (n > static_cast<long>(KEPT_BUFFER)) release(reply);
  return open;
}

void leave_slot(int fd) {
  std::lock_guard<std::mutex> lock(conns_mutex);
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].fd == fd) {
      slots[i] = slots.back();
      slots.pop_back();
      break;
    }
  }
  close(fd);  // under the lock: the number is not given out again while a slot still names it
  conns_done.notify_all();
}

// Serves one client until it closes, goes idle or slow, sends something malformed, is closed
// to make room, or a fault ends the connection.
void serve_connection(const WeirServer* server, int fd, std::string peer) {
  WeirConnection conn = {};
  conn.fd = fd;
  snprintf(conn.peer, sizeof conn.peer, "%s", peer.c_str());
  conn.client_room = server->max_record;
  InputBuffer in = {};
  Buffer reply = {};
  std::string line;  // the log line of the request being answered, its room kept from one to the next
  for (;;) {
    long length = read_request(server, &conn, &in);
    if (length < 0 || !mark_answering(fd, true)) break;
    char* request = in.buf.data.get() + in.start + HEADER_LENGTH;
    in.start += static_cast<size_t>(HEADER_LENGTH + length);
    if (!answer_one(server, &conn, request, length, &reply, &line) || !mark_answering(fd, false)) break;
    if (in.start == in.end && in.buf.size > KEPT_BUFFER) in = {};
  }
  leave_slot(fd);
}

std::string peer_text(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

bool resolve_host(const std::string& host, in_addr* address) {
  if (inet_pton(AF_INET, host.c_str(), address) == 1) return true;
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  *address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

int open_listener(WeirServer* server) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(server->port));
  if (!resolve_host(server->host, &address.sin_addr)) {
    weir_log("cannot resolve host %s", server->host.c_str());
    return -1;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    weir_log("socket: %s", strerror(errno));
    return -1;
  }
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, LISTEN_BACKLOG) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    weir_log("cannot listen on %s:%ld: %s", server->host.c_str(), server->port, strerror(errno));
    close(fd);
    return -1;
  }
  server->port = ntohs(address.sin_port);
  return fd;
}

// Gives the new connection a slot, closing an idle one to make room where the admission says
// so; false when it is refused. Logs either.
bool take_slot(const WeirServer* server, int fd, uint32_t address, const std::string& peer) {
  std::unique_lock<std::mutex> lock(conns_mutex);
  WeirAdmission admission = weir_admit(slots, address, server->max_connections, server->per_address);
  if (admission.what == REFUSE) {
    lock.unlock();
    weir_log_request("%s: every slot is answering a request, refused", peer.c_str());
    return false;
  }
  long long now = monotonic_ms();
  WeirSlot gone = {};
  if (admission.what != ADMIT) {
    WeirSlot* victim = &slots[admission.victim];
    victim->evicted = true;
    gone = *victim;
    shutdown(victim->fd, SHUT_RDWR);  // its thread wakes and ends the connection
  }
  slots.push_back(WeirSlot{fd, address, now, ++waits_begun, false, false});
  snprintf(slots.back().peer, sizeof slots.back().peer, "%s", peer.c_str());
  lock.unlock();
  if (admission.what == ADMIT_IN_PLACE_OF_SAME_ADDRESS)
    weir_log_request("%s: closed after %lld ms idle, to make room for %s (its address holds %ld connections)",
                     gone.peer, now - gone.waiting_since, peer.c_str(), server->per_address);
  else if (admission.what == ADMIT_IN_PLACE_OF_OLDEST)
    weir_log_request("%s: closed after %lld ms idle, to make room for %s (all %ld slots taken)", gone.peer,
                     now - gone.waiting_since, peer.c_str(), server->max_connections);
  return true;
}

void accept_one(const WeirServer* server, int listener) {
  sockaddr_in address = {};
  socklen_t size = sizeof address;
  int fd = accept4(listener, reinterpret_cast<sockaddr*>(&address), &size, SOCK_CLOEXEC);
  if (fd < 0) {
    // Out of descriptors the pending client stays pending: wait a little instead of spinning.
    if (errno == EMFILE || errno == ENFILE) usleep(100000);
    return;
  }
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  std::string peer = peer_text(address);
  if (!take_slot(server, fd, address.sin_addr.s_addr, peer)) {
    close(fd);
    return;
  }
  std::thread(serve_connection, server, fd, peer).detach();
}

// Ends every connection still open and waits a while for their threads to finish; the number
// of those that did not.
size_t end_connections() {
  std::unique_lock<std::mutex> lock(conns_mutex);
  for (const WeirSlot& s : slots) shutdown(s.fd, SHUT_RDWR);
  conns_done.wait_for(lock, SHUTDOWN_WAIT, [] { return slots.empty(); });
  return slots.size();
}

void handle_signals() {
  struct sigaction action = {};
  action.sa_handler = on_signal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

// Accepts connections until a stop signal; a SIGHUP opens the log file again.
void accept_until_stopped(const WeirServer* server, int listener) {
  for (;;) {
    pollfd p[2] = {{listener, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
    int n = poll(p, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    if ((p[1].revents & POLLIN) != 0) {
      char c = 's';
      if (read(stop_pipe[0], &c, 1) == 1 && c == 'h') {
        if (weir_log_reopen()) weir_log_request("log opened again");
        continue;
      }
      return;
    }
    if ((p[0].revents & POLLIN) != 0) accept_one(server, listener);
  }
}

}  // namespace

int weir_serve(WeirServer* server, int (*ready)(WeirServer*)) {
  signal(SIGPIPE, SIG_IGN);
  // Large buffers are mapped on their own, so that a closed connection gives its memory back.
  mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD);
  if (pipe2(stop_pipe, O_CLOEXEC) != 0) return 1;
  int listener = open_listener(server);
  if (listener < 0) return 1;
  if (!ready(server)) {
    close(listener);
    return 1;
  }
  handle_signals();

  printf("listening on %s:%ld\n", server->host.c_str(), server->port);
  fflush(stdout);
  weir_log("listening on %s:%ld, %zu databases, %zu documents", server->host.c_str(), server->port,
           server->index->dbs.size(), weir_document_count(server->index));
  accept_until_stopped(server, listener);
  close(listener);
  size_t left = end_connections();
  if (left > 0) {
    // Their threads still use the index: end without releasing anything.
    weir_log("stopped with %zu connections still open", left);
    _exit(0);
  }
  weir_log("stopped");
  return 0;
}
