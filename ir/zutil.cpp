// zutil.cpp: the codec's primitives: compressed integers, tags, any values, strings, numbers,
// bit maps, booleans, binary integers, PDU types, diagnostic records, and the reader bound.
#include "ir/zutil.h"

#include <cstdarg>
#include <cstring>

#include "ir/cutil.h"
#include "ir/zread.h"

namespace {

// Each thread has its own bound, and it starts as NULL. The zread helpers treat a NULL end as
// having no readable bytes, so an element read fails until setReaderEnd has been called on that
// thread.
thread_local char* reader_end = nullptr;

constexpr uint32_t COMPRESSED_LIMIT = 0x10000000;  // first value a compressed integer cannot hold
constexpr uint32_t DIAG_TRAILER = 0x1D;            // the byte after every diagnostic record
constexpr size_t LIST_FIRST_ROOM = 4;              // slots of a built list's first block

// Returning NULL lets callers chain writes and test only the last position: has_room refuses a
// NULL buffer, and a write that skips an absent value hands the NULL on.
char* fail_write(long* len) {
  if (len != nullptr) *len = 0;
  return nullptr;
}

// True when `need` bytes fit the room at buf.
bool has_room(const char* buf, const long* len, uint64_t need) {
  // The sign is tested before the cast, because a negative room would turn into a huge unsigned
  // one.
  return buf != nullptr && len != nullptr && *len >= 0 && static_cast<uint64_t>(*len) >= need;
}

// Stores num as a compressed integer of its own width at buf (room already tested).
char* put_compressed(uint32_t num, char* buf) {
  uint32_t width = writtenCompressedIntSize(num);
  // Filled from the last byte back, seven bits at a time; every byte but the last carries 0x80 to
  // say that more follow. 300 has width 2: 0x2C goes to buf[1], then 300 >> 7 = 2 goes to buf[0]
  // as 0x82.
  for (uint32_t i = width; i-- > 0;) {
    unsigned char b = static_cast<unsigned char>(num & 0x7F);
    if (i != width - 1) b |= 0x80;
    buf[i] = static_cast<char>(b);
    num >>= 7;
  }
  return buf + width;
}

// Stores the `size` low bytes of num big-endian at buf (room already tested).
char* put_binary(uint32_t num, uint32_t size, char* buf) {
  // Bits above the chosen size are dropped, so the caller picks a width that holds the value:
  // 0x1234 in 2 bytes is stored as 12 34.
  for (uint32_t i = size; i-- > 0;) {
    buf[i] = static_cast<char>(num & 0xFF);
    num >>= 8;
  }
  return buf + size;
}

// The bytes of an element holding `count` value bytes: tag, compressed length, value.
uint64_t element_size(data_tag tag, uint64_t count) {
  return writtenTagSize(tag) + writtenCompressedIntSize(static_cast<uint32_t>(count)) + count;
}

// Writes tag, length and the bytes of a length-prefixed element, all or nothing.
char* write_counted(data_tag tag, const char* bytes, uint64_t count, char* buf, long* len) {
  // put_compressed emits at most four bytes and would lose the high bits of anything larger, so
  // both limits are tested before a byte is stored.
  if (tag >= COMPRESSED_LIMIT || count >= COMPRESSED_LIMIT) return fail_write(len);
  uint64_t need = element_size(tag, count);
  if (!has_room(buf, len, need)) return fail_write(len);
  char* pos = put_compressed(tag, buf);
  pos = put_compressed(static_cast<uint32_t>(count), pos);
  // An any of size 0 may have NULL bytes; it still goes out as a tag and a zero length.
  if (count > 0) memcpy(pos, bytes, count);
  *len -= static_cast<long>(need);
  return pos + count;
}

// Reads tag and length of a length-prefixed element whose bytes lie inside the bound; returns
// the position of the bytes.
char* read_counted(uint32_t* count, char* buf) {
  data_tag tag;
  // A failed tag read gives NULL, which counted passes on as its own failure, so one test by the
  // caller covers both steps. The tag's value is dropped: a caller that cares looks with peekTag
  // first.
  return zread::counted(count, zread::compressed(&tag, buf, reader_end), reader_end);
}

}  // namespace

