// zprot.cpp: the four Z39.50 APDUs: making and freeing their records, writing them (2-byte length,
// PDU type, fixed fields, optional elements, then the WAIS user information) and reading them
// back inside the received message.
#include "ir/zprot.h"

#include <cstring>

#include "ir/cutil.h"
#include "ir/wprot.h"

namespace {

constexpr char NAME_SEPARATOR = 0x1F;  // between database names; before an element-set name
constexpr char PAIR_SEPARATOR = 0x1E;  // between (database, element set) pairs
constexpr uint32_t APDU_LENGTH_SIZE = 2;
constexpr uint32_t MAX_Z3950_PART = 0xFFFF;
constexpr uint32_t COUNT_SIZE = 3;  // the search APDUs' untagged counts

char* fail_write(long* len) {
  if (len != nullptr) *len = 0;
  return nullptr;
}

// ---- lists of texts ---------------------------------------------------------------------------------

char** copy_list(const char* const* list) {
  if (list == nullptr || list[0] == nullptr) return nullptr;
  size_t n = 0;
  while (list[n] != nullptr) n++;
  char** copy = static_cast<char**>(fs_malloc((n + 1) * sizeof(char*)));
  for (size_t i = 0; i < n; i++) copy[i] = s_strdup(list[i]);
  return copy;
}

// The list itself, or NULL for an empty one, as copy_list would give it.
char** borrow_list(const char* const* list) {
  return list == nullptr || list[0] == nullptr ? nullptr : const_cast<char**>(list);
}

void free_list(char** list) {
  if (list != nullptr)
    for (size_t i = 0; list[i] != nullptr; i++) fs_free(list[i]);
  fs_free(list);
}

// Appends a new text holding the n bytes at `begin`.
void add_text(ListBuilder& list, const char* begin, size_t n) {
  char* text = static_cast<char*>(fs_malloc_to_fill(n + 1));
  if (n > 0) memcpy(text, begin, n);
  text[n] = '\0';
  addToList(&list, text);
}

// The pieces of the joined DatabaseNames text, handed in order to piece(bytes, n): the names
// with 0x1F between them.
template <class Piece>
void database_pieces(char* const* names, Piece&& piece) {
  for (size_t i = 0; names[i] != nullptr; i++) {
    if (i > 0) piece(&NAME_SEPARATOR, 1);
    piece(names[i], strlen(names[i]));
  }
}

// The pieces of the joined ElementSetNames text. One name e: 0x1F e. Pairs (d1, e1, d2, e2,
// ...): d1 0x1F e1, then 0x1E d 0x1F e for each further pair (a last name without its partner
// gets an empty element-set name).
template <class Piece>
void element_set_pieces(char* const* names, Piece&& piece) {
  if (names[1] == nullptr) {
    piece(&NAME_SEPARATOR, 1);
    piece(names[0], strlen(names[0]));
    return;
  }
  for (size_t i = 0; names[i] != nullptr; i += 2) {
    if (i > 0) piece(&PAIR_SEPARATOR, 1);
    piece(names[i], strlen(names[i]));
    piece(&NAME_SEPARATOR, 1);
    if (names[i + 1] == nullptr) break;
    piece(names[i + 1], strlen(names[i + 1]));
  }
}

// The string element of a joined name text, written in place: measured first, then copied
// piece by piece after its tag and length, so the text is never built apart. A NULL or empty
// list writes nothing.
template <class Pieces>
char* write_joined(char* const* names, Pieces&& pieces, data_tag tag, char* buffer, long* len) {
  if (names == nullptr || names[0] == nullptr) return buffer;
  uint64_t size = 0;
  pieces(names, [&size](const char*, size_t n) { size += n; });
  if (size >= 0x10000000) return fail_write(len);
  uint64_t need = writtenTagSize(tag) + writtenCompressedIntSize(static_cast<uint32_t>(size)) + size;
  if (buffer == nullptr || len == nullptr || *len < 0 || static_cast<uint64_t>(*len) < need) return fail_write(len);
  char* pos = writeCompressedInteger(static_cast<uint32_t>(size), writeTag(tag, buffer, len), len);
  pieces(names, [&pos](const char* bytes, size_t n) {
    memcpy(pos, bytes, n);
    pos += n;
  });
  *len -= static_cast<long>(size);
  return pos;
}

// The database names of a joined text of n characters: the pieces between 0x1F separators.
char** split_databases(const char* text, size_t n) {
  ListBuilder list = {};
  const char* end = text + n;
  for (const char* p = text;;) {
    const char* q = static_cast<const char*>(memchr(p, NAME_SEPARATOR, static_cast<size_t>(end - p)));
    add_text(list, p, static_cast<size_t>((q == nullptr ? end : q) - p));
    if (q == nullptr) return reinterpret_cast<char**>(list.items);
    p = q + 1;
  }
}

// The element-set names of a joined text of n characters: 0x1F e is the one name e; otherwise
// pairs d 0x1F e between 0x1E separators (a pair without 0x1F gets an empty element-set name).
char** split_element_sets(const char* text, size_t n) {
  ListBuilder list = {};
  if (n > 0 && text[0] == NAME_SEPARATOR) {
    add_text(list, text + 1, n - 1);
    return reinterpret_cast<char**>(list.items);
  }
  const char* end = text + n;
  for (const char* p = text;;) {
    const char* q = static_cast<const char*>(memchr(p, PAIR_SEPARATOR, static_cast<size_t>(end - p)));
    const char* pairEnd = q == nullptr ? end : q;
    const char* cut = static_cast<const char*>(memchr(p, NAME_SEPARATOR, static_cast<size_t>(pairEnd - p)));
    add_text(list, p, static_cast<size_t>((cut == nullptr ? pairEnd : cut) - p));
    if (cut == nullptr)
      add_text(list, "", 0);
    else
      add_text(list, cut + 1, static_cast<size_t>(pairEnd - cut - 1));
    if (q == nullptr) return reinterpret_cast<char**>(list.items);
    p = q + 1;
  }
}

// ---- writing ----------------------------------------------------------------------------------------------

// Reserves the length field; returns the position of the PDU type byte.
char* begin_apdu(char* buffer, long* len) {
  if (buffer == nullptr || len == nullptr || *len < static_cast<long>(APDU_LENGTH_SIZE)) return fail_write(len);
  *len -= APDU_LENGTH_SIZE;
  return buffer + APDU_LENGTH_SIZE;
}

// Fills in the length field of the Z39.50 part that ends at pos; NULL when the part failed or
// is too long for the field.
char* end_apdu(char* buffer, char* pos, long* len) {
  if (pos == nullptr) return fail_write(len);
  size_t length = static_cast<size_t>(pos - buffer) - APDU_LENGTH_SIZE;
  if (length > MAX_Z3950_PART) return fail_write(len);
  *len += APDU_LENGTH_SIZE;
  if (writeBinaryInteger(static_cast<int32_t>(length), APDU_LENGTH_SIZE, buffer, len) == nullptr) return nullptr;
  return pos;
}

char* write_options(uint32_t search, uint32_t present, uint32_t deleteIt, uint32_t access, uint32_t resource, char* pos,
                    long* len) {
  bit_map* options = makeBitMap(5, search, present, deleteIt, access, resource);
  pos = writeBitMap(options, DT_Options, pos, len);
  freeBitMap(options);
  return pos;
}

char* write_identification(const char* auth, const char* id, const char* name, const char* version, const any* refID,
                           char* pos, long* len) {
  pos = writeString(auth, DT_IDAuthentication, pos, len);
  pos = writeString(id, DT_ImplementationID, pos, len);
  pos = writeString(name, DT_ImplementationName, pos, len);
  pos = writeString(version, DT_ImplementationVersion, pos, len);
  return writeAny(refID, DT_ReferenceID, pos, len);
}

char* write_search(SearchAPDU* query, char* buffer, long* len, bool withElementSets) {
  auto databases = [](char* const* names, auto&& piece) { database_pieces(names, piece); };
  auto elements = [](char* const* names, auto&& piece) { element_set_pieces(names, piece); };
  char* pos = begin_apdu(buffer, len);
  pos = writePDUType(query->PDUType, pos, len);
  pos = writeBinaryInteger(query->SmallSetUpperBound, COUNT_SIZE, pos, len);
  pos = writeBinaryInteger(query->LargeSetLowerBound, COUNT_SIZE, pos, len);
  pos = writeBinaryInteger(query->MediumSetPresentNumber, COUNT_SIZE, pos, len);
  pos = writeBoolean(query->ReplaceIndicator, pos, len);
  pos = writeString(query->ResultSetName, DT_ResultSetName, pos, len);
  pos = write_joined(query->DatabaseNames, databases, DT_DatabaseNames, pos, len);
  pos = writeString(query->QueryType, DT_QueryType, pos, len);
  if (withElementSets) pos = write_joined(query->ElementSetNames, elements, DT_ElementSetNames, pos, len);
  pos = writeAny(query->ReferenceID, DT_ReferenceID, pos, len);
  pos = end_apdu(buffer, pos, len);
  if (pos == nullptr || query->Query == nullptr) return pos;
  return writeSearchInfo(query, pos, len);
}

// ---- reading ------------------------------------------------------------------------------------------------
// Each reader reads its Z39.50 part with the reader bound narrowed to the part's end, so no
// element of the part can run past it, and the user information after it with the bound of the
// message again.

// Reads L, narrows the reader bound to the end of the Z39.50 part (which must lie inside the
// bound in force, or every later read fails) and reads the PDU type. `outer` gets the bound in
// force before, which end_z_part restores once the part is read.
char* begin_z_part(pdu_type* type, char* buffer, char*& outer) {
  int32_t length = 0;
  char* pos = readBinaryInteger(&length, APDU_LENGTH_SIZE, buffer);
  char* partEnd = readerHas(pos, static_cast<size_t>(length)) ? pos + length : nullptr;
  outer = setReaderEnd(partEnd);
  return readPDUType(type, pos);
}

// Restores the bound of the message after a Z39.50 part read up to pos.
char* end_z_part(char* pos, char* outer) {
  setReaderEnd(outer);
  return pos;
}

// True while an optional element of the part being read follows.
bool in_part(const char* pos) { return pos != nullptr && pos < readerEnd(); }

// True when the message ends at pos (read with the message's bound): the user information is
// then taken as empty.
bool at_message_end(const char* pos) { return pos == readerEnd(); }

// Reads the options bit map into the five flags (where it lies, without a copy).
char* read_options(uint32_t* flags[5], char* pos) {
  bit_map options;
  pos = readAnyInPlace(&options, pos);
  if (pos == nullptr) return nullptr;
  for (int32_t i = 0; i < 5; i++) *flags[i] = bitAtPos(i, &options);
  return pos;
}

char* skip_bit_map(char* pos) {
  any view;
  return readAnyInPlace(&view, pos);
}

// A text element that replaces an earlier value of the same element.
char* read_replacing(char** text, char* pos) {
  char* value = nullptr;
  pos = readString(&value, pos);
  if (pos == nullptr) return nullptr;
  fs_free(*text);
  *text = value;
  return pos;
}

char* read_replacing(any** a, char* pos) {
  any* value = nullptr;
  pos = readAny(&value, pos);
  if (pos == nullptr) return nullptr;
  freeAny(*a);
  *a = value;
  return pos;
}

char* read_replacing(int32_t* num, char* pos) { return readNum(num, pos); }

// A joined name text, split into a list that replaces an earlier one. The text is read where
// it lies and each name copied once; it ends at its first NUL, as a string read would.
char* read_names(char*** list, char** (*split)(const char*, size_t), char* pos) {
  any view;
  pos = readAnyInPlace(&view, pos);
  if (pos == nullptr) return nullptr;
  free_list(*list);
  *list = split(view.bytes, strnlen(view.bytes, view.size));
  return pos;
}

// The optional identification elements of the two init APDUs, to the end of the Z39.50 part.
template <typename Init>
char* read_identification(Init* init, char* pos) {
  while (in_part(pos)) {
    switch (peekTag(pos)) {
      case DT_IDAuthentication: pos = read_replacing(&init->IDAuthentication, pos); break;
      case DT_ImplementationID: pos = read_replacing(&init->ImplementationID, pos); break;
      case DT_ImplementationName: pos = read_replacing(&init->ImplementationName, pos); break;
      case DT_ImplementationVersion: pos = read_replacing(&init->ImplementationVersion, pos); break;
      case DT_ReferenceID: pos = read_replacing(&init->ReferenceID, pos); break;
      default: return nullptr;
    }
  }
  return pos;
}

// The fixed fields shared by the two init APDUs, after PDU type (and Result).
template <typename Init>
char* read_init_fixed(Init* init, char* pos) {
  uint32_t* flags[5] = {&init->willSearch, &init->willPresent, &init->willDelete, &init->supportAccessControl,
                        &init->supportResourceControl};
  pos = read_options(flags, skip_bit_map(pos));
  pos = readNum(&init->PreferredMessageSize, pos);
  return readNum(&init->MaximumRecordSize, pos);
}

// The optional elements of a search request's Z39.50 part.
char* read_search_options(SearchAPDU* rec, char* pos) {
  while (in_part(pos)) {
    switch (peekTag(pos)) {
      case DT_ResultSetName: pos = read_replacing(&rec->ResultSetName, pos); break;
      case DT_QueryType: pos = read_replacing(&rec->QueryType, pos); break;
      case DT_ReferenceID: pos = read_replacing(&rec->ReferenceID, pos); break;
      case DT_DatabaseNames: pos = read_names(&rec->DatabaseNames, split_databases, pos); break;
      case DT_ElementSetNames: pos = read_names(&rec->ElementSetNames, split_element_sets, pos); break;
      default: return nullptr;
    }
  }
  return pos;
}

// The query of a search request after its Z39.50 part: for query type "1" the Query element,
// otherwise the search information block; nothing when the message ends there.
char* read_search_query(SearchAPDU* rec, char* pos) {
  if (pos == nullptr || at_message_end(pos)) return pos;
  bool typeOne = rec->QueryType != nullptr && strcmp(rec->QueryType, "1") == 0;
  if (!typeOne) return readSearchInfo(&rec->Query, pos);
  if (peekTag(pos) != DT_Query) return nullptr;
  any* q = nullptr;
  pos = readAny(&q, pos);
  rec->Query = q;
  return pos;
}

// The optional elements of a search response's Z39.50 part.
char* read_response_options(SearchResponseAPDU* rec, char* pos) {
  while (in_part(pos)) {
    switch (peekTag(pos)) {
      case DT_ResultSetStatus: pos = read_replacing(&rec->ResultSetStatus, pos); break;
      case DT_PresentStatus: pos = read_replacing(&rec->PresentStatus, pos); break;
      case DT_ReferenceID: pos = read_replacing(&rec->ReferenceID, pos); break;
      default: return nullptr;
    }
  }
  return pos;
}

// Runs a reader with the bound set to `end`, restoring the previous bound afterwards.
template <typename Record>
char* with_end(char* (*reader)(Record**, char*), Record** out, char* buffer, char* end) {
  char* previous = setReaderEnd(end);
  char* pos = reader(out, buffer);
  setReaderEnd(previous);
  return pos;
}

}  // namespace

