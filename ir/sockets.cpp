// sockets.cpp: opening and closing the TCP connection to a WAIS server over the BSD socket
// interface (inet_addr, gethostbyname, socket, connect, close).
#include "ir/sockets.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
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
