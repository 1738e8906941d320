// zutil.h: the codec's primitives: compressed integers, tags, any values, strings, numbers, bit
// maps, booleans, binary integers, the PDU type byte and diagnostic records, with the tables of
// data-element tags and PDU types and the reader bound that keeps every read inside a message.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- conventions --------------------------------------------------------------------------------
//
// Writers take the value, for tagged elements the tag, the write position `buf` in the caller's
// message buffer and `len`, the room left there. They return the position just past what they
// wrote and take the bytes from the room. A writer tests the room for its whole element (tag,
// length and value) before its first byte: when it does not fit, it writes nothing, sets the
// room to 0 and returns NULL, so every later non-empty write fails too and callers test only the
// final position. A writer handed a NULL position fails the same way. An absent value (NULL
// pointer, or -1 for a number) writes nothing and returns `buf` unchanged. Composite writers
// (document objects, blocks, APDUs) chain element writers: on failure they return NULL with the
// room 0 and never touch a byte beyond the room they were given.
//
// Readers take a pointer to their output and the read position; they store a newly allocated
// value (the caller owns it) and return the position just past the element. On failure they
// return NULL, release everything they had read and leave the output as it was. A reader handed
// a NULL position fails.
//
// Numbers are 32-bit: values are int32_t (signed) or uint32_t (unsigned); the room `len` is a
// byte count of the caller's buffer and stays a long. Absent: NULL for texts, lists, any values
// and bit maps; -1 for numbers. Every multi-byte number on the wire is big-endian.
//
// ---- the end of a received message ---------------------------------------------------------------
//
// No reader ever reads past the received message. The message end travels to the readers as a
// per-thread reader bound: the position just past the last byte that may be read.
//   * The APDU readers (readInitAPDU, readInitResponseAPDU, readSearchAPDU,
//     readSearchResponseAPDU, zprot.h) take the end as an explicit third argument, e.g.
//         readSearchResponseAPDU(&reply, buffer + 25, buffer + 25 + apduLength);
//     they set the bound for the time of the read and restore the previous one afterwards.
//   * Every other reader (and the two-argument APDU readers) reads within the bound in force,
//     set with setReaderEnd. With no bound set (NULL, the start state of every thread) every
//     read fails.
// An element that would run past the bound fails the read exactly as an element with an
// unexpected tag does: NULL, everything read so far released. While a reader reads one part of
// the message -- an APDU's Z39.50 part, the body of a block, a type list -- it narrows the bound
// to that part's end and restores the bound in force afterwards, so no element can run past the
// part that holds it. Each thread has its own bound, so servers may decode on several threads
// at once.

// Sets the reader bound of the calling thread to `end` (NULL: none) and returns the previous one.
char* setReaderEnd(char* end);
// The reader bound of the calling thread (NULL when none is set).
char* readerEnd();
// True when the `count` bytes from `pos` lie inside the reader bound (pos not NULL, a bound set,
// pos + count <= bound).
bool readerHas(const char* pos, size_t count);

// ---- records ------------------------------------------------------------------------------------

typedef uint32_t data_tag;  // a data-element tag number
typedef int32_t pdu_type;   // a PDU type code

// An owned byte string: `size` bytes at `bytes` (not terminated; may be NULL when size is 0).
struct any {
  uint32_t size;
  char* bytes;
};

// A bit map: bit i lives in byte i / 8 under the mask 0x80 >> (i % 8); unused low bits are 0.
typedef any bit_map;

// One diagnostic from a server: only the low 8 bits of SURROGATE travel; DIAG is a two-character
// code and its NUL; ADDINFO is owned additional text or NULL.
struct diagnosticRecord {
  uint32_t SURROGATE;
  char DIAG[3];
  char* ADDINFO;
};

// ---- data-element tags --------------------------------------------------------------------------

