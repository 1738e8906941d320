// ui.h: the client's side of one exchange with a WAIS server (the init, search and retrieval
// requests, the packet framing, sending a request and receiving its whole reply) and the
// clean-up of retrieved text (seeker codes, control characters, headlines).
#pragma once

#include <cstdio>

#include "ir/wprot.h"

// ---- requests and the exchange ------------------------------------------------------------------
// A message buffer is 25 bytes of packet header followed by the APDU area; a length handed
// here together with a buffer counts the APDU area only.

// Sends the init request (room `bufferSize`, ID authentication `userInfo`) on `connection` and
// reads the answer into outBuffer. The server's maximum record size, or -1 when the request
// does not fit, the exchange fails, the answer cannot be read ("readinitresponse failed\n") or
// the server refuses.
long init_connection(char* inBuffer, char* outBuffer, long bufferSize, long connection, char* userInfo);

// Encodes a search of query type "3" for `seed_words` in `database_name`, with the
// relevance-feedback objects `docobjs` (NULL-terminated, may be empty) and at most
// `maxDocsRetrieved` documents, at `buff`; *buff_len is the room and is reduced by the bytes
// written. The position after the APDU, or NULL when it does not fit.
char* generate_search_apdu(char* buff, long* buff_len, char* seed_words, char* database_name, DocObj** docobjs,
                           long maxDocsRetrieved);

// Encodes the retrieval of the bytes (chunk_type 1) or lines (chunk_type 2) from start to end
// of document docID, of `type` ("TEXT" when NULL), from `database_name`, as a search of query
// type "1" at `buff`. Result and room as for generate_search_apdu; NULL also for another
// chunk type.
char* generate_retrieval_apdu(char* buff, long* buff_len, any* docID, long chunk_type, long start, long end, char* type,
                              char* database_name);

// Stamps the packet header on the request (request_length APDU bytes after it) and exchanges
// it on `connection`. The reply's APDU length, or 0 on failure (connection -1: a local source,
// which is not supported).
long interpret_message(char* request_message, long request_length, char* response_message, long response_buffer_length,
                       long connection);

// Sends header and request and receives the whole reply (header and APDU) into
// response_message, whose APDU area holds response_buffer_length bytes. Junk before the
// header is skipped; a reply longer than the room is drained and refused. The reply's APDU
// length, or 0 on failure.
long transport_message(long connection, char* request_message, long request_length, char* response_message,
                       long response_buffer_length);

// ---- text clean-up ------------------------------------------------------------------------------

// Writes the text of one retrieved record to fp: for "TEXT" a short record header first; for
// "TEXT" and "WSRC" (any case) without seeker codes and control characters, CR and LF each a
// newline; for every other type the bytes as they are.
void Wdisplay_text_record_completely(FILE* fp, char* type, WAISDocumentText* record);

// Removes the seeker codes (ESC and the byte after it when that is '(' or ')', else ESC and
// the 4 bytes after it) from the *length bytes at `string`, in place; *length becomes the
// number of bytes kept. A code running past the end ends the data. Returns string.
char* delete_seeker_codes(char* string, long* length);

// Tidies a headline in place: seeker codes removed, leading bytes that are not printable
// skipped, trailing ones cut. Returns the first byte kept (inside headline).
char* trim_junk(char* headline);

// The number shown in a text record's "DocumentID:" line: the value of the identifier's
// leading decimal digits (0 when it has none).
long document_id_number(const any* docID);
