// header_test.cpp: the 25-byte WAIS packet header: the client's header bytes, and reading a header
// into its record with the one-character fields lower-cased.
#include <gtest/gtest.h>

#include <string>

#include "ir/wmessage.h"

namespace {

// The buffer is one byte longer than the header, and its '#' must survive: the writer adds no
// terminating zero. The parts make 10 + 1 + 1 + 10 + 1 + 1 + 1 = 25 characters.
TEST(PacketHeader, ClientHeaderIsTheLengthTypeVersionServerAndChecksum) {
  char header[HEADER_LENGTH + 1];
  memset(header, '#', sizeof header);
  writeWAISPacketHeader(header, 1234, 'z', "wais      ", ' ', ' ', '2');
  EXPECT_EQ(std::string(header, HEADER_LENGTH), "0000001234z2wais        0");
  EXPECT_EQ(header[HEADER_LENGTH], '#');
}

// The smallest int32_t needs 11 characters, -2147483648, and loses its last digit in the field.
TEST(PacketHeader, LengthFieldIsTenCharactersOfTheZeroPaddedDecimal) {
  const struct {
    int32_t length;
    const char* field;
  } cases[] = {{0, "0000000000"},          {9, "0000000009"},  {1000000000, "1000000000"},
               {2147483647, "2147483647"}, {-7, "-000000007"}, {-2147483647 - 1, "-214748364"}};
  for (const auto& c : cases) {
    char header[HEADER_LENGTH];
    writeWAISPacketHeader(header, c.length, 'z', "wais      ", ' ', ' ', '2');
    EXPECT_EQ(std::string(header, 10), c.field) << c.length;
  }
}

// The copy stops at the end of a short text and does not pad, so a caller that wants spaces must
// pass them, as the other tests do.
TEST(PacketHeader, ShortServerTextLeavesTheRestOfTheField) {
  char header[HEADER_LENGTH];
  memset(header, '.', sizeof header);
  writeWAISPacketHeader(header, 7, 'z', "ab", ' ', ' ', '2');
  EXPECT_EQ(std::string(header, HEADER_LENGTH), "0000000007z2ab........  0");
  writeWAISPacketHeader(header, 7, 'z', "a server name longer than ten", ' ', ' ', '2');
  EXPECT_EQ(std::string(header + 12, 10), "a server n");
}

TEST(PacketHeader, OneCharacterFieldsTakeTheLowByte) {
  char header[HEADER_LENGTH];
  writeWAISPacketHeader(header, 0, 0x100 + 'z', "wais      ", 0x200 + 'c', 0x300 + 'e', 0x400 + '2');
  EXPECT_EQ(std::string(header, HEADER_LENGTH), "0000000000z2wais      ce0");
}

// The server text keeps its case. The checksum character is not verified: Q is taken and
// lower-cased like the others.
TEST(PacketHeader, ReaderLowerCasesTheOneCharacterFields) {
  const char* bytes = "0000001234Z2WAIS      CEQ";
  WAISMessage h;
  readWAISPacketHeader(bytes, &h);
  // The fields have no terminating zero, so the length is given.
  EXPECT_EQ(std::string(h.msg_len, 10), "0000001234");
  EXPECT_EQ(h.msg_type, 'z');
  EXPECT_EQ(h.hdr_vers, '2');
  EXPECT_EQ(std::string(h.server, 10), "WAIS      ");
  EXPECT_EQ(h.compression, 'c');
  EXPECT_EQ(h.encoding, 'e');
  EXPECT_EQ(h.msg_checksum, 'q');
  EXPECT_EQ(sizeof h, 25u);
}

}  // namespace