constexpr data_tag DT_ReferenceID = 2;
constexpr data_tag DT_ProtocolVersion = 3;
constexpr data_tag DT_Options = 4;
constexpr data_tag DT_PreferredMessageSize = 5;
constexpr data_tag DT_MaximumRecordSize = 6;
constexpr data_tag DT_IDAuthentication = 7;
constexpr data_tag DT_ImplementationID = 8;
constexpr data_tag DT_ImplementationName = 9;
constexpr data_tag DT_ImplementationVersion = 10;
constexpr data_tag DT_ResultSetName = 17;
constexpr data_tag DT_DatabaseNames = 18;
constexpr data_tag DT_ElementSetNames = 19;
constexpr data_tag DT_QueryType = 20;
constexpr data_tag DT_Query = 21;
constexpr data_tag DT_ResultSetStatus = 26;
constexpr data_tag DT_PresentStatus = 27;
constexpr data_tag DT_DatabaseDiagnosticRecords = 28;
constexpr data_tag DT_ResultSetID = 31;
constexpr data_tag DT_AttributeList = 44;
constexpr data_tag DT_Term = 45;
constexpr data_tag DT_Operator = 46;
constexpr data_tag DT_UserInformationLength = 99;  // the user-information block tag
constexpr data_tag DT_ChunkCode = 100;
constexpr data_tag DT_ChunkIDLength = 101;
constexpr data_tag DT_ChunkMarker = 102;
constexpr data_tag DT_HighlightMarker = 103;
constexpr data_tag DT_DeHighlightMarker = 104;
constexpr data_tag DT_NewlineCharacters = 105;
constexpr data_tag DT_SeedWords = 106;
constexpr data_tag DT_DocumentIDChunk = 107;  // the document id of an object naming a part
constexpr data_tag DT_ChunkStartID = 108;
constexpr data_tag DT_ChunkEndID = 109;
constexpr data_tag DT_TextList = 110;
constexpr data_tag DT_DateFactor = 111;
constexpr data_tag DT_BeginDateRange = 112;
constexpr data_tag DT_EndDateRange = 113;
constexpr data_tag DT_MaxDocumentsRetrieved = 114;
constexpr data_tag DT_SeedWordsUsed = 115;
constexpr data_tag DT_DocumentID = 116;
constexpr data_tag DT_VersionNumber = 117;
constexpr data_tag DT_Score = 118;
constexpr data_tag DT_BestMatch = 119;
constexpr data_tag DT_DocumentLength = 120;
constexpr data_tag DT_Source = 121;
constexpr data_tag DT_Date = 122;
constexpr data_tag DT_Headline = 123;
constexpr data_tag DT_OriginCity = 124;
constexpr data_tag DT_DocumentText = 127;
constexpr data_tag DT_StockCodes = 128;
constexpr data_tag DT_CompanyCodes = 129;
constexpr data_tag DT_IndustryCodes = 130;
constexpr data_tag DT_Lines = 131;
constexpr data_tag DT_TYPE_BLOCK = 132;  // the type list: tag, byte count, Type elements
constexpr data_tag DT_TYPE = 133;
constexpr data_tag DT_DocumentHeaderGroup = 150;
constexpr data_tag DT_DocumentShortHeaderGroup = 151;
constexpr data_tag DT_DocumentLongHeaderGroup = 152;
constexpr data_tag DT_DocumentTextGroup = 153;
constexpr data_tag DT_DocumentHeadlineGroup = 154;
constexpr data_tag DT_DocumentCodeGroup = 155;

// ---- PDU types ------------------------------------------------------------------------------------

constexpr pdu_type initAPDU = 20;
constexpr pdu_type initResponseAPDU = 21;
constexpr pdu_type searchAPDU = 22;
constexpr pdu_type searchResponseAPDU = 23;

// ---- implementation identification (constant texts; callers copy them) ----------------------------

const char* defaultImplementationID();       // "Trawl WAIS protocol library"
const char* defaultImplementationName();     // "Trawl Z39.50 codec with WAIS extensions"
const char* defaultImplementationVersion();  // "2.0A"

// ---- compressed integers and tags ----------------------------------------------------------------
// Base 128 in 1 to 4 bytes, high bit set on every byte but the last. Only values below
// 0x10000000 are representable: the writer refuses a larger value (fails as for lack of room),
// and writtenCompressedIntSize gives 4 for it. The reader takes any number of continuation
// bytes, accumulating in 32 bits.

char* writeCompressedInteger(uint32_t num, char* buf, long* len);
char* readCompressedInteger(uint32_t* num, char* buf);
uint32_t writtenCompressedIntSize(uint32_t num);
char* writeTag(data_tag tag, char* buf, long* len);
char* readTag(data_tag* tag, char* buf);
uint32_t writtenTagSize(data_tag tag);
// The tag at buf without moving; 0 (a tag never used) when no complete tag lies inside the bound.
data_tag peekTag(char* buf);

// ---- any values -----------------------------------------------------------------------------------

// Wraps `data` (size bytes, may be NULL) without copying; the record owns it from then on.
any* makeAny(uint32_t size, char* data);
void freeAny(any* a);             // frees the bytes and the record; NULL is allowed
any* duplicateAny(const any* a);  // deep copy; NULL gives NULL; NULL bytes stay NULL
char* writeAny(const any* a, data_tag tag, char* buffer, long* len);
// Reads tag, length and bytes; allocates exactly `size` bytes (a size of 0 gets a 1-byte block,
// so bytes is never NULL after reading), no terminator.
char* readAny(any** anAny, char* buffer);
// Reads an any element without copying: view->bytes is set to where its bytes lie in the
// buffer (valid as long as the buffer is), view->size to their number.
char* readAnyInPlace(any* view, char* buffer);
uint32_t writtenAnySize(data_tag tag, const any* a);  // 0 for NULL
any* stringToAny(const char* s);                      // the characters without the NUL; NULL gives NULL
char* anyToString(const any* a);                      // a new NUL-terminated copy; NULL gives NULL

