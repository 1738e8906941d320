// query_test.cpp: type-1 query terms and the WAIS text query: the term lists built for document
// objects, the encoded query in an any of exactly its size, and decoding it back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ir/cutil.h"
#include "ir/wprot.h"
#include "ir/ztype1.h"
#include "tests/codec/check.h"
#include "tests/codec/samples.h"

using codec_samples::any_of;
using codec_samples::hex;

namespace {

// A term list as text: attribute terms as "use relation: value", operators as their code.
std::string describe(query_term** terms) {
  // The list ends at its first null pointer, and a null list gives an empty string. A decode that
  // returned null therefore shows in the caller as a text mismatch and not as a crash.
  std::string out;
  for (size_t i = 0; terms != nullptr && terms[i] != nullptr; i++) {
    query_term* t = terms[i];
    if (!out.empty()) out += " | ";
    if (t->TermType == TT_Operator) {
      out += t->Operator;
    } else if (t->TermType == TT_Attribute) {
      // The value is copied by its size, since an any is not null-terminated, while the six codes
      // are read as C strings. A document id "id" with default codes comes out as "un re ig ig ig
      // ig: id".
      out += std::string(t->Use) + " " + t->Relation + " " + t->Position + " " + t->Structure + " " + t->Truncation +
             " " + t->Completeness + ": " + std::string(t->Term->bytes, t->Term->size);
    } else {
      // Every kind that is neither operator nor attribute lands here and has its ResultSetID read,
      // so such a term must carry one.
      out += "set " + std::string(t->ResultSetID->bytes, t->ResultSetID->size);
    }
  }
  return out;
}

// `docs` is a function and not a ready list, so the objects are made inside the running test,
// which then owns and frees them. A plain function pointer is enough because the lambdas capture
// nothing.
struct TermCase {
  const char* name;
  std::vector<DocObj*> (*docs)();
  const char* terms;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const TermCase& c, std::ostream* os) { *os << c.name; }

// The expected texts are postfix: each condition after the id is followed by "a", which joins it
// to what stands before it. ByteRange reads id, type, a, start 0, a, end 10000, a. The types given
// to the whole-document constructor are heap copies because freeDocObj releases them later, while
// the byte constructor can take a literal since it copies.
std::vector<TermCase> term_cases() {
  return {
      {"WholeDocumentWithoutType",
       [] { return std::vector<DocObj*>{makeDocObjUsingWholeDocument(any_of("id"), nullptr)}; },
       "un re ig ig ig ig: id"},
      {"WholeDocumentWithType",
       [] { return std::vector<DocObj*>{makeDocObjUsingWholeDocument(any_of("id"), s_strdup("TEXT"))}; },
       "un re ig ig ig ig: id | wt re ig ig ig ig: TEXT | a"},
      {"ByteRange", [] { return std::vector<DocObj*>{makeDocObjUsingBytes(any_of("id"), "TEXT", 0, 10000)}; },
       "un re ig ig ig ig: id | wt re ig ig ig ig: TEXT | a | wb ro ig ig ig ig: 0 | a | wb rl ig ig ig ig: 10000 | a"},
      {"ExtremePositions",
       [] { return std::vector<DocObj*>{makeDocObjUsingBytes(any_of("id"), "TEXT", -2147483647 - 1, 2147483647)}; },
       "un re ig ig ig ig: id | wt re ig ig ig ig: TEXT | a | wb ro ig ig ig ig: -2147483648 | a | "
       "wb rl ig ig ig ig: 2147483647 | a"},
      {"LineRange", [] { return std::vector<DocObj*>{makeDocObjUsingLines(any_of("id"), nullptr, 3, 40)}; },
       "un re ig ig ig ig: id | wl ro ig ig ig ig: 3 | a | wl rl ig ig ig ig: 40 | a"},
      {"ParagraphRange",
       [] {
         // Paragraph positions are any values and not numbers, so their bytes p1 and p2 appear
         // unchanged where the other ranges show decimal text.
         return std::vector<DocObj*>{makeDocObjUsingParagraphs(any_of("id"), nullptr, any_of("p1"), any_of("p2"))};
       },
       "un re ig ig ig ig: id | wp ro ig ig ig ig: p1 | a | wp rl ig ig ig ig: p2 | a"},
      {"TwoWholeDocuments",
       [] {
         // The "o" comes after the second document and not between the two, as postfix order
         // demands: id1, id2, o.
         return std::vector<DocObj*>{makeDocObjUsingWholeDocument(any_of("id1"), nullptr),
                                     makeDocObjUsingWholeDocument(any_of("id2"), nullptr)};
       },
       "un re ig ig ig ig: id1 | un re ig ig ig ig: id2 | o"},
  };
}

class TextQueryTerms : public testing::TestWithParam<TermCase> {};

// Each case goes from objects to terms, from the same objects to query bytes, and from those bytes
// back to both terms and objects. Comparing at both levels tells a fault in the term coding from
// one in the rebuilding of the objects.
TEST_P(TextQueryTerms, AreBuiltInPostfixOrderAndReadBack) {
  std::vector<DocObj*> docs = GetParam().docs();
  // The query builders find the end of the list by its null entry. From here docs.size() counts
  // that entry too, which is why the length check below subtracts one.
  docs.push_back(nullptr);
  query_term** terms = makeWAISQueryTerms(docs.data());
  EXPECT_EQ(describe(terms), GetParam().terms);
  any* query = makeWAISTextQuery(docs.data());
  ASSERT_NE(query, nullptr);
  // The encoded query is the terms one after another, in an any of exactly their size.
  uint32_t size = 0;
  for (size_t i = 0; terms[i] != nullptr; i++) size += getQueryTermSize(terms[i]);
  EXPECT_EQ(query->size, size);
  query_term** decoded = readQuery(query);
  EXPECT_EQ(describe(decoded), GetParam().terms);
  DocObj** back = readWAISTextQuery(query);
  ASSERT_NE(back, nullptr);
  // The lengths must agree before the loop pairs entries by index. A longer `back` would otherwise
  // be compared with the null terminator in `docs` and then run past its end.
  ASSERT_EQ(listLength(reinterpret_cast<void**>(back)), docs.size() - 1);
  for (size_t i = 0; back[i] != nullptr; i++) codec_check::expect_same(docs[i], back[i]);
  freeDocObjList(back);
  freeQueryTerms(decoded);
  freeQueryTerms(terms);
  CSTFreeWAISTextQuery(query);
  // Dropping the terminator leaves just the real objects for the loop that frees them.
  docs.pop_back();
  for (DocObj* d : docs) freeDocObj(d);
}

// The case name becomes part of the test name, so it must be unique in the list and made of
// characters GoogleTest accepts there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(Codec, TextQueryTerms, testing::ValuesIn(term_cases()),
                         [](const testing::TestParamInfo<TermCase>& i) { return std::string(i.param.name); });

