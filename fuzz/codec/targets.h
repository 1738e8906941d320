// targets.h: the checks behind the codec fuzz targets, one per reader entry point, shared with
// the regression test that replays every input a fuzz run ever found. Each returns false when
// the codec broke a rule on the input.
#pragma once

#include <cstdint>
#include <cstring>

#include "fuzz/codec/fuzz_common.h"
#include "ir/wmessage.h"
#include "ir/wprot.h"
#include "ir/zprot.h"

namespace codec_fuzz {

inline bool check_init_response(const uint8_t* data, size_t size) {
  return round_trip<InitResponseAPDU>(
      data, size, [](InitResponseAPDU** out, char* b, char* e) { return readInitResponseAPDU(out, b, e); },
      writeInitResponseAPDU,
      [](InitResponseAPDU* r) {
        freeWAISInitResponse(static_cast<WAISInitResponse*>(r->UserInformationField));
        freeInitResponseAPDU(r);
      });
}

inline bool check_search_response(const uint8_t* data, size_t size) {
  return round_trip<SearchResponseAPDU>(
      data, size, [](SearchResponseAPDU** out, char* b, char* e) { return readSearchResponseAPDU(out, b, e); },
      writeSearchResponseAPDU,
      [](SearchResponseAPDU* r) {
        freeWAISSearchResponse(static_cast<WAISSearchResponse*>(r->DatabaseDiagnosticRecords));
        freeSearchResponseAPDU(r);
      });
}

inline bool check_init_request(const uint8_t* data, size_t size) {
  return round_trip<InitAPDU>(
      data, size, [](InitAPDU** out, char* b, char* e) { return readInitAPDU(out, b, e); }, writeInitAPDU,
      freeInitAPDU);
}

inline bool is_type_one(const SearchAPDU* q) { return q->QueryType != nullptr && strcmp(q->QueryType, "1") == 0; }

// A text query must survive decoding into objects and encoding again unchanged.
inline bool check_text_query(const any* query) {
  freeQueryTerms(readQuery(query));
  DocObj** docs = readWAISTextQuery(query);
  if (docs == nullptr) return true;
  any* again = makeWAISTextQuery(docs);
  DocObj** docs2 = readWAISTextQuery(again);
  bool ok = docs2 != nullptr;
  if (ok) {
    any* third = makeWAISTextQuery(docs2);
    ok = third->size == again->size && memcmp(third->bytes, again->bytes, again->size) == 0;
    freeAny(third);
  }
  freeAny(again);
  freeDocObjList(docs2);
  freeDocObjList(docs);
  return ok;
}

inline bool check_search_request(const uint8_t* data, size_t size) {
  static thread_local bool queries_ok;
  queries_ok = true;
  bool ok = round_trip<SearchAPDU>(
      data, size,
      [](SearchAPDU** out, char* b, char* e) {
        char* pos = readSearchAPDU(out, b, e);
        if (pos != nullptr && is_type_one(*out) && (*out)->Query != nullptr &&
            !check_text_query(static_cast<any*>((*out)->Query)))
          queries_ok = false;
        return pos;
      },
      writeSearchAPDU,
      [](SearchAPDU* q) {
        if (is_type_one(q))
          freeAny(static_cast<any*>(q->Query));
        else
          freeWAISSearch(static_cast<WAISSearch*>(q->Query));
        freeSearchAPDU(q);
      });
  return ok && queries_ok;
}

// The record keeps the length and server characters and lower-cases the one-character fields;
// the fields written back read the same.
inline bool check_packet_header(const uint8_t* data, size_t size) {
  if (size < HEADER_LENGTH) return true;
  Message m(data, HEADER_LENGTH);
  WAISMessage h;
  readWAISPacketHeader(m.bytes, &h);
  if (memcmp(h.msg_len, m.bytes, 10) != 0 || memcmp(h.server, m.bytes + 12, 10) != 0) return false;
  for (char c : {h.msg_type, h.hdr_vers, h.compression, h.encoding, h.msg_checksum})
    if (c >= 'A' && c <= 'Z') return false;
  char copy[HEADER_LENGTH];
  memcpy(copy, m.bytes, HEADER_LENGTH);
  char server[11];
  memcpy(server, h.server, 10);
  server[10] = '\0';
  writeWAISPacketHeader(copy, 1234, h.msg_type, server, h.compression, h.encoding, h.hdr_vers);
  WAISMessage again;
  readWAISPacketHeader(copy, &again);
  return again.msg_type == h.msg_type && again.hdr_vers == h.hdr_vers && again.compression == h.compression &&
         again.encoding == h.encoding && again.msg_checksum == '0' && memcmp(again.msg_len, "0000001234", 10) == 0;
}

}  // namespace codec_fuzz
