// failures_test.cpp: the codec's failure paths: writers at an exact fit and one byte short,
// unknown tags in every reader (everything read is released), every proper prefix of a valid
// message, reads without a bound, and the limits of the wire forms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "ir/cutil.h"
#include "ir/wprot.h"
#include "ir/zprot.h"
#include "tests/codec/check.h"
#include "tests/codec/samples.h"

using namespace codec_samples;
using codec_check::Bound;
using codec_check::free_init_info;
using codec_check::free_response;
using codec_check::free_search;
using codec_check::WriteBuffer;

namespace {

// ---- APDU writers: the smallest room that works and one byte less --------------------------------------

struct ApduCase {
  const char* name;
  // Gets the start of a buffer and its room, counts the room down by what it writes, and returns
  // the position after the APDU or null. A call builds fresh records, so the test can repeat it in
  // three buffers and compare the bytes.
  std::function<char*(char*, long*)> write;  // builds, writes and frees its record
  bool exact;                                // no short block at the end: the APDU fits a room of exactly its size
};

void PrintTo(const ApduCase& c, std::ostream* os) { *os << c.name; }

// Freeing a response or search APDU leaves the information it points to, so the lambda frees that
// part in a second call; dropping the call would leak it.
std::vector<ApduCase> apdu_cases() {
  return {
      {"InitRequest",
       [](char* b, long* l) {
         InitAPDU* a = init_request(true);
         char* e = writeInitAPDU(a, b, l);
         freeInitAPDU(a);
         return e;
       },
       true},
      {"InitResponse",
       [](char* b, long* l) {
         WAISInitResponse* info = init_response_info(true);
         InitResponseAPDU* a = init_response(true, info);
         char* e = writeInitResponseAPDU(a, b, l);
         freeInitResponseAPDU(a);
         freeWAISInitResponse(info);
         return e;
       },
       false},
      {"SearchRequest",
       [](char* b, long* l) {
         WAISSearch* info = search_info(true);
         SearchAPDU* a = search_request(true, info);
         char* e = writeSearchAPDU(a, b, l);
         freeSearchAPDU(a);
         freeWAISSearch(info);
         return e;
       },
       true},
      {"RetrievalRequest",
       [](char* b, long* l) {
         // The document list ends at the null entry. The query is a separate any made from the
         // list and takes its own freeAny.
         DocObj* docs[2] = {makeDocObjUsingBytes(any_of("doc"), "TEXT", 0, 10000), nullptr};
         any* q = makeWAISTextQuery(docs);
         SearchAPDU* a = retrieval_request(q);
         char* e = writeSearchAPDU2(a, b, l);
         freeSearchAPDU(a);
         freeAny(q);
         freeDocObj(docs[0]);
         return e;
       },
       true},
      {"SearchResponse",
       [](char* b, long* l) {
         WAISSearchResponse* info = search_response_info(true, 1);
         SearchResponseAPDU* a = search_response(true, info);
         char* e = writeSearchResponseAPDU(a, b, l);
         freeSearchResponseAPDU(a);
         freeWAISSearchResponse(info);
         return e;
       },
       true},
  };
}

class ApduRoom : public testing::TestWithParam<ApduCase> {};

// Writes the same APDU three times: in ample room to learn its size, in the smallest room, where
// the bytes must be the same, and in one byte less, where the result must be null and the room
// zero. For an APDU of 60 bytes the last two rooms are 60 and 59 when exact is true, 61 and 60
// when it is false.
TEST_P(ApduRoom, SmallestRoomWorksAndOneByteLessFails) {
  const ApduCase& c = GetParam();
  WriteBuffer big(70000);
  char* end = c.write(big.start(), &big.room);
  ASSERT_NE(end, nullptr);
  long size = end - big.start();
  // The header reserve of a block of fewer than 128 body bytes is one byte wider than its header.
  long smallest = c.exact ? size : size + 1;
  WriteBuffer fit(smallest);
  ASSERT_EQ(c.write(fit.start(), &fit.room), fit.start() + size);
  // Zero for an exact case, one otherwise: the spare byte was needed while the body stood behind
  // the wider reserve, and is given back once the header is written.
  EXPECT_EQ(fit.room, smallest - size);
  EXPECT_EQ(std::string(fit.start(), size), std::string(big.start(), size));
  EXPECT_TRUE(fit.untouched_from(static_cast<size_t>(smallest)));
  WriteBuffer shortBy1(smallest - 1);
  EXPECT_EQ(c.write(shortBy1.start(), &shortBy1.room), nullptr);
  EXPECT_EQ(shortBy1.room, 0);
  // A failing writer may already have filled part of the room, so the check covers just the canary
  // tail behind it.
  EXPECT_TRUE(shortBy1.untouched_from(static_cast<size_t>(smallest - 1)));
}

INSTANTIATE_TEST_SUITE_P(Codec, ApduRoom, testing::ValuesIn(apdu_cases()),
                         [](const testing::TestParamInfo<ApduCase>& i) { return std::string(i.param.name); });

// A block whose body needs a 2-byte length fills the room exactly: the block is complete.
TEST(BlockRoom, BodyOf128To16383BytesFitsARoomOfExactlyItsSize) {
  // The text length 200 is 1 * 128 + 72 and is written 81 48; the high bit says that another byte
  // follows. The block length also takes two bytes, as the reserve assumes, so the body stays
  // where it was written.
  WAISDocumentText* t = makeWAISDocumentText(any_of("id"), -1, any_of(std::string(200, 'q')));
  std::vector<char> bytes = encode(writeWAISDocumentText, t, 1000);
  ASSERT_EQ(bytes.size(), 4u + 4u + 3u + 200u);  // 81 19 81 4D, 74 02 'id', 7F 81 48, the text
  WriteBuffer exact(static_cast<long>(bytes.size()));
  EXPECT_EQ(writeWAISDocumentText(t, exact.start(), &exact.room), exact.start() + bytes.size());
  EXPECT_EQ(exact.room, 0);
  WriteBuffer less(static_cast<long>(bytes.size()) - 1);
  EXPECT_EQ(writeWAISDocumentText(t, less.start(), &less.room), nullptr);
  EXPECT_EQ(less.room, 0);
  freeWAISDocumentText(t);
}

// The reserve in front of the body has two bytes for the length. A body of 16384 bytes or more
// needs three, so it must shift by one byte, and that byte must fit the room as well.
TEST(BlockRoom, BodyOf16384BytesOrMoreMovesOneByteTowardsTheEnd) {
  std::string text(20000, 't');
  WAISDocumentText* t = makeWAISDocumentText(nullptr, -1, any_of(text));
  std::vector<char> bytes = encode(writeWAISDocumentText, t, 30000);
  // 81 19, a 3-byte length of the 20004-byte body, then 7F, 3-byte length 20000, the text.
  ASSERT_EQ(bytes.size(), 2u + 3u + 1u + 3u + 20000u);
  // Lengths are in base 128, highest digit first: 81 9C 24 is 1 * 16384 + 28 * 128 + 36 = 20004,
  // which is the text plus its tag byte and 3 length bytes. 81 9C 20 ends in 32 and gives 20000.
  EXPECT_EQ(hex(bytes.data(), 9), "81 19 81 9C 24 7F 81 9C 20");
  // A shift towards the end that copied byte by byte from the front would smear the first body
  // byte, 7F, over the text; a last byte of 't' rules that out.
  EXPECT_EQ(bytes.back(), 't');
  WriteBuffer exact(static_cast<long>(bytes.size()));
  EXPECT_EQ(writeWAISDocumentText(t, exact.start(), &exact.room), exact.start() + bytes.size());
  EXPECT_EQ(exact.room, 0);
  WriteBuffer less(static_cast<long>(bytes.size()) - 1);
  EXPECT_EQ(writeWAISDocumentText(t, less.start(), &less.room), nullptr);
  EXPECT_TRUE(less.untouched_from(bytes.size() - 1));
  freeWAISDocumentText(t);
}

TEST(BlockRoom, ShortBodyMovesOneByteTowardsTheStart) {
  // A body written after the 3-byte reserve of tag 99 ends up right after the 2-byte header.
  std::vector<char> buf(16, 0);
  long room = 16;
  // 3000 lies between 128 and 16383, so its length takes two bytes; with one byte for tag 99 (hex
  // 63) the reserve is 3.
  long reserve = static_cast<long>(userInfoTagSize(DT_UserInformationLength, 3000));
  ASSERT_EQ(reserve, 3);
  room -= reserve;
  char* body = writeNum(1, DT_ChunkCode, buf.data() + reserve, &room);
  ASSERT_EQ(room, 10);
  // The second argument counts from the start of the buffer, reserve included: 6 here. The body is
  // 6 - 3 = 3 bytes and its header 63 03 takes two, so the body moves from offset 3 to 2, the end
  // is at 5, and the unused reserve byte goes back to the room: 10 + 1 = 11.
  char* end = writeUserInfoHeader(DT_UserInformationLength, body - buf.data(), reserve, buf.data(), &room);
  ASSERT_EQ(end, buf.data() + 5);
  EXPECT_EQ(hex(buf.data(), 5), "63 03 64 01 01");
  EXPECT_EQ(room, 11);
  // A null buffer is what a failed earlier writer hands on; the header writer must pass the
  // failure along and clear the room.
  EXPECT_EQ(writeUserInfoHeader(DT_UserInformationLength, 8, 3, nullptr, &room), nullptr);
  EXPECT_EQ(room, 0);
}

// The Z part starts with a 2-byte length, which can count up to 65535 bytes. The room of 70000
// rules out lack of space as the reason for the failure.
TEST(WriterLimits, ZPartOf65536BytesOrMoreFails) {
  std::string auth(65536, 'a');
  InitAPDU* a = makeInitAPDU(1, 0, 0, 0, 0, 30000, 30000, auth.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  WriteBuffer buf(70000);
  EXPECT_EQ(writeInitAPDU(a, buf.start(), &buf.room), nullptr);
  EXPECT_EQ(buf.room, 0);
  freeInitAPDU(a);
  // Just below the limit it is written, and read back.
  std::string most(65535 - 15 - 4, 'b');
  // The fixed part takes 15 bytes: the type byte, two 3-byte elements and two 4-byte elements. The
  // text adds a tag and a 3-byte length. So 65516 characters give 15 + 4 + 65516 = 65535, the
  // largest value of the length field.
  a = makeInitAPDU(1, 0, 0, 0, 0, 30000, 30000, most.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  WriteBuffer ok(70000);
  char* end = writeInitAPDU(a, ok.start(), &ok.room);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(hex(ok.start(), 2), "FF FF");
  InitAPDU* back = nullptr;
  ASSERT_EQ(readInitAPDU(&back, ok.start(), end), end);
  EXPECT_EQ(strlen(back->IDAuthentication), most.size());
  freeInitAPDU(back);
  freeInitAPDU(a);
}

// A compressed integer has at most four bytes of 7 bits, 28 bits in all, so 0x0FFFFFFF is the
// largest value it holds.
TEST(WriterLimits, CompressedIntegersOf0x10000000OrMoreAreRefused) {
  WriteBuffer buf(8);
  EXPECT_EQ(writeCompressedInteger(0x10000000, buf.start(), &buf.room), nullptr);
  EXPECT_EQ(buf.room, 0);
  EXPECT_TRUE(buf.untouched_from(0));
  // The size function answers 4 even for this refused value, so a size does not prove that the
  // value can be written; the writer's result does.
  EXPECT_EQ(writtenCompressedIntSize(0x10000000), 4u);
  WriteBuffer tag(8);
  EXPECT_EQ(writeTag(0xFFFFFFFF, tag.start(), &tag.room), nullptr);
}

// A bad width leaves the room at 8, unlike the other failures here, which set it to zero. A caller
// must therefore look at the returned null and not at the room.
TEST(WriterLimits, BinaryIntegerWidthsOutsideOneToFourTouchNothing) {
  WriteBuffer buf(8);
  EXPECT_EQ(writeBinaryInteger(5, 0, buf.start(), &buf.room), nullptr);
  EXPECT_EQ(writeBinaryInteger(5, 5, buf.start(), &buf.room), nullptr);
  EXPECT_EQ(buf.room, 8);
  EXPECT_TRUE(buf.untouched_from(0));
}

TEST(WriterLimits, DocumentPartsThatCannotBeReadBackAreNotWritten) {
  // Each object has a range with one side missing: bytes from 0 with the end at -1, and paragraphs
  // from p with a null end. The writer must refuse the whole object rather than write half a
  // range.
  DocObj* noEnd = makeDocObjUsingBytes(any_of("d"), nullptr, 0, -1);
  DocObj* noId = makeDocObjUsingParagraphs(any_of("d"), nullptr, any_of("p"), nullptr);
  for (DocObj* d : {noEnd, noId}) {
    WriteBuffer buf(100);
    EXPECT_EQ(writeDocObj(d, buf.start(), &buf.room), nullptr);
    EXPECT_EQ(buf.room, 0);
    freeDocObj(d);
  }
}

// ---- unknown tags: the read fails, releases all it read (LeakSanitizer) and leaves the output ----------------------

struct UnknownTag {
  const char* name;
  const char* bytes;                        // an element the reader does not know after elements it has read
  // Both texts have the same length and differ in one element. As the control reads to its end,
  // the failure can be laid to that element and not to a wrong length around it.
  const char* control;                      // the same bytes with a known element there instead: reads
  std::function<char*(char*, char*)> read;  // reads, releases what it got, returns the result
};

void PrintTo(const UnknownTag& c, std::ostream* os) { *os << c.name; }

void free_init_response_info(void* p) { freeWAISInitResponse(static_cast<WAISInitResponse*>(p)); }

// A failed read leaves the output as it was (a sentinel here).
template <typename R>
std::function<char*(char*, char*)> bounded(char* (*reader)(R**, char*), void (*release)(R*)) {
  // The reader gets just a start, so the Bound set here tells it where the bytes end; the old
  // bound returns after the call. The function pointers are captured by value, as the returned
  // function outlives this call.
  return [reader, release](char* b, char* e) {
    Bound bound(b, static_cast<size_t>(e - b));
    // The address is a non-null marker that is compared and not followed. With null as the start
    // value, a reader that cleared its output before failing would go unnoticed.
    R* sentinel = reinterpret_cast<R*>(&bound);
    R* out = sentinel;
    char* pos = reader(&out, b);
    if (pos == nullptr)
      EXPECT_EQ(out, sentinel);
    else
      release(out);
    return pos;
  };
}

template <typename R>
std::function<char*(char*, char*)> apdu(char* (*reader)(R**, char*, char*), void (*release)(R*)) {
  // APDU readers take the end of the message as an argument and set the bound themselves, so none
  // is set here. The start of the buffer serves as the marker.
  return [reader, release](char* b, char* e) {
    R* sentinel = reinterpret_cast<R*>(b);
    R* out = sentinel;
    char* pos = reader(&out, b, e);
    if (pos == nullptr)
      EXPECT_EQ(out, sentinel);
    else
      release(out);
    return pos;
  };
}

std::function<char*(char*, char*)> info(char* (*reader)(void**, char*), void (*release)(void*)) {
  return [reader, release](char* b, char* e) {
    Bound bound(b, static_cast<size_t>(e - b));
    void* out = &bound;
    char* pos = reader(&out, b);
    if (pos == nullptr)
      EXPECT_EQ(out, &bound);
    else
      release(out);
    return pos;
  };
}

std::vector<UnknownTag> unknown_tags() {
  // The elements with tags 03 to 06 that the init messages share, 14 bytes. They count in the
  // length in front: 00 19 is 25, that is 1 for the type, 14 here, and 4 + 3 + 3 for the last
  // three elements. When an element changes size, that length must follow, or the case fails for
  // another reason.
  const char* init = "03 01 80 04 01 80 05 02 75 30 06 02 75 30 ";
  static std::vector<std::string> keep;  // the joined texts live as long as the cases
  auto join = [](std::string a, std::string b) { return keep.emplace_back(a + b).c_str(); };
  return {
      {"InitRequestTag5AfterTexts", join("00 19 14 ", std::string(init) + "07 02 61 62 02 01 33 05 01 1E"),
       join("00 19 14 ", std::string(init) + "07 02 61 62 02 01 33 0A 01 1E"), apdu(readInitAPDU, freeInitAPDU)},
      {"InitResponseTag17AfterTexts", join("00 1A 15 01 ", std::string(init) + "08 02 61 62 02 01 33 11 01 41 63 00"),
       join("00 1A 15 01 ", std::string(init) + "08 02 61 62 02 01 33 09 01 41 63 00"),
       apdu(readInitResponseAPDU, free_init_info)},
      {"InitResponseInformationTag106", join("00 10 15 01 ", std::string(init) + "63 08 66 01 41 6A 03 61 62 63"),
       join("00 10 15 01 ", std::string(init) + "63 08 66 01 41 67 03 61 62 63"),
       apdu(readInitResponseAPDU, free_init_info)},
      {"SearchRequestTag5", "00 15 16 00 00 1E 00 13 88 00 00 1E 01 11 00 12 03 61 1F 62 05 01 1E",
       "00 15 16 00 00 1E 00 13 88 00 00 1E 01 11 00 12 03 61 1F 62 14 01 1E", apdu(readSearchAPDU, free_search)},
      {"SearchInformationTag110AfterDocuments",
       "00 0E 16 00 00 1E 00 13 88 00 00 1E 01 14 01 33 63 10 6A 02 61 62 74 03 61 62 63 81 05 01 54 6E 01 00",
       "00 0E 16 00 00 1E 00 13 88 00 00 1E 01 14 01 33 63 10 6A 02 61 62 74 03 61 62 63 81 05 01 54 6F 01 00",
       apdu(readSearchAPDU, free_search)},
      {"SearchResponseTag5", "00 11 17 00 00 00 28 00 00 28 00 00 29 02 01 33 05 01 1E",
       "00 11 17 00 00 00 28 00 00 28 00 00 29 02 01 33 1A 01 1E", apdu(readSearchResponseAPDU, free_response)},
      {"SearchResponseInformationTag106AfterRecords",
       "00 0B 17 00 00 00 28 00 00 28 00 00 29 63 21 73 02 61 62 81 16 08 74 03 61 62 63 81 04 00 1C 00 04 41 42 78 01 "
       "1D 81 17 05 74 03 78 79 7A 6A 00",
       "00 0B 17 00 00 00 28 00 00 28 00 00 29 63 21 73 02 61 62 81 16 08 74 03 61 62 63 81 04 00 1C 00 04 41 42 78 01 "
       "1D 81 17 05 74 03 78 79 7A 73 00",
       apdu(readSearchResponseAPDU, free_response)},
      {"HeaderTag106AfterTypesAndTexts",
       "81 16 1B 74 03 61 62 63 81 04 07 81 05 04 54 45 58 54 79 02 73 72 7B 02 68 6C 6A 02 77 77",
       "81 16 1B 74 03 61 62 63 81 04 07 81 05 04 54 45 58 54 79 02 73 72 7B 02 68 6C 7C 02 77 77",
       bounded(readWAISDocumentHeader, freeWAISDocumentHeader)},
      {"ShortHeaderTag121", "81 17 08 74 03 61 62 63 79 01 73", "81 17 08 74 03 61 62 63 76 01 73",
       bounded(readWAISDocumentShortHeader, freeWAISDocumentShortHeader)},
      {"LongHeaderTag127", "81 18 0D 74 03 61 62 63 81 00 02 53 54 7F 01 61",
       "81 18 0D 74 03 61 62 63 81 00 02 53 54 7B 01 61",
       bounded(readWAISDocumentLongHeader, freeWAISDocumentLongHeader)},
      {"TextTag118", "81 19 0B 74 01 64 7F 03 61 62 63 76 01 01", "81 19 0B 74 01 64 7F 03 61 62 63 75 01 01",
       bounded(readWAISDocumentText, freeWAISDocumentText)},
      {"HeadlinesTag128", "81 1A 0A 74 01 64 7B 02 68 6C 81 00 00", "81 1A 0A 74 01 64 7B 02 68 6C 7C 01 41",
       bounded(readWAISDocumentHeadlines, freeWAISDocumentHeadlines)},
      {"CodesTag123", "81 1B 0A 74 01 64 81 01 01 41 7B 01 68", "81 1B 0A 74 01 64 81 01 01 41 75 01 68",
       bounded(readWAISDocumentCodes, freeWAISDocumentCodes)},
      {"InitResponseInfoTag106AfterTexts", "63 0A 66 02 3C 62 6A 04 77 61 69 73", "63 0A 66 02 3C 62 69 04 77 61 69 73",
       info(readInitResponseInfo, free_init_response_info)},
      {"QueryTermTag45First", "2D 03 61 62 63", "1F 03 61 62 63", bounded(readQueryTerm, freeTerm)},
      {"DocObjChunkCodeUnknown", "6B 01 64 64 01 07 6C 01 00 6D 01 05", "6B 01 64 64 01 01 6C 01 00 6D 01 05",
       bounded(readDocObj, freeDocObj)},
  };
}

class UnknownTags : public testing::TestWithParam<UnknownTag> {};

TEST_P(UnknownTags, FailTheReadAndReleaseEverything) {
  std::vector<char> bytes = unhex(GetParam().bytes);
  EXPECT_EQ(GetParam().read(bytes.data(), bytes.data() + bytes.size()), nullptr);
  std::vector<char> control = unhex(GetParam().control);
  ASSERT_EQ(control.size(), bytes.size());
  // The control must end exactly at its last byte; a reader that stopped early could have missed
  // the element in question.
  EXPECT_EQ(GetParam().read(control.data(), control.data() + control.size()), control.data() + control.size());
}

INSTANTIATE_TEST_SUITE_P(Codec, UnknownTags, testing::ValuesIn(unknown_tags()),
                         [](const testing::TestParamInfo<UnknownTag>& i) { return std::string(i.param.name); });

// ---- every proper prefix of a valid message -------------------------------------------------------------------

struct Message {
  const char* name;
  std::vector<char> bytes;
  std::function<char*(char*, char*)> read;  // reads and releases; returns the position after
};

void PrintTo(const Message& m, std::ostream* os) { *os << m.name; }

// The messages are encoded here and their records freed at once; the readers build new ones from
// the bytes. Where a reader has information to free, it checks r first, because r stays null when
// the read fails.
std::vector<Message> messages() {
  std::vector<Message> out;
  {
    InitAPDU* a = init_request(true);
    out.push_back({"InitRequest", encode(writeInitAPDU, a), [](char* b, char* e) {
                     InitAPDU* r = nullptr;
                     char* pos = readInitAPDU(&r, b, e);
                     freeInitAPDU(r);
                     return pos;
                   }});
    freeInitAPDU(a);
  }
  {
    WAISInitResponse* info = init_response_info(true);
    InitResponseAPDU* a = init_response(true, info);
    out.push_back({"InitResponse", encode(writeInitResponseAPDU, a), [](char* b, char* e) {
                     InitResponseAPDU* r = nullptr;
                     char* pos = readInitResponseAPDU(&r, b, e);
                     // The information is freed before the APDU, because the pointer to it lies in
                     // the APDU.
                     if (r != nullptr) freeWAISInitResponse(static_cast<WAISInitResponse*>(r->UserInformationField));
                     freeInitResponseAPDU(r);
                     return pos;
                   }});
    freeInitResponseAPDU(a);
    freeWAISInitResponse(info);
  }
  {
    WAISSearch* info = search_info(true);
    SearchAPDU* a = search_request(true, info);
    out.push_back({"SearchRequest", encode(writeSearchAPDU, a), [](char* b, char* e) {
                     SearchAPDU* r = nullptr;
                     char* pos = readSearchAPDU(&r, b, e);
                     if (r != nullptr) freeWAISSearch(static_cast<WAISSearch*>(r->Query));
                     freeSearchAPDU(r);
                     return pos;
                   }});
    freeSearchAPDU(a);
    freeWAISSearch(info);
  }
  {
    WAISSearchResponse* info = search_response_info(true, 1);
    SearchResponseAPDU* a = search_response(true, info);
    out.push_back({"SearchResponse", encode(writeSearchResponseAPDU, a), [](char* b, char* e) {
                     SearchResponseAPDU* r = nullptr;
                     char* pos = readSearchResponseAPDU(&r, b, e);
                     if (r != nullptr)
                       freeWAISSearchResponse(static_cast<WAISSearchResponse*>(r->DatabaseDiagnosticRecords));
                     freeSearchResponseAPDU(r);
                     return pos;
                   }});
    freeSearchResponseAPDU(a);
    freeWAISSearchResponse(info);
  }
  return out;
}

class Prefixes : public testing::TestWithParam<Message> {};

// Each prefix is read from a heap block of exactly its length (AddressSanitizer catches any byte
// read beyond it); the read fails, or succeeds on the bytes that are there (the Z39.50 part
// alone, whose user information is then empty).
TEST_P(Prefixes, FailCleanlyOrReadOnlyWhatIsThere) {
  const Message& m = GetParam();
  ASSERT_FALSE(m.bytes.empty());
  // The length field is 2 bytes, high byte first, and does not count itself: 00 0F gives 2 + 15 =
  // 17. The casts matter where char is signed: a byte of hex 80 or more would otherwise turn
  // negative and spoil the sum.
  size_t zpart = 2 + ((static_cast<unsigned char>(m.bytes[0]) << 8) | static_cast<unsigned char>(m.bytes[1]));
  size_t accepted = 0;
  for (size_t k = 0; k < m.bytes.size(); k++) {
    std::vector<char> prefix(m.bytes.begin(), m.bytes.begin() + static_cast<long>(k));
    char* pos = m.read(prefix.data(), prefix.data() + k);
    if (pos == nullptr) continue;
    accepted++;
    EXPECT_EQ(k, zpart) << "prefix of " << k << " bytes";
    EXPECT_EQ(pos, prefix.data() + k);
  }
  // At most one, not exactly one: a message that is all Z part reaches zpart at its full length,
  // so none of its proper prefixes may be read.
  EXPECT_LE(accepted, 1u);
  std::vector<char> whole = m.bytes;
  // Without this check a reader that fails on everything would pass the loop. The copy is needed
  // because the reader takes a char* and the case is const.
  EXPECT_EQ(m.read(whole.data(), whole.data() + whole.size()), whole.data() + whole.size());
}

INSTANTIATE_TEST_SUITE_P(Codec, Prefixes, testing::ValuesIn(messages()),
                         [](const testing::TestParamInfo<Message>& i) { return std::string(i.param.name); });

// ---- the reader bound ---------------------------------------------------------------------------------------------

TEST(ReaderBound, WithoutABoundEveryReadFails) {
  std::vector<char> bytes = unhex("05 01 1E");
  // A null bound means that nothing may be read, not that there is no limit. The old value is put
  // back at the end, as the bound outlives the test.
  char* previous = setReaderEnd(nullptr);
  int32_t n = 7;
  EXPECT_EQ(readNum(&n, bytes.data()), nullptr);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(peekTag(bytes.data()), 0u);
  setReaderEnd(previous);
}

TEST(ReaderBound, ApduReadersRestoreTheBoundInForce) {
  std::vector<char> bytes = unhex("00 0F 14 03 01 80 04 01 80 05 02 75 30 06 02 75 30");
  // The array just gives an address to recognise; nothing is read through it. The reader needs the
  // end of bytes as its bound while it runs, and must then put this one back.
  char outer[4];
  char* previous = setReaderEnd(outer + 4);
  InitAPDU* a = nullptr;
  EXPECT_NE(readInitAPDU(&a, bytes.data(), bytes.data() + bytes.size()), nullptr);
  EXPECT_EQ(readerEnd(), outer + 4);
  freeInitAPDU(a);
  setReaderEnd(previous);
}

TEST(ReaderBound, EachThreadHasItsOwn) {
  std::vector<char> bytes = unhex("05 01 1E");
  Bound bound(bytes);
  // A non-null start value, so that the null found after the join must come from the other thread.
  char* seen = bytes.data();
  std::thread other([&seen, &bytes] {
    seen = readerEnd();
    int32_t n = 0;
    EXPECT_EQ(readNum(&n, bytes.data()), nullptr);  // no bound in this thread
    char* mine = bytes.data() + 3;
    setReaderEnd(mine);
    EXPECT_EQ(readNum(&n, bytes.data()), mine);
    EXPECT_EQ(n, 30);
  });
  other.join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(readerEnd(), bytes.data() + bytes.size());
}

TEST(ReaderBound, ElementsRunningPastTheEndFail) {
  struct {
    const char* bytes;
    // How many leading bytes are kept. FF FF without the 7F still announces a further byte by its
    // high bit; the diagnostic record loses its closing 1D; the others lose the last byte of their
    // data.
    size_t cut;
    std::function<char*(char*)> read;
  } cases[] = {
      {"11 05 61 62 63 64 65", 6,
       [](char* b) {
         char* s = nullptr;
         char* p = readString(&s, b);
         fs_free(s);
         return p;
       }},
      {"05 04 FF FF FF FB", 5,
       [](char* b) {
         int32_t n;
         return readNum(&n, b);
       }},
      {"FF FF 7F", 2,
       [](char* b) {
         uint32_t n;
         return readCompressedInteger(&n, b);
       }},
      {"1C 00 05 41 42 78 79 01 1D", 8,
       [](char* b) {
         diagnosticRecord* d = nullptr;
         char* p = readDiag(&d, b);
         freeDiag(d);
         return p;
       }},
      {"81 16 05 74 03 61 62 63", 7,
       [](char* b) {
         WAISDocumentHeader* h = nullptr;
         char* p = readWAISDocumentHeader(&h, b);
         freeWAISDocumentHeader(h);
         return p;
       }},
  };
  for (auto& c : cases) {
    std::vector<char> whole = unhex(c.bytes);
    {
      // Reading the uncut bytes first proves that the later failure is due to the cut.
      Bound bound(whole);
      EXPECT_EQ(c.read(whole.data()), whole.data() + whole.size()) << c.bytes;
    }
    std::vector<char> cut(whole.begin(), whole.begin() + static_cast<long>(c.cut));
    Bound bound(cut);
    EXPECT_EQ(c.read(cut.data()), nullptr) << c.bytes;
  }
}

// 00 20 announces 32 bytes, but 11 follow. The end passed to the reader must win over the length
// in the message.
TEST(ReaderBound, ZPartLongerThanTheMessageFails) {
  std::vector<char> bytes = unhex("00 20 17 00 00 00 28 00 00 28 00 00 29");
  SearchResponseAPDU* r = nullptr;
  EXPECT_EQ(readSearchResponseAPDU(&r, bytes.data(), bytes.data() + bytes.size()), nullptr);
  EXPECT_EQ(r, nullptr);
}

// The Z part is whole (00 0B, 11 bytes), so the failure lies in the block: 63 09 promises 9 bytes
// and 4 follow.
TEST(ReaderBound, BlockLongerThanTheMessageFails) {
  std::vector<char> bytes = unhex("00 0B 17 00 00 00 28 00 00 28 00 00 29 63 09 73 02 61 62");
  SearchResponseAPDU* r = nullptr;
  EXPECT_EQ(readSearchResponseAPDU(&r, bytes.data(), bytes.data() + bytes.size()), nullptr);
}

// ---- decisions on malformed input ----------------------------------------------------------------------------------

TEST(MalformedInput, TypeListCountEndingInsideAnElementFails) {
  // The count 5 ends inside the 7-byte Type element "TEXT".
  std::vector<char> bytes = unhex("81 16 0F 74 03 61 62 63 81 04 05 81 05 04 54 45 58 54");
  // The block length 0F is right, 5 + 3 + 7 = 15, so the count is the one wrong value; a count of
  // 07 would cover the Type element.
  Bound bound(bytes);
  WAISDocumentHeader* h = nullptr;
  EXPECT_EQ(readWAISDocumentHeader(&h, bytes.data()), nullptr);
  EXPECT_EQ(h, nullptr);
}

// A record needs at least 3 bytes, two for the code and one for the surrogate. The lengths here
// are 2 and 0; taking 3 from them unchecked would give a negative text length.
TEST(MalformedInput, DiagnosticRecordShorterThanCodeAndSurrogateFails) {
  for (const char* text : {"1C 00 02 41 42 1D", "1C 00 00 1D"}) {
    std::vector<char> bytes = unhex(text);
    Bound bound(bytes);
    diagnosticRecord* d = nullptr;
    EXPECT_EQ(readDiag(&d, bytes.data()), nullptr) << text;
  }
}

// The reader passes the tag and the width, 2 bytes, and stops there without failing; the five
// value bytes are not skipped. A caller can thus get a position back and still have its old value.
TEST(MalformedInput, NumberWidthOutsideOneToFourLeavesTheValue) {
  std::vector<char> bytes = unhex("05 05 01 02 03 04 05");
  Bound bound(bytes);
  int32_t n = 77;
  EXPECT_EQ(readNum(&n, bytes.data()), bytes.data() + 2);
  EXPECT_EQ(n, 77);
  EXPECT_EQ(readBinaryInteger(&n, 0, bytes.data()), bytes.data());
  EXPECT_EQ(n, 77);
}

// Tag 07 comes twice, with a and then b. The later text wins, and the reader has to free the
// earlier one when it replaces it, or it would leak.
TEST(MalformedInput, RepeatedOptionalElementReplacesTheEarlierValue) {
  std::vector<char> bytes = unhex("00 15 14 03 01 80 04 01 80 05 02 75 30 06 02 75 30 07 01 61 07 01 62");
  InitAPDU* a = nullptr;
  ASSERT_NE(readInitAPDU(&a, bytes.data(), bytes.data() + bytes.size()), nullptr);
  EXPECT_STREQ(a->IDAuthentication, "b");
  freeInitAPDU(a);
}

// With null information the writer puts out the Z part alone. The reader still hands out a record,
// with -1 for the missing number and null for the missing text, and the caller has to free it
// apart from the APDU.
TEST(MalformedInput, ReplyEndingAfterItsZPartHasEmptyInformation) {
  InitResponseAPDU* sent = init_response(true, nullptr);
  std::vector<char> bytes = encode(writeInitResponseAPDU, sent);
  InitResponseAPDU* got = nullptr;
  ASSERT_EQ(readInitResponseAPDU(&got, bytes.data(), bytes.data() + bytes.size()), bytes.data() + bytes.size());
  auto* info = static_cast<WAISInitResponse*>(got->UserInformationField);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->ChunkCode, -1);
  EXPECT_EQ(info->ChunkMarker, nullptr);
  EXPECT_EQ(got->MaximumRecordSize, 20000);
  EXPECT_EQ(got->Result, 1u);
  freeWAISInitResponse(info);
  freeInitResponseAPDU(got);
  freeInitResponseAPDU(sent);
}

}  // namespace