// ---- make and free --------------------------------------------------------------------------------------------

InitAPDU* makeInitAPDU(uint32_t search, uint32_t present, uint32_t deleteIt, uint32_t accessControl,
                       uint32_t resourceControl, int32_t prefSize, int32_t maxMsgSize, const char* auth, const char* id,
                       const char* name, const char* version, const any* refID, void* userInfo) {
  InitAPDU* init = static_cast<InitAPDU*>(fs_malloc(sizeof(InitAPDU)));
  init->PDUType = initAPDU;
  init->willSearch = search;
  init->willPresent = present;
  init->willDelete = deleteIt;
  init->supportAccessControl = accessControl;
  init->supportResourceControl = resourceControl;
  init->PreferredMessageSize = prefSize;
  init->MaximumRecordSize = maxMsgSize;
  init->IDAuthentication = s_strdup(auth);
  init->ImplementationID = s_strdup(id);
  init->ImplementationName = s_strdup(name);
  init->ImplementationVersion = s_strdup(version);
  init->ReferenceID = duplicateAny(refID);
  init->UserInformationField = userInfo;
  return init;
}

void freeInitAPDU(InitAPDU* init) {
  if (init == nullptr) return;
  fs_free(init->IDAuthentication);
  fs_free(init->ImplementationID);
  fs_free(init->ImplementationName);
  fs_free(init->ImplementationVersion);
  freeAny(init->ReferenceID);
  fs_free(init);
}

