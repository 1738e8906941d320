// ui.cpp: building the init, search and retrieval requests, framing and exchanging them with a
// WAIS server, and cleaning retrieved text and headlines of seeker codes and control bytes.
#include "ir/ui.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "ir/cutil.h"
#include "ir/futil.h"
#include "ir/sockets.h"
#include "ir/wmessage.h"

namespace {

constexpr char SEEKER_ESCAPE = 27;
constexpr long LONG_CODE = 5;   // ESC and the 4 bytes after it
constexpr long SHORT_CODE = 2;  // ESC and '(' or ')'

bool printable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// The length of the seeker code at data[i] (data[i] is ESC), or 0 when it would run past the
// end of the `size` bytes.
long seeker_code_length(const char* data, long i, long size) {
  if (i + 1 >= size) return 0;
  long length = (data[i + 1] == '(' || data[i + 1] == ')') ? SHORT_CODE : LONG_CODE;
  return i + length <= size ? length : 0;
}

void show_status(const char* text) {
  snprintf(szStatus, sizeof szStatus, "%s", text);
  SendToStatus(szStatus, 0);
}

// One receive of at most `wanted` bytes: the count (at least 1), 0 when the server closed the
// stream, -1 after the status line "recv failed".
long receive_some(int fd, char* at, long wanted) {
  for (;;) {
    ssize_t n = recv(fd, at, static_cast<size_t>(wanted), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      show_status("recv failed");
      return -1;
    }
    return static_cast<long>(n);
  }
}

// The junk line: the received bytes up to the first NUL, every byte outside 0x20-0x7E written
// as \xNN, so that what a server sends cannot drive the terminal the client was started from.
void report_junk(const char* buffer, long received, long skipped) {
  size_t shown = strnlen(buffer, static_cast<size_t>(received));
  fputs("msg '", stdout);
  for (size_t i = 0; i < shown; ++i) {
    unsigned char c = static_cast<unsigned char>(buffer[i]);
    if (printable(c))
      putchar(c);
    else
      printf("\\x%02X", c);
  }
  fputs("'\n", stdout);
  printf("First header char not '0' (%ld); this could cause problems.\n", skipped);
  fflush(stdout);
}

// Brings the reply's first '0' (the first digit of its length field) to the start of the
// buffer, dropping the junk before it. A chunk without any '0' is dropped whole and the next
// one looked at, until more junk than the room has come (then false, as for a bad reply).
bool skip_junk(int fd, char* buffer, long* received, long room) {
  long junk = 0;
  for (;;) {
    const char* zero = static_cast<const char*>(memchr(buffer, '0', static_cast<size_t>(*received)));
    long skipped = zero != nullptr ? zero - buffer : *received;
    if (skipped > 0) report_junk(buffer, *received, skipped);
    if (zero != nullptr) {
      memmove(buffer, zero, static_cast<size_t>(*received - skipped));
      *received -= skipped;
      return true;
    }
    junk += skipped;
    if (junk > room) return false;
    *received = receive_some(fd, buffer, room);
    if (*received <= 0) return false;
  }
}

// Receives at `buffer` + *received until `total` bytes are there; false when the stream ends
// or fails first.
bool receive_until(int fd, char* buffer, long* received, long total) {
  while (*received < total) {
    long n = receive_some(fd, buffer + *received, total - *received);
    if (n <= 0) return false;
    *received += n;
  }
  return true;
}

// Receives and discards the rest of a reply that does not fit, into the APDU area, showing a
// status line after each receive.
void drain_reply(int fd, char* buffer, long received, long total, long room) {
  while (received < total) {
    long wanted = total - received < room ? total - received : room;
    long n = receive_some(fd, buffer + HEADER_LENGTH, wanted);
    if (n <= 0) return;
    received += n;
    int shown = static_cast<int>(strnlen(buffer, static_cast<size_t>(HEADER_LENGTH + n)));
    snprintf(szStatus, sizeof szStatus, "drain received %ld chars...'%.*s'\n", n, shown, buffer);
    SendToStatus(szStatus, 0);
  }
}

}  // namespace