TEST(TypeOneQuery, NullListsGiveNull) {
  EXPECT_EQ(writeQuery(nullptr), nullptr);
  EXPECT_EQ(makeWAISQueryTerms(nullptr), nullptr);
  EXPECT_EQ(makeWAISTextQuery(nullptr), nullptr);
}

// The three bytes are the tag 2E, the length 1 and the character "a", which is 61 in hex.
TEST(TypeOneQuery, OneOperatorTermIsThreeBytes) {
  query_term* terms[2] = {makeOperatorTerm("a"), nullptr};
  any* q = writeQuery(terms);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(hex(q->bytes, q->size), "2E 01 61");
  freeAny(q);
  freeTerm(terms[0]);
}

// The digit text stands in for any six two-character codes joined by five spaces, 17 characters in
// all. The expected size holds for codes of full length, as the ones used here are.
TEST(TypeOneQuery, AttributeTermSizeIsMeasuredFromTwoCharacterCodes) {
  any* t = any_of("abc");
  query_term* qt = makeAttributeTerm("un", "re", "ig", "ig", "ig", "ig", t);
  EXPECT_EQ(getQueryTermSize(qt),
            writtenStringSize(DT_AttributeList, "11 22 33 44 55 66") + writtenAnySize(DT_Term, t));
  freeTerm(qt);
  freeAny(t);
}

// Longer codes lose their tail, "unknown" becoming "un", and a shorter one such as "r" is kept
// without padding. An operator keeps one character, so "and" becomes "a". A null value is accepted
// when the term is made and when it is freed.
TEST(TypeOneQuery, CodesAreCutToTwoCharacters) {
  query_term* qt = makeAttributeTerm("unknown", "r", "ig", "ig", "ig", "ig", nullptr);
  EXPECT_STREQ(qt->Use, "un");
  EXPECT_STREQ(qt->Relation, "r");
  freeTerm(qt);
  query_term* op = makeOperatorTerm("and");
  EXPECT_STREQ(op->Operator, "a");
  freeTerm(op);
}