InitResponseAPDU* makeInitResponseAPDU(uint32_t result, uint32_t search, uint32_t present, uint32_t deleteIt,
                                       uint32_t accessControl, uint32_t resourceControl, int32_t prefSize,
                                       int32_t maxMsgSize, const char* auth, const char* id, const char* name,
                                       const char* version, const any* refID, void* userInfo) {
  InitResponseAPDU* init = static_cast<InitResponseAPDU*>(fs_malloc(sizeof(InitResponseAPDU)));
  init->PDUType = initResponseAPDU;
  init->Result = result;
  init->willSearch = search;
  init->willPresent = present;
  init->willDelete = deleteIt;
  init->supportAccessControl = accessControl;
  init->supportResourceControl = resourceControl;
  init->PreferredMessageSize = prefSize;
  init->MaximumRecordSize = maxMsgSize;
  init->IDAuthentication = s_strdup(auth);
  init->ImplementationID = s_strdup(id);
  init->ImplementationName = s_strdup(name);
  init->ImplementationVersion = s_strdup(version);
  init->ReferenceID = duplicateAny(refID);
  init->UserInformationField = userInfo;
  return init;
}

void freeInitResponseAPDU(InitResponseAPDU* init) {
  if (init == nullptr) return;
  fs_free(init->IDAuthentication);
  fs_free(init->ImplementationID);
  fs_free(init->ImplementationName);
  fs_free(init->ImplementationVersion);
  freeAny(init->ReferenceID);
  fs_free(init);
}

