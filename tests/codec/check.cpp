// check.cpp: field-by-field comparison of the codec's records for the tests.
#include "tests/codec/check.h"

namespace codec_check {

// Compares two codec records field by field and reports each difference as a test failure. The
// first argument is the expected record and the second the one read back, which matters where only
// the second is checked for a terminator or a NULL. Overloads share one name across the record
// types; nested lists go through expect_same_list and expect_same_records, while APDU overloads
// leave the attached WAIS information to a separate call. A field added to a record goes unchecked
// until its overload gets a line for it.
void expect_same(const WAISDocumentHeader* a, const WAISDocumentHeader* b) {
  EXPECT_SAME_ANY(a->DocumentID, b->DocumentID);
  EXPECT_EQ(a->VersionNumber, b->VersionNumber);
  EXPECT_EQ(a->Score, b->Score);
  EXPECT_EQ(a->BestMatch, b->BestMatch);
  EXPECT_EQ(a->DocumentLength, b->DocumentLength);
  EXPECT_EQ(a->Lines, b->Lines);
  expect_same_list(a->Types, b->Types);
  EXPECT_SAME_TEXT(a->Source, b->Source);
  EXPECT_SAME_TEXT(a->Date, b->Date);
  EXPECT_SAME_TEXT(a->Headline, b->Headline);
  EXPECT_SAME_TEXT(a->OriginCity, b->OriginCity);
}

// Covers the id and the numeric fields only, which are the same six that open the comparison of
// the full header. Both pointers are followed without a check, so the caller must pass real
// records.
void expect_same(const WAISDocumentShortHeader* a, const WAISDocumentShortHeader* b) {
  EXPECT_SAME_ANY(a->DocumentID, b->DocumentID);
  EXPECT_EQ(a->VersionNumber, b->VersionNumber);
  EXPECT_EQ(a->Score, b->Score);
  EXPECT_EQ(a->BestMatch, b->BestMatch);
  EXPECT_EQ(a->DocumentLength, b->DocumentLength);
  EXPECT_EQ(a->Lines, b->Lines);
}

// Repeats the checks of WAISDocumentHeader and adds the three code texts. The two overloads are
// written out separately, so a change to a field they share has to be made in both.
void expect_same(const WAISDocumentLongHeader* a, const WAISDocumentLongHeader* b) {
  EXPECT_SAME_ANY(a->DocumentID, b->DocumentID);
  EXPECT_EQ(a->VersionNumber, b->VersionNumber);
  EXPECT_EQ(a->Score, b->Score);
  EXPECT_EQ(a->BestMatch, b->BestMatch);
  EXPECT_EQ(a->DocumentLength, b->DocumentLength);
  EXPECT_EQ(a->Lines, b->Lines);
  expect_same_list(a->Types, b->Types);
  EXPECT_SAME_TEXT(a->Source, b->Source);
  EXPECT_SAME_TEXT(a->Date, b->Date);
  EXPECT_SAME_TEXT(a->Headline, b->Headline);
  EXPECT_SAME_TEXT(a->OriginCity, b->OriginCity);
  EXPECT_SAME_TEXT(a->StockCodes, b->StockCodes);
  EXPECT_SAME_TEXT(a->CompanyCodes, b->CompanyCodes);
  EXPECT_SAME_TEXT(a->IndustryCodes, b->IndustryCodes);
}

void expect_same(const WAISDocumentText* a, const WAISDocumentText* b) {
  EXPECT_SAME_ANY(a->DocumentID, b->DocumentID);
  EXPECT_EQ(a->VersionNumber, b->VersionNumber);
  // The document text is an any, bytes with a length, and is compared as such and not as a C
  // string like the headline fields.
  EXPECT_SAME_ANY(a->DocumentText, b->DocumentText);
}

void expect_same(const WAISDocumentHeadlines* a, const WAISDocumentHeadlines* b) {
  EXPECT_SAME_ANY(a->DocumentID, b->DocumentID);
  EXPECT_EQ(a->VersionNumber, b->VersionNumber);
  EXPECT_SAME_TEXT(a->Source, b->Source);
  EXPECT_SAME_TEXT(a->Date, b->Date);
  EXPECT_SAME_TEXT(a->Headline, b->Headline);
  EXPECT_SAME_TEXT(a->OriginCity, b->OriginCity);
}

void expect_same(const WAISDocumentCodes* a, const WAISDocumentCodes* b) {
  EXPECT_SAME_ANY(a->DocumentID, b->DocumentID);
  EXPECT_EQ(a->VersionNumber, b->VersionNumber);
  EXPECT_SAME_TEXT(a->StockCodes, b->StockCodes);
  EXPECT_SAME_TEXT(a->CompanyCodes, b->CompanyCodes);
  EXPECT_SAME_TEXT(a->IndustryCodes, b->IndustryCodes);
}

void expect_same(const diagnosticRecord* a, const diagnosticRecord* b) {
  // Only the low byte counts: the mask makes -1 and 255 equal, so a value that was sign-extended
  // on one side still matches.
  EXPECT_EQ(a->SURROGATE & 0xFF, b->SURROGATE & 0xFF);
  // Exactly two characters are taken from each side, so the expected record needs no terminator
  // after them. The record read back must have one, which the next check looks at separately.
  EXPECT_EQ(std::string(a->DIAG, 2), std::string(b->DIAG, 2));
  EXPECT_EQ(b->DIAG[2], '\0');
  EXPECT_SAME_TEXT(a->ADDINFO, b->ADDINFO);
}

void expect_same(const WAISSearchResponse* a, const WAISSearchResponse* b) {
  // A NULL here must end the comparison, since the lines below follow both pointers. ASSERT leaves
  // only this function, so the caller carries on after the failure.
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_SAME_TEXT(a->SeedWordsUsed, b->SeedWordsUsed);
  // Each kind of record has a list of its own in the response, and all seven are compared, so a
  // record that was read into the wrong list shows up in two places.
  expect_same_records(a->DocHeaders, b->DocHeaders);
  expect_same_records(a->ShortHeaders, b->ShortHeaders);
  expect_same_records(a->LongHeaders, b->LongHeaders);
  expect_same_records(a->Text, b->Text);
  expect_same_records(a->Headlines, b->Headlines);
  expect_same_records(a->Codes, b->Codes);
  expect_same_records(a->Diagnostics, b->Diagnostics);
}

void expect_same(const WAISInitResponse* a, const WAISInitResponse* b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->ChunkCode, b->ChunkCode);
  EXPECT_EQ(a->ChunkIDLength, b->ChunkIDLength);
  EXPECT_SAME_TEXT(a->ChunkMarker, b->ChunkMarker);
  EXPECT_SAME_TEXT(a->HighlightMarker, b->HighlightMarker);
  EXPECT_SAME_TEXT(a->DeHighlightMarker, b->DeHighlightMarker);
  EXPECT_SAME_TEXT(a->NewlineCharacters, b->NewlineCharacters);
}

