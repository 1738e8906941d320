// wprot.cpp: the WAIS information of the APDUs' user-information part: block framing, init
// response information, search information with document objects, the six document-record kinds
// and the search response information, written in place and read inside the received message.
#include "ir/wprot.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "ir/cutil.h"
#include "ir/panic.h"
#include "ir/zread.h"

// ---- block framing ---------------------------------------------------------------------------------------------

namespace {

constexpr uint32_t BODY_ESTIMATE = 3000;  // the body size every block's header reserve is made for

// Shared failure result of the block writers: a NULL position together with room 0. Returning both
// lets a chain of writes run on without a test after each step; begin_block and end_block turn the
// NULL into the failure of the whole block.
char* fail_write(long* len) {
  if (len != nullptr) *len = 0;
  return nullptr;
}

// Takes the header reserve from the room; returns where the body starts.
char* begin_block(data_tag tag, char* buffer, long* len, long& reserve) {
  // The body is written before its length is known, so room is set aside for the header of a
  // 3000-byte body and writeUserInfoHeader corrects the difference later. The caller keeps the
  // reserve and must hand the same value to end_block.
  reserve = userInfoTagSize(tag, BODY_ESTIMATE);
  // The room must cover the full reserve at this point, even when the final header turns out
  // shorter. A NULL buffer here is usually an earlier failed write being passed along.
  if (buffer == nullptr || len == nullptr || *len < reserve) return fail_write(len);
  *len -= reserve;
  // The reserved bytes before this position stay unwritten until end_block.
  return buffer + reserve;
}

// Closes what begin_block opened. bodyEnd is the result of the last body write, so a failure
// anywhere in the chain arrives here as NULL; otherwise the distance from blockStart covers
// reserve plus body, the infoSize that writeUserInfoHeader expects.
char* end_block(data_tag tag, char* blockStart, char* bodyEnd, long reserve, long* len) {
  if (bodyEnd == nullptr) return fail_write(len);
  return writeUserInfoHeader(tag, bodyEnd - blockStart, reserve, blockStart, len);
}

// One element of a block's body: its tag, where it starts (at the tag), where its value starts
// (just past the tag) and the end of the body.
struct Element {
  data_tag tag;
  char* at;
  char* value;
  const char* end;
};

// Reads a block's body element by element, with the reader bound narrowed to the end of the
// body, so that no element of the block can run past it; the bound in force before is
// restored afterwards. `element(const Element&)` reads the element and returns the position
// after it, or NULL for a tag it does not know.
template <typename Read>
char* read_block(char* buffer, Read element) {
  // The block's own tag is read just to get past it and is not compared here; which kind of block
  // starts at buffer is for the caller to know.
  data_tag tag;
  uint32_t size = 0;
  // Succeeds only when the size bytes of the body lie inside the bound in force, so bodyEnd below
  // cannot widen the reader's range.
  char* pos = readUserInfoHeader(&tag, &size, buffer);
  if (pos == nullptr) return nullptr;
  char* bodyEnd = pos + size;
  // The old bound is kept in a local variable, which is what lets blocks nest: a record block
  // inside a search response narrows the bound further and puts this block's bound back when it is
  // done.
  char* outer = setReaderEnd(bodyEnd);
  // An empty body runs no element and returns the position after the header, which is a success.
  // After a failed element pos is NULL and the loop ends.
  while (pos != nullptr && pos < bodyEnd) {
    Element e = {0, pos, nullptr, bodyEnd};
    e.value = zread::compressed(&e.tag, pos, bodyEnd);
    // Tag unreadable and tag refused by the callback end the same way, with NULL for the whole
    // block.
    pos = e.value == nullptr ? nullptr : element(e);
  }
  // Reached on failure as well, since the loop has no early return; leaving the narrowed bound in
  // place would make later reads outside this block fail.
  setReaderEnd(outer);
  return pos;
}

}  // namespace

// Bytes a block header takes: the tag and the compressed body length. begin_block calls it with
// the estimate, writeUserInfoHeader with the real length, and the difference is the distance the
// body has to move.
uint32_t userInfoTagSize(data_tag tag, uint32_t length) {
  return writtenTagSize(tag) + writtenCompressedIntSize(length);
}

// The room-0 test of the block start is not made here: a block that fills the room exactly is
// complete. A failed body is reported by its NULL end (end_block), or by a NULL buffer.
char* writeUserInfoHeader(data_tag tag, long infoSize, long estHeaderSize, char* buffer, long* len) {
  // infoSize counts from the block start and so includes the reserve. With 103 bytes and a reserve
  // of 3 the body is 100.
  long body = infoSize - estHeaderSize;
  // Tag and body length must both stay below 2^28. A negative body means infoSize was smaller than
  // the reserve it is said to contain.
  if (buffer == nullptr || len == nullptr || body < 0 || body >= 0x10000000 || tag >= 0x10000000)
    return fail_write(len);
  // From here real may be smaller than, equal to or larger than the reserve, depending on how many
  // bytes the true length needs.
  long real = userInfoTagSize(tag, static_cast<uint32_t>(body));
  // A header longer than the reserve pushes the body to the right, so the extra bytes must still
  // be available; this has to be tested before anything moves.
  if (real > estHeaderSize && *len < real - estHeaderSize) return fail_write(len);
  *len += estHeaderSize - real;
  // Source and destination overlap, hence memmove. With a reserve of 3, a real header of 2 and a
  // body of 100, the bytes go from buffer + 3 to buffer + 2, the room grows by 1 and the result is
  // buffer + 102. The move must come before the header is written, because a longer header would
  // overwrite the first body bytes.
  if (real != estHeaderSize && body > 0) memmove(buffer + real, buffer + estHeaderSize, static_cast<size_t>(body));
  long room = real;  // the reserve (and any widening) already covers the header
  // The header is charged to the local room; charging *len would count it twice, as begin_block
  // has already taken the reserve from it.
  char* pos = writeTag(tag, buffer, &room);
  writeCompressedInteger(static_cast<uint32_t>(body), pos, &room);
  return buffer + real + body;
}

// Reads a tag and a body length and returns the start of the body. The outputs are set after the
// check that the body is inside the reader's bound, so a failed call leaves *tag and *num as they
// were.
char* readUserInfoHeader(data_tag* tag, uint32_t* num, char* buffer) {
  data_tag t;
  uint32_t n = 0;
  char* pos = readCompressedInteger(&n, readTag(&t, buffer));
  // The length comes from the message, so it must be checked against the bytes present before
  // read_block adds it to a pointer.
  if (!readerHas(pos, n)) return nullptr;
  *tag = t;
  *num = n;
  return pos;
}

// ---- init response information -------------------------------------------------------------------------------

namespace {

// The value of a text element (after its tag), replacing an earlier value of the element.
char* read_text(char** text, char* value, const char* end) {
  // The new text is read into a local first. If that fails the earlier value stays in place for
  // the record's free function; if it succeeds the earlier one is released, so with a repeated
  // element the last one counts and nothing leaks.
  char* copy = nullptr;
  char* pos = zread::text(&copy, value, end);
  if (pos == nullptr) return nullptr;
  if (*text != nullptr) fs_free(*text);
  *text = copy;
  return pos;
}

}  // namespace

// Stores the pointers as given, without copying the texts. A record that will go to
// freeWAISInitResponse must therefore be given texts that fs_free can release, not literals.
WAISInitResponse* makeWAISInitResponse(int32_t chunkCode, int32_t chunkIDLength, char* chunkMarker,
                                       char* highlightMarker, char* deHighlightMarker, char* newlineCharacters) {
  WAISInitResponse* init = static_cast<WAISInitResponse*>(fs_malloc(sizeof(WAISInitResponse)));
  init->ChunkCode = chunkCode;
  init->ChunkIDLength = chunkIDLength;
  init->ChunkMarker = chunkMarker;
  init->HighlightMarker = highlightMarker;
  init->DeHighlightMarker = deHighlightMarker;
  init->NewlineCharacters = newlineCharacters;
  return init;
}