// ---- the reader bound -------------------------------------------------------------------------------

char* setReaderEnd(char* end) {
  // The old bound is returned so that a nested read can narrow the range and put it back
  // afterwards, as forEachQueryTerm does.
  char* previous = reader_end;
  reader_end = end;
  return previous;
}

char* readerEnd() { return reader_end; }

bool readerHas(const char* pos, size_t count) { return zread::has(pos, count, reader_end); }

// ---- identification ---------------------------------------------------------------------------------

const char* defaultImplementationID() { return "Trawl WAIS protocol library"; }
const char* defaultImplementationName() { return "Trawl Z39.50 codec with WAIS extensions"; }
const char* defaultImplementationVersion() { return "2.0A"; }

// ---- compressed integers and tags ----------------------------------------------------------------------

uint32_t writtenCompressedIntSize(uint32_t num) {
  // Each byte carries seven bits, so the steps are 2^7, 2^14 and 2^21. Values of 2^28 and above
  // also answer 4, which is why the writers test COMPRESSED_LIMIT themselves.
  if (num < 0x80) return 1;
  if (num < 0x4000) return 2;
  if (num < 0x200000) return 3;
  return 4;
}

char* writeCompressedInteger(uint32_t num, char* buf, long* len) {
  if (num >= COMPRESSED_LIMIT) return fail_write(len);
  uint32_t width = writtenCompressedIntSize(num);
  if (!has_room(buf, len, width)) return fail_write(len);
  *len -= width;
  return put_compressed(num, buf);
}

// On failure *num keeps its old value.
char* readCompressedInteger(uint32_t* num, char* buf) { return zread::compressed(num, buf, reader_end); }

uint32_t writtenTagSize(data_tag tag) { return writtenCompressedIntSize(tag); }

char* writeTag(data_tag tag, char* buf, long* len) { return writeCompressedInteger(tag, buf, len); }

char* readTag(data_tag* tag, char* buf) { return readCompressedInteger(tag, buf); }

// Because 0 also stands for "no complete tag here", a caller can switch on the result without a
// separate test for the end.
data_tag peekTag(char* buf) { return zread::peek(buf, reader_end); }

// ---- any values ----------------------------------------------------------------------------------------

any* makeAny(uint32_t size, char* data) {
  any* a = static_cast<any*>(fs_malloc(sizeof(any)));
  a->size = size;
  a->bytes = data;
  return a;
}

void freeAny(any* a) {
  if (a == nullptr) return;
  fs_free(a->bytes);
  fs_free(a);
}

any* duplicateAny(const any* a) {
  if (a == nullptr) return nullptr;
  char* bytes = nullptr;
  // NULL bytes stay NULL and the size is kept, so the copy has the same shape as the source.
  if (a->bytes != nullptr) {
    bytes = static_cast<char*>(fs_malloc_to_fill(a->size));
    if (a->size > 0) memcpy(bytes, a->bytes, a->size);
  }
  return makeAny(a->size, bytes);
}

char* writeAny(const any* a, data_tag tag, char* buffer, long* len) {
  // An absent value writes nothing and uses no room, matching the 0 that writtenAnySize reports
  // for it.
  if (a == nullptr) return buffer;
  return write_counted(tag, a->bytes, a->size, buffer, len);
}

char* readAny(any** anAny, char* buffer) {
  data_tag tag;
  return zread::bytes(anAny, zread::compressed(&tag, buffer, reader_end), reader_end);
}

// The view points into the buffer and owns nothing: it must not go to freeAny, and it lasts only
// as long as the buffer. On failure it is left unset.
char* readAnyInPlace(any* view, char* buffer) {
  uint32_t size = 0;
  char* pos = read_counted(&size, buffer);
  if (pos == nullptr) return nullptr;
  view->size = size;
  view->bytes = pos;
  return pos + size;
}

uint32_t writtenAnySize(data_tag tag, const any* a) {
  if (a == nullptr) return 0;
  return static_cast<uint32_t>(element_size(tag, a->size));
}

