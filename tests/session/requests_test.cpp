// requests_test.cpp: the three requests the client builds (init, search, retrieval), read back
// with the codec's request readers and compared with the fixed values they must carry, and
// the packet header stamped on them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ir/cutil.h"
#include "ir/ui.h"
#include "ir/wmessage.h"
#include "tests/session/support.h"

namespace {

// Has the client's builders write requests into a buffer, decodes the bytes and checks the fields.
// Builders and writers take the remaining room through a pointer and return the end of what they
// wrote, or null; both are checked, since the next part of a message depends on them. One test
// goes the other way and compares whole requests byte by byte with records put together by the
// make functions. Decoded records and their queries are released separately.
constexpr long BUFFER_ROOM = 30000;

// The room given to the builders counts the APDU alone, so the packet header gets its own bytes in
// front. init_connection is handed the whole buffer, while the generate functions start at apdu().
struct Buffer {
  std::vector<char> bytes = std::vector<char>(BUFFER_ROOM + HEADER_LENGTH);
  char* apdu() { return bytes.data() + HEADER_LENGTH; }
};

TEST(InitRequest, CarriesTheFixedValuesAndTheCallersText) {
  Buffer request, response;
  char user_info[] = "dredge Dredge release 8 b2, from host: 10.1.2.3";
  clear_status();
  // A local source (-1) encodes the request and stamps its header, then refuses the exchange.
  EXPECT_EQ(init_connection(request.bytes.data(), response.bytes.data(), BUFFER_ROOM, -1, user_info), -1);
  EXPECT_TRUE(status_lines.empty());
  // The header opens with the APDU length as ten decimal digits. It is the only source of the end
  // here, because init_connection returns no pointer, and it bounds the reader below.
  long length = atol(std::string(request.bytes.data(), 10).c_str());
  EXPECT_EQ(std::string(request.bytes.data() + 10, 15), "z2wais        0");

  InitAPDU* init = nullptr;
  ASSERT_NE(readInitAPDU(&init, request.apdu(), request.apdu() + length), nullptr);
  EXPECT_EQ(init->PDUType, initAPDU);
  EXPECT_EQ(init->willSearch, 1u);
  // A sum of 0 shows that none of these four flags is set.
  EXPECT_EQ(init->willPresent + init->willDelete + init->supportAccessControl + init->supportResourceControl, 0u);
  EXPECT_EQ(init->PreferredMessageSize, BUFFER_ROOM);
  EXPECT_EQ(init->MaximumRecordSize, BUFFER_ROOM);
  EXPECT_STREQ(init->IDAuthentication, user_info);
  EXPECT_STREQ(init->ImplementationID, defaultImplementationID());
  EXPECT_STREQ(init->ImplementationName, defaultImplementationName());
  EXPECT_STREQ(init->ImplementationVersion, defaultImplementationVersion());
  EXPECT_EQ(init->ReferenceID, nullptr);
  freeInitAPDU(init);
}

TEST(InitRequest, ThatDoesNotFitGivesMinusOne) {
  Buffer request, response;
  // These 47 characters alone are more than the room of 40. The result is the same -1 that a local
  // source gives, so the case above also decodes the request to show that it was built.
  char user_info[] = "dredge Dredge release 8 b2, from host: 10.1.2.3";
  EXPECT_EQ(init_connection(request.bytes.data(), response.bytes.data(), 40, -1, user_info), -1);
}

TEST(SearchRequest, CarriesTheFixedValuesTheWordsAndTheFeedback) {
  Buffer request;
  // An any is a size followed by a pointer to bytes, and the size must match the text: "12:db" has
  // 5. The bytes are borrowed, and code that reads them back goes by the size and not by a closing
  // NUL.
  any id = {5, const_cast<char*>("12:db")};
  DocObj* feedback_doc = makeDocObjUsingWholeDocument(&id, nullptr);
  // The list has no count; the null entry ends it.
  DocObj* feedback[2] = {feedback_doc, nullptr};
  long room = BUFFER_ROOM;
  char* end = generate_search_apdu(request.apdu(), &room, const_cast<char*>("salmon weir"), const_cast<char*>("demo"),
                                   feedback, 40);
  // Can go already, because the request now holds the document's data as encoded bytes.
  CSTFreeDocObj(feedback_doc);
  ASSERT_NE(end, nullptr);
  // The room must shrink by exactly the bytes written, or whatever is appended next would be given
  // a wrong limit.
  EXPECT_EQ(end - request.apdu(), BUFFER_ROOM - room);

  SearchAPDU* search = nullptr;
  // Stopping exactly at end shows that the reader understood the whole request and that no bytes
  // are left over.
  ASSERT_EQ(readSearchAPDU(&search, request.apdu(), end), end);
  EXPECT_EQ(search->SmallSetUpperBound, 30);
  EXPECT_EQ(search->LargeSetLowerBound, 5000);
  EXPECT_EQ(search->MediumSetPresentNumber, 30);
  EXPECT_EQ(search->ReplaceIndicator, 1u);
  EXPECT_STREQ(search->ResultSetName, "");
  ASSERT_NE(search->DatabaseNames, nullptr);
  EXPECT_STREQ(search->DatabaseNames[0], "demo");
  EXPECT_EQ(search->DatabaseNames[1], nullptr);
  EXPECT_STREQ(search->QueryType, "3");
  EXPECT_EQ(search->ElementSetNames, nullptr);
  EXPECT_EQ(search->ReferenceID, nullptr);
  // Query is untyped, and the query type says what it points to: a WAISSearch for "3" here, an any
  // with encoded text for the "1" of a retrieval. A wrong cast would not be caught by the
  // compiler.
  WAISSearch* info = static_cast<WAISSearch*>(search->Query);
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->SeedWords, "salmon weir");
  EXPECT_EQ(info->DateFactor, 1);
  EXPECT_EQ(info->BeginDateRange, nullptr);
  EXPECT_EQ(info->EndDateRange, nullptr);
  EXPECT_EQ(info->MaxDocumentsRetrieved, 40);
  ASSERT_NE(info->Docs, nullptr);
  ASSERT_NE(info->Docs[0], nullptr);
  EXPECT_EQ(std::string(info->Docs[0]->DocumentID->bytes, info->Docs[0]->DocumentID->size), "12:db");
  EXPECT_EQ(info->Docs[1], nullptr);
  // freeSearchAPDU does not release the query, so it is freed by its own function, before the
  // record that points to it is gone.
  freeWAISSearch(info);
  freeSearchAPDU(search);
}

