// answer.cpp: weir's answer to one request: the init response, a search over one database with
// relevance feedback, the retrieval of a byte or line range, diagnostics where a request cannot
// be met, and the reply faults that change an answer's bytes (refused or unreadable init,
// oversize reply, no text, a malformed search response).
#include <algorithm>
#include <cstring>

#include "ir/cutil.h"
#include "ir/wmessage.h"
#include "ir/wprot.h"
#include "tools/weir/weir.h"

namespace {

// Diagnostic codes weir answers with.
constexpr const char* DIAG_DATABASE = "DB";     // no such database
constexpr const char* DIAG_DOCUMENT = "DO";     // no such document
constexpr const char* DIAG_RANGE = "RG";        // the range starts at or past the end of the document
constexpr const char* DIAG_TOO_BIG = "TB";      // the answer does not fit the client's room
constexpr const char* DIAG_QUERY = "QY";        // a query weir does not understand
constexpr const char* DIAG_UNAVAILABLE = "UN";  // the database's engine cannot answer now

constexpr const char* WEIR_SERVER_NAME = "weir      ";
constexpr const char* WEIR_ID = "weir";
constexpr const char* WEIR_NAME = "weir WAIS server";
constexpr const char* WEIR_VERSION = "1.0";
// An element the Z39.50 part of a response must not hold: a number under tag 5.
constexpr char BAD_ELEMENT[3] = {5, 1, 0};
constexpr char OVERSIZE_FILL = 'x';

// The room for answers that must go out whatever the client's room: inits and diagnostics.
long spare_room(const WeirServer* server) { return server->max_record + WEIR_OVERSIZE_EXTRA; }

// The most APDU bytes a search or retrieval answer may take on this connection.
long answer_room(const WeirServer* server, const WeirConnection* conn) {
  long room = conn->client_room > 0 ? conn->client_room : server->max_record;
  return std::min(room, server->max_record);
}

// Inserts BAD_ELEMENT at the end of the Z39.50 part of the APDU (`*length` bytes at apdu),
// moving the user information behind it, and corrects the APDU's length field.
void insert_bad_element(char* apdu, long* length) {
  long z_length = (static_cast<unsigned char>(apdu[0]) << 8) | static_cast<unsigned char>(apdu[1]);
  char* at = apdu + 2 + z_length;
  memmove(at + sizeof BAD_ELEMENT, at, static_cast<size_t>(*length - 2 - z_length));
  memcpy(at, BAD_ELEMENT, sizeof BAD_ELEMENT);
  z_length += static_cast<long>(sizeof BAD_ELEMENT);
  apdu[0] = static_cast<char>((z_length >> 8) & 0xFF);
  apdu[1] = static_cast<char>(z_length & 0xFF);
  *length += static_cast<long>(sizeof BAD_ELEMENT);
}

// Completes the packet: the oversize fault's filler, then the header. The packet's length.
long finish_packet(const WeirServer* server, const WeirConnection* conn, char* reply, long apdu_length,
                   bool may_oversize) {
  if (may_oversize && server->fault == FAULT_OVERSIZE) {
    long padded = std::max(answer_room(server, conn) + WEIR_OVERSIZE_EXTRA, apdu_length + 1);
    memset(reply + HEADER_LENGTH + apdu_length, OVERSIZE_FILL, static_cast<size_t>(padded - apdu_length));
    apdu_length = padded;
  }
  writeWAISPacketHeader(reply, static_cast<int32_t>(apdu_length), Z3950, WEIR_SERVER_NAME, NO_COMPRESSION, NO_ENCODING,
                        HEADER_VERSION);
  return HEADER_LENGTH + apdu_length;
}

long answer_init(const WeirServer* server, WeirConnection* conn, char* request, long length, char* reply,
                 std::string* log) {
  InitAPDU* init = nullptr;
  if (readInitAPDU(&init, request, request + length) == nullptr) {
    *log = "malformed init request";
    return -1;
  }
  conn->client_room = init->MaximumRecordSize > 0 ? init->MaximumRecordSize : server->max_record;
  conn->initialized = true;
  uint32_t result = server->fault == FAULT_REFUSE_INIT ? 0 : 1;
  WAISInitResponse* info = makeWAISInitResponse(CT_byte, -1, nullptr, nullptr, nullptr, nullptr);
  int32_t size = static_cast<int32_t>(server->max_record);
  InitResponseAPDU* response = makeInitResponseAPDU(result, 1, 0, 0, 0, 0, size, size, nullptr, WEIR_ID, WEIR_NAME,
                                                    WEIR_VERSION, init->ReferenceID, info);
  long room = spare_room(server);
  char* end = writeInitResponseAPDU(response, reply + HEADER_LENGTH, &room);
  freeInitResponseAPDU(response);
  freeWAISInitResponse(info);
  *log = "init: client room " + std::to_string(init->MaximumRecordSize) + ", Result " + std::to_string(result) +
         ", MaximumRecordSize " + std::to_string(server->max_record);
  freeInitAPDU(init);
  if (end == nullptr) return -1;
  long apdu_length = spare_room(server) - room;
  if (server->fault == FAULT_BAD_INIT) insert_bad_element(reply + HEADER_LENGTH, &apdu_length);
  return finish_packet(server, conn, reply, apdu_length, false);
}

// The search response for `info` (taken over by the record written), with the request's
// reference id; the APDU's length, or -1 when it does not fit `room`.
long write_search_response(const WeirServer* server, SearchAPDU* request, WAISSearchResponse* info, long count,
                           char* apdu, long room) {
  int32_t returned = static_cast<int32_t>(listLength(reinterpret_cast<void* const*>(info->DocHeaders)));
  int32_t status = info->Diagnostics == nullptr ? 1 : 0;
  SearchResponseAPDU response =
      searchResponseAPDUOf(status, static_cast<int32_t>(count), returned, 0, -1, -1, request->ReferenceID, info);
  long left = room;
  char* end = writeSearchResponseAPDU(&response, apdu, &left);
  if (end == nullptr) return -1;
  long length = room - left;
  if (server->fault == FAULT_BAD_APDU) insert_bad_element(apdu, &length);
  return length;
}

// An answer made of one diagnostic record and nothing else.
long answer_diagnostic(const WeirServer* server, WeirConnection* conn, SearchAPDU* request, const char* code,
                       const std::string& text, char* reply) {
  diagnosticRecord** diags = static_cast<diagnosticRecord**>(fs_malloc(2 * sizeof(diagnosticRecord*)));
  diags[0] = makeDiag(0, code, s_strdup(text.c_str()));
  WAISSearchResponse* info =
      makeWAISSearchResponse(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, diags);
  long length = write_search_response(server, request, info, 0, reply + HEADER_LENGTH, spare_room(server));
  freeWAISSearchResponse(info);
  if (length < 0) return -1;
  return finish_packet(server, conn, reply, length, true);
}

WAISDocumentHeader* make_header(const WeirHit& hit) {
  char** types = static_cast<char**>(fs_malloc(2 * sizeof(char*)));
  types[0] = s_strdup(hit.type.c_str());
  any* id = makeAny(static_cast<uint32_t>(hit.id.size()), static_cast<char*>(fs_malloc(hit.id.size())));
  memcpy(id->bytes, hit.id.data(), hit.id.size());
  return makeWAISDocumentHeader(id, 0, static_cast<int32_t>(hit.score), -1, static_cast<int32_t>(hit.size),
                                static_cast<int32_t>(hit.lines), types, nullptr, s_strdup(hit.date.c_str()),
                                s_strdup(hit.headline.c_str()), nullptr);
}

// The in-memory index's answer to a search, as an engine's would be.
void search_in_memory(const WeirIndex* index, const WeirDatabase* db, const WAISSearch* query, WeirFound* found) {
  std::vector<const WeirDocument*> feedback;
  for (DocObj** d = query->Docs; d != nullptr && *d != nullptr; ++d) {
    const any* id = (*d)->DocumentID;
    const WeirDocument* doc = id != nullptr ? weir_find_document(index, id->bytes, id->size) : nullptr;
    if (doc != nullptr) feedback.push_back(doc);
  }
  found->feedback = feedback.size();
  for (const WeirMatch& m :
       weir_search(index, db, query->SeedWords, feedback, query->MaxDocumentsRetrieved, &found->used)) {
    const WeirDocument& doc = index->docs[m.doc];
    found->hits.push_back(WeirHit{doc.id, doc.type, doc.headline, doc.date, static_cast<long>(doc.bytes.size()),
                                  static_cast<long>(doc.line_starts.size()), m.score});
  }
}

// The answer of the database's own engine.
bool search_engine(const WeirDatabase* db, const WAISSearch* query, WeirFound* found) {
  std::vector<std::string> feedback;
  for (DocObj** d = query->Docs; d != nullptr && *d != nullptr; ++d)
    if ((*d)->DocumentID != nullptr) feedback.emplace_back((*d)->DocumentID->bytes, (*d)->DocumentID->size);
  return db->engine.search(db->engine.state.get(), query->SeedWords, feedback, query->MaxDocumentsRetrieved, found);
}

// Writes the search response with only the first n headers of info (the others stay in the
// list for freeing).
long write_header_prefix(const WeirServer* server, SearchAPDU* request, WAISSearchResponse* info, size_t n, long count,
                         char* apdu, long room) {
  WAISDocumentHeader** headers = info->DocHeaders;
  if (headers == nullptr) return write_search_response(server, request, info, count, apdu, room);
  WAISDocumentHeader* held = headers[n];
  headers[n] = nullptr;
  info->DocHeaders = n > 0 ? headers : nullptr;
  long length = write_search_response(server, request, info, count, apdu, room);
  headers[n] = held;
  info->DocHeaders = headers;
  return length;
}

// Writes as many of the headers (best first) as the room takes: the longest prefix that fits.
long write_fitting_headers(const WeirServer* server, SearchAPDU* request, WAISSearchResponse* info, long count,
                           char* apdu, long room) {
  size_t total = listLength(reinterpret_cast<void* const*>(info->DocHeaders));
  long length = write_header_prefix(server, request, info, total, count, apdu, room);
  if (length >= 0 || total == 0) return length;
  size_t low = 0, high = total - 1;  // the answer lies in [low, high] when anything fits
  long best = -1;
  while (low <= high) {
    size_t mid = low + (high - low) / 2;
    if (write_header_prefix(server, request, info, mid, count, apdu, room) >= 0) {
      best = static_cast<long>(mid);
      low = mid + 1;
    } else if (mid == 0) {
      break;
    } else {
      high = mid - 1;
    }
  }
  if (best < 0) return -1;
  return write_header_prefix(server, request, info, static_cast<size_t>(best), count, apdu, room);
}

long answer_search(const WeirServer* server, WeirConnection* conn, SearchAPDU* request, char* reply, std::string* log) {
  const char* name = request->DatabaseNames != nullptr ? request->DatabaseNames[0] : nullptr;
  const WeirDatabase* db = weir_find_database(server->index, name);
  WAISSearch* query = static_cast<WAISSearch*>(request->Query);
  std::string words = query != nullptr && query->SeedWords != nullptr ? query->SeedWords : "";
  *log = "search " + std::string(name != nullptr ? name : "(none)") + " \"" + words + "\"";
  if (db == nullptr) {
    *log += ": unknown database";
    return answer_diagnostic(server, conn, request, DIAG_DATABASE,
                             "Unknown database: " + std::string(name != nullptr ? name : "(none)"), reply);
  }
  if (query == nullptr) {
    *log += ": no search information";
    return answer_diagnostic(server, conn, request, DIAG_QUERY, "The search carries no search information", reply);
  }
  WeirFound found = {};
  if (db->engine.state == nullptr) {
    search_in_memory(server->index, db, query, &found);
  } else if (!search_engine(db, query, &found)) {
    *log += ": " + found.trouble;
    return answer_diagnostic(server, conn, request, DIAG_UNAVAILABLE, found.trouble, reply);
  }
  const std::vector<WeirHit>& hits = found.hits;
  WAISDocumentHeader** headers = nullptr;
  if (!hits.empty()) {
    headers = static_cast<WAISDocumentHeader**>(fs_malloc((hits.size() + 1) * sizeof(WAISDocumentHeader*)));
    for (size_t i = 0; i < hits.size(); ++i) headers[i] = make_header(hits[i]);
  }
  WAISSearchResponse* info = makeWAISSearchResponse(s_strdup(found.used.c_str()), headers, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr);
  long length = write_fitting_headers(server, request, info, static_cast<long>(hits.size()), reply + HEADER_LENGTH,
                                      answer_room(server, conn));
  freeWAISSearchResponse(info);
  *log += " (" + std::to_string(found.feedback) + " feedback): " + std::to_string(hits.size()) + " documents";
  if (length < 0) return -1;
  return finish_packet(server, conn, reply, length, true);
}

// The byte range [*first, *last) that a document object asks of `doc`; false with a
// diagnostic's code and text when it cannot be met.
bool range_of(const DocObj* obj, const WeirDocument& doc, long* first, long* last, std::string* what, const char** code,
              std::string* text) {
  long size = static_cast<long>(doc.bytes.size());
  long start = 0, end = size;
  if (obj->ChunkCode == CT_byte || obj->ChunkCode == CT_line) {
    start = obj->ChunkStart.Pos;
    end = obj->ChunkEnd.Pos;
  }
  *what = (obj->ChunkCode == CT_line   ? "lines "
           : obj->ChunkCode == CT_byte ? "bytes "
                                       : "whole ") +
          std::to_string(start) + "-" + std::to_string(end);
  if (obj->ChunkCode == CT_paragraph || obj->ChunkCode < CT_document || obj->ChunkCode > CT_paragraph) {
    *code = DIAG_QUERY;
    *text = "Only whole documents, byte ranges and line ranges are served";
    return false;
  }
  if (obj->ChunkCode == CT_line) {
    long lines = static_cast<long>(doc.line_starts.size());
    if (start < 0 || start >= lines || end < start) {
      *code = DIAG_RANGE;
      *text = "Line range " + std::to_string(start) + "-" + std::to_string(end) + " outside the document's " +
              std::to_string(lines) + " lines";
      return false;
    }
    *first = doc.line_starts[static_cast<size_t>(start)];
    *last = end >= lines ? size : doc.line_starts[static_cast<size_t>(end)];
    return true;
  }
  if (start < 0 || start >= size || end < start) {
    *code = DIAG_RANGE;
    *text = "Byte range " + std::to_string(start) + "-" + std::to_string(end) + " outside the document's " +
            std::to_string(size) + " bytes";
    return false;
  }
  *first = start;
  *last = std::min(end, size);
  return true;
}

// The document a retrieval asks of `db` in *doc (NULL when the database has none of that id). A
// document is served only by the database it belongs to: a database of another engine is asked
// for it (into *fetched), the in-memory index knows its own. False with `trouble` when the
// engine cannot answer now.
bool retrieved_document(const WeirIndex* index, const WeirDatabase* db, const std::string& id, WeirDocument* fetched,
                        const WeirDocument** doc, std::string* trouble) {
  *doc = nullptr;
  if (db != nullptr && db->engine.state != nullptr) {
    int got = db->engine.fetch(db->engine.state.get(), id, fetched, trouble);
    if (got > 0) *doc = fetched;
    return got >= 0;
  }
  const WeirDocument* known = weir_find_document(index, id.data(), id.size());
  if (known != nullptr && db != nullptr && known->database == db->name) *doc = known;
  return true;
}

long answer_retrieval(const WeirServer* server, WeirConnection* conn, SearchAPDU* request, char* reply,
                      std::string* log) {
  const char* name = request->DatabaseNames != nullptr ? request->DatabaseNames[0] : nullptr;
  log->assign("retrieve ").append(name != nullptr ? name : "(none)");
  DocObj** objects = readWAISTextQuery(static_cast<const any*>(request->Query));
  if (objects == nullptr || objects[0] == nullptr || objects[0]->DocumentID == nullptr) {
    freeDocObjList(objects);
    *log += ": text query not understood";
    return answer_diagnostic(server, conn, request, DIAG_QUERY, "The text query could not be read", reply);
  }
  const DocObj* obj = objects[0];
  std::string id(obj->DocumentID->bytes, obj->DocumentID->size);
  const WeirDatabase* db = weir_find_database(server->index, name);
  WeirDocument fetched;
  std::string trouble;
  const WeirDocument* doc = nullptr;
  if (!retrieved_document(server->index, db, id, &fetched, &doc, &trouble)) {
    freeDocObjList(objects);
    log->append(" ").append(id).append(": ").append(trouble);
    return answer_diagnostic(server, conn, request, DIAG_UNAVAILABLE, trouble, reply);
  }
  long first = 0, last = 0;
  std::string what, text;
  const char* code = DIAG_DOCUMENT;
  bool ok = doc != nullptr && range_of(obj, *doc, &first, &last, &what, &code, &text);
  log->append(" ").append(id).append(" ").append(what);
  freeDocObjList(objects);
  if (db == nullptr) {
    *log += ": unknown database";
    return answer_diagnostic(server, conn, request, DIAG_DATABASE,
                             "Unknown database: " + std::string(name != nullptr ? name : "(none)"), reply);
  }
  if (doc == nullptr) {
    *log += ": no such document";
    return answer_diagnostic(server, conn, request, DIAG_DOCUMENT, "No document " + id + " in " + db->name, reply);
  }
  if (!ok) {
    *log += ": " + text;
    return answer_diagnostic(server, conn, request, code, text, reply);
  }
  // The text record lives on the stack and borrows the document's id and bytes for the time of
  // the write: no copy of the text but the one into the reply.
  any body = {static_cast<uint32_t>(last - first), const_cast<char*>(doc->bytes.data()) + first};
  any docid = {static_cast<uint32_t>(doc->id.size()), const_cast<char*>(doc->id.data())};
  WAISDocumentText record = {&docid, 0, &body};
  WAISDocumentText* texts[2] = {&record, nullptr};
  WAISSearchResponse info = {};
  if (server->fault != FAULT_NO_TEXT) info.Text = texts;
  long length = write_search_response(server, request, &info, 1, reply + HEADER_LENGTH, answer_room(server, conn));
  if (length < 0) {
    *log += ": too large for the client's room";
    return answer_diagnostic(server, conn, request, DIAG_TOO_BIG,
                             "The text does not fit the message size; ask for a smaller range", reply);
  }
  log->append(": ").append(std::to_string(server->fault == FAULT_NO_TEXT ? 0 : last - first)).append(" bytes");
  return finish_packet(server, conn, reply, length, true);
}

}  // namespace