SearchAPDU* makeSearchAPDU(int32_t small, int32_t large, int32_t medium, uint32_t replace, const char* name,
                           const char* const* databases, const char* type, const char* const* elements,
                           const any* refID, void* queryInfo) {
  SearchAPDU* query = static_cast<SearchAPDU*>(fs_malloc(sizeof(SearchAPDU)));
  *query = searchAPDUOf(small, large, medium, replace, name, databases, type, elements, refID, queryInfo);
  query->ResultSetName = s_strdup(name);
  query->DatabaseNames = copy_list(databases);
  query->QueryType = s_strdup(type);
  query->ElementSetNames = copy_list(elements);
  query->ReferenceID = duplicateAny(refID);
  return query;
}

SearchAPDU searchAPDUOf(int32_t small, int32_t large, int32_t medium, uint32_t replace, const char* name,
                        const char* const* databases, const char* type, const char* const* elements, const any* refID,
                        void* queryInfo) {
  SearchAPDU query = {};
  query.PDUType = searchAPDU;
  query.SmallSetUpperBound = small;
  query.LargeSetLowerBound = large;
  query.MediumSetPresentNumber = medium;
  query.ReplaceIndicator = replace;
  query.ResultSetName = const_cast<char*>(name);
  query.DatabaseNames = borrow_list(databases);
  query.QueryType = const_cast<char*>(type);
  query.ElementSetNames = borrow_list(elements);
  query.ReferenceID = const_cast<any*>(refID);
  query.Query = queryInfo;
  return query;
}