// Releases the record together with its four texts; none of them may be used or freed by the
// caller afterwards.
void freeWAISInitResponse(WAISInitResponse* init) {
  if (init == nullptr) return;
  fs_free(init->ChunkMarker);
  fs_free(init->HighlightMarker);
  fs_free(init->DeHighlightMarker);
  fs_free(init->NewlineCharacters);
  fs_free(init);
}

// Writes the user information attached to an init response as one block. The result is the
// position after it, or NULL with room 0 when it does not fit.
char* writeInitResponseInfo(InitResponseAPDU* init, char* buffer, long* len) {
  WAISInitResponse* info = static_cast<WAISInitResponse*>(init->UserInformationField);
  // No information attached is not an error: nothing is written and the room is unchanged, so the
  // caller goes on at the same position.
  if (info == nullptr) return buffer;
  long reserve = 0;
  // buffer keeps pointing at the block start while pos moves through the body; end_block needs
  // both.
  char* pos = begin_block(DT_UserInformationLength, buffer, len, reserve);
  pos = writeNum(info->ChunkCode, DT_ChunkCode, pos, len);
  pos = writeNum(info->ChunkIDLength, DT_ChunkIDLength, pos, len);
  pos = writeString(info->ChunkMarker, DT_ChunkMarker, pos, len);
  pos = writeString(info->HighlightMarker, DT_HighlightMarker, pos, len);
  pos = writeString(info->DeHighlightMarker, DT_DeHighlightMarker, pos, len);
  pos = writeString(info->NewlineCharacters, DT_NewlineCharacters, pos, len);
  return end_block(DT_UserInformationLength, buffer, pos, reserve, len);
}

// Reads the block into a new record, which the caller owns and releases with freeWAISInitResponse.
// *info is set on success only.
char* readInitResponseInfo(void** info, char* buffer) {
  // Elements may be missing from the message; their fields keep these starting values, -1 for
  // numbers and NULL for texts.
  WAISInitResponse* r = makeWAISInitResponse(-1, -1, nullptr, nullptr, nullptr, nullptr);
  char* pos = read_block(buffer, [r](const Element& e) -> char* {
    switch (e.tag) {
      case DT_ChunkCode: return zread::number(&r->ChunkCode, e.value, e.end);
      case DT_ChunkIDLength: return zread::number(&r->ChunkIDLength, e.value, e.end);
      case DT_ChunkMarker: return read_text(&r->ChunkMarker, e.value, e.end);
      case DT_HighlightMarker: return read_text(&r->HighlightMarker, e.value, e.end);
      case DT_DeHighlightMarker: return read_text(&r->DeHighlightMarker, e.value, e.end);
      case DT_NewlineCharacters: return read_text(&r->NewlineCharacters, e.value, e.end);
      // An unknown element fails the whole block; it is not skipped.
      default: return nullptr;
    }
  });
  if (pos == nullptr) {
    // The record may be half filled here, with texts read before the failing element, so it needs
    // the full release and not a plain fs_free.
    freeWAISInitResponse(r);
    return nullptr;
  }
  *info = r;
  return pos;
}

// ---- search information and document objects -------------------------------------------------------------------

namespace {

// Releases a NULL-terminated list of texts, first the texts and then the array. A NULL list skips
// the loop.
void free_texts(char** list) {
  if (list != nullptr)
    for (size_t i = 0; list[i] != nullptr; i++) fs_free(list[i]);
  fs_free(list);
}

// The same for lists of records: release must be the full free function of the record type, since
// the array alone knows nothing of what the records own.
template <typename T>
void free_records(T** list, void (*release)(T*)) {
  if (list != nullptr)
    for (size_t i = 0; list[i] != nullptr; i++) release(list[i]);
  fs_free(list);
}

// The typed view of a list being built (NULL while it is empty).
template <typename T>
T** items_of(const ListBuilder& list) {
  // The builder does not carry the element type, so T must be the type that was handed to
  // addToList for this list; the compiler cannot check it.
  return reinterpret_cast<T**>(list.items);
}

// Being noreturn, this lets the default case of writeDocObj end without a return value.
[[noreturn]] void unknown_chunk(const DocObj* doc) {
  panic("Implementation error: unknown chuck type %ld", static_cast<long>(doc->ChunkCode));
}

// Common part of the makers. docID and type are stored, not copied. The two positions are not set
// here: the caller fills them in, or relies on fs_malloc handing out zeroed memory.
DocObj* new_doc_obj(any* docID, char* type, int32_t code) {
  DocObj* doc = static_cast<DocObj*>(fs_malloc(sizeof(DocObj)));
  doc->DocumentID = docID;
  doc->Type = type;
  doc->ChunkCode = code;
  return doc;
}

// The chunk code and the two positions of an object that names a part of a document, read by
// position: numbers for byte and line ranges, any values for paragraphs; any other code fails.
char* read_part(DocObj* doc, char* pos) {
  // The caller starts ChunkCode at -1, which is no valid code, so when no code can be read into it
  // the switch falls to the default and the object is refused.
  pos = readNum(&doc->ChunkCode, pos);
  switch (doc->ChunkCode) {
    case CT_byte:
    case CT_line:
      // -1 marks a position as not set, the same value that writeDocObj refuses to write.
      doc->ChunkStart.Pos = -1;
      doc->ChunkEnd.Pos = -1;
      pos = readNum(&doc->ChunkStart.Pos, pos);
      return readNum(&doc->ChunkEnd.Pos, pos);
    // The ids read here belong to the object; freeDocObj releases them because the code is
    // CT_paragraph.
    case CT_paragraph: pos = readAny(&doc->ChunkStart.ID, pos); return readAny(&doc->ChunkEnd.ID, pos);
    default: return nullptr;
  }
}

// One document object; its optional Type is looked for only inside the bound in force (the
// body of the block that holds it).
char* read_doc_obj(DocObj** out, char* buffer) {
  // The first tag decides the form: DT_DocumentID stands for a whole document, DT_DocumentIDChunk
  // announces that a chunk code and two positions follow. Another tag is refused before anything
  // is allocated.
  data_tag first = peekTag(buffer);
  if (first != DT_DocumentID && first != DT_DocumentIDChunk) return nullptr;
  // A part starts with code -1 until read_part has read the real one, so a half-read object is not
  // taken for a whole document.
  DocObj* doc = new_doc_obj(nullptr, nullptr, first == DT_DocumentID ? CT_document : -1);
  char* pos = readAny(&doc->DocumentID, buffer);
  if (peekTag(pos) == DT_TYPE) pos = readString(&doc->Type, pos);
  // read_part reads by position, so it has to come after the optional Type, in the order in which
  // writeDocObj writes the elements.
  if (first == DT_DocumentIDChunk) pos = read_part(doc, pos);
  // One test serves the whole chain of reads above. The object may hold an id and a type by now,
  // so it is released in full.
  if (pos == nullptr) {
    freeDocObj(doc);
    return nullptr;
  }
  *out = doc;
  return pos;
}

}  // namespace

// Takes the pointers as they are; who must release them depends on which of the two free functions
// below is used. The text list is kept in the record alone: writeSearchInfo does not send it and
// readSearchInfo leaves it NULL.
WAISSearch* makeWAISSearch(char* seedWords, DocObj** docs, char** textList, int32_t dateFactor, char* beginDateRange,
                           char* endDateRange, int32_t maxDocsRetrieved) {
  WAISSearch* query = static_cast<WAISSearch*>(fs_malloc(sizeof(WAISSearch)));
  query->SeedWords = seedWords;
  query->Docs = docs;
  query->TextList = textList;
  query->DateFactor = dateFactor;
  query->BeginDateRange = beginDateRange;
  query->EndDateRange = endDateRange;
  query->MaxDocumentsRetrieved = maxDocsRetrieved;
  return query;
}