any* stringToAny(const char* s) {
  if (s == nullptr) return nullptr;
  size_t n = strlen(s);
  // The NUL is not part of the any: "cat" gives size 3. anyToString adds it back.
  char* bytes = static_cast<char*>(fs_malloc_to_fill(n));
  if (n > 0) memcpy(bytes, s, n);
  return makeAny(static_cast<uint32_t>(n), bytes);
}

char* anyToString(const any* a) {
  if (a == nullptr) return nullptr;
  // With no bytes to copy, the result is an empty string, which relies on fs_malloc returning
  // cleared memory.
  if (a->bytes == nullptr) return static_cast<char*>(fs_malloc(static_cast<size_t>(a->size) + 1));
  char* s = static_cast<char*>(fs_malloc_to_fill(static_cast<size_t>(a->size) + 1));
  if (a->size > 0) memcpy(s, a->bytes, a->size);
  s[a->size] = '\0';
  return s;
}

// ---- strings -----------------------------------------------------------------------------------------------

char* writeString(const char* s, data_tag tag, char* buffer, long* len) {
  // NULL and "" differ on the wire: NULL leaves the element out, while "" is sent as a tag with
  // length 0 and reads back as an empty string.
  if (s == nullptr) return buffer;
  return write_counted(tag, s, strlen(s), buffer, len);
}

char* readString(char** s, char* buffer) {
  data_tag tag;
  return zread::text(s, zread::compressed(&tag, buffer, reader_end), reader_end);
}

uint32_t writtenStringSize(data_tag tag, const char* s) {
  if (s == nullptr) return 0;
  return static_cast<uint32_t>(element_size(tag, strlen(s)));
}

// ---- numbers and binary integers --------------------------------------------------------------------------

uint32_t writtenCompressedBinIntSize(int32_t num) {
  // Readers do not extend the sign, so a negative number needs all four bytes to come back
  // unchanged: -5 travels as FF FF FF FB.
  if (num < 0) return 4;
  if (num < 0x100) return 1;
  if (num < 0x10000) return 2;
  if (num < 0x1000000) return 3;
  return 4;
}

uint32_t writtenNumSize(data_tag tag, int32_t num) {
  // -1 marks an absent number and takes no bytes, so it cannot be sent as a value. The 1 added
  // below is the width byte: 300 under a one-byte tag takes 1 + 1 + 2 = 4 bytes.
  if (num == -1) return 0;
  return writtenTagSize(tag) + 1 + writtenCompressedBinIntSize(num);
}

char* writeNum(int32_t num, data_tag tag, char* buffer, long* len) {
  if (num == -1) return buffer;
  if (tag >= COMPRESSED_LIMIT) return fail_write(len);
  uint32_t width = writtenCompressedBinIntSize(num);
  uint32_t need = writtenNumSize(tag, num);
  if (!has_room(buffer, len, need)) return fail_write(len);
  // After the tag, 300 (0x12C) is written as 02 01 2C: the width, then the value with its high
  // byte first.
  char* pos = put_compressed(tag, buffer);
  pos = put_compressed(width, pos);
  pos = put_binary(static_cast<uint32_t>(num), width, pos);
  *len -= need;
  return pos;
}

// A width outside 1..4 consumes only the tag and the width and leaves *num alone, so the value the
// caller put there stands.
char* readNum(int32_t* num, char* buffer) {
  data_tag tag;
  return zread::number(num, zread::compressed(&tag, buffer, reader_end), reader_end);
}

char* writeBinaryInteger(int32_t num, uint32_t size, char* buf, long* len) {
  if (size < 1 || size > 4) return nullptr;
  if (!has_room(buf, len, size)) return fail_write(len);
  *len -= size;
  return put_binary(static_cast<uint32_t>(num), size, buf);
}

char* readBinaryInteger(int32_t* num, uint32_t size, char* buf) { return zread::binary(num, size, buf, reader_end); }

// ---- bit maps, bytes, booleans, PDU types --------------------------------------------------------------------