// ---- requests and the exchange ------------------------------------------------------------------

long init_connection(char* inBuffer, char* outBuffer, long bufferSize, long connection, char* userInfo) {
  InitAPDU* init = makeInitAPDU(1, 0, 0, 0, 0, static_cast<int32_t>(bufferSize), static_cast<int32_t>(bufferSize),
                                userInfo, defaultImplementationID(), defaultImplementationName(),
                                defaultImplementationVersion(), nullptr, userInfo);
  long room = bufferSize;
  char* end = writeInitAPDU(init, inBuffer + HEADER_LENGTH, &room);
  freeInitAPDU(init);
  if (end == nullptr) return -1;
  long request_length = bufferSize - room;
  bufferSize = room;

  long reply_length = interpret_message(inBuffer, request_length, outBuffer, bufferSize, connection);
  if (reply_length == 0) return -1;

  InitResponseAPDU* reply = nullptr;
  char* apdu = outBuffer + HEADER_LENGTH;
  if (readInitResponseAPDU(&reply, apdu, apdu + reply_length) == nullptr) {
    show_status("readinitresponse failed\n");
    return -1;
  }
  long result = reply->Result ? reply->MaximumRecordSize : -1;
  freeWAISInitResponse(static_cast<WAISInitResponse*>(reply->UserInformationField));
  freeInitResponseAPDU(reply);
  return result;
}

char* generate_search_apdu(char* buff, long* buff_len, char* seed_words, char* database_name, DocObj** docobjs,
                           long maxDocsRetrieved) {
  const char* databases[2] = {database_name, nullptr};
  WAISSearch* info =
      makeWAISSearch(seed_words, docobjs, nullptr, 1, nullptr, nullptr, static_cast<int32_t>(maxDocsRetrieved));
  SearchAPDU search = searchAPDUOf(30, 5000, 30, 1, "", databases, "3", nullptr, nullptr, info);
  char* end = writeSearchAPDU(&search, buff, buff_len);
  CSTFreeWAISSearch(info);
  return end;
}

char* generate_retrieval_apdu(char* buff, long* buff_len, any* docID, long chunk_type, long start, long end, char* type,
                              char* database_name) {
  if (chunk_type != CT_byte && chunk_type != CT_line) return nullptr;
  // The request is written at once and dropped, so its records live on the stack and borrow
  // what they hold: the client makes one for every piece of a document it fetches.
  char text_type[] = "TEXT";
  const char* databases[2] = {database_name, nullptr};
  const char* elements[3] = {" ", ES_DocumentText, nullptr};
  char reference[1] = {'3'};
  any refID = {1, reference};

  DocObj doc = {};  // as makeDocObjUsingBytes or makeDocObjUsingLines make it
  doc.DocumentID = docID;
  doc.Type = type != nullptr ? type : text_type;
  doc.ChunkCode = static_cast<int32_t>(chunk_type);
  doc.ChunkStart.Pos = static_cast<int32_t>(start);
  doc.ChunkEnd.Pos = static_cast<int32_t>(end);
  DocObj* docs[2] = {&doc, nullptr};
  any* query = makeWAISTextQuery(docs);
  SearchAPDU search = searchAPDUOf(10, 16, 15, 1, "FOO", databases, "1", elements, &refID, query);
  char* written = writeSearchAPDU2(&search, buff, buff_len);
  CSTFreeWAISTextQuery(query);
  return written;
}

long interpret_message(char* request_message, long request_length, char* response_message, long response_buffer_length,
                       long connection) {
  writeWAISPacketHeader(request_message, static_cast<int32_t>(request_length), Z3950, "wais      ", NO_COMPRESSION,
                        NO_ENCODING, HEADER_VERSION);
  if (connection == -1) {
    waislog(1, -1, "Local search not supported in this version");
    return 0;
  }
  return transport_message(connection, request_message, request_length, response_message, response_buffer_length);
}

