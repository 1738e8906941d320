// ztype1.cpp: type-1 query terms: making and freeing them, measuring and writing a term
// sequence into one any of exactly its size, and reading an encoded sequence back.
#include "ir/ztype1.h"

#include <cstdio>
#include <cstring>

#include "ir/cutil.h"
#include "ir/panic.h"

namespace {

constexpr size_t ATTRIBUTE_TEXT_SIZE = 18;  // six two-character codes, five blanks, the NUL

[[noreturn]] void unknown_term(const query_term* qt) {
  panic("Implementation error: Unknown term type %ld", static_cast<long>(qt->TermType));
}

// The six codes joined by single blanks (at most 17 characters).
void attribute_text(const query_term* qt, char (&text)[ATTRIBUTE_TEXT_SIZE]) {
  const char* codes[6] = {qt->Use, qt->Relation, qt->Position, qt->Structure, qt->Truncation, qt->Completeness};
  char* out = text;
  for (int i = 0; i < 6; i++) {
    if (i > 0) *out++ = ' ';
    for (int k = 0; k < 2 && codes[i][k] != '\0'; k++) *out++ = codes[i][k];
  }
  *out = '\0';
}

// The text of a string element read in place: its bytes up to the first NUL, as the string
// reader's copy would hold them.
size_t text_length(const any& text) { return strnlen(text.bytes, text.size); }

// Splits an attribute list of `length` characters into its six codes (1 or 2 characters each,
// single blanks between).
bool parse_attributes(const char* text, size_t length, query_term* qt) {
  char* codes[6] = {qt->Use, qt->Relation, qt->Position, qt->Structure, qt->Truncation, qt->Completeness};
  const char* p = text;
  const char* end = text + length;
  for (int i = 0; i < 6; i++) {
    size_t n = 0;
    while (p + n < end && p[n] != ' ') n++;
    if (n < 1 || n > 2) return false;
    memcpy(codes[i], p, n);
    codes[i][n] = '\0';
    p += n;
    if (i < 5) {
      if (p == end || *p != ' ') return false;
      p++;
    }
  }
  return p == end;
}

query_term* new_term(int32_t kind) {
  query_term* qt = static_cast<query_term*>(fs_malloc(sizeof(query_term)));
  qt->TermType = kind;
  return qt;
}

// A record of its own, with its own copy of the bytes, for a term read in place.
query_term* own_term(const query_term& found) {
  query_term* term = new_term(found.TermType);
  *term = found;
  term->Term = duplicateAny(found.Term);
  term->ResultSetID = duplicateAny(found.ResultSetID);
  return term;
}

}  // namespace

query_term* makeAttributeTerm(const char* use, const char* relation, const char* position, const char* structure,
                              const char* truncation, const char* completeness, const any* term) {
  query_term* qt = new_term(TT_Attribute);
  fs_strlcpy(qt->Use, use, sizeof qt->Use);
  fs_strlcpy(qt->Relation, relation, sizeof qt->Relation);
  fs_strlcpy(qt->Position, position, sizeof qt->Position);
  fs_strlcpy(qt->Structure, structure, sizeof qt->Structure);
  fs_strlcpy(qt->Truncation, truncation, sizeof qt->Truncation);
  fs_strlcpy(qt->Completeness, completeness, sizeof qt->Completeness);
  qt->Term = duplicateAny(term);
  return qt;
}

query_term* makeResultSetTerm(const any* resultSet) {
  query_term* qt = new_term(TT_ResultSetID);
  qt->ResultSetID = duplicateAny(resultSet);
  return qt;
}

query_term* makeOperatorTerm(const char* operatorCode) {
  query_term* qt = new_term(TT_Operator);
  fs_strlcpy(qt->Operator, operatorCode, sizeof qt->Operator);
  return qt;
}

void freeTerm(query_term* qt) {
  if (qt == nullptr) return;
  switch (qt->TermType) {
    case TT_Attribute: freeAny(qt->Term); break;
    case TT_ResultSetID: freeAny(qt->ResultSetID); break;
    case TT_Operator: break;
    default: unknown_term(qt);
  }
  fs_free(qt);
}

void freeQueryTerms(query_term** terms) {
  if (terms != nullptr)
    for (size_t i = 0; terms[i] != nullptr; i++) freeTerm(terms[i]);
  fs_free(terms);
}

// Measured from the term's own codes: for two-character codes this is the size of the fixed
// pattern "11 22 33 44 55 66", and shorter codes can never leave unwritten bytes behind.
uint32_t getQueryTermSize(query_term* qt) {
  switch (qt->TermType) {
    case TT_Attribute: {
      char text[ATTRIBUTE_TEXT_SIZE];
      attribute_text(qt, text);
      return writtenStringSize(DT_AttributeList, text) + writtenAnySize(DT_Term, qt->Term);
    }
    case TT_ResultSetID: return writtenAnySize(DT_ResultSetID, qt->ResultSetID);
    case TT_Operator: return writtenStringSize(DT_Operator, qt->Operator);
    default: unknown_term(qt);
  }
}

char* writeQueryTerm(query_term* qt, char* buffer, long* len) {
  switch (qt->TermType) {
    case TT_Attribute: {
      char text[ATTRIBUTE_TEXT_SIZE];
      attribute_text(qt, text);
      char* pos = writeString(text, DT_AttributeList, buffer, len);
      return writeAny(qt->Term, DT_Term, pos, len);
    }
    case TT_ResultSetID: return writeAny(qt->ResultSetID, DT_ResultSetID, buffer, len);
    case TT_Operator: return writeString(qt->Operator, DT_Operator, buffer, len);
    default: unknown_term(qt);
  }
}

any* writeQuery(query_term** terms) {
  if (terms == nullptr) return nullptr;
  return writeQueryOf([terms](auto&& take) {
    for (size_t i = 0; terms[i] != nullptr; i++) take(terms[i]);
  });
}

char* readQueryTermInPlace(query_term* qt, any* bytes, char* buffer) {
  *qt = query_term{};
  any text = {};
  switch (peekTag(buffer)) {
    case DT_AttributeList: {
      char* pos = readAnyInPlace(&text, buffer);
      if (pos == nullptr) return nullptr;
      qt->TermType = TT_Attribute;
      if (!parse_attributes(text.bytes, text_length(text), qt)) return nullptr;
      qt->Term = bytes;
      return readAnyInPlace(bytes, pos);
    }
    case DT_ResultSetID:
      qt->TermType = TT_ResultSetID;
      qt->ResultSetID = bytes;
      return readAnyInPlace(bytes, buffer);
    case DT_Operator: {
      char* pos = readAnyInPlace(&text, buffer);
      if (pos == nullptr || text_length(text) != 1) return nullptr;
      qt->TermType = TT_Operator;
      qt->Operator[0] = text.bytes[0];
      return pos;
    }
    default: return nullptr;
  }
}

char* readQueryTerm(query_term** qt, char* buffer) {
  query_term found;
  any bytes;
  char* pos = readQueryTermInPlace(&found, &bytes, buffer);
  if (pos == nullptr) return nullptr;
  *qt = own_term(found);
  return pos;
}

query_term** readQuery(const any* query) {
  ListBuilder terms = {};
  bool ok = forEachQueryTerm(query, [&terms](const query_term& found) {
    addToList(&terms, own_term(found));
    return true;
  });
  query_term** list = reinterpret_cast<query_term**>(terms.items);
  if (!ok) {
    freeQueryTerms(list);
    return nullptr;
  }
  return list != nullptr ? list : static_cast<query_term**>(fs_malloc(sizeof(query_term*)));
}
