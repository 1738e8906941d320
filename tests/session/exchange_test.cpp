// exchange_test.cpp: sending a request and receiving its reply against a scripted peer that
// hands over the reply in exactly the pieces a case names: junk before the header, a reply
// that fills the room exactly or is one byte too long (and is drained), a header in pieces,
// a reply one byte at a time, and a stream that ends early.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ir/ui.h"
#include "ir/wmessage.h"
#include "tests/session/support.h"

namespace {

std::string packet(const std::string& apdu) {
  char header[HEADER_LENGTH];
  writeWAISPacketHeader(header, static_cast<int32_t>(apdu.size()), 'z', "wais      ", ' ', ' ', '2');
  return std::string(header, HEADER_LENGTH) + apdu;
}

// The peer end of a socket pair: reads the whole request, then writes each piece only when
// the client has taken everything before it, and closes its end when told to.
struct ScriptedPeer {
  int client_fd = -1;
  int peer_fd = -1;
  std::string request;
  std::thread thread;

  void start(std::vector<std::string> pieces, bool close_after) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    client_fd = fds[0];
    peer_fd = fds[1];
    thread = std::thread([this, pieces, close_after] {
      char header[HEADER_LENGTH];
      if (!read_all(header, HEADER_LENGTH)) return;
      std::string body(static_cast<size_t>(atol(std::string(header, 10).c_str())), '\0');
      if (!read_all(body.data(), body.size())) return;
      request = std::string(header, HEADER_LENGTH) + body;
      for (const std::string& piece : pieces) {
        wait_until_taken();
        if (write(peer_fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) return;
      }
      wait_until_taken();
      if (close_after) shutdown(peer_fd, SHUT_WR);
    });
  }

  bool read_all(char* at, size_t n) {
    while (n > 0) {
      ssize_t k = read(peer_fd, at, n);
      if (k <= 0) return false;
      at += k;
      n -= static_cast<size_t>(k);
    }
    return true;
  }

  void wait_until_taken() {
    int unread = 1;
    while (ioctl(client_fd, FIONREAD, &unread) == 0 && unread > 0) usleep(200);
    usleep(2000);  // let the client come back to its receive
  }

  void finish() {
    if (thread.joinable()) {
      shutdown(peer_fd, SHUT_RDWR);
      thread.join();
    }
    close(client_fd);
    close(peer_fd);
  }
};

class Exchange : public ::testing::Test {
 protected:
  void SetUp() override { clear_status(); }
  void TearDown() override { peer.finish(); }

  // Sends a 10-byte request and receives into a response buffer of exactly room + 25 bytes.
  long run(long room, std::vector<std::string> pieces, bool close_after = false) {
    peer.start(std::move(pieces), close_after);
    std::string request = std::string(HEADER_LENGTH, ' ') + "0123456789";
    response.assign(static_cast<size_t>(room + HEADER_LENGTH), '\0');
    testing::internal::CaptureStdout();
    long n = interpret_message(request.data(), 10, response.data(), room, peer.client_fd);
    out = testing::internal::GetCapturedStdout();
    return n;
  }

  std::string received(long apdu_length) const {
    return std::string(response.data(), static_cast<size_t>(HEADER_LENGTH + apdu_length));
  }