int weir_fault_from_name(const char* name, WeirFault* fault) {
  static const struct {
    const char* name;
    WeirFault fault;
  } faults[] = {
      {"none", FAULT_NONE},
      {"noise", FAULT_NOISE},
      {"dribble", FAULT_DRIBBLE},
      {"oversize", FAULT_OVERSIZE},
      {"close-mid", FAULT_CLOSE_MID},
      {"reset", FAULT_RESET},
      {"refuse-init", FAULT_REFUSE_INIT},
      {"bad-init", FAULT_BAD_INIT},
      {"no-text", FAULT_NO_TEXT},
      {"bad-apdu", FAULT_BAD_APDU},
  };
  for (const auto& f : faults) {
    if (strcmp(f.name, name) == 0) {
      *fault = f.fault;
      return 1;
    }
  }
  return 0;
}

long weir_reply_capacity(const WeirServer* server) {
  // An oversize answer may come to one byte more than the spare room.
  return HEADER_LENGTH + spare_room(server) + static_cast<long>(sizeof BAD_ELEMENT) + 1;
}

long weir_request_length(const char* header) {
  long length = 0;
  for (int i = 0; i < 10; ++i) {
    if (header[i] < '0' || header[i] > '9') return -1;
    length = length * 10 + (header[i] - '0');
  }
  return length;
}

long weir_answer(const WeirServer* server, WeirConnection* conn, char* request, long length, char* reply,
                 std::string* log) {
  if (length < 3) {
    *log = "request too short for an APDU";
    return -1;
  }
  pdu_type type = static_cast<unsigned char>(request[2]);
  if (type == initAPDU) return answer_init(server, conn, request, length, reply, log);
  if (type != searchAPDU) {
    *log = "request of unknown PDU type " + std::to_string(type);
    return -1;
  }
  SearchAPDU* search = nullptr;
  if (readSearchAPDU(&search, request, request + length) == nullptr) {
    *log = "malformed search request";
    return -1;
  }
  long result;
  bool retrieval = search->QueryType != nullptr && strcmp(search->QueryType, "1") == 0;
  if (retrieval) {
    result = answer_retrieval(server, conn, search, reply, log);
    freeAny(static_cast<any*>(search->Query));
  } else {
    result = answer_search(server, conn, search, reply, log);
    freeWAISSearch(static_cast<WAISSearch*>(search->Query));
  }
  freeSearchAPDU(search);
  return result;
}
