// wprot.h: the WAIS information in the APDUs' user-information part: the block framing, the
// init response information, the search information with its document objects, the search
// response information with its six kinds of document record, and the WAIS text query.
#pragma once

#include "ir/zprot.h"
#include "ir/ztype1.h"

// ---- records ------------------------------------------------------------------------------------

// Chunk codes of a document object (and of a server's init response information).
constexpr int32_t CT_document = 0;
constexpr int32_t CT_byte = 1;
constexpr int32_t CT_line = 2;
constexpr int32_t CT_paragraph = 3;

struct WAISInitResponse {
  int32_t ChunkCode;      // -1 when absent
  int32_t ChunkIDLength;  // -1 when absent
  char* ChunkMarker;
  char* HighlightMarker;
  char* DeHighlightMarker;
  char* NewlineCharacters;
};

// The position of one end of a document part: Pos for byte and line ranges, ID for paragraphs.
union ChunkPosition {
  int32_t Pos;
  any* ID;
};

struct DocObj {
  any* DocumentID;    // the server's own identifier, stored and sent back unchanged
  char* Type;         // e.g. "TEXT", or NULL
  int32_t ChunkCode;  // CT_document, CT_byte, CT_line or CT_paragraph
  ChunkPosition ChunkStart;
  ChunkPosition ChunkEnd;
};

struct WAISSearch {
  char* SeedWords;
  DocObj** Docs;         // NULL-terminated, or NULL
  char** TextList;       // kept but never written
  int32_t DateFactor;    // 1 independent, 2 later, 3 earlier, 4 range; -1 absent
  char* BeginDateRange;  // yyyymmdd
  char* EndDateRange;
  int32_t MaxDocumentsRetrieved;  // -1 absent
};

struct WAISDocumentHeader {
  any* DocumentID;
  int32_t VersionNumber, Score, BestMatch, DocumentLength, Lines;
  char** Types;  // NULL-terminated, or NULL (also for an empty type list)
  char* Source;
  char* Date;
  char* Headline;
  char* OriginCity;
};

struct WAISDocumentShortHeader {
  any* DocumentID;
  int32_t VersionNumber, Score, BestMatch, DocumentLength, Lines;
};

struct WAISDocumentLongHeader {
  any* DocumentID;
  int32_t VersionNumber, Score, BestMatch, DocumentLength, Lines;
  char** Types;
  char* Source;
  char* Date;
  char* Headline;
  char* OriginCity;
  char* StockCodes;
  char* CompanyCodes;
  char* IndustryCodes;
};

struct WAISDocumentText {
  any* DocumentID;
  int32_t VersionNumber;
  any* DocumentText;
};

struct WAISDocumentHeadlines {
  any* DocumentID;
  int32_t VersionNumber;
  char* Source;
  char* Date;
  char* Headline;
  char* OriginCity;
};

struct WAISDocumentCodes {
  any* DocumentID;
  int32_t VersionNumber;
  char* StockCodes;
  char* CompanyCodes;
  char* IndustryCodes;
};

// Every list NULL-terminated, owned with its records, in arrival order, and NULL when empty.
struct WAISSearchResponse {
  char* SeedWordsUsed;
  WAISDocumentHeader** DocHeaders;
  WAISDocumentShortHeader** ShortHeaders;
  WAISDocumentLongHeader** LongHeaders;
  WAISDocumentText** Text;
  WAISDocumentHeadlines** Headlines;
  WAISDocumentCodes** Codes;
  diagnosticRecord** Diagnostics;
};

// ---- block framing --------------------------------------------------------------------------------
// A block is its tag, the body's byte count as a compressed integer, then the body. Writers
// reserve userInfoTagSize(tag, estimate) bytes for the header, write the body after it and
// complete it with writeUserInfoHeader, which moves the body when the real header is narrower
// or wider than the reserve. A block that fits the room exactly succeeds (room left 0).

uint32_t userInfoTagSize(data_tag tag, uint32_t length);
// Completes a block at `buffer` (its start) whose body of infoSize - estHeaderSize bytes was
// written at buffer + estHeaderSize. Fails (NULL, room 0) for a NULL buffer -- pass NULL when
// the body's write failed -- or when a wider header does not fit. Returns the block's end.
char* writeUserInfoHeader(data_tag tag, long infoSize, long estHeaderSize, char* buffer, long* len);
// Reads the block tag and the body length; the whole body must lie inside the reader bound.
// Returns the position of the body.
char* readUserInfoHeader(data_tag* tag, uint32_t* num, char* buffer);