long transport_message(long connection, char* request_message, long request_length, char* response_message,
                       long response_buffer_length) {
  int fd = static_cast<int>(connection);
  if (!send_all(fd, request_message, request_length + HEADER_LENGTH)) return 0;

  long received = receive_some(fd, response_message, response_buffer_length);
  if (received <= 0) return 0;
  if (!skip_junk(fd, response_message, &received, response_buffer_length)) return 0;
  // The header may come in several pieces: all 25 bytes are needed before it is read.
  if (!receive_until(fd, response_message, &received, HEADER_LENGTH)) return 0;

  WAISMessage header;
  readWAISPacketHeader(response_message, &header);
  char digits[sizeof header.msg_len + 1];
  memcpy(digits, header.msg_len, sizeof header.msg_len);
  digits[sizeof header.msg_len] = '\0';
  long length = atol(digits);

  if (length > response_buffer_length) {
    printf("Error, response_length larger than buffer. reslen %ld, hdrlen %d, buflen %ld\n", length, HEADER_LENGTH,
           response_buffer_length);
    fflush(stdout);
    drain_reply(fd, response_message, received, length + HEADER_LENGTH, response_buffer_length);
    return 0;
  }
  if (!receive_until(fd, response_message, &received, length + HEADER_LENGTH)) return 0;
  return length;
}

// ---- text clean-up ------------------------------------------------------------------------------

long document_id_number(const any* docID) {
  long number = 0;
  if (docID == nullptr || docID->bytes == nullptr) return 0;
  for (uint32_t i = 0; i < docID->size && i < 18; ++i) {
    char c = docID->bytes[i];
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
  }
  return number;
}

void Wdisplay_text_record_completely(FILE* fp, char* type, WAISDocumentText* record) {
  if (record == nullptr) return;
  bool text = type == nullptr || strcasecmp(type, "TEXT") == 0;
  if (text) {
    fprintf(fp, " Text\n");
    fprintf(fp, "     DocumentID: %ld\n", document_id_number(record->DocumentID));
    fprintf(fp, "     VersionNumber:  %ld\n", static_cast<long>(record->VersionNumber));
  }
  const any* body = record->DocumentText;
  if (body == nullptr || body->bytes == nullptr) return;
  const char* data = body->bytes;
  long size = static_cast<long>(body->size);
  if (!text && strcasecmp(type, "WSRC") != 0) {
    fwrite(data, 1, static_cast<size_t>(size), fp);
    return;
  }
  for (long i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (c == SEEKER_ESCAPE) {
      long code = seeker_code_length(data, i, size);
      if (code == 0) return;
      i += code - 1;
    } else if (c == '\t' || printable(c)) {
      fputc(c, fp);
    } else if (c == '\r' || c == '\n') {
      fputc('\n', fp);
    }
  }
}

char* delete_seeker_codes(char* string, long* length) {
  long kept = 0;
  for (long i = 0; i < *length; ++i) {
    if (string[i] == SEEKER_ESCAPE) {
      long code = seeker_code_length(string, i, *length);
      if (code == 0) break;
      i += code - 1;
    } else {
      string[kept++] = string[i];
    }
  }
  *length = kept;
  return string;
}

char* trim_junk(char* headline) {
  long length = static_cast<long>(strlen(headline)) + 1;
  delete_seeker_codes(headline, &length);
  // A code that swallowed the terminator removed at least its ESC, so there is room for one.
  if (length == 0 || headline[length - 1] != '\0') headline[length] = '\0';

  char* start = headline;
  while (*start != '\0' && !printable(static_cast<unsigned char>(*start))) ++start;
  for (size_t i = strlen(start); i > 1 && !printable(static_cast<unsigned char>(start[i - 1])); --i)
    start[i - 1] = '\0';
  return start;
}
