// connect_test.cpp: opening and closing a connection. The socket calls are wrapped in this test
// program (name lookup, socket, connect) so that a case can count the lookups and attempts and
// make the socket layer answer "would block" or fail, while the real calls do the rest.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

#include "ir/sockets.h"
#include "ir/ui.h"
#include "tests/session/support.h"

namespace {

// Runs the client's connect and close calls against loopback sockets with chosen faults put in
// their way. The definitions of gethostbyname, connect, socket and send in this program are found
// ahead of the C library's; each one reads the switches below and then fails or passes the call on
// through real(). The fixture clears the state its cases use before each of them, a case sets its
// switches, calls the client through connect_capturing, and then compares the result with the
// counters, the captured standard error and the status lines.
int lookups = 0;
bool lookup_fails = false;  // every lookup fails, as for an unknown name
int connects = 0;
int would_block = 0;  // this many attempts answer "in progress" before the real connect runs
bool socket_fails = false;
// Keeps its old value when socket_fails stops a call. Cases use it to ask whether the client's
// descriptor is the one returned, or is closed again.
int last_socket = -1;
long send_limit = 0;  // when set, no send passes more than this many bytes
int sends = 0;

template <typename F>
F real(const char* name) {
  // RTLD_NEXT finds the next definition after this program's own; a plain call by name would come
  // back to the wrapper and recurse without end.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool ends_with(const std::string& text, const std::string& end) {
  // The size test comes first because the subtraction is unsigned and would wrap for a shorter
  // text. For "no-such-host.invalid", 20 characters, the last 8 are compared from position 12.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Names under .invalid never resolve; the wrapper says so without asking a name server.
extern "C" hostent* gethostbyname(const char* name) {
  ++lookups;
  if (lookup_fails || ends_with(name, ".invalid")) {
    h_errno = HOST_NOT_FOUND;
    return nullptr;
  }
  return real<hostent* (*)(const char*)>("gethostbyname")(name);
}

extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
  ++connects;
  if (would_block > 0) {
    // Counting down lets one number script a sequence: with 2, the first two attempts fail here
    // without touching the socket and the third reaches the real connect.
    --would_block;
    errno = EINPROGRESS;
    return -1;
  }
  return real<int (*)(int, const sockaddr*, socklen_t)>("connect")(fd, address, length);
}

// The C library declares socket as non-throwing, and this definition has to agree with it; connect
// and send are declared without that promise.
extern "C" int socket(int domain, int type, int protocol) noexcept {
  if (socket_fails) {
    errno = EMFILE;
    return -1;
  }
  last_socket = real<int (*)(int, int, int)>("socket")(domain, type, protocol);
  return last_socket;
}

extern "C" ssize_t send(int fd, const void* data, size_t size, int flags) {
  ++sends;
  // Shrinking the size makes the real call return the smaller count, so the caller sees a true
  // short send and has to offer the rest again.
  if (send_limit > 0 && size > static_cast<size_t>(send_limit)) size = static_cast<size_t>(send_limit);
  return real<ssize_t (*)(int, const void*, size_t, int)>("send")(fd, data, size, flags);
}

namespace {

class Connect : public ::testing::Test {
 protected:
  void SetUp() override {
    // send_limit is not among these: ShortSends, which runs outside the fixture, sets it and puts
    // it back itself.
    lookups = connects = would_block = 0;
    lookup_fails = socket_fails = false;
    clear_status();
  }
  void TearDown() override {
    if (listener >= 0) close(listener);
  }