// ---- init response information ------------------------------------------------------------------

// Stores the texts without copying (the record owns them from then on).
WAISInitResponse* makeWAISInitResponse(int32_t chunkCode, int32_t chunkIDLength, char* chunkMarker,
                                       char* highlightMarker, char* deHighlightMarker, char* newlineCharacters);
void freeWAISInitResponse(WAISInitResponse* init);  // the four texts and the record; NULL allowed
// The block under tag 99 for the response's UserInformationField (a WAISInitResponse);
// nothing when it is NULL.
char* writeInitResponseInfo(InitResponseAPDU* init, char* buffer, long* len);
// Reads the block into a new WAISInitResponse; a tag the block does not know fails the read.
char* readInitResponseInfo(void** info, char* buffer);

// ---- search information and document objects ---------------------------------------------------

// Stores everything without copying (takes ownership of texts and lists).
WAISSearch* makeWAISSearch(char* seedWords, DocObj** docs, char** textList, int32_t dateFactor, char* beginDateRange,
                           char* endDateRange, int32_t maxDocsRetrieved);
void CSTFreeWAISSearch(WAISSearch* query);  // the record only
// The record with everything it holds (as read by readSearchInfo): texts, every DocObj
// (freeDocObj) and the lists. NULL allowed.
void freeWAISSearch(WAISSearch* query);

DocObj* makeDocObjUsingWholeDocument(any* docID, char* type);  // code 0; stores both as given
// Code 1; stores docID as given and a COPY of type.
DocObj* makeDocObjUsingBytes(any* docID, const char* type, int32_t start, int32_t end);
DocObj* makeDocObjUsingLines(any* docID, char* type, int32_t start, int32_t end);  // code 2; as given
// Code 3; stores docID, type and both ids as given.
DocObj* makeDocObjUsingParagraphs(any* docID, char* type, any* start, any* end);
void CSTFreeDocObj(DocObj* doc);  // the record only
// The record with DocumentID, Type and (code 3) both ids; NULL allowed.
void freeDocObj(DocObj* doc);
// One document object; a ChunkCode outside 0..3 stops the program:
// "Implementation error: unknown chuck type %ld".
char* writeDocObj(DocObj* doc, char* buffer, long* len);
// One document object starting at a DocumentID (116: whole document) or a chunked document id
// (107) element: then an optional Type and, for chunked ids, ChunkCode and the two positions by
// position (numbers for codes 1 and 2, any values for code 3). Anything else fails.
char* readDocObj(DocObj** doc, char* buffer);

// The search information for query's Query according to its QueryType: "1" the Query any as
// the element Query; otherwise the block under tag 99 of the WAISSearch.
char* writeSearchInfo(SearchAPDU* query, char* buffer, long* len);
// Reads the block under tag 99 into a new WAISSearch (its document objects in list order).
char* readSearchInfo(void** info, char* buffer);

// ---- search response records ---------------------------------------------------------------------
// Makers store everything without copying (the record owns it from then on). Free operations
// release exactly the owned fields and the record (NULL allowed). Writers write one block under
// the kind's own tag (150..155), leaving absent fields out; readers read one block, accepting
// its elements in any order, and fail on a tag the kind does not have.
//
// The type list (tag 132, byte count, Type strings) is written only when Types is not NULL;
// a present but empty list reads back as NULL. A count that ends inside a Type element is
// malformed and fails the read.

WAISDocumentHeader* makeWAISDocumentHeader(any* docID, int32_t versionNumber, int32_t score, int32_t bestMatch,
                                           int32_t docLength, int32_t lines, char** types, char* source, char* date,
                                           char* headline, char* originCity);
void freeWAISDocumentHeader(WAISDocumentHeader* header);
char* writeWAISDocumentHeader(WAISDocumentHeader* header, char* buffer, long* len);
char* readWAISDocumentHeader(WAISDocumentHeader** header, char* buffer);

WAISDocumentShortHeader* makeWAISDocumentShortHeader(any* docID, int32_t versionNumber, int32_t score,
                                                     int32_t bestMatch, int32_t docLength, int32_t lines);
void freeWAISDocumentShortHeader(WAISDocumentShortHeader* header);
char* writeWAISDocumentShortHeader(WAISDocumentShortHeader* header, char* buffer, long* len);
char* readWAISDocumentShortHeader(WAISDocumentShortHeader** header, char* buffer);