// Releases the record and nothing it points to, for a query built around words and objects that
// the caller still owns.
void CSTFreeWAISSearch(WAISSearch* query) { fs_free(query); }

// Releases the query with its texts, its document objects and what they own. It suits queries made
// by readSearchInfo, where everything was allocated for the record.
void freeWAISSearch(WAISSearch* query) {
  if (query == nullptr) return;
  fs_free(query->SeedWords);
  freeDocObjList(query->Docs);
  free_texts(query->TextList);
  fs_free(query->BeginDateRange);
  fs_free(query->EndDateRange);
  fs_free(query);
}

DocObj* makeDocObjUsingWholeDocument(any* docID, char* type) { return new_doc_obj(docID, type, CT_document); }

// Unlike the other makers this one duplicates the type, so the caller keeps its own string and a
// literal is acceptable. freeDocObj releases the copy; CSTFreeDocObj does not. The docID is stored
// without copying, as elsewhere.
DocObj* makeDocObjUsingBytes(any* docID, const char* type, int32_t start, int32_t end) {
  DocObj* doc = new_doc_obj(docID, s_strdup(type), CT_byte);
  doc->ChunkStart.Pos = start;
  doc->ChunkEnd.Pos = end;
  return doc;
}

// Keeps the caller's type pointer, so a string that must not be freed may be passed only if the
// object is later released with CSTFreeDocObj. A start or end of -1 makes the object impossible to
// write.
DocObj* makeDocObjUsingLines(any* docID, char* type, int32_t start, int32_t end) {
  DocObj* doc = new_doc_obj(docID, type, CT_line);
  doc->ChunkStart.Pos = start;
  doc->ChunkEnd.Pos = end;
  return doc;
}

// Paragraph ends are ids, not numbers. The object keeps the two pointers, and freeDocObj releases
// them along with the docID.
DocObj* makeDocObjUsingParagraphs(any* docID, char* type, any* start, any* end) {
  DocObj* doc = new_doc_obj(docID, type, CT_paragraph);
  doc->ChunkStart.ID = start;
  doc->ChunkEnd.ID = end;
  return doc;
}

// Releases the object alone; id, type and paragraph ids stay with the caller.
void CSTFreeDocObj(DocObj* doc) { fs_free(doc); }

void freeDocObj(DocObj* doc) {
  if (doc == nullptr) return;
  freeAny(doc->DocumentID);
  fs_free(doc->Type);
  // The chunk code tells how the positions are held. For byte and line ranges they are numbers,
  // and treating them as pointers here would free arbitrary addresses.
  if (doc->ChunkCode == CT_paragraph) {
    freeAny(doc->ChunkStart.ID);
    freeAny(doc->ChunkEnd.ID);
  }
  fs_free(doc);
}

void freeDocObjList(DocObj** docs) { free_records(docs, freeDocObj); }

// Positions are read by position, so a part whose position is -1 or whose id is NULL cannot be
// written: the write fails as for lack of room.
char* writeDocObj(DocObj* doc, char* buffer, long* len) {
  switch (doc->ChunkCode) {
    // A whole document has no chunk code on the wire; the reader concludes CT_document from the
    // DT_DocumentID tag.
    case CT_document: {
      char* pos = writeAny(doc->DocumentID, DT_DocumentID, buffer, len);
      return writeString(doc->Type, DT_TYPE, pos, len);
    }
    case CT_byte:
    case CT_line: {
      // Tested before the first write, so a part without positions leaves no bytes behind.
      if (doc->ChunkStart.Pos == -1 || doc->ChunkEnd.Pos == -1) return fail_write(len);
      // The id goes out under a different tag from that of a whole document, which is how
      // read_doc_obj knows to expect the chunk elements.
      char* pos = writeAny(doc->DocumentID, DT_DocumentIDChunk, buffer, len);
      pos = writeString(doc->Type, DT_TYPE, pos, len);
      // Code, start, end: read_part expects exactly this order, so a change here needs the same
      // change there.
      pos = writeNum(doc->ChunkCode, DT_ChunkCode, pos, len);
      pos = writeNum(doc->ChunkStart.Pos, DT_ChunkStartID, pos, len);
      return writeNum(doc->ChunkEnd.Pos, DT_ChunkEndID, pos, len);
    }
    case CT_paragraph: {
      if (doc->ChunkStart.ID == nullptr || doc->ChunkEnd.ID == nullptr) return fail_write(len);
      char* pos = writeAny(doc->DocumentID, DT_DocumentIDChunk, buffer, len);
      pos = writeString(doc->Type, DT_TYPE, pos, len);
      pos = writeNum(doc->ChunkCode, DT_ChunkCode, pos, len);
      pos = writeAny(doc->ChunkStart.ID, DT_ChunkStartID, pos, len);
      return writeAny(doc->ChunkEnd.ID, DT_ChunkEndID, pos, len);
    }
    // A code outside the four known ones is a programming error in the caller, not a lack of room,
    // and ends in panic.
    default: unknown_chunk(doc);
  }
}

// On success *doc is a new object that the caller releases with freeDocObj; on failure *doc is
// left as it was.
char* readDocObj(DocObj** doc, char* buffer) { return read_doc_obj(doc, buffer); }

// Writes the query part of a search. The type of query->Query depends on QueryType: an any for
// "1", a WAISSearch otherwise, including when QueryType is NULL. Setting the one without the other
// would make the casts below read the wrong structure.
char* writeSearchInfo(SearchAPDU* query, char* buffer, long* len) {
  if (query->QueryType != nullptr && strcmp(query->QueryType, "1") == 0)
    return writeAny(static_cast<any*>(query->Query), DT_Query, buffer, len);
  WAISSearch* info = static_cast<WAISSearch*>(query->Query);
  // A search without information adds nothing and leaves position and room unchanged.
  if (info == nullptr) return buffer;
  long reserve = 0;
  char* pos = begin_block(DT_UserInformationLength, buffer, len, reserve);
  pos = writeString(info->SeedWords, DT_SeedWords, pos, len);
  // The objects are written straight into the body with no count before them; the reader finds
  // them by their tags and may meet them between other elements.
  if (info->Docs != nullptr)
    for (size_t i = 0; info->Docs[i] != nullptr; i++) pos = writeDocObj(info->Docs[i], pos, len);
  pos = writeNum(info->DateFactor, DT_DateFactor, pos, len);
  pos = writeString(info->BeginDateRange, DT_BeginDateRange, pos, len);
  pos = writeString(info->EndDateRange, DT_EndDateRange, pos, len);
  pos = writeNum(info->MaxDocumentsRetrieved, DT_MaxDocumentsRetrieved, pos, len);
  return end_block(DT_UserInformationLength, buffer, pos, reserve, len);
}