  // A loopback socket on a free port: listening, or only bound (connections are refused).
  long open_port(bool listening) {
    // Goes past the wrapper, so that last_socket stays the client's socket and socket_fails cannot
    // stop the listener.
    listener = real<int (*)(int, int, int)>("socket")(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (listening) {
      EXPECT_EQ(listen(listener, 8), 0);
    }
    // The port was left at 0 for bind, which makes the system pick a free one; only now can its
    // number be read. A listening socket completes connections from its queue, so most cases need
    // no accept.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
  }

  long connect_capturing(const char* host, long port) {
    // Captures just this one call, so err holds what the client wrote and nothing from the test's
    // own setup.
    testing::internal::CaptureStderr();
    long fd = connect_to_server(const_cast<char*>(host), port);
    err = testing::internal::GetCapturedStderr();
    return fd;
  }

  int listener = -1;
  std::string err;
};

TEST_F(Connect, DottedTextConnectsWithoutNameLookup) {
  long port = open_port(true);
  long fd = connect_capturing("127.0.0.1", port);
  // Failure is reported as 0, not -1, hence the strict comparison here and in the other cases.
  ASSERT_GT(fd, 0);
  EXPECT_EQ(lookups, 0);
  EXPECT_EQ(connects, 1);
  EXPECT_TRUE(err.empty());
  EXPECT_EQ(close_connection(fd), 0);
}

TEST_F(Connect, PortIsCutToItsLow16Bits) {
  long port = open_port(true);
  // Both values add only bits above the sixteenth: port 40000 becomes 105536, which is 0x19C40,
  // and its low half 0x9C40 is 40000 again.
  for (long above : {65536L, 3 * 65536L}) {
    long fd = connect_capturing("127.0.0.1", port + above);
    ASSERT_GT(fd, 0) << above;
    // An accepted connection proves that the client reached this very listener, and takes it off
    // the queue before the next round.
    int accepted = accept(listener, nullptr, nullptr);
    EXPECT_GE(accepted, 0);
    close(accepted);
    close_connection(fd);
  }
}

TEST_F(Connect, AllOnesAddressIsTakenAsAHostName) {
  lookup_fails = true;
  // inet_addr returns the same all-ones value for this address as for text it cannot parse. The
  // failing lookup keeps the name away from any name server.
  EXPECT_EQ(connect_capturing("255.255.255.255", 210), 0);
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(connects, 0);
}

TEST_F(Connect, UnresolvableNameIsReportedTwice) {
  EXPECT_EQ(connect_capturing("no-such-host.invalid", 210), 0);
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(connects, 0);
  // The lookup wrapper sets h_errno and leaves errno alone, so the wording is fixed up to each
  // colon and the rest of the line is left open.
  EXPECT_TRUE(std::regex_match(err, std::regex("Unable to resolve host name with gethostbyname: [^\n]*\n"
                                               "Connect to socket did not work \\(2\\): [^\n]*\n")))
      << err;
  EXPECT_TRUE(status_lines.empty());
}

TEST_F(Connect, RefusedConnectionGetsExactlyOneAttemptAndItsSocketIsClosed) {
  // Staying bound without listening holds the port, so no other program can answer on it while the
  // case expects a refusal.
  long port = open_port(false);
  EXPECT_EQ(connect_capturing("127.0.0.1", port), 0);
  EXPECT_EQ(connects, 1);
  EXPECT_EQ(err,
            "Connect to socket did not work (1): Connection refused\n"
            "Connect to socket did not work (2): Connection refused\n");
  EXPECT_TRUE(status_lines.empty());
  // fcntl fails on a descriptor that is not open, which shows that the failed attempt left none
  // behind.
  EXPECT_EQ(fcntl(last_socket, F_GETFD), -1);
}

TEST_F(Connect, WouldBlockIsTriedTenTimesOnTheSameSocket) {
  // As many refusals as the client makes attempts, so the real connect is never reached and
  // nothing need listen on the port.
  would_block = 10;
  EXPECT_EQ(connect_capturing("127.0.0.1", 210), 0);
  EXPECT_EQ(connects, 10);
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) expected.push_back("Connection failed, trying again, retry number " + std::to_string(i));
  EXPECT_EQ(status_lines, expected);
  EXPECT_EQ(err, "Connect to socket did not work (2): Operation now in progress\n");
  EXPECT_EQ(fcntl(last_socket, F_GETFD), -1);
}

TEST_F(Connect, WouldBlockThenConnects) {
  long port = open_port(true);
  would_block = 2;
  long fd = connect_capturing("127.0.0.1", port);
  ASSERT_GT(fd, 0);
  EXPECT_EQ(fd, last_socket);
  EXPECT_EQ(connects, 3);
  EXPECT_EQ(status_lines, (std::vector<std::string>{"Connection failed, trying again, retry number 0",
                                                    "Connection failed, trying again, retry number 1"}));
  EXPECT_TRUE(err.empty());
  close_connection(fd);
}

TEST_F(Connect, SocketThatCannotBeMadeIsReported) {
  socket_fails = true;
  EXPECT_EQ(connect_capturing("127.0.0.1", 210), 0);
  EXPECT_EQ(connects, 0);
  EXPECT_EQ(err,
            "Call to socket failed:: Too many open files\nConnect to socket did not work (2): Too many open files\n");
}

TEST_F(Connect, FdFormGivesTheSocketThroughItsArgument) {
  long port = open_port(true);
  // A value neither outcome produces, so a call that left the argument alone would be noticed. The
  // second call starts from the old descriptor and must overwrite it with 0.
  long fd = -5;
  EXPECT_EQ(fd_connect_to_server(const_cast<char*>("127.0.0.1"), port, &fd), 1u);
  EXPECT_EQ(fd, last_socket);
  close_connection(fd);
  socket_fails = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(fd_connect_to_server(const_cast<char*>("127.0.0.1"), port, &fd), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Call to socket failed:: Too many open files\n");
  EXPECT_EQ(fd, 0);
}

TEST(CloseConnection, OfALocalSourceClosesNothing) {
  // close(-1) would also return -1 but would set errno to EBADF, so errno is what tells the two
  // apart.
  errno = 0;
  EXPECT_EQ(close_connection(-1), -1);
  EXPECT_EQ(errno, 0);  // close was never called
}

TEST(CloseConnection, ClosesTheSocket) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  EXPECT_EQ(close_connection(fds[0]), 0);
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);
  close(fds[1]);
}

}  // namespace

namespace {

// The socket layer may take less than a whole request in one send; the rest follows.
TEST(ShortSends, AreCompletedByFurtherSends) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::string got;
  // The peer uses read and write, which are not wrapped, so sends counts the client's calls alone.
  std::thread peer([&] {
    char c;
    while (got.size() < 35 && read(fds[1], &c, 1) == 1) got += c;
    // 25 header bytes announcing a length of 3, then "abc"; the 28 written below leaves out the
    // array's closing NUL.
    const char reply[] = "0000000003z2wais        0abc";
    ssize_t written = write(fds[1], reply, 28);
    (void)written;
  });
  // The blanks keep room for the packet header, which the peer must receive filled in.
  std::string request = std::string(25, ' ') + "0123456789";
  std::vector<char> response(25 + 100);
  send_limit = 4;
  sends = 0;
  long n = interpret_message(request.data(), 10, response.data(), 100, fds[0]);
  send_limit = 0;
  // Joining first makes the peer's writes to got visible here and ends its use of the descriptors
  // before they are closed.
  peer.join();
  EXPECT_EQ(n, 3);
  EXPECT_EQ(sends, 9);  // 35 bytes, at most 4 at a time
  EXPECT_EQ(got,
            "0000000010z2wais        0"
            "0123456789");
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