void freeSearchAPDU(SearchAPDU* query) {
  if (query == nullptr) return;
  fs_free(query->ResultSetName);
  free_list(query->DatabaseNames);
  fs_free(query->QueryType);
  free_list(query->ElementSetNames);
  freeAny(query->ReferenceID);
  fs_free(query);
}

SearchResponseAPDU* makeSearchResponseAPDU(int32_t result, int32_t count, int32_t recordsReturned, int32_t nextPos,
                                           int32_t resultStatus, int32_t presentStatus, const any* refID,
                                           void* records) {
  SearchResponseAPDU* response = static_cast<SearchResponseAPDU*>(fs_malloc(sizeof(SearchResponseAPDU)));
  *response =
      searchResponseAPDUOf(result, count, recordsReturned, nextPos, resultStatus, presentStatus, refID, records);
  response->ReferenceID = duplicateAny(refID);
  return response;
}

SearchResponseAPDU searchResponseAPDUOf(int32_t result, int32_t count, int32_t recordsReturned, int32_t nextPos,
                                        int32_t resultStatus, int32_t presentStatus, const any* refID, void* records) {
  SearchResponseAPDU response = {};
  response.PDUType = searchResponseAPDU;
  response.SearchStatus = result;
  response.ResultCount = count;
  response.NumberOfRecordsReturned = recordsReturned;
  response.NextResultSetPosition = nextPos;
  response.ResultSetStatus = resultStatus;
  response.PresentStatus = presentStatus;
  response.ReferenceID = const_cast<any*>(refID);
  response.DatabaseDiagnosticRecords = records;
  return response;
}

