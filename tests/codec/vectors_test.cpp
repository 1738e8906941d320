// vectors_test.cpp: every byte example of the codec's edge cases as one table: the writer produces
// exactly these bytes (and fails cleanly one byte short), the reader reads exactly these values.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>

#include "ir/cutil.h"
#include "ir/wprot.h"
#include "ir/zprot.h"
#include "ir/ztype1.h"
#include "tests/codec/check.h"
#include "tests/codec/samples.h"

using codec_check::Bound;
using codec_check::WriteBuffer;
using codec_samples::any_of;
using codec_samples::hex;
using codec_samples::texts;
using codec_samples::unhex;

namespace {

using Writer = std::function<char*(char*, long*)>;
using Reader = std::function<void(char*, char*)>;  // begin, end (the bound is set to end)

// One row of the table, used by up to three suites: an empty write or read function keeps it out
// of the matching suites. The name and bytes are borrowed pointers, so whatever they point to must
// outlive each copy of the row. Names may repeat, since the test name gets an index added.
struct Example {
  const char* name;
  const char* bytes;
  Writer write;            // empty: a read-only example
  Reader read;             // empty: a write-only example
  long slack = 0;          // room a writer needs beyond its bytes while it writes (block header reserves)
  bool composite = false;  // element writers write nothing at all on failure
};

// GoogleTest finds this by argument-dependent lookup, which is why it sits in the namespace of
// Example. Without it a failing test would print the raw bytes of the struct in place of the row's
// name.
void PrintTo(const Example& e, std::ostream* os) { *os << e.name; }

// Passes the expected text through bytes and back, so both sides of a comparison have the spacing
// and letter case that hex produces.
std::string hex_of(const char* s) { return hex(unhex(s)); }

Writer compressed(uint32_t v) {
  return [v](char* b, long* l) { return writeCompressedInteger(v, b, l); };
}
// Comparing the returned pointer with the end proves that the reader used up the whole example,
// neither stopping early nor running on.
Reader reads_compressed(uint32_t v) {
  return [v](char* b, char* e) {
    uint32_t got = 0;
    EXPECT_EQ(readCompressedInteger(&got, b), e);
    EXPECT_EQ(got, v);
  };
}
Writer number(int32_t v, data_tag t) {
  return [v, t](char* b, long* l) { return writeNum(v, t, b, l); };
}
Reader reads_number(int32_t v) {
  return [v](char* b, char* e) {
    // Starts from a value that no row expects, so a reader that leaves its output alone cannot
    // pass by luck.
    int32_t got = 12345;
    EXPECT_EQ(readNum(&got, b), e);
    EXPECT_EQ(got, v);
  };
}

// Writes a record of a kind with its writer and frees it afterwards.
template <typename R>
Writer record_writer(std::function<R*()> make, char* (*writer)(R*, char*, long*), void (*release)(R*)) {
  // The record is made anew on each call, because one row runs in both the success suite and the
  // one-byte-short suite. It is released after the write whether or not that returned null, so the
  // failing case does not leak.
  return [make, writer, release](char* b, long* l) {
    R* r = make();
    char* end = writer(r, b, l);
    release(r);
    return end;
  };
}

// Reads a record of a kind, runs the checks on it and frees it.
template <typename R>
Reader record_reader(char* (*reader)(R**, char*), void (*release)(R*), std::function<void(R*)> check) {
  // The null assertion leaves this lambda before check and release can touch the record. A failed
  // assertion inside check leaves just check, so the record is still released.
  return [reader, release, check](char* b, char* e) {
    R* r = nullptr;
    EXPECT_EQ(reader(&r, b), e);
    ASSERT_NE(r, nullptr);
    check(r);
    release(r);
  };
}

// Adapts the typed release to the untyped pointer that readInitResponseInfo hands back.
void free_void_init_info(void* p) { freeWAISInitResponse(static_cast<WAISInitResponse*>(p)); }

// The result set name is the one thing that varies, so the two rows built from this differ on the
// wire by exactly that field: "" adds the two bytes 11 00 and null adds nothing. Reference and
// user information stay null.
SearchAPDU* small_search(const char* resultSetName) {
  const char* databases[] = {"a", "b", nullptr};
  const char* elements[] = {"F", nullptr};
  return makeSearchAPDU(30, 5000, 30, 1, resultSetName, databases, "3", elements, nullptr, nullptr);
}

SearchAPDU* retrieval_shape() {
  const char* databases[] = {"demo", nullptr};
  const char* elements[] = {" ", "Document Text", nullptr};
  any* ref = any_of("3");
  SearchAPDU* q = makeSearchAPDU(10, 16, 15, 1, "FOO", databases, "1", elements, ref, nullptr);
  // The reference is freed before the request is written, yet its byte 33 still has to appear in
  // the output, so the request must hold its own copy. Passing ownership here instead would free
  // it twice.
  freeAny(ref);
  return q;
}

// Builds a header in which just the identifier, the types and the date can reach the wire: the
// five numbers are -1 and the other texts null, which both mean absent. The identifier, types and
// date are handed over with the header, whose release has to free them, so callers pass freshly
// allocated values.
WAISDocumentHeader* header_with(char** types, char* date) {
  return makeWAISDocumentHeader(any_of("abc"), -1, -1, -1, -1, -1, types, nullptr, date, nullptr, nullptr);
}

// The tag 81 16 takes two bytes as a compressed integer. The length 0F is 15: 5 bytes of
// identifier, 3 for the type list's own tag and length, and 7 for the TEXT entry, which the inner
// length 07 covers.
const char* const TEXT_HEADER = "81 16 0F 74 03 61 62 63 81 04 07 81 05 04 54 45 58 54";
// The length grows from 15 to 25 (19 hex), since the date adds a tag, a length and eight digits.
// The inner list length stays 07, which marks where the types end and the date begins.
const char* const DATE_HEADER = "81 16 19 74 03 61 62 63 81 04 07 81 05 04 54 45 58 54 7A 08 31 39 39 32 31 32 33 31";
// The inner length 14 hex is 20 bytes: 7 for TEXT, 7 for WSRC and 6 for GIF. With 5 bytes of
// identifier and 3 of list heading the record holds 28, or 1C hex.
const char* const THREE_TYPES =
    "81 16 1C 74 03 61 62 63 81 04 14 81 05 04 54 45 58 54 81 05 04 57 53 52 43 81 05 03 47 49 46";

// Builds the whole table afresh on each call, from single elements up to complete records. Where a
// row has both functions, the same bytes are checked in both directions. The lambdas may run long
// after this function has returned, so they have to capture by value, and text that is put
// together here needs static storage.
std::vector<Example> examples() {
  std::vector<Example> v;
  // ---- compressed integers -----------------------------------------------------------------------
  struct {
    uint32_t value;
    const char* bytes;
  } ints[] = {{0, "00"},
              {127, "7F"},
              {128, "81 00"},
              {200, "81 48"},
              {16383, "FF 7F"},
              {16384, "81 80 00"},
              {0x1FFFFF, "FF FF 7F"},
              {0x200000, "81 80 80 00"},
              {0x0FFFFFFF, "FF FF FF 7F"}};
  // Each byte carries seven bits, highest group first, and a set top bit says that another byte
  // follows: 200 is 1 * 128 + 72, hence 81 48. The values sit on both sides of each length change,
  // such as 16383 in two bytes and 16384 in three.
  for (auto& i : ints) v.push_back({"compressed integer", i.bytes, compressed(i.value), reads_compressed(i.value)});
  // Bytes of 80 carry seven zero bits, so two of them before 81 00 leave the value at 128. The row
  // has no writer because the writer gives the short form 81 00.
  v.push_back({"leading zero continuation bytes", "80 80 81 00", {}, reads_compressed(128)});
  // ---- numbers ---------------------------------------------------------------------------------------
  v.push_back({"number 30", "05 01 1E", number(30, 5), reads_number(30)});
  // Tag, length, then the value with the high byte first and no leading zero bytes: 5000 is 13 88
  // hex, so two bytes are enough.
  v.push_back({"number 5000", "06 02 13 88", number(5000, 6), reads_number(5000)});
  // A negative number takes all four bytes, which lets the reader restore its sign, whereas 65536
  // below gets by with three.
  v.push_back({"number -2", "05 04 FF FF FF FE", number(-2, 5), reads_number(-2)});
  v.push_back({"number 0", "05 01 00", number(0, 5), reads_number(0)});
  v.push_back({"number 65536", "05 03 01 00 00", number(65536, 5), reads_number(65536)});
  v.push_back({"number -5", "05 04 FF FF FF FB", number(-5, 5), reads_number(-5)});
  // -1 stands for an absent number, so the writer succeeds without output. There is nothing to
  // read back, so the row has no reader.
  v.push_back({"number -1 writes nothing", "", number(-1, 5), {}});
  // A fixed-width field has no sign on reading: -1 written in three bytes comes back as FFFFFF
  // hex, 16777215. Contrast this with the tagged numbers above, where -2 survives the round trip.
  v.push_back({"3-byte binary integer -1", "FF FF FF", [](char* b, long* l) { return writeBinaryInteger(-1, 3, b, l); },
               [](char* b, char* e) {
                 int32_t got = 0;
                 EXPECT_EQ(readBinaryInteger(&got, 3, b), e);
                 EXPECT_EQ(got, 16777215);
               }});
  // ---- booleans, strings ----------------------------------------------------------------------------------
  v.push_back({"boolean 2 reads false", "02", {}, [](char* b, char* e) {
                 // The flag starts as 7, neither of the two results, so the check fails if the
                 // reader leaves it unset. A byte of 2 gives 0, not a general "nonzero is true".
                 uint32_t flag = 7;
                 EXPECT_EQ(readBoolean(&flag, b), e);
                 EXPECT_EQ(flag, 0u);
               }});
  v.push_back({"boolean 1", "01", [](char* b, long* l) { return writeBoolean(1, b, l); },
               [](char* b, char* e) {
                 uint32_t flag = 7;
                 EXPECT_EQ(readBoolean(&flag, b), e);
                 EXPECT_EQ(flag, 1u);
               }});
  // An empty string is present on the wire as tag 17 (11 hex) and length 0, and reads back as an
  // allocated "" that the caller frees. The null string further down writes no bytes at all.
  v.push_back({"empty string", "11 00", [](char* b, long* l) { return writeString("", 17, b, l); },
               [](char* b, char* e) {
                 char* s = nullptr;
                 EXPECT_EQ(readString(&s, b), e);
                 ASSERT_NE(s, nullptr);
                 EXPECT_STREQ(s, "");
                 fs_free(s);
               }});
  v.push_back({"null string writes nothing", "", [](char* b, long* l) { return writeString(nullptr, 17, b, l); }, {}});
  // ---- diagnostic records, protocol version, options ----------------------------------------------------------
  v.push_back({"diagnostic record", "1C 00 05 41 42 78 79 01 1D",
               [](char* b, long* l) {
                 // The two-byte length 00 05 covers the code AB, the text xy and the surrogate
                 // byte 01, but not the closing 1D.
                 diagnosticRecord* d = makeDiag(1, "AB", s_strdup("xy"));
                 char* end = writeDiag(d, b, l);
                 freeDiag(d);
                 return end;
               },
               record_reader<diagnosticRecord>(readDiag, freeDiag, [](diagnosticRecord* d) {
                 EXPECT_STREQ(d->DIAG, "AB");
                 EXPECT_STREQ(d->ADDINFO, "xy");
                 EXPECT_EQ(d->SURROGATE, 1u);
               })});
  v.push_back({"diagnostic record without text", "1C 00 03 41 42 07 1D",
               [](char* b, long* l) {
                 diagnosticRecord* d = makeDiag(7, "AB", nullptr);
                 char* end = writeDiag(d, b, l);
                 freeDiag(d);
                 return end;
               },
               record_reader<diagnosticRecord>(readDiag, freeDiag, [](diagnosticRecord* d) {
                 EXPECT_STREQ(d->DIAG, "AB");
                 // The length is 3 here, and the two-byte code and the surrogate byte use all of
                 // it, so no text is left and the reader reports null rather than "".
                 EXPECT_EQ(d->ADDINFO, nullptr);
                 EXPECT_EQ(d->SURROGATE, 7u);
               })});
  v.push_back({"protocol version", "03 01 80", writeProtocolVersion,
               record_reader<bit_map>(readBitMap, freeBitMap, [](bit_map* m) {
                 // Position 0 is the highest bit of the first byte: 80 hex sets that one alone.
                 // Position 8 lies past the single byte of the map and must read as 0.
                 EXPECT_EQ(bitAtPos(0, m), 1u);
                 EXPECT_EQ(bitAtPos(1, m), 0u);
                 EXPECT_EQ(bitAtPos(8, m), 0u);
               })});
  v.push_back({"options, willSearch only", "04 01 80",
               [](char* b, long* l) {
                 bit_map* m = makeBitMap(5, 1, 0, 0, 0, 0);
                 char* end = writeBitMap(m, DT_Options, b, l);
                 freeBitMap(m);
                 return end;
               },
               record_reader<bit_map>(readBitMap, freeBitMap, [](bit_map* m) {
                 // The size counts bytes, not bits: the five options fit into one byte, and the
                 // unused low bits stay zero.
                 EXPECT_EQ(m->size, 1u);
                 for (int32_t i = 0; i < 5; i++) EXPECT_EQ(bitAtPos(i, m), i == 0 ? 1u : 0u) << i;
               })});
  // ---- APDUs
  // ---------------------------------------------------------------------------------------------------------
  v.push_back({"init request without optional texts", "00 0F 14 03 01 80 04 01 80 05 02 75 30 06 02 75 30",
               record_writer<InitAPDU>([] { return codec_samples::init_request(false); }, writeInitAPDU, freeInitAPDU),
               record_reader<InitAPDU>(readInitAPDU, freeInitAPDU,
                                       [](InitAPDU* a) {
                                         EXPECT_EQ(a->PDUType, initAPDU);
                                         EXPECT_EQ(a->willSearch, 1u);
                                         // Summing the four flags checks them in one step: the
                                         // total is 0 just when all of them are 0. The map byte 80
                                         // hex sets willSearch alone.
                                         EXPECT_EQ(a->willPresent + a->willDelete + a->supportAccessControl +
                                                       a->supportResourceControl,
                                                   0u);
                                         // 30000 is 75 30 hex and is written after both the 05 and
                                         // the 06 tag. The leading 00 0F counts the 15 bytes that
                                         // follow it, from 14 onwards.
                                         EXPECT_EQ(a->PreferredMessageSize, 30000);
                                         EXPECT_EQ(a->MaximumRecordSize, 30000);
                                         EXPECT_EQ(a->IDAuthentication, nullptr);
                                         EXPECT_EQ(a->ImplementationID, nullptr);
                                         EXPECT_EQ(a->ReferenceID, nullptr);
                                         EXPECT_EQ(a->UserInformationField, nullptr);
                                       }),
               0, true});
  // Returns a check tied to the expected name, so one set of expectations serves both the empty
  // and the null result set name. The captured pointer is a string literal or null and thus stays
  // valid.
  auto search_check = [](const char* resultSetName) {
    return [resultSetName](SearchAPDU* a) {
      EXPECT_EQ(a->SmallSetUpperBound, 30);
      EXPECT_EQ(a->LargeSetLowerBound, 5000);
      EXPECT_EQ(a->MediumSetPresentNumber, 30);
      EXPECT_EQ(a->ReplaceIndicator, 1u);
      EXPECT_SAME_TEXT(a->ResultSetName, resultSetName);
      char** dbs = texts({"a", "b"});
      codec_check::expect_same_list(a->DatabaseNames, dbs);
      // The strings go first and the array after them, since the strings can be reached only
      // through the array.
      doList(reinterpret_cast<void**>(dbs), fs_free);
      fs_free(dbs);
      EXPECT_STREQ(a->QueryType, "3");
      ASSERT_NE(a->ElementSetNames, nullptr);
      EXPECT_STREQ(a->ElementSetNames[0], "F");
      EXPECT_EQ(a->ElementSetNames[1], nullptr);
      EXPECT_EQ(a->Query, nullptr);
    };
  };
  v.push_back({"search request, empty result set name, databases a b, element set F",
               "00 19 16 00 00 1E 00 13 88 00 00 1E 01 11 00 12 03 61 1F 62 14 01 33 13 02 1F 46",
               [](char* b, long* l) {
                 // The length 19 hex is 25 bytes: 1 for the type 16, 10 for the three set sizes
                 // and the replace flag, 2 for the empty name, 5 for the databases, 3 for the
                 // query type and 4 for the element set. 1F separates a from b, and also stands
                 // before the lone element set name F.
                 SearchAPDU* q = small_search("");
                 char* end = writeSearchAPDU(q, b, l);
                 freeSearchAPDU(q);
                 return end;
               },
               record_reader<SearchAPDU>(readSearchAPDU, freeSearchAPDU, search_check("")), 0, true});
  v.push_back({"search request, null result set name",
               "00 17 16 00 00 1E 00 13 88 00 00 1E 01 12 03 61 1F 62 14 01 33 13 02 1F 46",
               [](char* b, long* l) {
                 // With a null name the field 11 00 disappears and the length drops from 25 to 23
                 // (17 hex). The reader must give null back here, not "".
                 SearchAPDU* q = small_search(nullptr);
                 char* end = writeSearchAPDU(q, b, l);
                 freeSearchAPDU(q);
                 return end;
               },
               record_reader<SearchAPDU>(readSearchAPDU, freeSearchAPDU, search_check(nullptr)), 0, true});
  // The flag says whether the element set names are expected. Without them the list must be null
  // rather than empty, and the check stops there. The reference is compared as hex text, so "33"
  // is the single character '3'.
  auto retrieval_check = [](bool elements) {
    return [elements](SearchAPDU* a) {
      EXPECT_EQ(a->SmallSetUpperBound, 10);
      EXPECT_STREQ(a->ResultSetName, "FOO");
      EXPECT_STREQ(a->QueryType, "1");
      EXPECT_EQ(codec_check::any_text(a->ReferenceID), "33");
      if (!elements) {
        EXPECT_EQ(a->ElementSetNames, nullptr);
        return;
      }
      char** names = texts({" ", "Document Text"});
      codec_check::expect_same_list(a->ElementSetNames, names);
      doList(reinterpret_cast<void**>(names), fs_free);
      fs_free(names);
    };
  };
  // The part shared by both retrieval rows, 25 bytes long: the type, the sizes 10, 16 and 15, the
  // replace flag, FOO, demo and query type "1".
  const char* retrievalHead = "16 00 00 0A 00 00 10 00 00 0F 01 11 03 46 4F 4F 12 04 64 65 6D 6F 14 01 31";
  // Static, because the rows keep the c_str pointer and are used after this function returns; a
  // plain local would leave them dangling. The length is 25 + 17 for the element set names + 3 for
  // the reference = 45, or 2D hex.
  static std::string withElements =
      std::string("00 2D ") + retrievalHead + " 13 0F 20 1F 44 6F 63 75 6D 65 6E 74 20 54 65 78 74 02 01 33";
  // The 17 bytes of the element set field are gone, so 45 becomes 28, or 1C hex.
  static std::string withoutElements = std::string("00 1C ") + retrievalHead + " 02 01 33";
  v.push_back({"element set names (\" \", Document Text)", withElements.c_str(),
               [](char* b, long* l) {
                 SearchAPDU* q = retrieval_shape();
                 char* end = writeSearchAPDU(q, b, l);
                 freeSearchAPDU(q);
                 return end;
               },
               record_reader<SearchAPDU>(readSearchAPDU, freeSearchAPDU, retrieval_check(true)), 0, true});
  v.push_back({"writeSearchAPDU2 leaves the element set names out", withoutElements.c_str(),
               [](char* b, long* l) {
                 // The record still holds its element set names; it is the second writer that
                 // skips them. That is why the row's reader expects null although the record
                 // written was the same.
                 SearchAPDU* q = retrieval_shape();
                 char* end = writeSearchAPDU2(q, b, l);
                 freeSearchAPDU(q);
                 return end;
               },
               record_reader<SearchAPDU>(readSearchAPDU, freeSearchAPDU, retrieval_check(false)), 0, true});
  v.push_back({"search response of fixed fields only, statuses absent", "00 0B 17 00 00 00 28 00 00 28 00 00 29 63 00",
               [](char* b, long* l) {
                 // An information record with nothing in it is still written, as 63 00, and comes
                 // back as a record whose lists are null. The length 00 0B counts the 11 bytes of
                 // fixed fields and leaves these two bytes out. The statuses of -1 write nothing.
                 WAISSearchResponse* info =
                     makeWAISSearchResponse(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
                 SearchResponseAPDU* r = makeSearchResponseAPDU(0, 40, 40, 41, -1, -1, nullptr, info);
                 char* end = writeSearchResponseAPDU(r, b, l);
                 codec_check::free_response(r);
                 return end;
               },
               record_reader<SearchResponseAPDU>(readSearchResponseAPDU, codec_check::free_response,
                                                 [](SearchResponseAPDU* r) {
                                                   EXPECT_EQ(r->ResultCount, 40);
                                                   EXPECT_EQ(r->NextResultSetPosition, 41);
                                                   EXPECT_EQ(r->ResultSetStatus, -1);
                                                   EXPECT_EQ(r->PresentStatus, -1);
                                                   // The information travels in an untyped field, so
                                                   // the test has to cast it back to the type the
                                                   // reader builds for a search response.
                                                   auto* info =
                                                       static_cast<WAISSearchResponse*>(r->DatabaseDiagnosticRecords);
                                                   ASSERT_NE(info, nullptr);
                                                   EXPECT_EQ(info->DocHeaders, nullptr);
                                                   EXPECT_EQ(info->Diagnostics, nullptr);
                                                 }),
               1, true});
  // ---- type-1 query terms
  // ------------------------------------------------------------------------------------------------
  v.push_back({"attribute term", "2C 11 75 6E 20 72 65 20 69 67 20 69 67 20 69 67 20 69 67 2D 03 61 62 63",
               record_writer<query_term>(
                   [] {
                     // The six attributes share one field, separated by blanks: six times two
                     // characters and five blanks make 17, or 11 hex. The term follows under its
                     // own tag 2D. It is freed before the write, so the query term must keep a
                     // copy.
                     any* t = any_of("abc");
                     query_term* q = makeAttributeTerm("un", "re", "ig", "ig", "ig", "ig", t);
                     freeAny(t);
                     return q;
                   },
                   writeQueryTerm, freeTerm),
               record_reader<query_term>(readQueryTerm, freeTerm,
                                         [](query_term* q) {
                                           EXPECT_EQ(q->TermType, TT_Attribute);
                                           EXPECT_STREQ(q->Use, "un");
                                           EXPECT_STREQ(q->Relation, "re");
                                           EXPECT_STREQ(q->Completeness, "ig");
                                           EXPECT_EQ(codec_check::any_text(q->Term), "61 62 63");
                                         }),
               0, true});
  v.push_back({"operator term", "2E 01 61",
               record_writer<query_term>([] { return makeOperatorTerm("a"); }, writeQueryTerm, freeTerm),
               record_reader<query_term>(readQueryTerm, freeTerm, [](query_term* q) {
                 // An operator has its own tag, 2E, and the reader sets the term type from the
                 // field it meets, so attribute and operator terms share one reader.
                 EXPECT_EQ(q->TermType, TT_Operator);
                 EXPECT_STREQ(q->Operator, "a");
               })});
  // ---- WAIS init and search information
  // --------------------------------------------------------------------------------------
  v.push_back({"init response information with a chunk code only", "63 03 64 01 01",
               [](char* b, long* l) {
                 // The writer takes the whole response, so the information is wrapped in one even
                 // though just the information is written. The absent ID length (-1) and the null
                 // texts leave only the chunk code, three bytes.
                 InitResponseAPDU* a =
                     makeInitResponseAPDU(1, 1, 0, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          makeWAISInitResponse(1, -1, nullptr, nullptr, nullptr, nullptr));
                 char* end = writeInitResponseInfo(a, b, l);
                 codec_check::free_init_info(a);
                 return end;
               },
               [](char* b, char* e) {
                 void* info = nullptr;
                 EXPECT_EQ(readInitResponseInfo(&info, b), e);
                 auto* r = static_cast<WAISInitResponse*>(info);
                 ASSERT_NE(r, nullptr);
                 EXPECT_EQ(r->ChunkCode, 1);
                 // A field missing on the wire must come back as the absent value, -1 for a number
                 // and null for a text, not as 0 or "".
                 EXPECT_EQ(r->ChunkIDLength, -1);
                 EXPECT_EQ(r->ChunkMarker, nullptr);
                 EXPECT_EQ(r->NewlineCharacters, nullptr);
                 free_void_init_info(info);
               },
               1, true});
  v.push_back({"search information: wais, date factor 1, 40 documents", "63 0C 6A 04 77 61 69 73 6F 01 01 72 01 28",
               [](char* b, long* l) {
                 // The length 0C is 12: 6 bytes for the seed words, 3 for the date factor and 3
                 // for the maximum of 40 (28 hex). The absent document list and dates add nothing.
                 // The seed words are copied first because the record takes over memory it can
                 // free.
                 SearchAPDU* q =
                     makeSearchAPDU(30, 5000, 30, 1, nullptr, nullptr, "3", nullptr, nullptr,
                                    makeWAISSearch(s_strdup("wais"), nullptr, nullptr, 1, nullptr, nullptr, 40));
                 char* end = writeSearchInfo(q, b, l);
                 codec_check::free_search(q);
                 return end;
               },
               [](char* b, char* e) {
                 void* info = nullptr;
                 EXPECT_EQ(readSearchInfo(&info, b), e);
                 auto* s = static_cast<WAISSearch*>(info);
                 ASSERT_NE(s, nullptr);
                 EXPECT_STREQ(s->SeedWords, "wais");
                 EXPECT_EQ(s->Docs, nullptr);
                 EXPECT_EQ(s->DateFactor, 1);
                 EXPECT_EQ(s->BeginDateRange, nullptr);
                 EXPECT_EQ(s->MaxDocumentsRetrieved, 40);
                 freeWAISSearch(s);
               },
               1, true});
  // A start of 0 is a real value and is written as 6C 01 00, unlike -1, which would vanish. The
  // end, 10000, is 27 10 hex. The chunk code 01 tells the reader to store both limits as
  // positions.
  v.push_back({"byte-range document object", "6B 03 61 62 63 81 05 04 54 45 58 54 64 01 01 6C 01 00 6D 02 27 10",
               record_writer<DocObj>([] { return makeDocObjUsingBytes(any_of("abc"), "TEXT", 0, 10000); }, writeDocObj,
                                     freeDocObj),
               record_reader<DocObj>(readDocObj, freeDocObj,
                                     [](DocObj* d) {
                                       EXPECT_EQ(codec_check::any_text(d->DocumentID), "61 62 63");
                                       EXPECT_STREQ(d->Type, "TEXT");
                                       EXPECT_EQ(d->ChunkCode, CT_byte);
                                       EXPECT_EQ(d->ChunkStart.Pos, 0);
                                       EXPECT_EQ(d->ChunkEnd.Pos, 10000);
                                     }),
               0, true});
  // A whole document puts its identifier under tag 74 where the byte range uses 6B, and has no
  // chunk fields. The reader has to supply CT_document by itself, as no code is on the wire.
  v.push_back({"whole-document object without a type", "74 03 61 62 63",
               record_writer<DocObj>([] { return makeDocObjUsingWholeDocument(any_of("abc"), nullptr); }, writeDocObj,
                                     freeDocObj),
               record_reader<DocObj>(readDocObj, freeDocObj, [](DocObj* d) {
                 EXPECT_EQ(d->ChunkCode, CT_document);
                 EXPECT_EQ(d->Type, nullptr);
               })});
  // ---- search response records
  // --------------------------------------------------------------------------------------------------
  v.push_back({"header with type list TEXT", TEXT_HEADER,
               record_writer<WAISDocumentHeader>([] { return header_with(texts({"TEXT"}), nullptr); },
                                                 writeWAISDocumentHeader, freeWAISDocumentHeader),
               record_reader<WAISDocumentHeader>(readWAISDocumentHeader, freeWAISDocumentHeader,
                                                 [](WAISDocumentHeader* h) {
                                                   // The list read back must end in a null pointer
                                                   // after its one entry, because callers walk it up to
                                                   // that terminator.
                                                   ASSERT_NE(h->Types, nullptr);
                                                   EXPECT_STREQ(h->Types[0], "TEXT");
                                                   EXPECT_EQ(h->Types[1], nullptr);
                                                   EXPECT_EQ(h->Score, -1);
                                                 }),
               1, true});
  // Guards the end of the type list: the reader has to stop after the 7 bytes the list length
  // gives and take 7A as the date, not as another type.
  v.push_back({"header whose type list is followed by Date", DATE_HEADER,
               record_writer<WAISDocumentHeader>([] { return header_with(texts({"TEXT"}), s_strdup("19921231")); },
                                                 writeWAISDocumentHeader, freeWAISDocumentHeader),
               record_reader<WAISDocumentHeader>(readWAISDocumentHeader, freeWAISDocumentHeader,
                                                 [](WAISDocumentHeader* h) {
                                                   EXPECT_EQ(h->Source, nullptr);
                                                   EXPECT_STREQ(h->Date, "19921231");
                                                   ASSERT_NE(h->Types, nullptr);
                                                 }),
               1, true});
  v.push_back({"header with three types", THREE_TYPES,
               record_writer<WAISDocumentHeader>(
                   [] {
                     return header_with(texts({"TEXT", "WSRC", "GIF"}), nullptr);
                   },
                   writeWAISDocumentHeader, freeWAISDocumentHeader),
               record_reader<WAISDocumentHeader>(readWAISDocumentHeader, freeWAISDocumentHeader,
                                                 [](WAISDocumentHeader* h) {
                                                   // Asserts the count before the entries are looked
                                                   // at, so a list that came out too short ends the
                                                   // check rather than being read past its end.
                                                   ASSERT_EQ(listLength(reinterpret_cast<void**>(h->Types)), 3u);
                                                   EXPECT_STREQ(h->Types[0], "TEXT");
                                                   EXPECT_STREQ(h->Types[1], "WSRC");
                                                   EXPECT_STREQ(h->Types[2], "GIF");
                                                 }),
               1, true});
  // With null types the list's tag is left out too, which leaves the 5 bytes of the identifier as
  // the whole body.
  v.push_back({"header without a type list", "81 16 05 74 03 61 62 63",
               record_writer<WAISDocumentHeader>([] { return header_with(nullptr, nullptr); }, writeWAISDocumentHeader,
                                                 freeWAISDocumentHeader),
               record_reader<WAISDocumentHeader>(readWAISDocumentHeader, freeWAISDocumentHeader,
                                                 [](WAISDocumentHeader* h) { EXPECT_EQ(h->Types, nullptr); }),
               1, true});
  // An empty list is not the same as a null one on the wire: it adds 81 04 00, so the body is 8
  // bytes instead of 5. Both read back as null, so the difference does not survive a round trip.
  v.push_back({"header with an empty type list", "81 16 08 74 03 61 62 63 81 04 00",
               record_writer<WAISDocumentHeader>([] { return header_with(texts({}), nullptr); },
                                                 writeWAISDocumentHeader, freeWAISDocumentHeader),
               record_reader<WAISDocumentHeader>(readWAISDocumentHeader, freeWAISDocumentHeader,
                                                 [](WAISDocumentHeader* h) { EXPECT_EQ(h->Types, nullptr); }),
               1, true});
  // Unlike an empty type list, an empty text stays present: 7F 00 must give an any of size 0, not
  // null. The version number of -1 adds nothing to the 7 bytes of the body.
  v.push_back({"text record with empty text", "81 19 07 74 03 61 62 63 7F 00",
               record_writer<WAISDocumentText>([] { return makeWAISDocumentText(any_of("abc"), -1, any_of("")); },
                                               writeWAISDocumentText, freeWAISDocumentText),
               record_reader<WAISDocumentText>(readWAISDocumentText, freeWAISDocumentText,
                                               [](WAISDocumentText* t) {
                                                 ASSERT_NE(t->DocumentText, nullptr);
                                                 EXPECT_EQ(t->DocumentText->size, 0u);
                                                 EXPECT_EQ(t->VersionNumber, -1);
                                               }),
               1, true});
  // Wraps the information in a response, since the writer takes the whole APDU; the numbers given
  // here do not show up in the expected bytes. Like record_writer, it builds a new record on each
  // call, because the response is freed after every write.
  auto info_writer = [](std::function<WAISSearchResponse*()> make) -> Writer {
    return [make](char* b, long* l) {
      SearchResponseAPDU* r = makeSearchResponseAPDU(0, 0, 0, 0, -1, -1, nullptr, make());
      char* end = writeSearchResponseInfo(r, b, l);
      codec_check::free_response(r);
      return end;
    };
  };
  // The counterpart for reading: it casts the untyped result, runs the checks and frees the
  // record, also when a check inside has failed.
  auto info_reader = [](std::function<void(WAISSearchResponse*)> check) -> Reader {
    return [check](char* b, char* e) {
      void* info = nullptr;
      EXPECT_EQ(readSearchResponseInfo(&info, b), e);
      ASSERT_NE(info, nullptr);
      check(static_cast<WAISSearchResponse*>(info));
      freeWAISSearchResponse(static_cast<WAISSearchResponse*>(info));
    };
  };
  // Two nested lengths: the short header has 5 bytes of identifier and 3 of score (64 hex is 100),
  // so 8; with its own 3-byte heading that makes 11, or 0B. The slack of 2 means that these 13
  // bytes need a room of 15 and that 14 must fail.
  v.push_back({"search response information with one short header", "63 0B 81 17 08 74 03 61 62 63 76 01 64",
               info_writer([] {
                 // Two slots for one header: fs_malloc fills the block with zeros, so the second
                 // slot is already the terminating null. An array with just one slot would have no
                 // terminator.
                 auto** list = static_cast<WAISDocumentShortHeader**>(fs_malloc(2 * sizeof(void*)));
                 list[0] = makeWAISDocumentShortHeader(any_of("abc"), -1, 100, -1, -1, -1);
                 return makeWAISSearchResponse(nullptr, nullptr, list, nullptr, nullptr, nullptr, nullptr, nullptr);
               }),
               info_reader([](WAISSearchResponse* r) {
                 EXPECT_EQ(r->SeedWordsUsed, nullptr);
                 ASSERT_NE(r->ShortHeaders, nullptr);
                 ASSERT_EQ(listLength(reinterpret_cast<void**>(r->ShortHeaders)), 1u);
                 WAISDocumentShortHeader* h = r->ShortHeaders[0];
                 EXPECT_EQ(codec_check::any_text(h->DocumentID), "61 62 63");
                 EXPECT_EQ(h->Score, 100);
                 EXPECT_EQ(h->VersionNumber, -1);
                 EXPECT_EQ(h->BestMatch, -1);
                 EXPECT_EQ(h->DocumentLength, -1);
                 EXPECT_EQ(h->Lines, -1);
                 EXPECT_EQ(r->DocHeaders, nullptr);
                 EXPECT_EQ(r->LongHeaders, nullptr);
                 EXPECT_EQ(r->Text, nullptr);
                 EXPECT_EQ(r->Headlines, nullptr);
                 EXPECT_EQ(r->Codes, nullptr);
                 EXPECT_EQ(r->Diagnostics, nullptr);
               }),
               2, true});
  // The records follow each other without a count: 7 bytes for the first and 8 for the second give
  // the outer length 0F. Each one's own length and closing 1D lead the reader to the next, and the
  // list must keep their order.
  v.push_back({"two diagnostic records in arrival order", "63 0F 1C 00 03 41 42 01 1D 1C 00 04 43 44 7A 02 1D",
               info_writer([] {
                 // Three slots for two records, the last one left zero as the terminator.
                 auto** list = static_cast<diagnosticRecord**>(fs_malloc(3 * sizeof(void*)));
                 list[0] = makeDiag(1, "AB", nullptr);
                 list[1] = makeDiag(2, "CD", s_strdup("z"));
                 return makeWAISSearchResponse(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, list);
               }),
               info_reader([](WAISSearchResponse* r) {
                 ASSERT_EQ(listLength(reinterpret_cast<void**>(r->Diagnostics)), 2u);
                 EXPECT_STREQ(r->Diagnostics[0]->DIAG, "AB");
                 EXPECT_EQ(r->Diagnostics[0]->ADDINFO, nullptr);
                 EXPECT_STREQ(r->Diagnostics[1]->DIAG, "CD");
                 EXPECT_STREQ(r->Diagnostics[1]->ADDINFO, "z");
                 EXPECT_EQ(r->Diagnostics[1]->SURROGATE, 2u);
               }),
               1, true});
  return v;
}

// Filters a freshly built table. The parameter is a plain function pointer, so the lambdas passed
// in must not capture anything.
std::vector<Example> with(bool (*keep)(const Example&)) {
  std::vector<Example> out;
  for (const Example& e : examples())
    if (keep(e)) out.push_back(e);
  return out;
}

// GoogleTest accepts only letters, digits and underscores in parameter names and needs them to be
// unique. Other characters become underscores, so "number -2" turns into "number__2", and the
// index tells rows of the same name apart. It counts within the filtered list, so one row can have
// different numbers in different suites.
std::string example_name(const testing::TestParamInfo<Example>& info) {
  std::string name;
  // The cast matters because isalnum is undefined for negative values, which a plain char may
  // hold.
  for (const char* p = info.param.name; *p != '\0'; p++) name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name + "_" + std::to_string(info.index);
}

// Three empty fixtures instead of one, so that each kind of test can be instantiated with its own
// selection of rows.
class WriterExamples : public testing::TestWithParam<Example> {};
class FailingWriterExamples : public testing::TestWithParam<Example> {};
class ReaderExamples : public testing::TestWithParam<Example> {};

// Gives the writer the smallest room it should succeed in: the length of the bytes plus the slack.
// For the 13-byte short header row that is 15.
TEST_P(WriterExamples, ProduceExactlyTheBytes) {
  const Example& e = GetParam();
  std::vector<char> want = unhex(e.bytes);
  long room = static_cast<long>(want.size()) + e.slack;
  WriteBuffer buf(room);
  char* end = e.write(buf.start(), &buf.room);
  // Asserted before the bytes are compared, because a null or short result would make that
  // comparison pointless. For a row without bytes the end has to equal the start.
  ASSERT_EQ(end, buf.start() + want.size());
  EXPECT_EQ(hex(buf.start(), want.size()), hex_of(e.bytes));
  // The writer counts the room down by what it wrote, so exactly the slack must be left: space
  // reserved for a while has to be given back.
  EXPECT_EQ(buf.room, e.slack);
  EXPECT_TRUE(buf.untouched_from(static_cast<size_t>(room)));
}

// Takes away one byte of the room that the success test needs. A failure has to show in two ways:
// a null result and a remaining room of 0.
TEST_P(FailingWriterExamples, OneByteShortFailCleanly) {
  const Example& e = GetParam();
  long room = static_cast<long>(unhex(e.bytes).size()) + e.slack - 1;
  WriteBuffer buf(room);
  EXPECT_EQ(e.write(buf.start(), &buf.room), nullptr);
  EXPECT_EQ(buf.room, 0);
  // A composite writer may have finished some fields before it ran out, so just the bytes beyond
  // its room are checked. A single element must leave the buffer untouched from its first byte.
  EXPECT_TRUE(buf.untouched_from(e.composite ? static_cast<size_t>(room) : 0));
  // A later write of an absent value keeps the failure.
  EXPECT_EQ(writeNum(-1, 5, nullptr, &buf.room), nullptr);
  EXPECT_EQ(buf.room, 0);
}

// Reads each example from a buffer of exactly its own length. The bound has to be set before the
// read and stay alive throughout it, and it is declared after the bytes so that it goes away
// before they do.
TEST_P(ReaderExamples, ReadTheValues) {
  const Example& e = GetParam();
  std::vector<char> bytes = unhex(e.bytes);
  Bound bound(bytes);
  e.read(bytes.data(), bytes.data() + bytes.size());
}

// The explicit bool conversion asks whether the function is set, so read-only rows such as the
// leading zero bytes stay out.
INSTANTIATE_TEST_SUITE_P(Codec, WriterExamples, testing::ValuesIn(with([](const Example& e) { return bool(e.write); })),
                         example_name);
// Rows that write nothing are left out as well: with no bytes and no slack, one byte short would
// be a room of -1, and an absent value needs no room to succeed.
INSTANTIATE_TEST_SUITE_P(Codec, FailingWriterExamples,
                         testing::ValuesIn(with([](const Example& e) { return e.write && *e.bytes != '\0'; })),
                         example_name);
// Rows without a reader, such as the number -1 and the null string, would call an empty function
// here, which throws.
INSTANTIATE_TEST_SUITE_P(Codec, ReaderExamples, testing::ValuesIn(with([](const Example& e) { return bool(e.read); })),
                         example_name);

}  // namespace