// The first term is tag 1F, length 3 and the bytes of FOO; the second is tag 2E, length 1 and 6F
// for "o". The terms and `set` are freed separately, so a term must not take over the any it is
// given.
TEST(TypeOneQuery, ResultSetTermsRoundTrip) {
  any* set = any_of("FOO");
  query_term* terms[3] = {makeResultSetTerm(set), makeOperatorTerm("o"), nullptr};
  any* q = writeQuery(terms);
  EXPECT_EQ(hex(q->bytes, q->size), "1F 03 46 4F 4F 2E 01 6F");
  query_term** back = readQuery(q);
  EXPECT_EQ(describe(back), "set FOO | o");
  freeQueryTerms(back);
  freeAny(q);
  freeTerm(terms[0]);
  freeTerm(terms[1]);
  freeAny(set);
}

// A death test runs its statement in a child process, so `qt` stays intact here after each one.
TEST(TypeOneQuery, UnknownTermKindsStopTheProgram) {
  query_term* qt = makeOperatorTerm("a");
  qt->TermType = 9;
  char buf[8];
  long room = 8;
  EXPECT_DEATH(writeQueryTerm(qt, buf, &room), "Fatal Error:  Implementation error: Unknown term type 9");
  EXPECT_DEATH(getQueryTermSize(qt), "Fatal Error:  Implementation error: Unknown term type 9");
  EXPECT_DEATH(freeTerm(qt), "Fatal Error:  Implementation error: Unknown term type 9");
  // The valid kind must be put back first, because freeTerm itself stops the program on kind 9.
  qt->TermType = TT_Operator;
  freeTerm(qt);
}

TEST(TextQuery, QueriesThatNoObjectListProducesAreRefused) {
  // This takes over the terms it is given: it adds the null that writeQuery needs, encodes, then
  // frees each term. The caller owns just the returned any.
  auto query_of = [](std::vector<query_term*> terms) {
    terms.push_back(nullptr);
    any* q = writeQuery(terms.data());
    for (query_term* t : terms)
      if (t != nullptr) freeTerm(t);
    return q;
  };
  // The temporary any is freed before the term is returned, which works because the term holds its
  // own copy of the value.
  auto attr = [](const char* use, const char* rel, const char* value) {
    any* v = any_of(value);
    query_term* t = makeAttributeTerm(use, rel, "ig", "ig", "ig", "ig", v);
    freeAny(v);
    return t;
  };
  // The lists go through the normal writer, so what is wrong lies in the order, the codes or the
  // values. 4294967296 is 2 to the power 32, one more than even an unsigned 32-bit number can
  // hold, and "1x" starts like a number but does not end like one.
  std::vector<std::pair<const char*, any*>> bad = {
      {"type before any id", query_of({attr("wt", "re", "TEXT")})},
      {"non-decimal position", query_of({attr("un", "re", "d"), attr("wb", "ro", "1x"), attr("wb", "rl", "9")})},
      {"start without end", query_of({attr("un", "re", "d"), attr("wb", "ro", "0")})},
      {"byte start with line end", query_of({attr("un", "re", "d"), attr("wb", "ro", "0"), attr("wl", "rl", "9")})},
      {"unknown use", query_of({attr("un", "re", "d"), attr("zz", "re", "x")})},
      {"unknown operator", query_of({attr("un", "re", "d"), makeOperatorTerm("x")})},
      {"position beyond 32 bits",
       query_of({attr("un", "re", "d"), attr("wb", "ro", "0"), attr("wb", "rl", "4294967296")})},
  };
  for (auto& [name, q] : bad) {
    EXPECT_EQ(readWAISTextQuery(q), nullptr) << name;
    freeAny(q);
  }
}

TEST(TextQuery, BytesThatAreNotTermsAreRefused) {
  // The explicit length 7 covers the tag, the length byte 5 and the five characters "un re". The
  // chunk is complete, so it is the number of codes that must cause the refusal.
  any* junk =
      any_of(std::string("\x2C\x05"
                         "un re",
                         7));  // an attribute list of two codes
  EXPECT_EQ(readQuery(junk), nullptr);
  EXPECT_EQ(readWAISTextQuery(junk), nullptr);
  freeAny(junk);
  // The length byte promises two characters, but after it the any holds one, 61.
  any* cut = any_of(std::string("\x2E\x02\x61", 3));  // an operator running past the query
  EXPECT_EQ(readQuery(cut), nullptr);
  freeAny(cut);
}

}  // namespace