// Reads the block form of the search information, the one written for a WAISSearch; a type "1"
// query is a single element without a block and is not handled here. The caller owns the result
// and releases it with freeWAISSearch.
char* readSearchInfo(void** info, char* buffer) {
  WAISSearch* q = makeWAISSearch(nullptr, nullptr, nullptr, -1, nullptr, nullptr, -1);
  ListBuilder docs = {};
  char* pos = read_block(buffer, [q, &docs](const Element& e) -> char* {
    switch (e.tag) {
      case DT_SeedWords: return read_text(&q->SeedWords, e.value, e.end);
      case DT_DateFactor: return zread::number(&q->DateFactor, e.value, e.end);
      case DT_BeginDateRange: return read_text(&q->BeginDateRange, e.value, e.end);
      case DT_EndDateRange: return read_text(&q->EndDateRange, e.value, e.end);
      case DT_MaxDocumentsRetrieved: return zread::number(&q->MaxDocumentsRetrieved, e.value, e.end);
      case DT_DocumentID:
      case DT_DocumentIDChunk: {
        DocObj* doc = nullptr;
        // Starts at the tag, not at the value, because read_doc_obj chooses the form of the object
        // by its first tag. One object uses up several elements of the body.
        char* next = read_doc_obj(&doc, e.at);
        if (next != nullptr) addToList(&docs, doc);
        return next;
      }
      default: return nullptr;
    }
  });
  // The list is attached before the result is tested, so that freeWAISSearch also releases the
  // objects read before a failure. Without any object Docs is NULL.
  q->Docs = items_of<DocObj>(docs);
  if (pos == nullptr) {
    freeWAISSearch(q);
    return nullptr;
  }
  *info = q;
  return pos;
}

// ---- search response records -----------------------------------------------------------------------------------
// The six kinds share their elements; each kind names the fields it has (NULL: not in the kind).
// Elements are written in this order and read in any order.

namespace {

// The type list: tag 132, the byte count of the Type elements, the elements; all or nothing.
char* write_type_list(char** types, char* buffer, long* len) {
  // A kind that has types but a record without them writes no element at all. A list that is there
  // but empty is written with count 0 and is read back as NULL.
  if (types == nullptr) return buffer;
  // The size is added up beforehand so that the exact count can go in front of the elements,
  // without a reserve and a later move. The sum is 64 bits wide so that long texts cannot wrap it
  // below the limit.
  uint64_t body = 0;
  for (size_t i = 0; types[i] != nullptr; i++) body += writtenStringSize(DT_TYPE, types[i]);
  if (body >= 0x10000000) return fail_write(len);
  uint64_t need = userInfoTagSize(DT_TYPE_BLOCK, static_cast<uint32_t>(body)) + body;
  // Header and elements are tested together here, before the first byte. For two elements of 6
  // bytes, need is 12 plus the header for a body of 12.
  if (buffer == nullptr || len == nullptr || *len < 0 || static_cast<uint64_t>(*len) < need) return fail_write(len);
  char* pos = writeTag(DT_TYPE_BLOCK, buffer, len);
  pos = writeCompressedInteger(static_cast<uint32_t>(body), pos, len);
  for (size_t i = 0; types[i] != nullptr; i++) pos = writeString(types[i], DT_TYPE, pos, len);
  return pos;
}

// The value of a type list (after its tag): the byte count, then Type elements (their tags
// not examined) read inside the end the count gives, so a count that ends inside an element
// fails the read. An empty list gives NULL; the list replaces an earlier one.
char* read_type_list(char*** types, char* value, const char* end) {
  uint32_t count = 0;
  char* pos = zread::counted(&count, value, end);
  if (pos == nullptr) return nullptr;
  // The elements are read against this end instead of the block's end, which keeps the last one
  // from taking bytes of whatever follows the list.
  const char* listEnd = pos + count;
  ListBuilder list = {};
  while (pos != nullptr && pos < listEnd) {
    data_tag tag;
    char* type = nullptr;
    pos = zread::text(&type, zread::compressed(&tag, pos, listEnd), listEnd);
    if (pos != nullptr) addToList(&list, type);
  }
  if (pos == nullptr) {
    // The partial list is dropped and *types keeps its earlier value, which stays with the record.
    free_texts(items_of<char>(list));
    return nullptr;
  }
  free_texts(*types);
  *types = items_of<char>(list);
  return pos;
}

// The value of an any element (after its tag), replacing an earlier value of the element.
char* read_any(any** a, char* value, const char* end) {
  any* copy = nullptr;
  char* pos = zread::bytes(&copy, value, end);
  // As in read_text, the old value is given up only after the new one has been read completely.
  if (pos == nullptr) return nullptr;
  if (*a != nullptr) freeAny(*a);
  *a = copy;
  return pos;
}

// Pointers to the fields of one record, so that a single writer and a single reader can serve the
// six kinds. A NULL pointer means the kind lacks the field; a field that exists but has no value
// is a pointer to -1 or NULL. The pointers own nothing and hold as long as the record does.
struct doc_fields {
  any** id = nullptr;
  int32_t* version = nullptr;
  int32_t* score = nullptr;
  int32_t* bestMatch = nullptr;
  int32_t* length = nullptr;
  int32_t* lines = nullptr;
  char*** types = nullptr;
  char** source = nullptr;
  char** date = nullptr;
  char** headline = nullptr;
  char** city = nullptr;
  char** stock = nullptr;
  char** company = nullptr;
  char** industry = nullptr;
  any** text = nullptr;
};

// Writes one record as a block. The tests ask whether the kind has the field, not whether it holds
// a value; an absent value is left to the write functions. A new field needs a line here, a case
// in read_doc_block, an entry in fields_of and, if it owns memory, a line in the free function.
char* write_doc_block(data_tag blockTag, const doc_fields& f, char* buffer, long* len) {
  long reserve = 0;
  // These blocks lie inside the body of the search response, so a header reserve is taken from the
  // room for the outer block and again for each record while it is being written.
  char* pos = begin_block(blockTag, buffer, len, reserve);
  if (f.id) pos = writeAny(*f.id, DT_DocumentID, pos, len);
  if (f.version) pos = writeNum(*f.version, DT_VersionNumber, pos, len);
  if (f.score) pos = writeNum(*f.score, DT_Score, pos, len);
  if (f.bestMatch) pos = writeNum(*f.bestMatch, DT_BestMatch, pos, len);
  if (f.length) pos = writeNum(*f.length, DT_DocumentLength, pos, len);
  if (f.lines) pos = writeNum(*f.lines, DT_Lines, pos, len);
  if (f.types) pos = write_type_list(*f.types, pos, len);
  if (f.source) pos = writeString(*f.source, DT_Source, pos, len);
  if (f.date) pos = writeString(*f.date, DT_Date, pos, len);
  if (f.headline) pos = writeString(*f.headline, DT_Headline, pos, len);
  if (f.city) pos = writeString(*f.city, DT_OriginCity, pos, len);
  if (f.stock) pos = writeString(*f.stock, DT_StockCodes, pos, len);
  if (f.company) pos = writeString(*f.company, DT_CompanyCodes, pos, len);
  if (f.industry) pos = writeString(*f.industry, DT_IndustryCodes, pos, len);
  if (f.text) pos = writeAny(*f.text, DT_DocumentText, pos, len);
  return end_block(blockTag, buffer, pos, reserve, len);
}

// Refuses a tag that is known but does not belong to the kind, for example a headline inside a
// short header, in the same way as an unknown tag.
template <typename T>
char* read_field(T* field, char* (*reader)(T*, char*, const char*), const Element& e) {
  return field == nullptr ? nullptr : reader(field, e.value, e.end);
}

// Reads the elements of one record in whatever order they come. A repeated element replaces the
// earlier value.
char* read_doc_block(const doc_fields& f, char* buffer) {
  return read_block(buffer, [&f](const Element& e) -> char* {
    switch (e.tag) {
      case DT_DocumentID: return read_field(f.id, read_any, e);
      case DT_VersionNumber: return read_field(f.version, zread::number, e);
      case DT_Score: return read_field(f.score, zread::number, e);
      case DT_BestMatch: return read_field(f.bestMatch, zread::number, e);
      case DT_DocumentLength: return read_field(f.length, zread::number, e);
      case DT_Lines: return read_field(f.lines, zread::number, e);
      case DT_TYPE_BLOCK: return read_field(f.types, read_type_list, e);
      case DT_Source: return read_field(f.source, read_text, e);
      case DT_Date: return read_field(f.date, read_text, e);
      case DT_Headline: return read_field(f.headline, read_text, e);
      case DT_OriginCity: return read_field(f.city, read_text, e);
      case DT_StockCodes: return read_field(f.stock, read_text, e);
      case DT_CompanyCodes: return read_field(f.company, read_text, e);
      case DT_IndustryCodes: return read_field(f.industry, read_text, e);
      case DT_DocumentText: return read_field(f.text, read_any, e);
      default: return nullptr;
    }
  });
}

// The overloads of fields_of are the description of each kind. What is left unset here is neither
// written nor accepted when read.
doc_fields fields_of(WAISDocumentHeader* r) {
  doc_fields f;
  f.id = &r->DocumentID;
  f.version = &r->VersionNumber;
  f.score = &r->Score;
  f.bestMatch = &r->BestMatch;
  f.length = &r->DocumentLength;
  f.lines = &r->Lines;
  f.types = &r->Types;
  f.source = &r->Source;
  f.date = &r->Date;
  f.headline = &r->Headline;
  f.city = &r->OriginCity;
  return f;
}

// Identification and numbers only: no types and no texts, so the id is the one thing this kind
// owns.
doc_fields fields_of(WAISDocumentShortHeader* r) {
  doc_fields f;
  f.id = &r->DocumentID;
  f.version = &r->VersionNumber;
  f.score = &r->Score;
  f.bestMatch = &r->BestMatch;
  f.length = &r->DocumentLength;
  f.lines = &r->Lines;
  return f;
}

// The fields of the plain header plus the three code texts.
doc_fields fields_of(WAISDocumentLongHeader* r) {
  doc_fields f;
  f.id = &r->DocumentID;
  f.version = &r->VersionNumber;
  f.score = &r->Score;
  f.bestMatch = &r->BestMatch;
  f.length = &r->DocumentLength;
  f.lines = &r->Lines;
  f.types = &r->Types;
  f.source = &r->Source;
  f.date = &r->Date;
  f.headline = &r->Headline;
  f.city = &r->OriginCity;
  f.stock = &r->StockCodes;
  f.company = &r->CompanyCodes;
  f.industry = &r->IndustryCodes;
  return f;
}

// Carries the document's bytes as an any, so the text may contain zero bytes and needs no
// terminator.
doc_fields fields_of(WAISDocumentText* r) {
  doc_fields f;
  f.id = &r->DocumentID;
  f.version = &r->VersionNumber;
  f.text = &r->DocumentText;
  return f;
}

// The texts that describe a document, without score and sizes.
doc_fields fields_of(WAISDocumentHeadlines* r) {
  doc_fields f;
  f.id = &r->DocumentID;
  f.version = &r->VersionNumber;
  f.source = &r->Source;
  f.date = &r->Date;
  f.headline = &r->Headline;
  f.city = &r->OriginCity;
  return f;
}

// Identification and the three code texts.
doc_fields fields_of(WAISDocumentCodes* r) {
  doc_fields f;
  f.id = &r->DocumentID;
  f.version = &r->VersionNumber;
  f.stock = &r->StockCodes;
  f.company = &r->CompanyCodes;
  f.industry = &r->IndustryCodes;
  return f;
}

// A new record of a kind with every field absent (numbers -1).
template <typename T>
T* empty_record() {
  // The pointer fields are not set below, so this relies on fs_malloc handing out zeroed memory;
  // the release after a failed read would otherwise follow stray pointers.
  T* r = static_cast<T*>(fs_malloc(sizeof(T)));
  doc_fields f = fields_of(r);
  // Zero is a possible value for a number, so absence needs -1. Kinds without some of these
  // numbers have NULL in the list and are passed over.
  for (int32_t* n : {f.version, f.score, f.bestMatch, f.length, f.lines})
    if (n != nullptr) *n = -1;
  return r;
}

// Reads one record of kind T: an empty record is filled through its field pointers and handed over
// on success only. release must be the full free function, as the record may own several values
// when a later element fails.
template <typename T>
char* read_record(T** out, char* buffer, void (*release)(T*)) {
  T* r = empty_record<T>();
  char* pos = read_doc_block(fields_of(r), buffer);
  if (pos == nullptr) {
    release(r);
    return nullptr;
  }
  *out = r;
  return pos;
}

}  // namespace