TEST(SearchRequest, ThatDoesNotFitIsNotBuilt) {
  Buffer request;
  DocObj* none[1] = {nullptr};
  // The question alone has 31 characters, one more than this.
  long room = 30;
  EXPECT_EQ(generate_search_apdu(request.apdu(), &room, const_cast<char*>("a question longer than the room"),
                                 const_cast<char*>("demo"), none, 40),
            nullptr);
  // After a failure the room is 0, not what was left when the writer gave up.
  EXPECT_EQ(room, 0);
}

// One row per combination; a null type must be read back as "TEXT", so the sent and the expected
// type are separate fields.
struct RetrievalCase {
  long chunk_type;
  const char* type;       // as passed (NULL: the default)
  const char* read_type;  // as read back
};

class RetrievalRequest : public ::testing::TestWithParam<RetrievalCase> {};

TEST_P(RetrievalRequest, NamesOneRangeOfOneDocument) {
  Buffer request;
  any id = {14, const_cast<char*>("3:demo/big.txt")};
  long room = BUFFER_ROOM;
  char* end = generate_retrieval_apdu(request.apdu(), &room, &id, GetParam().chunk_type, 10000, 20000,
                                      const_cast<char*>(GetParam().type), const_cast<char*>("demo"));
  ASSERT_NE(end, nullptr);
  SearchAPDU* search = nullptr;
  ASSERT_EQ(readSearchAPDU(&search, request.apdu(), end), end);
  EXPECT_EQ(search->SmallSetUpperBound, 10);
  EXPECT_EQ(search->LargeSetLowerBound, 16);
  EXPECT_EQ(search->MediumSetPresentNumber, 15);
  EXPECT_EQ(search->ReplaceIndicator, 1u);
  EXPECT_STREQ(search->ResultSetName, "FOO");
  EXPECT_STREQ(search->DatabaseNames[0], "demo");
  EXPECT_STREQ(search->QueryType, "1");
  EXPECT_EQ(search->ElementSetNames, nullptr);  // never written for a retrieval
  ASSERT_NE(search->ReferenceID, nullptr);
  EXPECT_EQ(std::string(search->ReferenceID->bytes, search->ReferenceID->size), "3");

  // The query is itself encoded, so a second reader turns its bytes into a null-terminated list of
  // documents.
  DocObj** docs = readWAISTextQuery(static_cast<any*>(search->Query));
  ASSERT_NE(docs, nullptr);
  ASSERT_NE(docs[0], nullptr);
  EXPECT_EQ(docs[1], nullptr);
  EXPECT_EQ(std::string(docs[0]->DocumentID->bytes, docs[0]->DocumentID->size), "3:demo/big.txt");
  EXPECT_STREQ(docs[0]->Type, GetParam().read_type);
  EXPECT_EQ(docs[0]->ChunkCode, GetParam().chunk_type);
  EXPECT_EQ(docs[0]->ChunkStart.Pos, 10000);
  EXPECT_EQ(docs[0]->ChunkEnd.Pos, 20000);
  // Three separate releases: the decoded list, the encoded query it was read from, and the record
  // around them.
  freeDocObjList(docs);
  freeAny(static_cast<any*>(search->Query));
  freeSearchAPDU(search);
}

