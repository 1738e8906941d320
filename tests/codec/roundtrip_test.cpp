// roundtrip_test.cpp: each of the four APDUs and every WAIS record kind through writer and
// reader, with every field set and again with every optional field absent.
#include <gtest/gtest.h>

#include "ir/cutil.h"
#include "ir/wprot.h"
#include "ir/zprot.h"
#include "tests/codec/check.h"
#include "tests/codec/samples.h"

using namespace codec_samples;
using codec_check::expect_same;

namespace {

// The parameter is the samples' `full` flag: true fills each optional field, false leaves them
// absent.
class RoundTrip : public testing::TestWithParam<bool> {};

std::string variant(const testing::TestParamInfo<bool>& info) { return info.param ? "EveryField" : "OptionalAbsent"; }

// The pattern for every APDU here is to build, encode, read and compare. The reader must return
// exactly the end of the buffer, which catches both unread bytes and a read that goes too far.
TEST_P(RoundTrip, InitRequest) {
  InitAPDU* sent = init_request(GetParam());
  std::vector<char> bytes = encode(writeInitAPDU, sent);
  ASSERT_FALSE(bytes.empty());
  InitAPDU* got = nullptr;
  ASSERT_EQ(readInitAPDU(&got, bytes.data(), bytes.data() + bytes.size()), bytes.data() + bytes.size());
  expect_same(sent, got);
  // The sample request is made without user information, so the reader must leave the field null
  // and not invent an empty record.
  EXPECT_EQ(got->UserInformationField, nullptr);
  freeInitAPDU(got);
  freeInitAPDU(sent);
}

// The information is a record of its own behind a pointer without a type, so it is compared in a
// separate step after the APDU.
TEST_P(RoundTrip, InitResponseWithInformation) {
  WAISInitResponse* info = init_response_info(GetParam());
  InitResponseAPDU* sent = init_response(GetParam(), info);
  std::vector<char> bytes = encode(writeInitResponseAPDU, sent);
  ASSERT_FALSE(bytes.empty());
  InitResponseAPDU* got = nullptr;
  ASSERT_EQ(readInitResponseAPDU(&got, bytes.data(), bytes.data() + bytes.size()), bytes.data() + bytes.size());
  expect_same(sent, got);
  expect_same(info, static_cast<WAISInitResponse*>(got->UserInformationField));
  // The information has to be freed before the APDU that points at it, because
  // freeInitResponseAPDU does not release it and the pointer would then be lost. On the sending
  // side `info` still holds the pointer, so the order there is free.
  freeWAISInitResponse(static_cast<WAISInitResponse*>(got->UserInformationField));
  freeInitResponseAPDU(got);
  freeInitResponseAPDU(sent);
  freeWAISInitResponse(info);
}

// The sample has query type "3", for which the reader puts a WAISSearch in Query. The cast is
// right for that type alone: the retrieval request further down has type "1" and gets an any in
// the same field.
TEST_P(RoundTrip, SearchRequestWithSearchInformation) {
  WAISSearch* info = search_info(GetParam());
  SearchAPDU* sent = search_request(GetParam(), info);
  std::vector<char> bytes = encode(writeSearchAPDU, sent);
  ASSERT_FALSE(bytes.empty());
  SearchAPDU* got = nullptr;
  ASSERT_EQ(readSearchAPDU(&got, bytes.data(), bytes.data() + bytes.size()), bytes.data() + bytes.size());
  expect_same(sent, got);
  expect_same(info, static_cast<WAISSearch*>(got->Query));
  freeWAISSearch(static_cast<WAISSearch*>(got->Query));
  freeSearchAPDU(got);
  freeSearchAPDU(sent);
  freeWAISSearch(info);
}

// Two records of each of the seven kinds are sent in both variants. With the optional fields
// absent the records are still there and still carry their ids, so the reader must tell
// neighbouring records apart with few fields to go by.
TEST_P(RoundTrip, SearchResponseWithEveryRecordKind) {
  WAISSearchResponse* info = search_response_info(GetParam(), 2);
  SearchResponseAPDU* sent = search_response(GetParam(), info);
  std::vector<char> bytes = encode(writeSearchResponseAPDU, sent);
  ASSERT_FALSE(bytes.empty());
  SearchResponseAPDU* got = nullptr;
  ASSERT_EQ(readSearchResponseAPDU(&got, bytes.data(), bytes.data() + bytes.size()), bytes.data() + bytes.size());
  expect_same(sent, got);
  expect_same(info, static_cast<WAISSearchResponse*>(got->DatabaseDiagnosticRecords));
  freeWAISSearchResponse(static_cast<WAISSearchResponse*>(got->DatabaseDiagnosticRecords));
  freeSearchResponseAPDU(got);
  freeSearchResponseAPDU(sent);
  freeWAISSearchResponse(info);
}

INSTANTIATE_TEST_SUITE_P(Codec, RoundTrip, testing::Bool(), variant);

// Each document-record kind alone through its own writer and reader.
template <typename R>
void record_round_trip(R* (*make)(bool, int), char* (*writer)(R*, char*, long*), char* (*reader)(R**, char*),
                       void (*release)(R*)) {
  // Failures inside the helper would look alike for both variants, so the trace names the one that
  // was running. A failed ASSERT leaves just this helper, and the kinds that follow are still
  // tested.
  for (bool full : {true, false}) {
    SCOPED_TRACE(full ? "every field" : "optional fields absent");
    // Sample number 3 is used so that values built from the number are not zero: the id, for
    // instance, begins "0 1111" from 1000 + 3 * 37.
    R* sent = make(full, 3);
    std::vector<char> bytes = encode(writer, sent, 4000);
    ASSERT_FALSE(bytes.empty());
    R* got = nullptr;
    // The record readers take no end pointer, unlike the APDU readers. The bound is set up over
    // the buffer before the read and lives until the end of the pass.
    codec_check::Bound bound(bytes);
    ASSERT_EQ(reader(&got, bytes.data()), bytes.data() + bytes.size());
    expect_same(sent, got);
    release(got);
    release(sent);
  }
}

// The compiler works out the record type from the four functions, so a writer or reader of another
// kind in a row does not compile.
TEST(RecordRoundTrip, EachKindThroughItsOwnWriterAndReader) {
  record_round_trip(header, writeWAISDocumentHeader, readWAISDocumentHeader, freeWAISDocumentHeader);
  record_round_trip(short_header, writeWAISDocumentShortHeader, readWAISDocumentShortHeader,
                    freeWAISDocumentShortHeader);
  record_round_trip(long_header, writeWAISDocumentLongHeader, readWAISDocumentLongHeader, freeWAISDocumentLongHeader);
  record_round_trip(text_record, writeWAISDocumentText, readWAISDocumentText, freeWAISDocumentText);
  record_round_trip(headlines, writeWAISDocumentHeadlines, readWAISDocumentHeadlines, freeWAISDocumentHeadlines);
  record_round_trip(codes, writeWAISDocumentCodes, readWAISDocumentCodes, freeWAISDocumentCodes);
  // The lambda gives the writer the exact signature the template expects. The plus sign turns it
  // into a function pointer, which is needed because template deduction does not convert lambdas.
  record_round_trip(
      diag, +[](diagnosticRecord* d, char* b, long* l) { return writeDiag(d, b, l); }, readDiag, freeDiag);
}

// This kind of object has any values as its start and end, and the sample search has no such
// object. The type is a heap copy because freeDocObj releases it.
TEST(RecordRoundTrip, ParagraphDocumentObjectCarriesItsIds) {
  DocObj* sent = makeDocObjUsingParagraphs(any_of("doc"), s_strdup("TEXT"), any_of("p-1"), any_of("p-7"));
  std::vector<char> bytes = encode(writeDocObj, sent, 200);
  ASSERT_FALSE(bytes.empty());
  DocObj* got = nullptr;
  codec_check::Bound bound(bytes);
  ASSERT_EQ(readDocObj(&got, bytes.data()), bytes.data() + bytes.size());
  expect_same(sent, got);
  freeDocObj(got);
  freeDocObj(sent);
}

// A type-1 request carries the document as an encoded text query. The test checks the bytes first
// and then decodes them, so a damaged transfer and a wrong decoding fail in different places.
TEST(RecordRoundTrip, RetrievalRequestCarriesItsTextQuery) {
  DocObj* docs[2] = {makeDocObjUsingBytes(any_of("0 17 /data/demo/a.txt"), "TEXT", 10000, 20000), nullptr};
  any* query = makeWAISTextQuery(docs);
  SearchAPDU* sent = retrieval_request(query);
  std::vector<char> bytes = encode(writeSearchAPDU2, sent);
  ASSERT_FALSE(bytes.empty());
  SearchAPDU* got = nullptr;
  ASSERT_EQ(readSearchAPDU(&got, bytes.data(), bytes.data() + bytes.size()), bytes.data() + bytes.size());
  // The request was made with an element set list, yet none is read back. This is why the whole
  // record is not compared with expect_same here.
  EXPECT_EQ(got->ElementSetNames, nullptr);
  EXPECT_SAME_ANY(query, static_cast<any*>(got->Query));
  DocObj** back = readWAISTextQuery(static_cast<any*>(got->Query));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back[0], nullptr);
  expect_same(docs[0], back[0]);
  EXPECT_EQ(back[1], nullptr);
  freeDocObjList(back);
  // The query any that was read is not released with the APDU, so it is freed first, as the search
  // information is in the other tests.
  freeAny(static_cast<any*>(got->Query));
  freeSearchAPDU(got);
  freeSearchAPDU(sent);
  freeAny(query);
  freeDocObj(docs[0]);
}

// The headers have different ids and scores that fall from 1000 to 961, so a lost, repeated or
// swapped record makes the comparison fail.
TEST(RecordRoundTrip, FortyHeadersReadBackInOrder) {
  WAISSearchResponse* info = headers_info(40);
  SearchResponseAPDU* sent = search_response(true, info);
  std::vector<char> bytes = encode(writeSearchResponseAPDU, sent);
  ASSERT_FALSE(bytes.empty());
  SearchResponseAPDU* got = nullptr;
  ASSERT_EQ(readSearchResponseAPDU(&got, bytes.data(), bytes.data() + bytes.size()), bytes.data() + bytes.size());
  expect_same(info, static_cast<WAISSearchResponse*>(got->DatabaseDiagnosticRecords));
  freeWAISSearchResponse(static_cast<WAISSearchResponse*>(got->DatabaseDiagnosticRecords));
  freeSearchResponseAPDU(got);
  freeSearchResponseAPDU(sent);
  freeWAISSearchResponse(info);
}

}  // namespace
