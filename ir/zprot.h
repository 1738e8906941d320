// zprot.h: the four Z39.50 APDU records (init, init response, search, search response), their
// make and free operations, and the writers and readers of their byte layout.
#pragma once

#include "ir/zutil.h"

// ---- records ------------------------------------------------------------------------------------

struct InitAPDU {
  pdu_type PDUType;  // initAPDU (20)
  uint32_t willSearch, willPresent, willDelete, supportAccessControl, supportResourceControl;
  int32_t PreferredMessageSize, MaximumRecordSize;
  char* IDAuthentication;
  char* ImplementationID;
  char* ImplementationName;
  char* ImplementationVersion;
  any* ReferenceID;
  void* UserInformationField;  // not owned; no WAIS information is defined: NULL after reading
};

struct InitResponseAPDU {
  pdu_type PDUType;  // initResponseAPDU (21)
  uint32_t Result;   // 1 accepted, 0 refused
  uint32_t willSearch, willPresent, willDelete, supportAccessControl, supportResourceControl;
  int32_t PreferredMessageSize, MaximumRecordSize;
  char* IDAuthentication;
  char* ImplementationID;
  char* ImplementationName;
  char* ImplementationVersion;
  any* ReferenceID;
  void* UserInformationField;  // a WAISInitResponse (wprot.h), not owned: freeWAISInitResponse
};

struct SearchAPDU {
  pdu_type PDUType;  // searchAPDU (22)
  int32_t SmallSetUpperBound, LargeSetLowerBound, MediumSetPresentNumber;
  uint32_t ReplaceIndicator;
  char* ResultSetName;
  char** DatabaseNames;    // NULL-terminated, or NULL
  char* QueryType;         // "1": Query is an any holding a type-1 query; otherwise a WAISSearch
  char** ElementSetNames;  // NULL-terminated: one name, or (database, element set) pairs; or NULL
  any* ReferenceID;
  void* Query;  // not owned by the record
};

struct SearchResponseAPDU {
  pdu_type PDUType;                                                     // searchResponseAPDU (23)
  int32_t SearchStatus;                                                 // one byte on the wire
  int32_t ResultCount, NumberOfRecordsReturned, NextResultSetPosition;  // three bytes each
  int32_t ResultSetStatus, PresentStatus;                               // -1 when absent
  any* ReferenceID;
  void* DatabaseDiagnosticRecords;  // a WAISSearchResponse (wprot.h), not owned
};

// The element-set names, one for each kind of document record, in the order of the kinds.
constexpr const char* ES_DocumentHeader = "Document Header";
constexpr const char* ES_DocumentShortHeader = "Document Short Header";
constexpr const char* ES_DocumentLongHeader = "Document Long Header";
constexpr const char* ES_DocumentText = "Document Text";
constexpr const char* ES_DocumentHeadline = "Document Headline";
constexpr const char* ES_DocumentCodes = "Document Codes";

// ---- make and free ------------------------------------------------------------------------------
// Constructors copy the texts (NULL stays NULL), copy each list entry by entry into a new
// NULL-terminated list (a NULL or empty list gives NULL), duplicate refID, and store the
// user-information pointer as it is. They cannot fail. The free operations release the texts,
// lists, ReferenceID and the record, never the user information.

InitAPDU* makeInitAPDU(uint32_t search, uint32_t present, uint32_t deleteIt, uint32_t accessControl,
                       uint32_t resourceControl, int32_t prefSize, int32_t maxMsgSize, const char* auth, const char* id,
                       const char* name, const char* version, const any* refID, void* userInfo);
void freeInitAPDU(InitAPDU* init);

InitResponseAPDU* makeInitResponseAPDU(uint32_t result, uint32_t search, uint32_t present, uint32_t deleteIt,
                                       uint32_t accessControl, uint32_t resourceControl, int32_t prefSize,
                                       int32_t maxMsgSize, const char* auth, const char* id, const char* name,
                                       const char* version, const any* refID, void* userInfo);
void freeInitResponseAPDU(InitResponseAPDU* init);

SearchAPDU* makeSearchAPDU(int32_t small, int32_t large, int32_t medium, uint32_t replace, const char* name,
                           const char* const* databases, const char* type, const char* const* elements,
                           const any* refID, void* queryInfo);
