// serve.cpp: weir's network side: the listening socket, one thread per client connection
// reading framed requests until the client closes (or is idle, or sends something malformed),
// the faults that change how a reply is sent, the log, and the shutdown on SIGTERM or SIGINT.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ir/wmessage.h"
#include "tools/weir/weir.h"

namespace {

constexpr int MAX_CONNECTIONS = 512;
constexpr int LISTEN_BACKLOG = 128;
constexpr const char NOISE[2] = {'\r', '\n'};
constexpr auto SHUTDOWN_WAIT = std::chrono::seconds(5);

int stop_pipe[2] = {-1, -1};

// The connections being served, so that a shutdown can end them.
std::mutex conns_mutex;
std::condition_variable conns_done;
std::set<int> open_fds;

void on_stop_signal(int) {
  char c = 's';
  ssize_t ignored = write(stop_pipe[1], &c, 1);
  (void)ignored;
}

enum ReadResult { READ_OK, READ_CLOSED, READ_IDLE, READ_LOST };

// What has come in on a connection and is not used yet: bytes [start, end) of data.
struct InputBuffer {
  std::vector<char> data;
  size_t start;
  size_t end;
};

// Makes at least n bytes (n no more than the buffer holds) ready in `in`, taking whatever the
// client has sent so far with each receive. A receive that waits longer than the connection's
// receive time-out (the idle time) gives READ_IDLE; READ_CLOSED when the client closed with
// nothing pending.
ReadResult fill(int fd, InputBuffer* in, size_t n) {
  if (in->end - in->start >= n) return READ_OK;
  if (in->start > 0) {
    memmove(in->data.data(), in->data.data() + in->start, in->end - in->start);
    in->end -= in->start;
    in->start = 0;
  }
  while (in->end < n) {
    ssize_t k = recv(fd, in->data.data() + in->end, in->data.size() - in->end, 0);
    if (k > 0) {
      in->end += static_cast<size_t>(k);
      continue;
    }
    if (k == 0) return in->end == 0 ? READ_CLOSED : READ_LOST;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? READ_IDLE : READ_LOST;
  }
  return READ_OK;
}

bool send_bytes(int fd, const char* data, long n) {
  while (n > 0) {
    ssize_t k = send(fd, data, static_cast<size_t>(n), MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    data += k;
    n -= k;
  }
  return true;
}

// Sends one reply packet the way the fault says; false when the connection is to be closed.
// `packet` has room for the noise bytes in front of it.
bool send_reply(const WeirServer* server, int fd, char* packet, long n) {
  switch (server->fault) {
    case FAULT_NOISE:
      memcpy(packet - sizeof NOISE, NOISE, sizeof NOISE);
      return send_bytes(fd, packet - sizeof NOISE, n + static_cast<long>(sizeof NOISE));
    case FAULT_DRIBBLE:
      for (long i = 0; i < n; ++i)
        if (!send_bytes(fd, packet + i, 1)) return false;
      return true;
    case FAULT_CLOSE_MID:
      send_bytes(fd, packet, n / 2);
      return false;
    case FAULT_RESET: {
      send_bytes(fd, packet, n / 2);
      linger abort = {1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      return false;
    }
    default:
      return send_bytes(fd, packet, n);
  }
}

// Serves one client until it closes, goes idle, sends something malformed or a fault ends the
// connection.
void serve_connection(const WeirServer* server, int fd, std::string peer) {
  WeirConnection conn = {};
  conn.fd = fd;
  snprintf(conn.peer, sizeof conn.peer, "%s", peer.c_str());
  conn.client_room = server->max_record;
  InputBuffer in = {std::vector<char>(static_cast<size_t>(HEADER_LENGTH + server->max_record)), 0, 0};
  std::vector<char> reply(static_cast<size_t>(weir_reply_capacity(server)) + sizeof NOISE);
  char* packet = reply.data() + sizeof NOISE;
  std::string line;  // the log line of the request being answered, its room kept from one to the next
  line.reserve(256);

  for (;;) {
    ReadResult r = fill(fd, &in, HEADER_LENGTH);
    if (r == READ_CLOSED) break;
    if (r == READ_IDLE) {
      weir_log("%s: idle for %ld s, closing", conn.peer, server->idle_seconds);
      break;
    }
    if (r == READ_LOST) {
      weir_log("%s: connection lost in a request header", conn.peer);
      break;
    }
    long length = weir_request_length(in.data.data() + in.start);
    if (length < 0) {
      weir_log("%s: malformed packet header, closing", conn.peer);
      break;
    }
    if (length > server->max_record) {
      weir_log("%s: request of %ld bytes is larger than the announced %ld, closing", conn.peer, length,
               server->max_record);
      break;
    }
    r = fill(fd, &in, static_cast<size_t>(HEADER_LENGTH + length));
    if (r != READ_OK) {
      weir_log("%s: connection %s in a request, closing", conn.peer, r == READ_IDLE ? "idle" : "lost");
      break;
    }
    char* request = in.data.data() + in.start + HEADER_LENGTH;
    in.start += static_cast<size_t>(HEADER_LENGTH + length);
    line.clear();
    long n = weir_answer(server, &conn, request, length, packet, &line);
    if (n < 0) {
      weir_log("%s: %s, closing", conn.peer, line.c_str());
      break;
    }
    // The reply goes out first: the log line is off the client's path.
    bool open = send_reply(server, fd, packet, n);
    weir_log("%s: %s", conn.peer, line.c_str());
    if (!open) break;
  }
  close(fd);
  std::lock_guard<std::mutex> lock(conns_mutex);
  open_fds.erase(fd);
  conns_done.notify_all();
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
  // An idle client, and one that stops taking its replies, ends its connection.
  timeval idle = {static_cast<time_t>(server->idle_seconds), 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &idle, sizeof idle);
  std::string peer = peer_text(address);
  {
    std::lock_guard<std::mutex> lock(conns_mutex);
    if (open_fds.size() >= MAX_CONNECTIONS) {
      weir_log("%s: too many connections, refused", peer.c_str());
      close(fd);
      return;
    }
    open_fds.insert(fd);
  }
  std::thread(serve_connection, server, fd, peer).detach();
}

// Ends every connection still open and waits a while for their threads to finish; the number
// of those that did not.
size_t end_connections() {
  std::unique_lock<std::mutex> lock(conns_mutex);
  for (int fd : open_fds) shutdown(fd, SHUT_RDWR);
  conns_done.wait_for(lock, SHUTDOWN_WAIT, [] { return open_fds.empty(); });
  return open_fds.size();
}

}  // namespace

int weir_serve(WeirServer* server, int (*ready)(WeirServer*)) {
  signal(SIGPIPE, SIG_IGN);
  if (pipe2(stop_pipe, O_CLOEXEC) != 0) return 1;
  int listener = open_listener(server);
  if (listener < 0) return 1;
  if (!ready(server)) {
    close(listener);
    return 1;
  }
  struct sigaction action = {};
  action.sa_handler = on_stop_signal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  printf("listening on %s:%ld\n", server->host.c_str(), server->port);
  fflush(stdout);
  weir_log("listening on %s:%ld, %zu databases, %zu documents", server->host.c_str(), server->port,
           server->index->dbs.size(), server->index->docs.size());

  for (;;) {
    pollfd p[2] = {{listener, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
    int n = poll(p, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (p[1].revents & POLLIN) != 0) break;
    if ((p[0].revents & POLLIN) != 0) accept_one(server, listener);
  }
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