WAISDocumentLongHeader* makeWAISDocumentLongHeader(any* docID, int32_t versionNumber, int32_t score, int32_t bestMatch,
                                                   int32_t docLength, int32_t lines, char** types, char* source,
                                                   char* date, char* headline, char* originCity, char* stockCodes,
                                                   char* companyCodes, char* industryCodes);
void freeWAISDocumentLongHeader(WAISDocumentLongHeader* header);
char* writeWAISDocumentLongHeader(WAISDocumentLongHeader* header, char* buffer, long* len);
char* readWAISDocumentLongHeader(WAISDocumentLongHeader** header, char* buffer);

WAISDocumentText* makeWAISDocumentText(any* docID, int32_t versionNumber, any* documentText);
void freeWAISDocumentText(WAISDocumentText* text);
char* writeWAISDocumentText(WAISDocumentText* text, char* buffer, long* len);
char* readWAISDocumentText(WAISDocumentText** text, char* buffer);

WAISDocumentHeadlines* makeWAISDocumentHeadlines(any* docID, int32_t versionNumber, char* source, char* date,
                                                 char* headline, char* originCity);
void freeWAISDocumentHeadlines(WAISDocumentHeadlines* headline);
char* writeWAISDocumentHeadlines(WAISDocumentHeadlines* headline, char* buffer, long* len);
char* readWAISDocumentHeadlines(WAISDocumentHeadlines** headline, char* buffer);

WAISDocumentCodes* makeWAISDocumentCodes(any* docID, int32_t versionNumber, char* stockCodes, char* companyCodes,
                                         char* industryCodes);
void freeWAISDocumentCodes(WAISDocumentCodes* doc);
char* writeWAISDocumentCodes(WAISDocumentCodes* doc, char* buffer, long* len);
char* readWAISDocumentCodes(WAISDocumentCodes** doc, char* buffer);

// ---- search response information ------------------------------------------------------------------

// Stores the text and the seven lists without copying.
WAISSearchResponse* makeWAISSearchResponse(char* seedWordsUsed, WAISDocumentHeader** docHeaders,
                                           WAISDocumentShortHeader** shortHeaders, WAISDocumentLongHeader** longHeaders,
                                           WAISDocumentText** text, WAISDocumentHeadlines** headlines,
                                           WAISDocumentCodes** codes, diagnosticRecord** diagnostics);
// SeedWordsUsed, every record of every list (freeDiag for diagnostics), the lists, the record.
void freeWAISSearchResponse(WAISSearchResponse* response);
// When buf is NULL releases the text and every list with its records; otherwise does nothing.
void cleanUpWaisSearchResponse(char* buf, char* seedWordsUsed, WAISDocumentHeader** docHeaders,
                               WAISDocumentShortHeader** shortHeaders, WAISDocumentLongHeader** longHeaders,
                               WAISDocumentText** text, WAISDocumentHeadlines** headlines, WAISDocumentCodes** codes,
                               diagnosticRecord** diagnostics);
// The block under tag 99 of queryResponse's DatabaseDiagnosticRecords (a WAISSearchResponse):
// SeedWordsUsed, then every record block kind by kind, then every diagnostic record. Nothing
// when it is NULL.
char* writeSearchResponseInfo(SearchResponseAPDU* queryResponse, char* buffer, long* len);
// Reads the block into a new WAISSearchResponse.
char* readSearchResponseInfo(void** info, char* buffer);

// ---- WAIS text query ---------------------------------------------------------------------------------

// The encoded type-1 query for a NULL-terminated list of document objects (the terms are
// released before returning). NULL for a NULL list.
any* makeWAISTextQuery(DocObj** docs);
// The term list: per object the id term (un re), the type term (wt re) and "a" when it has a
// type, the start (wb/wl/wp ro) "a" end (rl) "a" terms for a part, and "o" after every object
// but the first. NULL for a NULL list.
query_term** makeWAISQueryTerms(DocObj** docs);
void CSTFreeWAISTextQuery(any* query);  // freeAny
// Reads a text query back into a new NULL-terminated list of document objects (each owned,
// free them with freeDocObjList); NULL when the query is not one makeWAISTextQuery produces
// (unknown attribute codes, a non-decimal byte or line position, a part without its end, ...).
DocObj** readWAISTextQuery(const any* query);
// Frees every object of a NULL-terminated list with freeDocObj, then the list; NULL allowed.
void freeDocObjList(DocObj** docs);
