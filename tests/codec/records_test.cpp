// records_test.cpp: making, duplicating and freeing the codec's records: any values, bit maps,
// APDU records, document objects and the search response, and the panic on unknown chunk kinds.
#include <gtest/gtest.h>

#include "ir/cutil.h"
#include "ir/wprot.h"
#include "ir/zprot.h"
#include "tests/codec/check.h"
#include "tests/codec/samples.h"

using codec_samples::any_of;
using codec_samples::hex;

namespace {

// Duplicates must be deep and must go by size, not by a terminator, and null must stay null
// through each conversion.
TEST(AnyValues, DuplicateStringAndBack) {
  EXPECT_EQ(duplicateAny(nullptr), nullptr);
  // An empty any is not an absent one: its duplicate is a real record with size 0 and null bytes,
  // where duplicating null gives null.
  any empty = {0, nullptr};
  any* e = duplicateAny(&empty);
  EXPECT_EQ(e->size, 0u);
  EXPECT_EQ(e->bytes, nullptr);
  freeAny(e);
  any* a = any_of(std::string("a\0b", 3));
  any* d = duplicateAny(a);
  EXPECT_NE(d->bytes, a->bytes);
  EXPECT_EQ(hex(d->bytes, d->size), "61 00 62");
  char* s = anyToString(d);
  // Four bytes are compared because anyToString adds a terminator after the three it copies. A
  // plain string comparison would stop at the zero in the middle and miss the "b".
  EXPECT_EQ(std::string(s, 4), std::string("a\0b\0", 4));
  fs_free(s);
  freeAny(d);
  freeAny(a);
  any* t = stringToAny("wais");
  EXPECT_EQ(hex(t->bytes, t->size), "77 61 69 73");
  freeAny(t);
  EXPECT_EQ(stringToAny(nullptr), nullptr);
  EXPECT_EQ(anyToString(nullptr), nullptr);
  freeAny(nullptr);
}

// Sizes count tag, length and data. "abc" takes 1 + 1 + 3 = 5 bytes, while the 200-byte value
// needs a second length byte. 70000 is above 65535, so it needs three data bytes and also comes to
// 5. Null and -1 mean absent and take nothing.
TEST(AnyValues, SizesMatchWhatIsWritten) {
  any* a = any_of(std::string(200, 'z'));
  EXPECT_EQ(writtenAnySize(DT_DocumentText, a), 1u + 2u + 200u);
  EXPECT_EQ(writtenAnySize(DT_DocumentText, nullptr), 0u);
  EXPECT_EQ(writtenStringSize(DT_DocumentIDChunk, "abc"), 5u);
  EXPECT_EQ(writtenStringSize(DT_StockCodes, nullptr), 0u);
  EXPECT_EQ(writtenNumSize(DT_Score, 70000), 5u);
  EXPECT_EQ(writtenNumSize(DT_Score, -1), 0u);
  EXPECT_EQ(writtenTagSize(DT_DocumentCodeGroup), 2u);
  std::vector<char> buf(300);
  long room = 300;
  // A writer returns the position after its last byte and lowers the room by what it wrote: 300 -
  // 203 leaves 97.
  EXPECT_EQ(writeAny(a, DT_DocumentText, buf.data(), &room), buf.data() + 203);
  EXPECT_EQ(room, 97);
  freeAny(a);
}

// Ten bits need two bytes. The first eight, 10000001, give 81; the last two, 01, fill the top of
// the second byte and the rest stays zero, giving 40.
TEST(BitMaps, BitsAreNumberedFromTheTopOfTheFirstByte) {
  bit_map* m = makeBitMap(10, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1);
  ASSERT_EQ(m->size, 2u);
  EXPECT_EQ(hex(m->bytes, m->size), "81 40");
  EXPECT_EQ(bitAtPos(0, m), 1u);
  EXPECT_EQ(bitAtPos(7, m), 1u);
  EXPECT_EQ(bitAtPos(9, m), 1u);
  EXPECT_EQ(bitAtPos(8, m), 0u);
  // Positions outside the map, past its end or negative, read as 0 and not as an error.
  EXPECT_EQ(bitAtPos(16, m), 0u);
  EXPECT_EQ(bitAtPos(-1, m), 0u);
  freeBitMap(m);
}

// The high bit of 81 says that the tag goes on in the next byte, and each byte gives seven bits: 1
// * 128 + 22 = 150. Peeking gives the same value as reading, while readTag also returns the
// position two bytes on.
TEST(PeekTag, ReadsWithoutMoving) {
  std::vector<char> bytes = codec_samples::unhex("81 16 05");
  codec_check::Bound bound(bytes);
  EXPECT_EQ(peekTag(bytes.data()), 150u);
  data_tag t = 0;
  EXPECT_EQ(readTag(&t, bytes.data()), bytes.data() + 2);
  EXPECT_EQ(t, 150u);
}

// The full sample init request sends these texts, so changing one changes encoded bytes as well as
// this test.
TEST(Identification, DefaultTexts) {
  EXPECT_STREQ(defaultImplementationID(), "Trawl WAIS protocol library");
  EXPECT_STREQ(defaultImplementationName(), "Trawl Z39.50 codec with WAIS extensions");
  EXPECT_STREQ(defaultImplementationVersion(), "2.0A");
}

// The inputs are local arrays so that their addresses can be compared with what the record holds.
// The name, the list, its entries and the reference must each be a copy.
TEST(ApduRecords, ConstructorsCopyTextsListsAndReference) {
  char name[] = "FOO";
  char db[] = "demo";
  char* dbs[] = {db, nullptr};
  any* ref = any_of("3");
  int info = 0;
  SearchAPDU* q = makeSearchAPDU(10, 16, 15, 1, name, dbs, "1", nullptr, ref, &info);
  EXPECT_EQ(q->PDUType, searchAPDU);
  EXPECT_NE(q->ResultSetName, name);
  EXPECT_NE(q->DatabaseNames, dbs);
  EXPECT_NE(q->DatabaseNames[0], db);
  EXPECT_STREQ(q->DatabaseNames[0], "demo");
  EXPECT_EQ(q->DatabaseNames[1], nullptr);
  EXPECT_EQ(q->ElementSetNames, nullptr);
  EXPECT_NE(q->ReferenceID, ref);
  // The query is the exception: the record keeps the pointer as given. Here it points at an int on
  // the stack, so freeSearchAPDU must leave it alone.
  EXPECT_EQ(q->Query, &info);
  freeSearchAPDU(q);
  freeAny(ref);
  InitAPDU* i = makeInitAPDU(1, 0, 0, 0, 0, 1, 2, "a", nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(i->PDUType, initAPDU);
  EXPECT_EQ(i->ImplementationID, nullptr);
  freeInitAPDU(i);
  InitResponseAPDU* r =
      makeInitResponseAPDU(0, 0, 0, 0, 0, 0, 1, 2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(r->PDUType, initResponseAPDU);
  freeInitResponseAPDU(r);
}

// A list holding nothing but its terminator is stored as null, so code that uses the record has
// one form of "no names" to handle.
TEST(ApduRecords, EmptyDatabaseListIsStoredAsNull) {
  const char* none[] = {nullptr};
  SearchAPDU* q = makeSearchAPDU(30, 5000, 30, 1, "", none, "3", none, nullptr, nullptr);
  EXPECT_EQ(q->DatabaseNames, nullptr);
  EXPECT_EQ(q->ElementSetNames, nullptr);
  freeSearchAPDU(q);
}

// The response record merely points at its information, and whoever made the information frees it,
// before or after the record.
TEST(ApduRecords, FreeingTheResponseLeavesItsInformation) {
  WAISSearchResponse* info = codec_samples::search_response_info(true, 1);
  SearchResponseAPDU* r = makeSearchResponseAPDU(0, 1, 1, 2, -1, -1, nullptr, info);
  EXPECT_EQ(r->PDUType, searchResponseAPDU);
  freeSearchResponseAPDU(r);
  // The information is still whole (AddressSanitizer would see a use after free).
  ASSERT_NE(info->DocHeaders, nullptr);
  // The one sample header has number 0, and its score is 1000 minus that number.
  EXPECT_EQ(info->DocHeaders[0]->Score, 1000);
  freeWAISSearchResponse(info);
}

// `type` is a local array, so comparing addresses shows which constructor keeps the caller's
// pointer. Callers of the line and whole-document constructors must keep the text alive as long as
// the object.
TEST(DocumentObjects, OnlyTheByteConstructorCopiesTheType) {
  char type[] = "TEXT";
  any* id = any_of("d");
  DocObj* bytes = makeDocObjUsingBytes(id, type, 1, 2);
  EXPECT_NE(bytes->Type, type);
  EXPECT_STREQ(bytes->Type, "TEXT");
  EXPECT_EQ(bytes->DocumentID, id);
  // CSTFreeDocObj releases neither the type nor the id. The copied type has to be freed by hand
  // first, and the id, shared by all three objects, is freed once at the end.
  fs_free(bytes->Type);
  CSTFreeDocObj(bytes);
  DocObj* lines = makeDocObjUsingLines(id, type, 1, 2);
  EXPECT_EQ(lines->Type, type);
  EXPECT_EQ(lines->ChunkCode, CT_line);
  CSTFreeDocObj(lines);
  DocObj* whole = makeDocObjUsingWholeDocument(id, type);
  EXPECT_EQ(whole->Type, type);
  EXPECT_EQ(whole->ChunkCode, CT_document);
  CSTFreeDocObj(whole);
  freeAny(id);
}

// The pattern is anchored at both ends, so the message must match in full, including its spelling.
// The death test runs in a child process, which leaves the object here to be freed.
TEST(DocumentObjects, UnknownChunkKindStopsTheProgram) {
  DocObj* d = makeDocObjUsingWholeDocument(nullptr, nullptr);
  d->ChunkCode = 7;
  char buf[8];
  long room = 8;
  EXPECT_DEATH(writeDocObj(d, buf, &room), "^Fatal Error:  Implementation error: unknown chuck type 7$");
  CSTFreeDocObj(d);
}

// The search record borrows its words and its document list. Both are read after the record is
// gone, then freed by the test as their owner.
TEST(SearchInformation, CSTFreeLeavesTextsAndObjectsToTheirOwners) {
  char* words = s_strdup("whales");
  DocObj** docs = static_cast<DocObj**>(fs_malloc(2 * sizeof(DocObj*)));
  docs[0] = makeDocObjUsingWholeDocument(any_of("d"), nullptr);
  WAISSearch* s = makeWAISSearch(words, docs, nullptr, 1, nullptr, nullptr, 40);
  EXPECT_EQ(s->SeedWords, words);
  CSTFreeWAISSearch(s);
  EXPECT_STREQ(words, "whales");
  EXPECT_EQ(docs[0]->ChunkCode, CT_document);
  fs_free(words);
  freeDocObjList(docs);
}

// The first argument is the finished result. When it is not null the parts belong to it and stay;
// when it is null they are released, so `words` must not be touched after the second call.
TEST(SearchResponse, CleanUpReleasesOnlyOnTheFailurePath) {
  char* words = s_strdup("kept");
  cleanUpWaisSearchResponse(words, words, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(words, "kept");
  cleanUpWaisSearchResponse(nullptr, words, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(Lists, AppendKeepsTheListTerminated) {
  void** list = nullptr;
  int a = 1, b = 2;
  // The returned pointer must replace the old one, since adding an entry may move the list. A null
  // list is a valid start.
  list = appendToList(list, &a);
  list = appendToList(list, &b);
  EXPECT_EQ(listLength(list), 2u);
  EXPECT_EQ(list[0], &a);
  EXPECT_EQ(list[1], &b);
  EXPECT_EQ(list[2], nullptr);
  int calls = 0;
  // doList takes a plain function pointer, so the lambda cannot capture `calls`. A static pointer
  // can be used inside it without a capture.
  static int* counter;
  counter = &calls;
  doList(list, [](void*) { (*counter)++; });
  EXPECT_EQ(calls, 2);
  doList(nullptr, [](void*) { (*counter)++; });
  EXPECT_EQ(calls, 2);
  // Just the list is freed, since its entries point at local ints.
  fs_free(list);
}

}  // namespace
