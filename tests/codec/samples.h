// samples.h: records of every APDU and WAIS kind with every field set (or every optional field
// absent), hex helpers, and a message buffer, shared by the codec tests, fuzz seeds and benchmarks.
#pragma once

#include <string>
#include <vector>

#include "ir/wprot.h"
#include "ir/zprot.h"

namespace codec_samples {

// "1C 00 05 41" -> bytes; blanks are ignored.
std::vector<char> unhex(const std::string& text);
// Bytes -> "1C 00 05 41".
std::string hex(const char* bytes, size_t n);
inline std::string hex(const std::vector<char>& v) { return hex(v.data(), v.size()); }

any* any_of(const std::string& bytes);
char** texts(std::initializer_list<const char*> list);  // a new NULL-terminated owned list

// Every record kind, `full` with every field set, otherwise with every optional field absent.
WAISDocumentHeader* header(bool full, int n = 0);
WAISDocumentShortHeader* short_header(bool full, int n = 0);
WAISDocumentLongHeader* long_header(bool full, int n = 0);
WAISDocumentText* text_record(bool full, int n = 0);
WAISDocumentHeadlines* headlines(bool full, int n = 0);
WAISDocumentCodes* codes(bool full, int n = 0);
diagnosticRecord* diag(bool full, int n = 0);
// A search response information with `each` records of every kind (and `each` diagnostics).
WAISSearchResponse* search_response_info(bool full, int each);
// A search response information holding `count` full document headers (the client's answer).
WAISSearchResponse* headers_info(int count);
WAISInitResponse* init_response_info(bool full);
WAISSearch* search_info(bool full);  // with three feedback objects (whole, bytes, lines) when full

// APDUs; the user information is owned by the caller (free it with the matching operation).
InitAPDU* init_request(bool full);
InitResponseAPDU* init_response(bool full, WAISInitResponse* info);
SearchAPDU* search_request(bool full, WAISSearch* info);
SearchAPDU* retrieval_request(any* textQuery);  // query type "1", the client's retrieval values
SearchResponseAPDU* search_response(bool full, WAISSearchResponse* info);

// Encodes into a fresh buffer of `room` bytes; returns the bytes written (empty on failure).
template <typename R>
std::vector<char> encode(char* (*writer)(R*, char*, long*), R* record, long room = 70000) {
  std::vector<char> buffer(static_cast<size_t>(room));
  long left = room;
  char* end = writer(record, buffer.data(), &left);
  if (end == nullptr) return {};
  buffer.resize(static_cast<size_t>(end - buffer.data()));
  return buffer;
}

}  // namespace codec_samples