// Stores the pointers without copying. The initializer below fills the members in the order of
// their declaration, so arguments, braces and struct must be kept in step; neighbouring fields of
// one type would be swapped without a compiler message.
WAISDocumentHeader* makeWAISDocumentHeader(any* docID, int32_t versionNumber, int32_t score, int32_t bestMatch,
                                           int32_t docLength, int32_t lines, char** types, char* source, char* date,
                                           char* headline, char* originCity) {
  WAISDocumentHeader* r = static_cast<WAISDocumentHeader*>(fs_malloc(sizeof(WAISDocumentHeader)));
  *r = WAISDocumentHeader{docID, versionNumber, score, bestMatch, docLength, lines,
                          types, source,        date,  headline,  originCity};
  return r;
}

// Releases the record with its id, type list and texts, so these must not be shared with another
// record that is also freed.
void freeWAISDocumentHeader(WAISDocumentHeader* header) {
  if (header == nullptr) return;
  freeAny(header->DocumentID);
  free_texts(header->Types);
  fs_free(header->Source);
  fs_free(header->Date);
  fs_free(header->Headline);
  fs_free(header->OriginCity);
  fs_free(header);
}

// Writes a single header as a block of its own, in the form that writeSearchResponseInfo uses
// inside a response.
char* writeWAISDocumentHeader(WAISDocumentHeader* header, char* buffer, long* len) {
  return write_doc_block(DT_DocumentHeaderGroup, fields_of(header), buffer, len);
}

// buffer must stand at the group tag, not after it: the block header is read again from there. The
// caller releases the result with freeWAISDocumentHeader.
char* readWAISDocumentHeader(WAISDocumentHeader** header, char* buffer) {
  return read_record(header, buffer, freeWAISDocumentHeader);
}

// Takes over docID, the only pointer in this kind.
WAISDocumentShortHeader* makeWAISDocumentShortHeader(any* docID, int32_t versionNumber, int32_t score,
                                                     int32_t bestMatch, int32_t docLength, int32_t lines) {
  WAISDocumentShortHeader* r = static_cast<WAISDocumentShortHeader*>(fs_malloc(sizeof(WAISDocumentShortHeader)));
  *r = WAISDocumentShortHeader{docID, versionNumber, score, bestMatch, docLength, lines};
  return r;
}

void freeWAISDocumentShortHeader(WAISDocumentShortHeader* header) {
  if (header == nullptr) return;
  freeAny(header->DocumentID);
  fs_free(header);
}

char* writeWAISDocumentShortHeader(WAISDocumentShortHeader* header, char* buffer, long* len) {
  return write_doc_block(DT_DocumentShortHeaderGroup, fields_of(header), buffer, len);
}

char* readWAISDocumentShortHeader(WAISDocumentShortHeader** header, char* buffer) {
  return read_record(header, buffer, freeWAISDocumentShortHeader);
}

// Of the fourteen arguments the last seven are pointers to text, most of them alike in type, so
// their order deserves care when a call or the struct changes.
WAISDocumentLongHeader* makeWAISDocumentLongHeader(any* docID, int32_t versionNumber, int32_t score, int32_t bestMatch,
                                                   int32_t docLength, int32_t lines, char** types, char* source,
                                                   char* date, char* headline, char* originCity, char* stockCodes,
                                                   char* companyCodes, char* industryCodes) {
  WAISDocumentLongHeader* r = static_cast<WAISDocumentLongHeader*>(fs_malloc(sizeof(WAISDocumentLongHeader)));
  *r = WAISDocumentLongHeader{docID,  versionNumber, score,    bestMatch,  docLength,  lines,        types,
                              source, date,          headline, originCity, stockCodes, companyCodes, industryCodes};
  return r;
}

