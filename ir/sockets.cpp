// sockets.cpp: opening and closing the TCP connection to a WAIS server over the BSD socket
// interface (inet_addr, gethostbyname, socket, connect, close), and sending a whole message
// within a deadline.
#include "ir/sockets.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdio>
#include <cstring>

#include "ir/cutil.h"

namespace {

constexpr int CONNECT_ATTEMPTS = 10;

// The socket layer's answer for a connect that has not finished yet and may be tried again.
bool connect_would_block(int error) {
  return error == EINPROGRESS || error == EALREADY || error == EAGAIN || error == EWOULDBLOCK;
}

// Fills the server address from the host text: dotted-decimal text directly, anything else
// (255.255.255.255 among it, inet_addr's failure value) through name lookup. 0 when the name
// cannot be resolved.
bool fill_server_address(const char* host_name, long port, sockaddr_in* address) {
  memset(address, 0, sizeof *address);
  in_addr_t dotted = inet_addr(host_name);
  if (dotted != INADDR_NONE) {
    address->sin_addr.s_addr = dotted;
    address->sin_family = AF_INET;
  } else {
    hostent* entry = gethostbyname(host_name);
    if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr) {
      perror("Unable to resolve host name with gethostbyname");
      return false;
    }
    address->sin_family = static_cast<sa_family_t>(entry->h_addrtype);
    size_t length = entry->h_length > 0 ? static_cast<size_t>(entry->h_length) : 0;
    if (length > sizeof address->sin_addr) length = sizeof address->sin_addr;
    memcpy(&address->sin_addr, entry->h_addr_list[0], length);
  }
  address->sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
  return true;
}

// Closes the socket of a failed attempt without disturbing the error number that the
// caller's report shows.
void drop_socket(long* fd) {
  int saved = errno;
  close(static_cast<int>(*fd));
  errno = saved;
  *fd = 0;
}

}  // namespace

unsigned long fd_connect_to_server(char* host_name, long port, long* fd) {
  sockaddr_in address;
  if (host_name == nullptr || !fill_server_address(host_name, port, &address)) return 0;

  *fd = socket(AF_INET, SOCK_STREAM, 0);
  if (*fd == -1) {
    perror("Call to socket failed:");
    *fd = 0;
    return 0;
  }
  for (long attempt = 0; attempt < CONNECT_ATTEMPTS; ++attempt) {
    if (connect(static_cast<int>(*fd), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return 1;
    int error = errno;
    // A retry that finds the earlier attempt finished has its connection.
    if (attempt > 0 && error == EISCONN) return 1;
    if (!connect_would_block(error)) {
      perror("Connect to socket did not work (1)");
      drop_socket(fd);
      return 0;
    }
    snprintf(szStatus, sizeof szStatus, "Connection failed, trying again, retry number %ld", attempt);
    SendToStatus(szStatus, 0);
    errno = error;
  }
  drop_socket(fd);
  return 0;
}

long connect_to_server(char* host_name, long port) {
  long fd = 0;
  if (!fd_connect_to_server(host_name, port, &fd)) {
    perror("Connect to socket did not work (2)");
    return 0;
  }
  return fd;
}

long close_connection(long connection) {
  if (connection == -1) return -1;
  return close(static_cast<int>(connection));
}

long long monotonic_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

namespace {

// Waits until fd takes more bytes or the deadline passes; false (errno ETIMEDOUT) at the deadline.
bool wait_writable(int fd, long long deadline_ms) {
  for (;;) {
    long long left = deadline_ms - monotonic_ms();
    if (left <= 0) {
      errno = ETIMEDOUT;
      return false;
    }
    pollfd p = {fd, POLLOUT, 0};
    int n = poll(&p, 1, static_cast<int>(left < INT_MAX ? left : INT_MAX));
    if (n > 0) return true;  // writable, or an error that the next send reports
    if (n < 0 && errno != EINTR) return false;
  }
}

}  // namespace

bool send_all(int fd, const char* data, long size, long long deadline_ms) {
  // With a deadline no send may block: a full socket buffer is waited for with poll instead.
  int flags = MSG_NOSIGNAL | (deadline_ms >= 0 ? MSG_DONTWAIT : 0);
  while (size > 0) {
    ssize_t n = send(fd, data, static_cast<size_t>(size), flags);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && deadline_ms >= 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_writable(fd, deadline_ms)) return false;
      continue;
    }
    if (n <= 0) return false;
    data += n;
    size -= n;
  }
  return true;
}
