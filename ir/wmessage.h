// wmessage.h: the 25-byte WAIS packet header in front of every message: its record and the
// operations that write and read it.
#pragma once

#include <cstdint>

constexpr int HEADER_LENGTH = 25;  // bytes of the packet header
constexpr int HEADER_VERSION = '2';
constexpr int Z3950 = 'z';  // message type: a Z39.50 APDU
constexpr int NO_COMPRESSION = ' ';
constexpr int NO_ENCODING = ' ';

// The header record; its layout is the wire layout byte for byte (no terminators).
struct wais_header {
  char msg_len[10];   // data bytes after the header, "%010ld"
  char msg_type;      // 'z'
  char hdr_vers;      // '2'
  char server[10];    // "wais      "
  char compression;   // ' '
  char encoding;      // ' '
  char msg_checksum;  // '0'
};
typedef wais_header WAISMessage;
static_assert(sizeof(wais_header) == HEADER_LENGTH, "the packet header is 25 bytes");

// Fills the 25 header bytes at `header`: msg_len from dataLen ("%010ld", first 10 characters),
// msg_type, hdr_vers, compression and encoding from the low bytes of their arguments, the
// server text's own characters (at most 10; a shorter text leaves the rest of the field as it
// was, so callers pass 10 characters), msg_checksum '0'.
void writeWAISPacketHeader(char* header, int32_t dataLen, int32_t type, const char* server, int32_t compression,
                           int32_t encoding, int32_t version);
// Copies the 25 header bytes at msgBuffer (the caller guarantees all 25 are there) into the
// record: length and server characters as they are, the five one-character fields lower-cased.
void readWAISPacketHeader(const char* msgBuffer, WAISMessage* header_struct);