void freeSearchResponseAPDU(SearchResponseAPDU* queryResponse) {
  if (queryResponse == nullptr) return;
  freeAny(queryResponse->ReferenceID);
  fs_free(queryResponse);
}

// ---- writers ----------------------------------------------------------------------------------------------------

char* writeInitAPDU(InitAPDU* init, char* buffer, long* len) {
  if (init->PreferredMessageSize == -1 || init->MaximumRecordSize == -1) return fail_write(len);
  char* pos = begin_apdu(buffer, len);
  pos = writePDUType(init->PDUType, pos, len);
  pos = writeProtocolVersion(pos, len);
  pos = write_options(init->willSearch, init->willPresent, init->willDelete, init->supportAccessControl,
                      init->supportResourceControl, pos, len);
  pos = writeNum(init->PreferredMessageSize, DT_PreferredMessageSize, pos, len);
  pos = writeNum(init->MaximumRecordSize, DT_MaximumRecordSize, pos, len);
  pos = write_identification(init->IDAuthentication, init->ImplementationID, init->ImplementationName,
                             init->ImplementationVersion, init->ReferenceID, pos, len);
  pos = end_apdu(buffer, pos, len);
  if (pos == nullptr || init->UserInformationField == nullptr) return pos;
  return writeInitInfo(init, pos, len);
}

char* writeInitInfo(InitAPDU* init, char* buffer, long* len) {
  (void)init;
  (void)len;
  return buffer;
}

char* writeInitResponseAPDU(InitResponseAPDU* init, char* buffer, long* len) {
  if (init->PreferredMessageSize == -1 || init->MaximumRecordSize == -1) return fail_write(len);
  char* pos = begin_apdu(buffer, len);
  pos = writePDUType(init->PDUType, pos, len);
  pos = writeBoolean(init->Result, pos, len);
  pos = writeProtocolVersion(pos, len);
  pos = write_options(init->willSearch, init->willPresent, init->willDelete, init->supportAccessControl,
                      init->supportResourceControl, pos, len);
  pos = writeNum(init->PreferredMessageSize, DT_PreferredMessageSize, pos, len);
  pos = writeNum(init->MaximumRecordSize, DT_MaximumRecordSize, pos, len);
  pos = write_identification(init->IDAuthentication, init->ImplementationID, init->ImplementationName,
                             init->ImplementationVersion, init->ReferenceID, pos, len);
  pos = end_apdu(buffer, pos, len);
  if (pos == nullptr || init->UserInformationField == nullptr) return pos;
  return writeInitResponseInfo(init, pos, len);
}

char* writeSearchAPDU(SearchAPDU* query, char* buffer, long* len) { return write_search(query, buffer, len, true); }

char* writeSearchAPDU2(SearchAPDU* query, char* buffer, long* len) { return write_search(query, buffer, len, false); }

char* writeSearchResponseAPDU(SearchResponseAPDU* queryResponse, char* buffer, long* len) {
  char* pos = begin_apdu(buffer, len);
  pos = writePDUType(queryResponse->PDUType, pos, len);
  pos = writeBinaryInteger(queryResponse->SearchStatus, 1, pos, len);
  pos = writeBinaryInteger(queryResponse->ResultCount, COUNT_SIZE, pos, len);
  pos = writeBinaryInteger(queryResponse->NumberOfRecordsReturned, COUNT_SIZE, pos, len);
  pos = writeBinaryInteger(queryResponse->NextResultSetPosition, COUNT_SIZE, pos, len);
  pos = writeNum(queryResponse->ResultSetStatus, DT_ResultSetStatus, pos, len);
  pos = writeNum(queryResponse->PresentStatus, DT_PresentStatus, pos, len);
  pos = writeAny(queryResponse->ReferenceID, DT_ReferenceID, pos, len);
  pos = end_apdu(buffer, pos, len);
  if (pos == nullptr || queryResponse->DatabaseDiagnosticRecords == nullptr) return pos;
  return writeSearchResponseInfo(queryResponse, pos, len);
}