void expect_same(const DocObj* a, const DocObj* b) {
  EXPECT_SAME_ANY(a->DocumentID, b->DocumentID);
  EXPECT_SAME_TEXT(a->Type, b->Type);
  // The chunk code decides whether Pos or ID is the meaningful member of ChunkStart and ChunkEnd.
  // If the codes differ there is no common member to compare, so the function stops here.
  ASSERT_EQ(a->ChunkCode, b->ChunkCode);
  // Byte and line chunks are bounded by numbers, paragraph chunks by ids. For any other code, such
  // as a whole document, the range is not looked at.
  if (a->ChunkCode == CT_byte || a->ChunkCode == CT_line) {
    EXPECT_EQ(a->ChunkStart.Pos, b->ChunkStart.Pos);
    EXPECT_EQ(a->ChunkEnd.Pos, b->ChunkEnd.Pos);
  } else if (a->ChunkCode == CT_paragraph) {
    EXPECT_SAME_ANY(a->ChunkStart.ID, b->ChunkStart.ID);
    EXPECT_SAME_ANY(a->ChunkEnd.ID, b->ChunkEnd.ID);
  }
}

void expect_same(const WAISSearch* a, const WAISSearch* b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_SAME_TEXT(a->SeedWords, b->SeedWords);
  expect_same_records(a->Docs, b->Docs);
  // Only the record read back is checked, and it must have no text list; whatever the expected
  // record holds there is not compared.
  EXPECT_EQ(b->TextList, nullptr);
  EXPECT_EQ(a->DateFactor, b->DateFactor);
  EXPECT_SAME_TEXT(a->BeginDateRange, b->BeginDateRange);
  EXPECT_SAME_TEXT(a->EndDateRange, b->EndDateRange);
  EXPECT_EQ(a->MaxDocumentsRetrieved, b->MaxDocumentsRetrieved);
}

