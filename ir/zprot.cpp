// zprot.cpp: the four Z39.50 APDUs: making and freeing their records, writing them (2-byte length,
// PDU type, fixed fields, optional elements, then the WAIS user information) and reading them
// back inside the received message.
#include "ir/zprot.h"

#include <cstring>

#include "ir/cutil.h"
#include "ir/wprot.h"

namespace {

constexpr char NAME_SEPARATOR = 0x1F;   // between database names; before an element-set name
constexpr char PAIR_SEPARATOR = 0x1E;   // between (database, element set) pairs
constexpr uint32_t APDU_LENGTH_SIZE = 2;
constexpr uint32_t MAX_Z3950_PART = 0xFFFF;
constexpr uint32_t COUNT_SIZE = 3;      // the search APDUs' untagged counts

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

char** append_text(char** list, const char* begin, size_t n) {
  char* text = static_cast<char*>(fs_malloc(n + 1));
  if (n > 0) memcpy(text, begin, n);
  return reinterpret_cast<char**>(appendToList(reinterpret_cast<void**>(list), text));
}

// Appends n bytes to a growing text (kept NUL-terminated).
void add_text(char*& text, size_t& used, const char* bytes, size_t n) {
  text = static_cast<char*>(fs_realloc(text, used + n + 1));
  if (n > 0) memcpy(text + used, bytes, n);
  used += n;
  text[used] = '\0';
}

// The database names joined with 0x1F between them; NULL for no list.
char* join_databases(char* const* names) {
  if (names == nullptr || names[0] == nullptr) return nullptr;
  char* text = nullptr;
  size_t used = 0;
  for (size_t i = 0; names[i] != nullptr; i++) {
    if (i > 0) add_text(text, used, &NAME_SEPARATOR, 1);
    add_text(text, used, names[i], strlen(names[i]));
  }
  return text;
}

// One name e: 0x1F e. Pairs (d1, e1, d2, e2, ...): d1 0x1F e1, then 0x1E d 0x1F e for each
// further pair (a last name without its partner gets an empty element-set name).
char* join_element_sets(char* const* names) {
  if (names == nullptr || names[0] == nullptr) return nullptr;
  char* text = nullptr;
  size_t used = 0;
  if (names[1] == nullptr) {
    add_text(text, used, &NAME_SEPARATOR, 1);
    add_text(text, used, names[0], strlen(names[0]));
    return text;
  }
  for (size_t i = 0; names[i] != nullptr; i += 2) {
    if (i > 0) add_text(text, used, &PAIR_SEPARATOR, 1);
    add_text(text, used, names[i], strlen(names[i]));
    add_text(text, used, &NAME_SEPARATOR, 1);
    if (names[i + 1] == nullptr) break;
    add_text(text, used, names[i + 1], strlen(names[i + 1]));
  }
  return text;
}

char** split_databases(const char* text) {
  char** list = nullptr;
  const char* p = text;
  for (;;) {
    const char* q = strchr(p, NAME_SEPARATOR);
    size_t n = q == nullptr ? strlen(p) : static_cast<size_t>(q - p);
    list = append_text(list, p, n);
    if (q == nullptr) return list;
    p = q + 1;
  }
}

char** split_element_sets(const char* text) {
  if (text[0] == NAME_SEPARATOR) return append_text(nullptr, text + 1, strlen(text + 1));
  char** list = nullptr;
  const char* p = text;
  for (;;) {
    const char* q = strchr(p, PAIR_SEPARATOR);
    size_t n = q == nullptr ? strlen(p) : static_cast<size_t>(q - p);
    const char* cut = static_cast<const char*>(memchr(p, NAME_SEPARATOR, n));
    size_t d = cut == nullptr ? n : static_cast<size_t>(cut - p);
    list = append_text(list, p, d);
    list = cut == nullptr ? append_text(list, "", 0) : append_text(list, cut + 1, n - d - 1);
    if (q == nullptr) return list;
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

char* write_options(uint32_t search, uint32_t present, uint32_t deleteIt, uint32_t access, uint32_t resource,
                    char* pos, long* len) {
  bit_map* options = makeBitMap(5, search, present, deleteIt, access, resource);
  pos = writeBitMap(options, DT_Options, pos, len);
  freeBitMap(options);
  return pos;
}

char* write_identification(const char* auth, const char* id, const char* name, const char* version,
                           const any* refID, char* pos, long* len) {
  pos = writeString(auth, DT_IDAuthentication, pos, len);
  pos = writeString(id, DT_ImplementationID, pos, len);
  pos = writeString(name, DT_ImplementationName, pos, len);
  pos = writeString(version, DT_ImplementationVersion, pos, len);
  return writeAny(refID, DT_ReferenceID, pos, len);
}

char* write_search(SearchAPDU* query, char* buffer, long* len, bool withElementSets) {
  char* pos = begin_apdu(buffer, len);
  char* databases = join_databases(query->DatabaseNames);
  char* elements = withElementSets ? join_element_sets(query->ElementSetNames) : nullptr;
  pos = writePDUType(query->PDUType, pos, len);
  pos = writeBinaryInteger(query->SmallSetUpperBound, COUNT_SIZE, pos, len);
  pos = writeBinaryInteger(query->LargeSetLowerBound, COUNT_SIZE, pos, len);
  pos = writeBinaryInteger(query->MediumSetPresentNumber, COUNT_SIZE, pos, len);
  pos = writeBoolean(query->ReplaceIndicator, pos, len);
  pos = writeString(query->ResultSetName, DT_ResultSetName, pos, len);
  pos = writeString(databases, DT_DatabaseNames, pos, len);
  pos = writeString(query->QueryType, DT_QueryType, pos, len);
  pos = writeString(elements, DT_ElementSetNames, pos, len);
  pos = writeAny(query->ReferenceID, DT_ReferenceID, pos, len);
  fs_free(databases);
  fs_free(elements);
  pos = end_apdu(buffer, pos, len);
  if (pos == nullptr || query->Query == nullptr) return pos;
  return writeSearchInfo(query, pos, len);
}

// ---- reading ------------------------------------------------------------------------------------------------

// Reads the options bit map into the five flags.
char* read_options(uint32_t* flags[5], char* pos) {
  bit_map* options = nullptr;
  pos = readBitMap(&options, pos);
  if (pos == nullptr) return nullptr;
  for (int32_t i = 0; i < 5; i++) *flags[i] = bitAtPos(i, options);
  freeBitMap(options);
  return pos;
}

char* skip_bit_map(char* pos) {
  bit_map* bm = nullptr;
  pos = readBitMap(&bm, pos);
  freeBitMap(bm);
  return pos;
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

// The optional identification elements of the two init APDUs, up to the end of the Z39.50 part.
template <typename Init>
char* read_identification(Init* init, char* pos, char* partEnd) {
  while (pos != nullptr && pos < partEnd) {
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
  pos = skip_bit_map(pos);
  pos = pos == nullptr ? nullptr : read_options(flags, pos);
  pos = pos == nullptr ? nullptr : readNum(&init->PreferredMessageSize, pos);
  return pos == nullptr ? nullptr : readNum(&init->MaximumRecordSize, pos);
}

// Reads L and the PDU type; sets partEnd to the end of the Z39.50 part, which must lie inside
// the message.
char* read_apdu_start(pdu_type* type, char*& partEnd, char* buffer) {
  int32_t length = 0;
  char* pos = readBinaryInteger(&length, APDU_LENGTH_SIZE, buffer);
  if (pos == nullptr || !readerHas(pos, static_cast<size_t>(length))) return nullptr;
  partEnd = pos + length;
  return readPDUType(type, pos);
}

// Runs a reader with the bound set to `end`, restoring the previous bound afterwards.
template <typename Record>
char* with_end(char* (*reader)(Record**, char*), Record** out, char* buffer, char* end) {
  char* previous = setReaderEnd(end);
  char* pos = reader(out, buffer);
  setReaderEnd(previous);
  return pos;
}

// True when the message ends at pos: the user information is then taken as empty.
bool at_message_end(const char* pos) { return pos == readerEnd(); }

}  // namespace

// ---- make and free --------------------------------------------------------------------------------------------

InitAPDU* makeInitAPDU(uint32_t search, uint32_t present, uint32_t deleteIt, uint32_t accessControl,
                       uint32_t resourceControl, int32_t prefSize, int32_t maxMsgSize, const char* auth,
                       const char* id, const char* name, const char* version, const any* refID,
                       void* userInfo) {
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
                        const char* const* databases, const char* type, const char* const* elements,
                        const any* refID, void* queryInfo) {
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
  *response = searchResponseAPDUOf(result, count, recordsReturned, nextPos, resultStatus, presentStatus, refID, records);
  response->ReferenceID = duplicateAny(refID);
  return response;
}

SearchResponseAPDU searchResponseAPDUOf(int32_t result, int32_t count, int32_t recordsReturned, int32_t nextPos,
                                        int32_t resultStatus, int32_t presentStatus, const any* refID,
                                        void* records) {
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
  char* partEnd = nullptr;
  char* pos = read_apdu_start(&rec->PDUType, partEnd, buffer);
  pos = pos == nullptr ? nullptr : read_init_fixed(rec, pos);
  pos = pos == nullptr ? nullptr : read_identification(rec, pos, partEnd);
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
  char* partEnd = nullptr;
  char* pos = read_apdu_start(&rec->PDUType, partEnd, buffer);
  pos = pos == nullptr ? nullptr : readBoolean(&rec->Result, pos);
  pos = pos == nullptr ? nullptr : read_init_fixed(rec, pos);
  pos = pos == nullptr ? nullptr : read_identification(rec, pos, partEnd);
  if (pos != nullptr && at_message_end(pos))
    rec->UserInformationField = makeWAISInitResponse(-1, -1, nullptr, nullptr, nullptr, nullptr);
  else if (pos != nullptr)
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
  char* partEnd = nullptr;
  char* pos = read_apdu_start(&rec->PDUType, partEnd, buffer);
  pos = pos == nullptr ? nullptr : readBinaryInteger(&rec->SmallSetUpperBound, COUNT_SIZE, pos);
  pos = pos == nullptr ? nullptr : readBinaryInteger(&rec->LargeSetLowerBound, COUNT_SIZE, pos);
  pos = pos == nullptr ? nullptr : readBinaryInteger(&rec->MediumSetPresentNumber, COUNT_SIZE, pos);
  pos = pos == nullptr ? nullptr : readBoolean(&rec->ReplaceIndicator, pos);
  while (pos != nullptr && pos < partEnd) {
    char* text = nullptr;
    switch (peekTag(pos)) {
      case DT_ResultSetName: pos = read_replacing(&rec->ResultSetName, pos); break;
      case DT_QueryType: pos = read_replacing(&rec->QueryType, pos); break;
      case DT_ReferenceID: pos = read_replacing(&rec->ReferenceID, pos); break;
      case DT_DatabaseNames:
        pos = readString(&text, pos);
        if (pos == nullptr) break;
        free_list(rec->DatabaseNames);
        rec->DatabaseNames = split_databases(text);
        break;
      case DT_ElementSetNames:
        pos = readString(&text, pos);
        if (pos == nullptr) break;
        free_list(rec->ElementSetNames);
        rec->ElementSetNames = split_element_sets(text);
        break;
      default: pos = nullptr;
    }
    fs_free(text);
  }
  bool typeOne = rec->QueryType != nullptr && strcmp(rec->QueryType, "1") == 0;
  if (pos != nullptr && !at_message_end(pos)) {
    if (typeOne && peekTag(pos) == DT_Query) {
      any* q = nullptr;
      pos = readAny(&q, pos);
      rec->Query = q;
    } else if (typeOne) {
      pos = nullptr;
    } else {
      pos = readSearchInfo(&rec->Query, pos);
    }
  }
  if (pos == nullptr) {
    freeSearchAPDU(rec);
    return nullptr;
  }
  *query = rec;
  return pos;
}

char* readSearchAPDU(SearchAPDU** query, char* buffer, char* end) { return with_end(readSearchAPDU, query, buffer, end); }

char* readSearchResponseAPDU(SearchResponseAPDU** queryResponse, char* buffer) {
  SearchResponseAPDU* rec = makeSearchResponseAPDU(0, 0, 0, 0, -1, -1, nullptr, nullptr);
  char* partEnd = nullptr;
  char* pos = read_apdu_start(&rec->PDUType, partEnd, buffer);
  pos = pos == nullptr ? nullptr : readBinaryInteger(&rec->SearchStatus, 1, pos);
  pos = pos == nullptr ? nullptr : readBinaryInteger(&rec->ResultCount, COUNT_SIZE, pos);
  pos = pos == nullptr ? nullptr : readBinaryInteger(&rec->NumberOfRecordsReturned, COUNT_SIZE, pos);
  pos = pos == nullptr ? nullptr : readBinaryInteger(&rec->NextResultSetPosition, COUNT_SIZE, pos);
  while (pos != nullptr && pos < partEnd) {
    switch (peekTag(pos)) {
      case DT_ResultSetStatus: pos = read_replacing(&rec->ResultSetStatus, pos); break;
      case DT_PresentStatus: pos = read_replacing(&rec->PresentStatus, pos); break;
      case DT_ReferenceID: pos = read_replacing(&rec->ReferenceID, pos); break;
      default: pos = nullptr;
    }
  }
  if (pos != nullptr && at_message_end(pos))
    rec->DatabaseDiagnosticRecords =
        makeWAISSearchResponse(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  else if (pos != nullptr)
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
