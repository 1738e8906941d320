// wmessage.cpp: writing and reading the 25-byte WAIS packet header (fields at fixed offsets:
// length 0..9, type 10, version 11, server 12..21, compression 22, encoding 23, checksum 24).
#include "ir/wmessage.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "ir/cutil.h"

void writeWAISPacketHeader(char* header, int32_t dataLen, int32_t type, const char* server, int32_t compression,
                           int32_t encoding, int32_t version) {
  // The length as "%010ld" gives it: ten digits with leading zeros (written directly, as every
  // message's header is), or for a negative length, which no message has, the first ten
  // characters of its formatted text.
  char* field = header + offsetof(wais_header, msg_len);
  if (dataLen < 0) {
    char text[24];
    snprintf(text, sizeof text, "%010ld", static_cast<long>(dataLen));
    memcpy(field, text, sizeof(wais_header::msg_len));
  } else {
    unsigned long rest = static_cast<unsigned long>(dataLen);
    for (size_t i = sizeof(wais_header::msg_len); i > 0; --i) {
      field[i - 1] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
  }
  header[offsetof(wais_header, msg_type)] = static_cast<char>(type & 0xFF);
  header[offsetof(wais_header, hdr_vers)] = static_cast<char>(version & 0xFF);
  if (server != nullptr)
    memcpy(header + offsetof(wais_header, server), server, strnlen(server, sizeof(wais_header::server)));
  header[offsetof(wais_header, compression)] = static_cast<char>(compression & 0xFF);
  header[offsetof(wais_header, encoding)] = static_cast<char>(encoding & 0xFF);
  header[offsetof(wais_header, msg_checksum)] = '0';
}

void readWAISPacketHeader(const char* msgBuffer, WAISMessage* header_struct) {
  auto lower = [msgBuffer](size_t offset) { return char_downcase(static_cast<unsigned char>(msgBuffer[offset])); };
  memcpy(header_struct->msg_len, msgBuffer + offsetof(wais_header, msg_len), sizeof header_struct->msg_len);
  header_struct->msg_type = lower(offsetof(wais_header, msg_type));
  header_struct->hdr_vers = lower(offsetof(wais_header, hdr_vers));
  memcpy(header_struct->server, msgBuffer + offsetof(wais_header, server), sizeof header_struct->server);
  header_struct->compression = lower(offsetof(wais_header, compression));
  header_struct->encoding = lower(offsetof(wais_header, encoding));
  header_struct->msg_checksum = lower(offsetof(wais_header, msg_checksum));
}