// The request and the response share these field names but are separate types, so a template
// serves both without a common base.
template <typename Init>
static void expect_same_init(const Init* a, const Init* b) {
  EXPECT_EQ(a->PDUType, b->PDUType);
  EXPECT_EQ(a->willSearch, b->willSearch);
  EXPECT_EQ(a->willPresent, b->willPresent);
  EXPECT_EQ(a->willDelete, b->willDelete);
  EXPECT_EQ(a->supportAccessControl, b->supportAccessControl);
  EXPECT_EQ(a->supportResourceControl, b->supportResourceControl);
  EXPECT_EQ(a->PreferredMessageSize, b->PreferredMessageSize);
  EXPECT_EQ(a->MaximumRecordSize, b->MaximumRecordSize);
  EXPECT_SAME_TEXT(a->IDAuthentication, b->IDAuthentication);
  EXPECT_SAME_TEXT(a->ImplementationID, b->ImplementationID);
  EXPECT_SAME_TEXT(a->ImplementationName, b->ImplementationName);
  EXPECT_SAME_TEXT(a->ImplementationVersion, b->ImplementationVersion);
  EXPECT_SAME_ANY(a->ReferenceID, b->ReferenceID);
}

void expect_same(const InitAPDU* a, const InitAPDU* b) { expect_same_init(a, b); }

void expect_same(const InitResponseAPDU* a, const InitResponseAPDU* b) {
  expect_same_init(a, b);
  // The result is compared here and not in the shared template, which also has to compile for
  // InitAPDU.
  EXPECT_EQ(a->Result, b->Result);
}

// Covers the Z39.50 fields of the request. The search information it carries is not compared here;
// a test that needs it calls the WAISSearch overload as well.
void expect_same(const SearchAPDU* a, const SearchAPDU* b) {
  EXPECT_EQ(a->PDUType, b->PDUType);
  EXPECT_EQ(a->SmallSetUpperBound, b->SmallSetUpperBound);
  EXPECT_EQ(a->LargeSetLowerBound, b->LargeSetLowerBound);
  EXPECT_EQ(a->MediumSetPresentNumber, b->MediumSetPresentNumber);
  EXPECT_EQ(a->ReplaceIndicator, b->ReplaceIndicator);
  EXPECT_SAME_TEXT(a->ResultSetName, b->ResultSetName);
  expect_same_list(a->DatabaseNames, b->DatabaseNames);
  EXPECT_SAME_TEXT(a->QueryType, b->QueryType);
  expect_same_list(a->ElementSetNames, b->ElementSetNames);
  EXPECT_SAME_ANY(a->ReferenceID, b->ReferenceID);
}

// DatabaseDiagnosticRecords is left out, so equal counts and statuses say nothing about the
// records themselves. Those need the WAISSearchResponse overload.
void expect_same(const SearchResponseAPDU* a, const SearchResponseAPDU* b) {
  EXPECT_EQ(a->PDUType, b->PDUType);
  EXPECT_EQ(a->SearchStatus, b->SearchStatus);
  EXPECT_EQ(a->ResultCount, b->ResultCount);
  EXPECT_EQ(a->NumberOfRecordsReturned, b->NumberOfRecordsReturned);
  EXPECT_EQ(a->NextResultSetPosition, b->NextResultSetPosition);
  EXPECT_EQ(a->ResultSetStatus, b->ResultSetStatus);
  EXPECT_EQ(a->PresentStatus, b->PresentStatus);
  EXPECT_SAME_ANY(a->ReferenceID, b->ReferenceID);
}

}  // namespace codec_check