bit_map* makeBitMap(uint32_t numBits, ...) {
  // Rounded up to whole bytes: 10 bits need 2.
  uint32_t size = (numBits + 7) / 8;
  char* bytes = static_cast<char*>(fs_malloc(size));
  va_list ap;
  va_start(ap, numBits);
  for (uint32_t i = 0; i < numBits; i++) {
    uint32_t truth = va_arg(ap, uint32_t);
    // Bit 0 is the highest bit of the first byte, the order bitAtPos reads: bit 9 is 0x40 in byte
    // 1. The OR needs the block to start out cleared, hence fs_malloc and not fs_malloc_to_fill.
    if (truth != 0) bytes[i / 8] = static_cast<char>(bytes[i / 8] | (0x80 >> (i % 8)));
  }
  va_end(ap);
  return makeAny(size, bytes);
}

void freeBitMap(bit_map* bm) { freeAny(bm); }

uint32_t bitAtPos(int32_t pos, const bit_map* bm) {
  // A position outside the map reads as 0, so bits that a short map does not carry count as off.
  // The negative test must come before the cast below.
  if (bm == nullptr || pos < 0 || bm->bytes == nullptr) return 0;
  uint32_t at = static_cast<uint32_t>(pos);
  if (at / 8 >= bm->size) return 0;
  return (static_cast<unsigned char>(bm->bytes[at / 8]) & (0x80 >> (at % 8))) != 0 ? 1 : 0;
}

char* writeBitMap(const bit_map* bm, data_tag tag, char* buffer, long* len) { return writeAny(bm, tag, buffer, len); }

char* readBitMap(bit_map** bm, char* buffer) { return readAny(bm, buffer); }

char* writeByte(uint32_t by, char* buf, long* len) {
  if (!has_room(buf, len, 1)) return fail_write(len);
  *buf = static_cast<char>(by & 0xFF);
  *len -= 1;
  return buf + 1;
}

char* readByte(char* by, char* buf) {
  if (!readerHas(buf, 1)) return nullptr;
  *by = *buf;
  return buf + 1;
}

char* writeBoolean(uint32_t flag, char* buf, long* len) { return writeByte(flag, buf, len); }

// Only the byte 1 reads as true; every other value gives 0.
char* readBoolean(uint32_t* flag, char* buffer) {
  char b;
  char* pos = readByte(&b, buffer);
  if (pos == nullptr) return nullptr;
  *flag = b == 1 ? 1 : 0;
  return pos;
}

char* writePDUType(pdu_type pduType, char* buf, long* len) { return writeBinaryInteger(pduType, 1, buf, len); }

char* readPDUType(pdu_type* pduType, char* buf) { return readBinaryInteger(pduType, 1, buf); }

// ---- diagnostic records -----------------------------------------------------------------------------------------

diagnosticRecord* makeDiag(uint32_t surrogate, const char* code, char* addinfo) {
  diagnosticRecord* d = static_cast<diagnosticRecord*>(fs_malloc(sizeof(diagnosticRecord)));
  d->SURROGATE = surrogate;
  // A NULL or empty code leaves DIAG as allocated. A one-character code is fine, since its NUL
  // becomes the second byte.
  if (code != nullptr && code[0] != '\0') {
    d->DIAG[0] = code[0];
    d->DIAG[1] = code[1];
  }
  // The record keeps the pointer itself, and freeDiag releases it; the caller must not free it as
  // well.
  d->ADDINFO = addinfo;
  return d;
}

void freeDiag(diagnosticRecord* diag) {
  if (diag == nullptr) return;
  fs_free(diag->ADDINFO);
  fs_free(diag);
}

uint32_t writtenDiagSize(const diagnosticRecord* diag) {
  if (diag == nullptr) return 0;
  size_t info = diag->ADDINFO == nullptr ? 0 : strlen(diag->ADDINFO);
  // After the tag come a 2-byte length, the 2-byte code, the text without its NUL, the surrogate
  // byte and the trailer. The text "abc" makes 2 + 2 + 3 + 1 + 1 = 9.
  return static_cast<uint32_t>(writtenTagSize(DT_DatabaseDiagnosticRecords) + 2 + 2 + info + 1 + 1);
}

