// check.h: GoogleTest helpers of the codec suites: field-by-field comparison of every record kind,
// a scoped reader bound, and a canary-filled write buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ir/wprot.h"
#include "ir/zprot.h"
#include "tests/codec/samples.h"

namespace codec_check {

// Sets the reader bound to [begin, begin + n) for the lifetime of the object.
struct Bound {
  char* previous;
  Bound(char* begin, size_t n) : previous(setReaderEnd(begin + n)) {}
  explicit Bound(std::vector<char>& bytes) : Bound(bytes.data(), bytes.size()) {}
  ~Bound() { setReaderEnd(previous); }
};

constexpr char CANARY = static_cast<char>(0xEE);

// A buffer of `room` bytes plus a canary tail, all canary.
struct WriteBuffer {
  std::vector<char> bytes;
  long room;
  explicit WriteBuffer(long r) : bytes(static_cast<size_t>(r) + 16, CANARY), room(r) {}
  char* start() { return bytes.data(); }
  bool untouched_from(size_t offset) const {
    for (size_t i = offset; i < bytes.size(); i++)
      if (bytes[i] != CANARY) return false;
    return true;
  }
};

// Frees a record that a reader made together with the WAIS information it points to.
inline void free_init_info(InitResponseAPDU* r) {
  freeWAISInitResponse(static_cast<WAISInitResponse*>(r->UserInformationField));
  freeInitResponseAPDU(r);
}
inline void free_search(SearchAPDU* r) {  // a request whose Query is a WAISSearch
  freeWAISSearch(static_cast<WAISSearch*>(r->Query));
  freeSearchAPDU(r);
}
inline void free_response(SearchResponseAPDU* r) {
  freeWAISSearchResponse(static_cast<WAISSearchResponse*>(r->DatabaseDiagnosticRecords));
  freeSearchResponseAPDU(r);
}

inline std::string text_of(const char* s) { return s == nullptr ? "<null>" : std::string("\"") + s + "\""; }
inline std::string any_text(const any* a) {
  return a == nullptr ? "<null>" : codec_samples::hex(a->bytes == nullptr ? "" : a->bytes, a->size);
}

#define EXPECT_SAME_TEXT(a, b) EXPECT_EQ(codec_check::text_of(a), codec_check::text_of(b))
#define EXPECT_SAME_ANY(a, b) EXPECT_EQ(codec_check::any_text(a), codec_check::any_text(b))

inline void expect_same_list(char** a, char** b) {
  ASSERT_EQ(a == nullptr, b == nullptr);
  if (a == nullptr) return;
  size_t i = 0;
  for (; a[i] != nullptr && b[i] != nullptr; i++) EXPECT_SAME_TEXT(a[i], b[i]);
  EXPECT_EQ(a[i], nullptr);
  EXPECT_EQ(b[i], nullptr);
}

void expect_same(const WAISDocumentHeader* a, const WAISDocumentHeader* b);
void expect_same(const WAISDocumentShortHeader* a, const WAISDocumentShortHeader* b);
void expect_same(const WAISDocumentLongHeader* a, const WAISDocumentLongHeader* b);
void expect_same(const WAISDocumentText* a, const WAISDocumentText* b);
void expect_same(const WAISDocumentHeadlines* a, const WAISDocumentHeadlines* b);
void expect_same(const WAISDocumentCodes* a, const WAISDocumentCodes* b);
void expect_same(const diagnosticRecord* a, const diagnosticRecord* b);
void expect_same(const WAISSearchResponse* a, const WAISSearchResponse* b);
void expect_same(const WAISInitResponse* a, const WAISInitResponse* b);
void expect_same(const DocObj* a, const DocObj* b);
void expect_same(const WAISSearch* a, const WAISSearch* b);
void expect_same(const InitAPDU* a, const InitAPDU* b);
void expect_same(const InitResponseAPDU* a, const InitResponseAPDU* b);
void expect_same(const SearchAPDU* a, const SearchAPDU* b);                  // not Query
void expect_same(const SearchResponseAPDU* a, const SearchResponseAPDU* b);  // not the records

template <typename T>
void expect_same_records(T** a, T** b) {
  ASSERT_EQ(a == nullptr, b == nullptr);
  if (a == nullptr) return;
  size_t i = 0;
  for (; a[i] != nullptr && b[i] != nullptr; i++) {
    SCOPED_TRACE("record " + std::to_string(i));
    expect_same(a[i], b[i]);
  }
  EXPECT_EQ(a[i], nullptr);
  EXPECT_EQ(b[i], nullptr);
}

}  // namespace codec_check