// Has to match the owning fields of the struct one by one; a text added to the kind but not here
// would leak on every release.
void freeWAISDocumentLongHeader(WAISDocumentLongHeader* header) {
  if (header == nullptr) return;
  freeAny(header->DocumentID);
  free_texts(header->Types);
  fs_free(header->Source);
  fs_free(header->Date);
  fs_free(header->Headline);
  fs_free(header->OriginCity);
  fs_free(header->StockCodes);
  fs_free(header->CompanyCodes);
  fs_free(header->IndustryCodes);
  fs_free(header);
}

char* writeWAISDocumentLongHeader(WAISDocumentLongHeader* header, char* buffer, long* len) {
  return write_doc_block(DT_DocumentLongHeaderGroup, fields_of(header), buffer, len);
}

char* readWAISDocumentLongHeader(WAISDocumentLongHeader** header, char* buffer) {
  return read_record(header, buffer, freeWAISDocumentLongHeader);
}

// Both values are kept as given, and freeWAISDocumentText later releases both.
WAISDocumentText* makeWAISDocumentText(any* docID, int32_t versionNumber, any* documentText) {
  WAISDocumentText* r = static_cast<WAISDocumentText*>(fs_malloc(sizeof(WAISDocumentText)));
  *r = WAISDocumentText{docID, versionNumber, documentText};
  return r;
}

void freeWAISDocumentText(WAISDocumentText* text) {
  if (text == nullptr) return;
  freeAny(text->DocumentID);
  freeAny(text->DocumentText);
  fs_free(text);
}

char* writeWAISDocumentText(WAISDocumentText* text, char* buffer, long* len) {
  return write_doc_block(DT_DocumentTextGroup, fields_of(text), buffer, len);
}

// The text is a copy made while reading, so the record does not depend on the receive buffer
// afterwards.
char* readWAISDocumentText(WAISDocumentText** text, char* buffer) {
  return read_record(text, buffer, freeWAISDocumentText);
}

// Keeps the given pointers; the record becomes their owner if it is released with
// freeWAISDocumentHeadlines.
WAISDocumentHeadlines* makeWAISDocumentHeadlines(any* docID, int32_t versionNumber, char* source, char* date,
                                                 char* headline, char* originCity) {
  WAISDocumentHeadlines* r = static_cast<WAISDocumentHeadlines*>(fs_malloc(sizeof(WAISDocumentHeadlines)));
  *r = WAISDocumentHeadlines{docID, versionNumber, source, date, headline, originCity};
  return r;
}

void freeWAISDocumentHeadlines(WAISDocumentHeadlines* headline) {
  if (headline == nullptr) return;
  freeAny(headline->DocumentID);
  fs_free(headline->Source);
  fs_free(headline->Date);
  fs_free(headline->Headline);
  fs_free(headline->OriginCity);
  fs_free(headline);
}

char* writeWAISDocumentHeadlines(WAISDocumentHeadlines* headline, char* buffer, long* len) {
  return write_doc_block(DT_DocumentHeadlineGroup, fields_of(headline), buffer, len);
}

char* readWAISDocumentHeadlines(WAISDocumentHeadlines** headline, char* buffer) {
  return read_record(headline, buffer, freeWAISDocumentHeadlines);
}

// Keeps the given pointers, to be released with the record by freeWAISDocumentCodes.
WAISDocumentCodes* makeWAISDocumentCodes(any* docID, int32_t versionNumber, char* stockCodes, char* companyCodes,
                                         char* industryCodes) {
  WAISDocumentCodes* r = static_cast<WAISDocumentCodes*>(fs_malloc(sizeof(WAISDocumentCodes)));
  *r = WAISDocumentCodes{docID, versionNumber, stockCodes, companyCodes, industryCodes};
  return r;
}

void freeWAISDocumentCodes(WAISDocumentCodes* doc) {
  if (doc == nullptr) return;
  freeAny(doc->DocumentID);
  fs_free(doc->StockCodes);
  fs_free(doc->CompanyCodes);
  fs_free(doc->IndustryCodes);
  fs_free(doc);
}

char* writeWAISDocumentCodes(WAISDocumentCodes* doc, char* buffer, long* len) {
  return write_doc_block(DT_DocumentCodeGroup, fields_of(doc), buffer, len);
}

char* readWAISDocumentCodes(WAISDocumentCodes** doc, char* buffer) {
  return read_record(doc, buffer, freeWAISDocumentCodes);
}

// ---- search response information ----------------------------------------------------------------------------------

WAISSearchResponse* makeWAISSearchResponse(char* seedWordsUsed, WAISDocumentHeader** docHeaders,
                                           WAISDocumentShortHeader** shortHeaders, WAISDocumentLongHeader** longHeaders,
                                           WAISDocumentText** text, WAISDocumentHeadlines** headlines,
                                           WAISDocumentCodes** codes, diagnosticRecord** diagnostics) {
  // The eight values are stored as they are, again in the order of the struct's members. The
  // record array pointers may be NULL, which stands for no records of that kind.
  WAISSearchResponse* r = static_cast<WAISSearchResponse*>(fs_malloc(sizeof(WAISSearchResponse)));
  *r = WAISSearchResponse{seedWordsUsed, docHeaders, shortHeaders, longHeaders, text, headlines, codes, diagnostics};
  return r;
}

// Releases the parts of a response when buf is NULL and does nothing otherwise. buf is the
// position a read returned, so the reader can call this without a test of its own.
void cleanUpWaisSearchResponse(char* buf, char* seedWordsUsed, WAISDocumentHeader** docHeaders,
                               WAISDocumentShortHeader** shortHeaders, WAISDocumentLongHeader** longHeaders,
                               WAISDocumentText** text, WAISDocumentHeadlines** headlines, WAISDocumentCodes** codes,
                               diagnosticRecord** diagnostics) {
  if (buf != nullptr) return;
  fs_free(seedWordsUsed);
  free_records(docHeaders, freeWAISDocumentHeader);
  free_records(shortHeaders, freeWAISDocumentShortHeader);
  free_records(longHeaders, freeWAISDocumentLongHeader);
  free_records(text, freeWAISDocumentText);
  free_records(headlines, freeWAISDocumentHeadlines);
  free_records(codes, freeWAISDocumentCodes);
  free_records(diagnostics, freeDiag);
}

void freeWAISSearchResponse(WAISSearchResponse* response) {
  if (response == nullptr) return;
  // The NULL in place of a position forces the release of the parts; the record itself is freed
  // after it, since its fields are read for this call.
  cleanUpWaisSearchResponse(nullptr, response->SeedWordsUsed, response->DocHeaders, response->ShortHeaders,
                            response->LongHeaders, response->Text, response->Headlines, response->Codes,
                            response->Diagnostics);
  fs_free(response);
}

namespace {

// Every record of a list as a block under the kind's tag.
template <typename T>
char* write_records(T** list, data_tag tag, char* pos, long* len) {
  // NULL and empty lists write nothing. After a record that did not fit, pos is NULL and the
  // remaining ones fail in begin_block without touching the buffer.
  if (list != nullptr)
    for (size_t i = 0; list[i] != nullptr; i++) pos = write_doc_block(tag, fields_of(list[i]), pos, len);
  return pos;
}

}  // namespace