// ---- strings --------------------------------------------------------------------------------------

char* writeString(const char* s, data_tag tag, char* buffer, long* len);  // NULL writes nothing
char* readString(char** s, char* buffer);                                 // a new NUL-terminated text
uint32_t writtenStringSize(data_tag tag, const char* s);                  // 0 for NULL

// ---- numbers and binary integers -----------------------------------------------------------------

// Tag, width n (1..4) as a compressed integer, then n big-endian bytes; -1 writes nothing.
char* writeNum(int32_t num, data_tag tag, char* buffer, long* len);
// Reads tag, n and an n-byte binary integer. A width outside 1..4 consumes nothing more and
// leaves *num as it was (the position returned is just past the width).
char* readNum(int32_t* num, char* buffer);
// `size` (1..4) low bytes of num, big-endian; other widths: NULL, room untouched.
char* writeBinaryInteger(int32_t num, uint32_t size, char* buf, long* len);
// Built unsigned from `size` bytes (no sign extension); other widths: buf returned unchanged
// and *num left as it was.
char* readBinaryInteger(int32_t* num, uint32_t size, char* buf);
uint32_t writtenCompressedBinIntSize(int32_t num);   // 4 for negatives, else 1 to 4 by magnitude
uint32_t writtenNumSize(data_tag tag, int32_t num);  // whole element; 0 for -1

// ---- bit maps, bytes, booleans, PDU types -----------------------------------------------------------

// Followed by numBits truth values passed as uint32_t (an int 0 or 1 is fine), first bit first.
bit_map* makeBitMap(uint32_t numBits, ...);
void freeBitMap(bit_map* bm);                       // frees bytes and record (NULL is allowed)
uint32_t bitAtPos(int32_t pos, const bit_map* bm);  // 0 for negative positions or beyond size*8
char* writeBitMap(const bit_map* bm, data_tag tag, char* buffer, long* len);
char* readBitMap(bit_map** bm, char* buffer);
char* writeByte(uint32_t by, char* buf, long* len);  // the low byte of by
char* readByte(char* by, char* buf);
char* writeBoolean(uint32_t flag, char* buf, long* len);  // the low byte of flag
char* readBoolean(uint32_t* flag, char* buffer);          // true exactly when the byte is 1
char* writePDUType(pdu_type pduType, char* buf, long* len);
char* readPDUType(pdu_type* pduType, char* buf);

// ---- diagnostic records ------------------------------------------------------------------------------
// Wire form: tag 28, a 2-byte L = 3 + strlen(ADDINFO), the two code characters, the ADDINFO
// characters, the low byte of SURROGATE, then 0x1D.

// A new record: the first two characters of `code` (missing ones are NUL), `addinfo` stored
// without copying (owned by the record from then on).
diagnosticRecord* makeDiag(uint32_t surrogate, const char* code, char* addinfo);
void freeDiag(diagnosticRecord* diag);  // frees ADDINFO and the record; NULL is allowed
// Fails (as for lack of room) when ADDINFO is longer than 65532 characters.
char* writeDiag(const diagnosticRecord* diag, char* buffer, long* len);
// The whole record, its final 0x1D included, must lie inside the bound; an L below 3 (no room
// for the code and the surrogate) fails the read.
char* readDiag(diagnosticRecord** diag, char* buffer);
uint32_t writtenDiagSize(const diagnosticRecord* diag);  // 0 for NULL

// ---- the protocol version and lists ------------------------------------------------------------------

char* writeProtocolVersion(char* buf, long* len);  // the bytes 03 01 80

// Calls func on each element of a NULL-terminated pointer list, in order; NULL does nothing.
typedef void voidfunc(void*);
void doList(void** list, voidfunc* func);
// Appends item to a NULL-terminated pointer list (NULL: a new one) and returns the list, which
// may have moved; the list stays NULL-terminated. Each call resizes the list to its new length:
// readers that build a list element by element use a ListBuilder instead.
void** appendToList(void** list, void* item);
// A NULL-terminated pointer list being built by appending (start it as {}): `items` is NULL
// while empty and NULL-terminated after every append; its room doubles when it is full, so a
// list of n entries takes about log2(n) allocations. The list built is `items`, an fs_malloc
// block like every list, freed with fs_free.
struct ListBuilder {
  void** items;
  size_t count;
  size_t room;  // slots allocated, the terminating NULL's included
};
void addToList(ListBuilder* list, void* item);
// The number of entries of a NULL-terminated pointer list (0 for NULL).
size_t listLength(void* const* list);