// ---- readers -----------------------------------------------------------------------------------------------------

char* readInitAPDU(InitAPDU** init, char* buffer) {
  InitAPDU* rec = makeInitAPDU(0, 0, 0, 0, 0, -1, -1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  char* outer = nullptr;
  char* pos = begin_z_part(&rec->PDUType, buffer, outer);
  pos = read_init_fixed(rec, pos);
  pos = end_z_part(read_identification(rec, pos), outer);
  if (pos == nullptr) {
    freeInitAPDU(rec);
    return nullptr;
  }
  *init = rec;
  return pos;
}

char* readInitAPDU(InitAPDU** init, char* buffer, char* end) { return with_end(readInitAPDU, init, buffer, end); }

char* readInitResponseAPDU(InitResponseAPDU** init, char* buffer) {
  InitResponseAPDU* rec =
      makeInitResponseAPDU(0, 0, 0, 0, 0, 0, -1, -1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  char* outer = nullptr;
  char* pos = begin_z_part(&rec->PDUType, buffer, outer);
  pos = readBoolean(&rec->Result, pos);
  pos = read_init_fixed(rec, pos);
  pos = end_z_part(read_identification(rec, pos), outer);
  if (pos != nullptr && at_message_end(pos))
    rec->UserInformationField = makeWAISInitResponse(-1, -1, nullptr, nullptr, nullptr, nullptr);
  else
    pos = readInitResponseInfo(&rec->UserInformationField, pos);
  if (pos == nullptr) {
    freeInitResponseAPDU(rec);
    return nullptr;
  }
  *init = rec;
  return pos;
}

char* readInitResponseAPDU(InitResponseAPDU** init, char* buffer, char* end) {
  return with_end(readInitResponseAPDU, init, buffer, end);
}

char* readSearchAPDU(SearchAPDU** query, char* buffer) {
  SearchAPDU* rec = makeSearchAPDU(0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  char* outer = nullptr;
  char* pos = begin_z_part(&rec->PDUType, buffer, outer);
  pos = readBinaryInteger(&rec->SmallSetUpperBound, COUNT_SIZE, pos);
  pos = readBinaryInteger(&rec->LargeSetLowerBound, COUNT_SIZE, pos);
  pos = readBinaryInteger(&rec->MediumSetPresentNumber, COUNT_SIZE, pos);
  pos = readBoolean(&rec->ReplaceIndicator, pos);
  pos = end_z_part(read_search_options(rec, pos), outer);
  pos = read_search_query(rec, pos);
  if (pos == nullptr) {
    freeSearchAPDU(rec);
    return nullptr;
  }
  *query = rec;
  return pos;
}

char* readSearchAPDU(SearchAPDU** query, char* buffer, char* end) {
  return with_end(readSearchAPDU, query, buffer, end);
}

char* readSearchResponseAPDU(SearchResponseAPDU** queryResponse, char* buffer) {
  SearchResponseAPDU* rec = makeSearchResponseAPDU(0, 0, 0, 0, -1, -1, nullptr, nullptr);
  char* outer = nullptr;
  char* pos = begin_z_part(&rec->PDUType, buffer, outer);
  pos = readBinaryInteger(&rec->SearchStatus, 1, pos);
  pos = readBinaryInteger(&rec->ResultCount, COUNT_SIZE, pos);
  pos = readBinaryInteger(&rec->NumberOfRecordsReturned, COUNT_SIZE, pos);
  pos = readBinaryInteger(&rec->NextResultSetPosition, COUNT_SIZE, pos);
  pos = end_z_part(read_response_options(rec, pos), outer);
  if (pos != nullptr && at_message_end(pos))
    rec->DatabaseDiagnosticRecords =
        makeWAISSearchResponse(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  else
    pos = readSearchResponseInfo(&rec->DatabaseDiagnosticRecords, pos);
  if (pos == nullptr) {
    freeSearchResponseAPDU(rec);
    return nullptr;
  }
  *queryResponse = rec;
  return pos;
}

char* readSearchResponseAPDU(SearchResponseAPDU** queryResponse, char* buffer, char* end) {
  return with_end(readSearchResponseAPDU, queryResponse, buffer, end);
}
