// ztype1.h: the type-1 query: query terms (attribute, result-set and operator terms) in postfix
// order, their make and free operations, and the writers and readers of an encoded term sequence.
#pragma once

#include "ir/cutil.h"
#include "ir/zutil.h"

constexpr int32_t TT_Attribute = 1;
constexpr int32_t TT_ResultSetID = 2;
constexpr int32_t TT_Operator = 3;

// Operator codes: "a" joins the term or group before it with the group before that; "o" joins
// the terms of one document object with those of the objects before it.
constexpr const char* OP_AND = "a";
constexpr const char* OP_OR = "o";

struct query_term {
  int32_t TermType;  // TT_Attribute, TT_ResultSetID or TT_Operator
  char Use[3], Relation[3], Position[3], Structure[3], Truncation[3], Completeness[3];
  any* Term;         // attribute terms
  any* ResultSetID;  // result-set terms
  char Operator[2];  // operator terms
};

// TermType 1; each code copied (two characters and the NUL at most); term duplicated.
query_term* makeAttributeTerm(const char* use, const char* relation, const char* position, const char* structure,
                              const char* truncation, const char* completeness, const any* term);
// TermType 2; resultSet duplicated.
query_term* makeResultSetTerm(const any* resultSet);
// TermType 3; the code copied (one character and the NUL).
query_term* makeOperatorTerm(const char* operatorCode);
// Frees Term (kind 1) or ResultSetID (kind 2) and the record; NULL is allowed. An unknown kind
// stops the program: "Implementation error: Unknown term type %ld".
void freeTerm(query_term* qt);
// One term (writer convention of zutil.h); unknown kinds panic as above.
char* writeQueryTerm(query_term* qt, char* buffer, long* len);
// The bytes writeQueryTerm will produce for the term; unknown kinds panic as above.
uint32_t getQueryTermSize(query_term* qt);
// The encoded query of a NULL-terminated term list in a new any of exactly its size; NULL for
// a NULL list. The caller releases the terms (doList with freeTerm, then the list).
any* writeQuery(query_term** terms);

// Reads one term like readQueryTerm, but without allocating: *qt is filled in, and its Term
// (attribute terms) or ResultSetID (result-set terms) is `bytes`, set to where the term's
// bytes lie in the buffer. Both stay valid as long as the buffer does.
char* readQueryTermInPlace(query_term* qt, any* bytes, char* buffer);
// Reads one term by its first tag: 44 (attribute list string of six codes separated by single
// blanks, then a Term any), 31 (ResultSetID any) or 46 (Operator string); any other tag, or an
// attribute list that is not six codes of at most two characters, fails.
char* readQueryTerm(query_term** qt, char* buffer);
// Decodes an encoded query into a new NULL-terminated term list (NULL on any failure, with
// everything read released). Reads only inside the any's bytes, whatever bound is in force.
query_term** readQuery(const any* query);
// Frees every term of a NULL-terminated list and the list; NULL is allowed.
void freeQueryTerms(query_term** terms);

// Hands each term of an encoded query, in order, to visit(const query_term&), read in place
// (readQueryTermInPlace: the term and its bytes are valid for the call only). True when every
// term was read and taken; false at the first that cannot be read or that visit refuses
// (returns false). A NULL query, or one with NULL bytes and a size, cannot be read. Reads only
// inside the any's bytes, whatever bound is in force.
template <class Visit>
bool forEachQueryTerm(const any* query, Visit&& visit) {
  if (query == nullptr || (query->bytes == nullptr && query->size > 0)) return false;
  char* pos = query->bytes;
  char* end = pos == nullptr ? nullptr : pos + query->size;
  char* previous = setReaderEnd(end);
  bool ok = true;
  while (ok && pos != nullptr && pos < end) {
    query_term qt;
    any bytes;
    pos = readQueryTermInPlace(&qt, &bytes, pos);
    ok = pos != nullptr && visit(static_cast<const query_term&>(qt));
  }
  setReaderEnd(previous);
  return ok;
}

// The encoded query of the terms that for_each_term(take) hands to take(query_term*), in
// order, in a new any of exactly its size (the same bytes as writeQuery of a list of those
// terms). for_each_term is called twice, to measure and to write, and must hand over the same
// terms both times; the terms may live only for the call of take.
template <class ForEachTerm>
any* writeQueryOf(ForEachTerm&& for_each_term) {
  uint64_t total = 0;
  for_each_term([&total](query_term* qt) { total += getQueryTermSize(qt); });
  char* bytes = static_cast<char*>(fs_malloc_to_fill(total));
  long room = static_cast<long>(total);
  char* pos = bytes;
  for_each_term([&pos, &room](query_term* qt) {
    if (pos != nullptr) pos = writeQueryTerm(qt, pos, &room);
  });
  if (pos == nullptr) {
    fs_free(bytes);
    return nullptr;
  }
  return makeAny(static_cast<uint32_t>(pos - bytes), bytes);
}
