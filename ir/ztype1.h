// ztype1.h: the type-1 query: query terms (attribute, result-set and operator terms) in postfix
// order, their make and free operations, and the writers and readers of an encoded term sequence.
#pragma once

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

// Reads one term by its first tag: 44 (attribute list string of six codes separated by single
// blanks, then a Term any), 31 (ResultSetID any) or 46 (Operator string); any other tag, or an
// attribute list that is not six codes of at most two characters, fails.
char* readQueryTerm(query_term** qt, char* buffer);
// Decodes an encoded query into a new NULL-terminated term list (NULL on any failure, with
// everything read released). Reads only inside the any's bytes, whatever bound is in force.
query_term** readQuery(const any* query);
// Frees every term of a NULL-terminated list and the list; NULL is allowed.
void freeQueryTerms(query_term** terms);