// Writes the information that a search response carries in its DatabaseDiagnosticRecords field,
// which must point to a WAISSearchResponse. Records and diagnostics become nested elements of one
// block, grouped by kind.
char* writeSearchResponseInfo(SearchResponseAPDU* queryResponse, char* buffer, long* len) {
  WAISSearchResponse* r = static_cast<WAISSearchResponse*>(queryResponse->DatabaseDiagnosticRecords);
  if (r == nullptr) return buffer;
  long reserve = 0;
  char* pos = begin_block(DT_UserInformationLength, buffer, len, reserve);
  pos = writeString(r->SeedWordsUsed, DT_SeedWordsUsed, pos, len);
  pos = write_records(r->DocHeaders, DT_DocumentHeaderGroup, pos, len);
  pos = write_records(r->ShortHeaders, DT_DocumentShortHeaderGroup, pos, len);
  pos = write_records(r->LongHeaders, DT_DocumentLongHeaderGroup, pos, len);
  pos = write_records(r->Text, DT_DocumentTextGroup, pos, len);
  pos = write_records(r->Headlines, DT_DocumentHeadlineGroup, pos, len);
  pos = write_records(r->Codes, DT_DocumentCodeGroup, pos, len);
  // Diagnostics have their own format and writer, so they do not go through doc_fields.
  if (r->Diagnostics != nullptr)
    for (size_t i = 0; r->Diagnostics[i] != nullptr; i++) pos = writeDiag(r->Diagnostics[i], pos, len);
  return end_block(DT_UserInformationLength, buffer, pos, reserve, len);
}

// Each record read is appended to its kind's list; the lists grow by doubling.
char* readSearchResponseInfo(void** info, char* buffer) {
  // The parts are gathered in local variables, because the number of records of a kind is unknown
  // until the block ends.
  char* seeds = nullptr;
  ListBuilder headers = {}, shorts = {}, longs = {}, texts = {}, headlines = {}, codes = {}, diagnostics = {};
  // Appends a record only after a successful read and passes the position on. After a failed read
  // there is nothing to append, as the document record readers release what they began.
  auto take = [](ListBuilder& list, auto* record, char* next) {
    if (next != nullptr) addToList(&list, record);
    return next;
  };
  char* pos = read_block(buffer, [&](const Element& e) -> char* {
    // The record readers parse tag and length themselves, so they are given the start of the
    // element and not e.value.
    char* at = e.at;
    switch (e.tag) {
      case DT_SeedWordsUsed: return read_text(&seeds, e.value, e.end);
      case DT_DatabaseDiagnosticRecords: {
        diagnosticRecord* d = nullptr;
        char* next = readDiag(&d, at);
        return take(diagnostics, d, next);
      }
      case DT_DocumentHeaderGroup: {
        WAISDocumentHeader* h = nullptr;
        char* next = readWAISDocumentHeader(&h, at);
        return take(headers, h, next);
      }
      case DT_DocumentShortHeaderGroup: {
        WAISDocumentShortHeader* h = nullptr;
        char* next = readWAISDocumentShortHeader(&h, at);
        return take(shorts, h, next);
      }
      case DT_DocumentLongHeaderGroup: {
        WAISDocumentLongHeader* h = nullptr;
        char* next = readWAISDocumentLongHeader(&h, at);
        return take(longs, h, next);
      }
      case DT_DocumentTextGroup: {
        WAISDocumentText* t = nullptr;
        char* next = readWAISDocumentText(&t, at);
        return take(texts, t, next);
      }
      case DT_DocumentHeadlineGroup: {
        WAISDocumentHeadlines* h = nullptr;
        char* next = readWAISDocumentHeadlines(&h, at);
        return take(headlines, h, next);
      }
      case DT_DocumentCodeGroup: {
        WAISDocumentCodes* c = nullptr;
        char* next = readWAISDocumentCodes(&c, at);
        return take(codes, c, next);
      }
      default: return nullptr;
    }
  });
  // Used as a typed view of the eight parts, so that the clean-up and the maker below work on the
  // same pointers. Kinds without records are NULL. The order within a kind is that of the message;
  // the order between kinds is not kept.
  WAISSearchResponse r = {seeds,
                          items_of<WAISDocumentHeader>(headers),
                          items_of<WAISDocumentShortHeader>(shorts),
                          items_of<WAISDocumentLongHeader>(longs),
                          items_of<WAISDocumentText>(texts),
                          items_of<WAISDocumentHeadlines>(headlines),
                          items_of<WAISDocumentCodes>(codes),
                          items_of<diagnosticRecord>(diagnostics)};
  // Frees the parts if the read failed and leaves them alone if pos is set. After a failure the
  // pointers in r are dead, which is why the function must return before it uses them again.
  cleanUpWaisSearchResponse(pos, r.SeedWordsUsed, r.DocHeaders, r.ShortHeaders, r.LongHeaders, r.Text, r.Headlines,
                            r.Codes, r.Diagnostics);
  if (pos == nullptr) return nullptr;
  *info = makeWAISSearchResponse(r.SeedWordsUsed, r.DocHeaders, r.ShortHeaders, r.LongHeaders, r.Text, r.Headlines,
                                 r.Codes, r.Diagnostics);
  return pos;
}

// ---- WAIS text query ---------------------------------------------------------------------------------------------

