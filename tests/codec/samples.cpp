// samples.cpp: the shared sample records of the codec tests, fuzz seeds and benchmarks.
#include "tests/codec/samples.h"

#include <cstdio>
#include <cstring>

#include "ir/cutil.h"

namespace codec_samples {

// Characters that are not hex digits are skipped, so spaces between bytes are optional. "81 16 05"
// gives three bytes, and a single digit left at the end gives none.
std::vector<char> unhex(const std::string& text) {
  std::vector<char> out;
  int high = -1;
  for (char c : text) {
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : -1;
    // Skipping a character does not reset `high`, so "8 1" still makes the one byte 81.
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      // The first digit is the upper half: 8 and 1 give 8 * 16 + 1 = 129, which is 81 in hex.
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

std::string hex(const char* bytes, size_t n) {
  std::string out;
  char two[4];
  for (size_t i = 0; i < n; i++) {
    // Without the cast, a byte of 80 or more would be negative where char is signed, and FF would
    // be printed as FFFFFFFF, cut to fit the buffer.
    snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(bytes[i]));
    if (i > 0) out += ' ';
    out += two;
  }
  return out;
}

// The copy goes by size, so zero bytes inside the string survive. The caller owns the result and
// frees it with freeAny.
any* any_of(const std::string& bytes) {
  char* copy = static_cast<char*>(fs_malloc(bytes.size()));
  memcpy(copy, bytes.data(), bytes.size());
  return makeAny(static_cast<uint32_t>(bytes.size()), copy);
}

char** texts(std::initializer_list<const char*> list) {
  // One slot more than the number of texts is allocated for the end of the list. Each text is a
  // heap copy, so the record that receives the list can free them one by one.
  char** out = static_cast<char**>(fs_malloc((list.size() + 1) * sizeof(char*)));
  size_t i = 0;
  for (const char* t : list) out[i++] = s_strdup(t);
  return out;
}

namespace {
// An absent text is null and not an empty string. A present one ends in the record number, so
// "city" for record 3 becomes "city 3" and mixed-up records can be told apart.
char* text(bool full, const char* s, int n) {
  if (!full) return nullptr;
  char buf[128];
  snprintf(buf, sizeof buf, "%s %d", s, n);
  return s_strdup(buf);
}
// Record 3 gets "0 1111 /data/demo/doc003.txt" followed by the bytes 00 01 FF. The tail makes any
// code that treats an id as a C string lose data; the explicit length 3 is needed to get the zero
// byte into the string at all.
any* doc_id(int n) {
  char id[64];
  snprintf(id, sizeof id, "0 %d /data/demo/doc%03d.txt", 1000 + n * 37, n);
  return any_of(std::string(id) + std::string("\0\x01\xFF", 3));
}
// The codec takes -1 as "no value" and writes nothing for it, so -1 cannot be used as a present
// number.
int32_t num(bool full, int32_t v) { return full ? v : -1; }
}  // namespace

// The id is set in both variants; `full` governs everything else. All texts are heap copies, since
// the record's free function releases them, and the score falls as n grows.
WAISDocumentHeader* header(bool full, int n) {
  return makeWAISDocumentHeader(
      doc_id(n), num(full, 2), num(full, 1000 - n), num(full, 17), num(full, 5000 + n), num(full, 120 + n),
      full ? texts({"TEXT", "WSRC", "GIF"}) : nullptr, text(full, "source", n), full ? s_strdup("19921231") : nullptr,
      text(full, "Headline of a document about whales and ships, number", n), text(full, "city", n));
}

// 70000 and 65536 are both above 65535, so they need more than two data bytes.
WAISDocumentShortHeader* short_header(bool full, int n) {
  return makeWAISDocumentShortHeader(doc_id(n), num(full, 1), num(full, 900 - n), num(full, 3), num(full, 70000),
                                     num(full, 65536));
}

// The numbers sit at edges: 0 must be written and not taken for absent, 16777216 is 2 to the power
// 24 and needs a fourth byte, and -5 is a negative number that is not the absent mark.
WAISDocumentLongHeader* long_header(bool full, int n) {
  return makeWAISDocumentLongHeader(doc_id(n), num(full, 3), num(full, 800), num(full, 0), num(full, 16777216),
                                    num(full, -5), full ? texts({"TEXT"}) : nullptr, text(full, "src", n),
                                    text(full, "date", n), text(full, "long headline", n), text(full, "Oslo", n),
                                    text(full, "STK", n), text(full, "CMP", n), text(full, "IND", n));
}

// Without optional fields the text is an empty any, not a null one. The full text is 300 letters,
// long enough to need more than one length byte, and starts at a letter chosen by n: record 3
// begins with "d".
WAISDocumentText* text_record(bool full, int n) {
  std::string body(full ? 300 : 0, 'x');
  for (size_t i = 0; i < body.size(); i++) body[i] = static_cast<char>('a' + (i + n) % 26);
  return makeWAISDocumentText(doc_id(n), num(full, 4), any_of(body));
}

WAISDocumentHeadlines* headlines(bool full, int n) {
  return makeWAISDocumentHeadlines(doc_id(n), num(full, 5), text(full, "src", n), text(full, "date", n),
                                   text(full, "headline", n), text(full, "Bergen", n));
}

WAISDocumentCodes* codes(bool full, int n) {
  return makeWAISDocumentCodes(doc_id(n), num(full, 6), text(full, "stock", n), text(full, "company", n),
                               text(full, "industry", n));
}

// The number starts at 1 for record 0, and the two-character code is set in both variants, so the
// text is the one optional part.
diagnosticRecord* diag(bool full, int n) {
  return makeDiag(static_cast<uint32_t>(n + 1), full ? "D2" : "AB", text(full, "no such document", n));
}

// A count of 0 gives null and not an empty list. Otherwise the records are numbered from 0, so the
// same count and flag build equal lists each time.
template <typename T>
static T** list_of(int count, T* (*make)(bool, int), bool full) {
  if (count == 0) return nullptr;
  T** list = static_cast<T**>(fs_malloc((static_cast<size_t>(count) + 1) * sizeof(T*)));
  for (int i = 0; i < count; i++) list[i] = make(full, i);
  return list;
}

// `full` changes the fields inside the records and the seed words, not how many records there are:
// `each` sets that for all seven kinds.
WAISSearchResponse* search_response_info(bool full, int each) {
  return makeWAISSearchResponse(full ? s_strdup("whales ships") : nullptr, list_of(each, header, full),
                                list_of(each, short_header, full), list_of(each, long_header, full),
                                list_of(each, text_record, full), list_of(each, headlines, full),
                                list_of(each, codes, full), list_of(each, diag, full));
}

WAISSearchResponse* headers_info(int count) {
  return makeWAISSearchResponse(s_strdup("whales ships"), list_of(count, header, true), nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
}

// Absent numbers are -1 and absent texts null. The texts in the full variant are heap copies,
// because freeing the record releases them.
WAISInitResponse* init_response_info(bool full) {
  if (!full) return makeWAISInitResponse(-1, -1, nullptr, nullptr, nullptr, nullptr);
  return makeWAISInitResponse(CT_byte, 4, s_strdup("\x01"), s_strdup("<b>"), s_strdup("</b>"), s_strdup("\r\n"));
}

// The three objects cover a whole document, a byte range and a line range, the last without a
// type. The byte constructor copies its type and can take a literal; the whole-document one keeps
// the pointer it gets and so needs a heap copy.
WAISSearch* search_info(bool full) {
  if (!full) return makeWAISSearch(nullptr, nullptr, nullptr, -1, nullptr, nullptr, -1);
  DocObj** docs = static_cast<DocObj**>(fs_malloc(4 * sizeof(DocObj*)));
  docs[0] = makeDocObjUsingWholeDocument(doc_id(1), s_strdup("TEXT"));
  docs[1] = makeDocObjUsingBytes(doc_id(2), "TEXT", 0, 10000);
  docs[2] = makeDocObjUsingLines(doc_id(3), nullptr, 5, 70000);
  return makeWAISSearch(s_strdup("whales and ships"), docs, nullptr, 4, s_strdup("19900101"), s_strdup("19921231"), 40);
}

// The two sizes differ in the full variant, so a codec that swapped them would be noticed. The
// reference can be freed here because the record holds a copy.
InitAPDU* init_request(bool full) {
  any* ref = full ? any_of("ref") : nullptr;
  InitAPDU* init =
      full ? makeInitAPDU(1, 1, 0, 1, 0, 30000, 29000, "dredge user", defaultImplementationID(),
                          defaultImplementationName(), defaultImplementationVersion(), ref, nullptr)
           : makeInitAPDU(1, 0, 0, 0, 0, 30000, 30000, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  freeAny(ref);
  return init;
}

// The reference has a zero byte in the middle, so it must travel by size. `info` is kept as a
// pointer and remains the caller's to free.
InitResponseAPDU* init_response(bool full, WAISInitResponse* info) {
  any* ref = full ? any_of(std::string("r\0f", 3)) : nullptr;
  InitResponseAPDU* init =
      full ? makeInitResponseAPDU(1, 1, 0, 0, 1, 1, 30000, 20000, "auth", "weir", "weir server", "1.0", ref, info)
           : makeInitResponseAPDU(1, 0, 0, 0, 0, 0, 30000, 30000, nullptr, nullptr, nullptr, nullptr, nullptr, info);
  freeAny(ref);
  return init;
}

// The lists are local arrays, which is fine because the constructor copies them. The element list
// alternates a database name with the element set wanted from it. Query type "3" is set in both
// variants, since the reader depends on it.
SearchAPDU* search_request(bool full, WAISSearch* info) {
  const char* databases[] = {"demo", "pictures", nullptr};
  const char* elements[] = {"demo", "Document Header", "pictures", "Document Text", nullptr};
  any* ref = full ? any_of("3") : nullptr;
  SearchAPDU* query = full ? makeSearchAPDU(30, 5000, 30, 1, "", databases, "3", elements, ref, info)
                           : makeSearchAPDU(30, 5000, 30, 1, nullptr, nullptr, "3", nullptr, nullptr, info);
  freeAny(ref);
  return query;
}

// Type "1" marks the query as an encoded any and not a search record. `textQuery` is not copied,
// so it must outlive the request and be freed by the caller.
SearchAPDU* retrieval_request(any* textQuery) {
  const char* databases[] = {"demo", nullptr};
  const char* elements[] = {" ", "Document Text", nullptr};
  any* ref = any_of("3");
  SearchAPDU* query = makeSearchAPDU(10, 16, 15, 1, "FOO", databases, "1", elements, ref, textQuery);
  freeAny(ref);
  return query;
}

// The four leading numbers are set in both variants; the two after them, 7 and 2, are optional and
// become -1 when absent. `info` stays with the caller, as in the other builders.
SearchResponseAPDU* search_response(bool full, WAISSearchResponse* info) {
  any* ref = full ? any_of("3") : nullptr;
  SearchResponseAPDU* r = full ? makeSearchResponseAPDU(0, 40, 40, 41, 7, 2, ref, info)
                               : makeSearchResponseAPDU(0, 40, 40, 41, -1, -1, nullptr, info);
  freeAny(ref);
  return r;
}

}  // namespace codec_samples