// Both chunk types are tried with the type given and with the default, and "GIF" shows that a type
// other than the default is passed through.
INSTANTIATE_TEST_SUITE_P(Cases, RetrievalRequest,
                         ::testing::Values(RetrievalCase{1, "TEXT", "TEXT"}, RetrievalCase{1, nullptr, "TEXT"},
                                           RetrievalCase{1, "GIF", "GIF"}, RetrievalCase{2, "TEXT", "TEXT"},
                                           RetrievalCase{2, nullptr, "TEXT"}),
                         RowName());

// The requests are written from records on the stack that borrow what they hold; their bytes
// must be those of the same records built with the makers.
TEST(Requests, AreTheBytesOfTheSameRecordsBuiltWithTheMakers) {
  any id = {14, const_cast<char*>("3:demo/big.txt")};
  const char* databases[2] = {"demo", nullptr};
  auto bytes_of = [](char* start, char* end) {
    // A null end means that nothing was written; a marker stands in for it, since a string cannot
    // be made from a null pointer.
    return end == nullptr ? std::string("(none)") : std::string(start, end);
  };
  for (long chunk_type : {CT_byte, CT_line}) {
    Buffer built, made;
    long room = BUFFER_ROOM;
    char* end = generate_retrieval_apdu(built.apdu(), &room, &id, chunk_type, 9990000, 10000000, nullptr,
                                        const_cast<char*>("demo"));
    // The builder above was given a null type, so this record spells out the default that it must
    // have filled in.
    char type[] = "TEXT";
    DocObj* doc = chunk_type == CT_byte ? makeDocObjUsingBytes(&id, type, 9990000, 10000000)
                                        : makeDocObjUsingLines(&id, type, 9990000, 10000000);
    DocObj* docs[2] = {doc, nullptr};
    any* query = makeWAISTextQuery(docs);
    // The record carries element names, although a retrieval request reads back without any. Equal
    // bytes therefore also show that writeSearchAPDU2, unlike a full write of the record, leaves
    // them out.
    const char* elements[3] = {" ", ES_DocumentText, nullptr};
    any reference = {1, const_cast<char*>("3")};
    SearchAPDU* search = makeSearchAPDU(10, 16, 15, 1, "FOO", databases, "1", elements, &reference, query);
    long made_room = BUFFER_ROOM;
    char* made_end = writeSearchAPDU2(search, made.apdu(), &made_room);
    EXPECT_EQ(bytes_of(built.apdu(), end), bytes_of(made.apdu(), made_end)) << "chunk type " << chunk_type;
    EXPECT_EQ(room, made_room);
    // The search record goes first, then the query it pointed to, then the document. The ID and
    // the reference live on the stack and are not freed.
    freeSearchAPDU(search);
    CSTFreeWAISTextQuery(query);
    if (chunk_type == CT_byte) fs_free(doc->Type);  // the byte-range object's own copy of the type
    CSTFreeDocObj(doc);
  }
  DocObj* feedback_doc = makeDocObjUsingWholeDocument(&id, nullptr);
  DocObj* feedback[2] = {feedback_doc, nullptr};
  Buffer built, made;
  long room = BUFFER_ROOM;
  char* end = generate_search_apdu(built.apdu(), &room, const_cast<char*>("salmon weir"), const_cast<char*>("demo"),
                                   feedback, 40);
  // The feedback list is passed in the same form to both sides, and the two null arguments after
  // the date factor are the missing date range.
  WAISSearch* info = makeWAISSearch(const_cast<char*>("salmon weir"), feedback, nullptr, 1, nullptr, nullptr, 40);
  SearchAPDU* search = makeSearchAPDU(30, 5000, 30, 1, "", databases, "3", nullptr, nullptr, info);
  long made_room = BUFFER_ROOM;
  char* made_end = writeSearchAPDU(search, made.apdu(), &made_room);
  EXPECT_EQ(bytes_of(built.apdu(), end), bytes_of(made.apdu(), made_end));
  // Equal remaining room adds that both ways account for the same number of bytes, not only that
  // they write them.
  EXPECT_EQ(room, made_room);
  freeSearchAPDU(search);
  CSTFreeWAISSearch(info);
  CSTFreeDocObj(feedback_doc);
}

TEST(RetrievalRequest, OfAnotherChunkTypeOrTooLittleRoomIsNotBuilt) {
  Buffer request;
  any id = {1, const_cast<char*>("1")};
  long room = BUFFER_ROOM;
  // There is plenty of room here, so the null can only come from chunk type 3, which is neither of
  // the two that the cases above use.
  EXPECT_EQ(generate_retrieval_apdu(request.apdu(), &room, &id, 3, 0, 10, nullptr, const_cast<char*>("demo")), nullptr);
  // Set anew so that the second call fails for lack of room alone, with a valid chunk type.
  room = 40;
  EXPECT_EQ(generate_retrieval_apdu(request.apdu(), &room, &id, 1, 0, 10, nullptr, const_cast<char*>("demo")), nullptr);
  EXPECT_EQ(room, 0);
}

}  // namespace