namespace {

// A position in decimal ("%ld" of a 32-bit value) as the value of a term, held in place.
struct PositionText {
  // Room for the longest value, "-2147483648" with its 11 characters. There is no terminator;
  // value carries the length.
  char digits[12];
  // Its bytes pointer leads into digits of the same object, so a copy of the struct would still
  // refer to the original.
  any value;
};

// Formats number into *text and returns the value inside it, which is good as long as *text is.
// For -120 the loop collects "021", the sign is put in front and the digits are turned round to
// "-120", size 4.
const any* position_text(int32_t number, PositionText* text) {
  char reversed[12];
  size_t n = 0;
  // Widened before the sign changes, since the negative of INT32_MIN does not fit in 32 bits.
  long long v = number < 0 ? -static_cast<long long>(number) : number;
  // The test comes after the first digit so that 0 gives "0" and not an empty text.
  do {
    reversed[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  size_t k = 0;
  if (number < 0) text->digits[k++] = '-';
  while (n > 0) text->digits[k++] = reversed[--n];
  text->value = {static_cast<uint32_t>(k), text->digits};
  return &text->value;
}

// The terms of the text query for `docs`, in postfix order, handed one at a time to
// take(query_term*): per object its DocumentID, its Type ("a"), its start and end positions
// ("a" after each) and, from the second object on, "o". The terms and their values live for
// the call of take only.
template <class Take>
void for_each_text_query_term(DocObj** docs, Take&& take) {
  // Every code of these terms has two characters.
  auto set_code = [](char(&field)[3], const char(&code)[3]) { memcpy(field, code, sizeof field); };
  // Builds an attribute term on the stack and hands it over at once. The arrays of three take two
  // characters and the terminator.
  auto value_term = [&](const char(&use)[3], const char(&relation)[3], const any* value) {
    query_term qt = {};
    qt.TermType = TT_Attribute;
    set_code(qt.Use, use);
    set_code(qt.Relation, relation);
    for (char(*code)[3] : {&qt.Position, &qt.Structure, &qt.Truncation, &qt.Completeness}) set_code(*code, "ig");
    // The cast merely fits the field's type; take must neither change the value nor keep the
    // pointer.
    qt.Term = const_cast<any*>(value);
    take(&qt);
  };
  auto operator_term = [&take](char code) {
    query_term qt = {};
    qt.TermType = TT_Operator;
    // The remaining characters are zero from the initializer, so the operator is a terminated
    // one-character text.
    qt.Operator[0] = code;
    take(&qt);
  };
  // Postfix means an operator follows its two operands. A typed byte range gives un, wt, a, wb/ro,
  // a, wb/rl, a, which leaves one operand; a second object leaves another, and the closing "o"
  // joins the two. An empty list gives no terms.
  for (size_t k = 0; docs[k] != nullptr; k++) {
    const DocObj* doc = docs[k];
    value_term("un", "re", doc->DocumentID);
    if (doc->Type != nullptr) {
      // Refers to the characters of doc->Type without copying them or counting the terminator.
      any type = {static_cast<uint32_t>(strlen(doc->Type)), doc->Type};
      value_term("wt", "re", &type);
      operator_term(OP_AND[0]);
    }
    if (doc->ChunkCode != CT_document) {
      // A code other than byte or line is treated as paragraph for the name of the attribute,
      // while the value below is taken from the ids for CT_paragraph alone.
      const char(&use)[3] = doc->ChunkCode == CT_byte ? "wb" : doc->ChunkCode == CT_line ? "wl" : "wp";
      bool ids = doc->ChunkCode == CT_paragraph;
      // Declared outside the conditional expressions because start and end may point into them
      // until both terms have been taken.
      PositionText start_text, end_text;
      const any* start = ids ? doc->ChunkStart.ID : position_text(doc->ChunkStart.Pos, &start_text);
      const any* end = ids ? doc->ChunkEnd.ID : position_text(doc->ChunkEnd.Pos, &end_text);
      value_term(use, "ro", start);
      operator_term(OP_AND[0]);
      value_term(use, "rl", end);
      operator_term(OP_AND[0]);
    }
    if (k > 0) operator_term(OP_OR[0]);
  }
}

// A strict decimal position ("%ld" of a 32-bit value).
bool parse_position(const any* text, int32_t* value) {
  // Eleven characters are enough for "-2147483648". The limit also keeps the sum below far from
  // overflowing a long long.
  if (text == nullptr || text->size == 0 || text->size > 11) return false;
  long long v = 0;
  uint32_t i = 0;
  bool negative = text->bytes[0] == '-';
  if (negative) i = 1;
  // A lone minus sign has no digits and is refused.
  if (i >= text->size) return false;
  for (; i < text->size; i++) {
    char c = text->bytes[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  // Eleven digits can still exceed 32 bits: "99999999999" passes the length test and is stopped
  // here.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// The reverse of the choice made in for_each_text_query_term. The result -1 also covers "un" and
// "wt", so such a term is refused when it reaches take_position.
int32_t chunk_of_use(const char* use) {
  if (strcmp(use, "wb") == 0) return CT_byte;
  if (strcmp(use, "wl") == 0) return CT_line;
  if (strcmp(use, "wp") == 0) return CT_paragraph;
  return -1;
}

// Takes one position term of a text query into the current object; false when it does not fit.
bool take_position(DocObj* doc, const query_term* qt, unsigned& seen) {
  int32_t code = chunk_of_use(qt->Use);
  bool start = strcmp(qt->Relation, "ro") == 0;
  bool end = strcmp(qt->Relation, "rl") == 0;
  // The first position turns a whole document into a part; the second must then have the same
  // code. A byte start followed by a line end is refused.
  if (code < 0 || (!start && !end) || (doc->ChunkCode != CT_document && doc->ChunkCode != code)) return false;
  // Bit value 1 stands for the start and 2 for the end, so seen is 3 when the part is complete. A
  // second start or end finds its bit set and fails, which also keeps a paragraph id from being
  // overwritten.
  unsigned bit = start ? 1u : 2u;
  if ((seen & bit) != 0) return false;
  doc->ChunkCode = code;
  // A reference, so that the same statements below serve both ends.
  ChunkPosition& at = start ? doc->ChunkStart : doc->ChunkEnd;
  if (code == CT_paragraph)
    at.ID = duplicateAny(qt->Term);
  else if (!parse_position(qt->Term, &at.Pos))
    return false;
  seen |= bit;
  return true;
}

// The list built, or a new empty list (just the NULL) when nothing was added.
template <typename T>
T** items_or_empty(const ListBuilder& list) {
  // Keeps an empty result apart from NULL, which the callers use for failure or a missing input.
  // The single element must be NULL to end the list, so this relies on zeroed memory from
  // fs_malloc.
  return list.items != nullptr ? items_of<T>(list) : static_cast<T**>(fs_malloc(sizeof(T*)));
}

}  // namespace

// The list form of the text query. The terms seen during the walk live on the stack, so new ones
// are made for the list. NULL gives NULL, while an empty list of objects gives an empty list of
// terms.
query_term** makeWAISQueryTerms(DocObj** docs) {
  if (docs == nullptr) return nullptr;
  ListBuilder terms = {};
  for_each_text_query_term(docs, [&terms](query_term* qt) {
    addToList(&terms, qt->TermType == TT_Operator
                          ? makeOperatorTerm(qt->Operator)
                          : makeAttributeTerm(qt->Use, qt->Relation, qt->Position, qt->Structure, qt->Truncation,
                                              qt->Completeness, qt->Term));
  });
  return items_or_empty<query_term>(terms);
}

// Written straight from the document objects, without a term list in between: the client
// makes one of these for every piece of a document it fetches.
any* makeWAISTextQuery(DocObj** docs) {
  if (docs == nullptr) return nullptr;
  // The lambda starts the walk from the first object whenever it is called and yields the same
  // terms, as long as docs is not changed in the meantime.
  return writeQueryOf([docs](auto&& take) { for_each_text_query_term(docs, take); });
}

// Releases the query as an any through freeAny, unlike CSTFreeDocObj and CSTFreeWAISSearch, which
// free just the outer record.
void CSTFreeWAISTextQuery(any* query) { freeAny(query); }

// Read term by term where the terms lie, without a term list in between: weir reads one of
// these for every piece a client fetches.
DocObj** readWAISTextQuery(const any* query) {
  // Objects go into this list as soon as they are begun; current points to the last one and owns
  // nothing by itself.
  ListBuilder docs = {};
  DocObj* current = nullptr;
  unsigned seen = 0;  // bit 1: the current part's start, bit 2: its end
  bool ok = forEachQueryTerm(query, [&](const query_term& term) {
    const query_term* qt = &term;
    // Operators are checked but not evaluated. The grouping comes from the order of the terms: an
    // "un" term opens an object and the terms after it belong to that object until the next "un".
    if (qt->TermType == TT_Operator) return qt->Operator[0] == 'a' || qt->Operator[0] == 'o';
    if (qt->TermType != TT_Attribute || qt->Term == nullptr) return false;
    if (strcmp(qt->Use, "un") == 0 && strcmp(qt->Relation, "re") == 0) {
      // The previous object is judged before it is replaced: it must be a whole document or have
      // both positions. The verdict is returned only after the new object is in the list, so that
      // the clean-up finds it there.
      bool complete = current == nullptr || current->ChunkCode == CT_document || seen == 3;
      current = new_doc_obj(duplicateAny(qt->Term), nullptr, CT_document);
      addToList(&docs, current);
      seen = 0;
      return complete;
    }
    // A type or position before the first document id has no object to belong to.
    if (current == nullptr) return false;
    // A second type for the same object does not match here, goes on to take_position and is
    // refused there, since "wt" is no position.
    if (strcmp(qt->Use, "wt") == 0 && strcmp(qt->Relation, "re") == 0 && current->Type == nullptr) {
      current->Type = anyToString(qt->Term);
      return true;
    }
    return take_position(current, qt, seen);
  });
  // The last object has no "un" after it to trigger the check, so it is made here. A query that
  // ends after un, wb/ro, a leaves seen at 1 and is refused.
  if (ok && current != nullptr && current->ChunkCode != CT_document && seen != 3) ok = false;
  if (!ok) {
    // The list includes current, so this releases the unfinished object too.
    freeDocObjList(items_of<DocObj>(docs));
    return nullptr;
  }
  return items_or_empty<DocObj>(docs);
}