  ScriptedPeer peer;
  std::vector<char> response;
  std::string out;
};

TEST_F(Exchange, RequestGoesOutWithItsPacketHeader) {
  EXPECT_EQ(run(100, {packet("ABCDEFGHIJ")}), 10);
  EXPECT_EQ(peer.request,
            "0000000010z2wais        0"
            "0123456789");
}

TEST_F(Exchange, JunkBeforeTheHeaderIsShiftedOutAndReported) {
  EXPECT_EQ(run(100, {"xy" + packet("ABCDEFGHIJ")}), 10);
  EXPECT_EQ(received(10), packet("ABCDEFGHIJ"));
  EXPECT_EQ(out,
            "msg 'xy0000000010z2wais        0ABCDEFGHIJ'\nFirst header char not '0' (2); this could cause problems.\n");
  EXPECT_TRUE(status_lines.empty());
}

TEST_F(Exchange, JunkShownOnlyUpToItsFirstNulByte) {
  EXPECT_EQ(run(100, {std::string("j\0k", 3) + packet("ABC")}), 3);
  EXPECT_EQ(out, "msg 'j'\nFirst header char not '0' (3); this could cause problems.\n");
}

TEST_F(Exchange, JunkBytesOutsidePrintableAsciiAreShownEscaped) {
  // An escape sequence, a carriage return and line end, DEL and a byte above 0x7E: none of them
  // reaches the terminal as it came; the backslash and the quote are printable and stay.
  EXPECT_EQ(run(100, {std::string("\x1b]2;t\x07\r\n\x7f\xff\\'") + packet("ABC")}), 3);
  EXPECT_EQ(out,
            "msg '\\x1B]2;t\\x07\\x0D\\x0A\\x7F\\xFF\\'0000000003z2wais        0ABC'\n"
            "First header char not '0' (12); this could cause problems.\n");
  EXPECT_EQ(received(3), packet("ABC"));
}

TEST_F(Exchange, FirstChunkWithoutAZeroIsDroppedAndTheNextOneRead) {
  EXPECT_EQ(run(100, {"xyz", packet("ABCDEFGHIJ")}), 10);
  EXPECT_EQ(received(10), packet("ABCDEFGHIJ"));
  EXPECT_EQ(out, "msg 'xyz'\nFirst header char not '0' (3); this could cause problems.\n");
}

TEST_F(Exchange, JunkWithoutEndGivesUpAfterMoreThanTheRoom) {
  EXPECT_EQ(run(10, {std::string(10, 'x'), std::string(10, 'x')}), 0);
  std::string report = "msg 'xxxxxxxxxx'\nFirst header char not '0' (10); this could cause problems.\n";
  EXPECT_EQ(out, report + report);
}

TEST_F(Exchange, ReplyThatFillsTheRoomExactlyIsAccepted) {
  EXPECT_EQ(run(10, {packet("ABCDEFGHIJ")}), 10);
  EXPECT_EQ(received(10), packet("ABCDEFGHIJ"));
  EXPECT_TRUE(status_lines.empty());
}

TEST_F(Exchange, ReplyOneByteLongerThanTheRoomIsDrainedAndRefused) {
  EXPECT_EQ(run(10, {packet("ABCDEFGHIJK")}), 0);
  EXPECT_EQ(out, "Error, response_length larger than buffer. reslen 11, hdrlen 25, buflen 10\n");
  EXPECT_EQ(status_lines, (std::vector<std::string>{"drain received 10 chars...'0000000011z2wais        0ABCDEFGHIJ'\n",
                                                    "drain received 1 chars...'0000000011z2wais        0K'\n"}));
}

TEST_F(Exchange, DrainStatusLineIsCutToTheStatusBuffer) {
  EXPECT_EQ(run(200, {packet(std::string(300, 'y'))}), 0);
  ASSERT_EQ(status_lines.size(), 1u);
  std::string expected = "drain received 125 chars...'0000000300z2wais        0" + std::string(125, 'y') + "'\n";
  EXPECT_EQ(status_lines[0], expected.substr(0, 127));
}

TEST_F(Exchange, DrainStatusLineStopsAtANulByte) {
  EXPECT_EQ(run(40, {packet(std::string(40, 'a') + std::string("bb\0cc", 5))}), 0);
  EXPECT_EQ(status_lines, (std::vector<std::string>{"drain received 30 chars...'0000000045z2wais        0" +
                                                    std::string(25, 'a') + "bb'\n"}));
}

TEST_F(Exchange, HeaderInPiecesIsCompletedBeforeItIsRead) {
  std::string p = packet("ABCDEFGHIJ");
  EXPECT_EQ(run(100, {p.substr(0, 3), p.substr(3, 20), p.substr(23)}), 10);
  EXPECT_EQ(received(10), p);
}

TEST_F(Exchange, ReplyInSingleBytesIsCollectedPieceByPiece) {
  std::string p = packet("ABCDEFGHIJ");
  std::vector<std::string> bytes;
  for (char c : p) bytes.push_back(std::string(1, c));
  EXPECT_EQ(run(100, bytes), 10);
  EXPECT_EQ(received(10), p);
  EXPECT_TRUE(out.empty());
}

TEST_F(Exchange, StreamEndingBeforeTheWholeReplyGivesZeroSilently) {
  EXPECT_EQ(run(100, {packet("ABCDEFGHIJ").substr(0, 30)}, true), 0);
  EXPECT_TRUE(status_lines.empty());
  EXPECT_TRUE(out.empty());
}

TEST_F(Exchange, StreamEndingInTheHeaderGivesZeroSilently) {
  EXPECT_EQ(run(100, {"00000"}, true), 0);
  EXPECT_TRUE(status_lines.empty());
}

}  // namespace