char* writeDiag(const diagnosticRecord* diag, char* buffer, long* len) {
  if (diag == nullptr) return buffer;
  size_t info = diag->ADDINFO == nullptr ? 0 : strlen(diag->ADDINFO);
  // The 2-byte length also counts the code and the surrogate byte, so the text may have at most
  // 65532 bytes.
  if (info > 0xFFFF - 3) return fail_write(len);
  uint32_t need = writtenDiagSize(diag);
  if (!has_room(buffer, len, need)) return fail_write(len);
  char* pos = put_compressed(DT_DatabaseDiagnosticRecords, buffer);
  // The trailer is not counted: "abc" gives length 6, though 7 bytes follow the length.
  pos = put_binary(static_cast<uint32_t>(3 + info), 2, pos);
  *pos++ = diag->DIAG[0];
  *pos++ = diag->DIAG[1];
  if (info > 0) memcpy(pos, diag->ADDINFO, info);
  pos += info;
  *pos++ = static_cast<char>(diag->SURROGATE & 0xFF);
  *pos++ = static_cast<char>(DIAG_TRAILER);
  *len -= need;
  return pos;
}

char* readDiag(diagnosticRecord** diag, char* buffer) {
  data_tag tag;
  int32_t length = 0;
  char* pos = readBinaryInteger(&length, 2, readTag(&tag, buffer));
  // If the tag or the length could not be read, length is still 0 and fails here too. A valid
  // length covers at least the code and the surrogate byte; the extra 1 is the trailer.
  if (length < 3 || !readerHas(pos, static_cast<size_t>(length) + 1)) return nullptr;
  diagnosticRecord* d = static_cast<diagnosticRecord*>(fs_malloc(sizeof(diagnosticRecord)));
  d->DIAG[0] = pos[0];
  d->DIAG[1] = pos[1];
  d->DIAG[2] = '\0';
  // A length of 3 means no text, and ADDINFO stays as allocated. With length 6 the text is pos[2]
  // to pos[4], the surrogate byte pos[5] and the trailer pos[6]. The text's closing NUL comes from
  // fs_malloc's cleared block.
  if (length >= 4) {
    size_t info = static_cast<size_t>(length) - 3;
    d->ADDINFO = static_cast<char*>(fs_malloc(info + 1));
    memcpy(d->ADDINFO, pos + 2, info);
  }
  d->SURROGATE = static_cast<unsigned char>(pos[length - 1]);
  *diag = d;
  return pos + length + 1;
}

// ---- protocol version and lists -----------------------------------------------------------------------------------

// The one-bit map with its bit set; a constant, so threads may share it without a lock.
char* writeProtocolVersion(char* buf, long* len) {
  static char bits[1] = {static_cast<char>(0x80)};
  // Both the map and its byte are static, so this any must never be passed to freeBitMap.
  static const bit_map version = {1, bits};
  return writeBitMap(&version, DT_ProtocolVersion, buf, len);
}

void doList(void** list, voidfunc* func) {
  if (list == nullptr) return;
  // Each entry is read once, before the call, so func may free it. The list block itself remains
  // the caller's to release.
  for (size_t i = 0; list[i] != nullptr; i++) func(list[i]);
}

size_t listLength(void* const* list) {
  size_t n = 0;
  if (list != nullptr)
    while (list[n] != nullptr) n++;
  return n;
}

void addToList(ListBuilder* list, void* item) {
  // The 2 covers the new item and the closing NULL. The first block of 4 slots holds three items;
  // the fourth needs 3 + 2 = 5 and doubles the room to 8. The list is therefore terminated after
  // every add, but items is still NULL before the first.
  if (list->count + 2 > list->room) {
    list->room = list->room < LIST_FIRST_ROOM ? LIST_FIRST_ROOM : list->room * 2;
    list->items = static_cast<void**>(fs_realloc(list->items, list->room * sizeof(void*)));
  }
  list->items[list->count++] = item;
  list->items[list->count] = nullptr;
}

// Counts and reallocates on every call, so ListBuilder suits long lists better. The block may
// move: the caller must go on with the returned pointer. A NULL list becomes a new list of one
// item.
void** appendToList(void** list, void* item) {
  size_t n = listLength(list);
  list = static_cast<void**>(fs_realloc(list, (n + 2) * sizeof(void*)));
  list[n] = item;
  list[n + 1] = nullptr;
  return list;
}