void freeSearchAPDU(SearchAPDU* query);
// The record makeSearchAPDU makes, by value and borrowing the texts, the lists and refID
// instead of copying them (a NULL or empty list still gives NULL): for a request that is
// written at once and dropped, with nothing to free. What it borrows must outlive it.
SearchAPDU searchAPDUOf(int32_t small, int32_t large, int32_t medium, uint32_t replace, const char* name,
                        const char* const* databases, const char* type, const char* const* elements, const any* refID,
                        void* queryInfo);

SearchResponseAPDU* makeSearchResponseAPDU(int32_t result, int32_t count, int32_t recordsReturned, int32_t nextPos,
                                           int32_t resultStatus, int32_t presentStatus, const any* refID,
                                           void* records);
void freeSearchResponseAPDU(SearchResponseAPDU* queryResponse);
// The record makeSearchResponseAPDU makes, by value and borrowing refID: nothing to free.
SearchResponseAPDU searchResponseAPDUOf(int32_t result, int32_t count, int32_t recordsReturned, int32_t nextPos,
                                        int32_t resultStatus, int32_t presentStatus, const any* refID, void* records);

// ---- writers --------------------------------------------------------------------------------------
// `buffer` is the first byte of the APDU (the message buffer + 25). A write returns the position
// after the whole APDU, user information included, or NULL (room 0) when it does not fit; the
// APDU's size is the room on entry minus the room left. The Z39.50 part (from the PDU type byte
// to the last Z39.50 element) must stay below 65536 bytes for its 2-byte length: a longer one
// fails the write. PreferredMessageSize and MaximumRecordSize are read by position, so an init
// APDU whose size is -1 (which would write nothing) fails the write as for lack of room.

char* writeInitAPDU(InitAPDU* init, char* buffer, long* len);
char* writeInitInfo(InitAPDU* init, char* buffer, long* len);  // writes nothing, returns buffer
// User information: the WAISInitResponse block when UserInformationField is set.
char* writeInitResponseAPDU(InitResponseAPDU* init, char* buffer, long* len);
// Writes every field, ElementSetNames included; the search information when Query is set.
char* writeSearchAPDU(SearchAPDU* query, char* buffer, long* len);
// The same, but never writes ElementSetNames (document retrievals).
char* writeSearchAPDU2(SearchAPDU* query, char* buffer, long* len);
// User information: the search response information when DatabaseDiagnosticRecords is set.
char* writeSearchResponseAPDU(SearchResponseAPDU* queryResponse, char* buffer, long* len);

// ---- readers --------------------------------------------------------------------------------------
// `buffer` is the first byte of the APDU; `end` is just past the last byte received, i.e.
// buffer + the APDU length from the packet header. The three-argument forms set the reader
// bound (zutil.h) to `end` for the time of the read; the two-argument forms read within the
// bound already in force. A read returns the position after what it read, or NULL with nothing
// allocated and the output unset.
//
// The responses: when the message ends right after the Z39.50 part, the user information is
// taken as an empty block: the record gets a WAISInitResponse / WAISSearchResponse with every
// field absent, so a reader's user-information pointer is never NULL after a successful read.
// The requests: readInitAPDU reads no user information (none is defined; the position after
// the Z39.50 part is returned); readSearchAPDU reads the Query element (query type "1", Query
// an any) or the search information block (any other type, Query a WAISSearch); a request that
// ends after its Z39.50 part reads with Query NULL. The caller frees Query (freeAny or
// freeWAISSearch) before the record.

char* readInitAPDU(InitAPDU** init, char* buffer, char* end);
char* readInitAPDU(InitAPDU** init, char* buffer);
char* readInitResponseAPDU(InitResponseAPDU** init, char* buffer, char* end);
char* readInitResponseAPDU(InitResponseAPDU** init, char* buffer);
char* readSearchAPDU(SearchAPDU** query, char* buffer, char* end);
char* readSearchAPDU(SearchAPDU** query, char* buffer);
char* readSearchResponseAPDU(SearchResponseAPDU** queryResponse, char* buffer, char* end);
char* readSearchResponseAPDU(SearchResponseAPDU** queryResponse, char* buffer);
