// trawl.h: the client's records, globals and operations behind the windows: the source table
// and its .src files, the search over the sources in use with relevance feedback, the document
// retrieval into new_doc.tmp, and the viewer table read from viewers.txt.
#pragma once

#include <cstddef>

#include "ir/cutil.h"
#include "ir/wprot.h"
#include "ir/zprot.h"
#include "pm/pm.h"

// ---- capacities -------------------------------------------------------------------------------

constexpr int SOURCE_FIELD_SIZE = 128;          // every text field of a source but the description
constexpr int DESCRIPTION_SIZE = 16000;         // the description of a source
constexpr int MAX_SOURCES = 1024;               // slots 0..1023 of `sources` hold records
constexpr int MAX_RFDOCS = 12;                  // feedback documents per source
constexpr int MAX_FEEDBACK_DOCS = 12288;        // feedback documents of one search, all sources
constexpr int MAX_RESPONSES = 1024;             // answers kept from one search
constexpr int MAX_HEADLINES = 1024;             // lines of the merged results list
constexpr int SRC_SCAN_WINDOW = 4095;           // characters of a .src file the keyword scan reads
constexpr long MESSAGE_BUFFER_ROOM = 30000;     // APDU area of each message buffer
constexpr long MESSAGE_HEADER_SIZE = 25;        // WAIS packet header in front of it
constexpr long PIECE_SIZE = 10000;              // bytes asked for per retrieval request
constexpr long MAX_RETRIEVAL_BYTES = 64000000;  // the most of one document fetched (6400 pieces)
constexpr int VIEWER_ROWS = 6;
constexpr int VIEWER_TEXT_SIZE = 64;
constexpr int TRANSFER_BUFFER_SIZE = 16000;  // write_mle_entry's transfer buffer
constexpr int USER_INFO_SIZE = 500;

// ---- the source table (sources.cpp) -------------------------------------------------------------

struct source {
  char version[SOURCE_FIELD_SIZE];
  char ip_address[SOURCE_FIELD_SIZE];
  char ip_name[SOURCE_FIELD_SIZE];
  char tcp_port[SOURCE_FIELD_SIZE];
  char database_name[SOURCE_FIELD_SIZE];
  char cost[SOURCE_FIELD_SIZE];
  char cost_unit[SOURCE_FIELD_SIZE];
  char maintainer[SOURCE_FIELD_SIZE];
  char description[DESCRIPTION_SIZE];
  char filename[SOURCE_FIELD_SIZE];
  long selected;
  DocObj* rfdocs[MAX_RFDOCS + 1];
  char rfheadlines[MAX_RFDOCS + 1][SOURCE_FIELD_SIZE];
};

extern source* sources[MAX_SOURCES + 1];
extern source* sel_source;
extern long sources_loaded;
extern char delfilename[SOURCE_FIELD_SIZE];
extern long delok;

void load_sources();
long load_source(const char* filename, source* psrc);
long get_field(const char* src, const char* field, char* target, size_t target_size);
template <size_t N>
inline long get_field(const char* src, const char* field, char (&target)[N]) {
  return get_field(src, field, target, N);
}
void remove_trailing_quotes(char* str);
// Writes the record to its file. Values the keyword scan would read back otherwise are cut
// first, in the record too, so that the file reads back as the record (control characters as
// blanks); a status line says so when anything was cut.
void write_source(source* src);
long new_source();
void delete_source(long index, HWND hwnd);
void compress_sources();
source* find_nth_selected_source(unsigned short index);
void unselect_all_sources();
void unselect_nth_selected_source(unsigned short index);
void list_selsrc();
const char* remsrc(const char* buf);
const char* lchars(const char* buf, long numchars);
MRESULT EXPENTRY DlgDelokWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Releases one record with its feedback documents; the slot that held it is the caller's.
void free_source(source* src);
// Releases every record of the table and empties it (sel_source becomes NULL).
void free_sources();
// Formats a status line into szStatus, cut to its size, and shows it (SendToStatus with
// `reset`: 1 empties the status list first).
void status_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void status_line_reset(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into the fixed field `target` of `size` bytes, cut to size - 1 characters; the length
// the whole text would have had.
int format_field(char* target, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// ---- the search (search.cpp) ----------------------------------------------------------------------

extern SearchResponseAPDU* query_responses[MAX_RESPONSES];
extern long headline_order[MAX_HEADLINES + 1][2];
extern DocObj* feedback_docs[MAX_FEEDBACK_DOCS + 1];
extern long Max_Docs;
extern long message_length;
extern char* request_message;
extern char* response_message;
extern char* doc_request_message;
extern char* doc_response_message;
extern long connection;

namespace trawl {
// The local host identification as dotted text (the host id's four bytes, most significant
// first). The client's own operation; kept in this namespace so that it never meets the
// C library's gethostname, whose arguments and result differ. mx_chars is not consulted: the
// text has at most 15 characters.
void gethostname(char* hostname, long mx_chars);
}  // namespace trawl

void search_command();
long generate_feedback_list();
void list_feedback();
long already_taken(long srcnum, long headernum);
long highest_score(long* src_num, long* headernum);
void compute_headline_ordering();
void init_responses();
const char* format_doc_length(long len);
void WshowDiags(diagnosticRecord** d);
void Wdisplay_search_response();
void add_feedback_command();
void remove_feedback_command();

// Allocates the four message buffers, message_length + 25 bytes each (start-up), and releases
// them (end of the run).
void make_message_buffers();
void free_message_buffers();
// Releases every answer of query_responses (end of the run; a search releases its own).
void free_responses();
// Takes an init result as the new message_length, lowered to what the buffers hold.
void take_record_size(long init_result);
// The user-information text of the init request, "dredge %s, from host: %s".
void make_user_info(char* text, size_t size);
// The number of feedback documents a source holds (0 to 12).
long count_rfdocs(const source* src);
// Releases one feedback document with its identifier and type.
void free_feedback_doc(DocObj* doc);
// The number of lines of the merged order, and the header that line `line` stands for (NULL
// when the order has no such line).
long headline_count();
WAISDocumentHeader* ordered_header(long line);
// The headline of a header tidied for display (trim_junk on a copy, control bytes as blanks), cut to `size`.
void tidy_headline(const WAISDocumentHeader* header, char* text, size_t size);
// Connects to a source and runs the init exchange ("Connecting to Server" ... ); 1 with
// `connection` open and message_length taken from the server, 0 after the failure's status line.
long open_source_connection(const source* src);

// ---- the retrieval (retrieve.cpp) -------------------------------------------------------------------

// The most bytes of one document a retrieval asks for (MAX_RETRIEVAL_BYTES; tests lower it).
extern long Max_Retrieval_Bytes;

void display_command();
void Wdisplay_document(WAISSearchResponse* query_info, long document_number, source* src);
// Builds the absolute path of new_doc.tmp in the current directory; 0 when it cannot.
long temp_file_path(char* path, size_t size);
// The program actually started for a viewer-table name: "epm.exe" becomes the desktop's
// opener when no program of that name is on PATH.
void resolve_viewer_program(const char* program, char* command, size_t size);
// Starts `program` as a process of its own with `path` as its one argument, never waited for;
// 0 when it started, otherwise the error number of the start.
long start_program(const char* program, const char* path);

// ---- the viewer table (viewers.cpp) -----------------------------------------------------------------

extern char viewers[VIEWER_ROWS][2][VIEWER_TEXT_SIZE];
extern PFNWP OrigViewerWP;

void load_viewers();
void write_viewers();
void determine_viewer_program(const char* type, char* view_prog);
MRESULT EXPENTRY DlgViewersWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY ViewerWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Copies the text of entry field `idd` of dialog `hwnd` into `field` of `field_size` bytes,
// through a 16000-byte transfer buffer; a longer text is cut to the smaller of the two.
void write_mle_entry(HWND hwnd, ULONG idd, char* field, size_t field_size);
// The call shape of the dialogs, write_mle_entry(hwnd, id, record->field): the field's own
// size bounds the copy.
template <size_t N>
inline void write_mle_entry(HWND hwnd, ULONG idd, char (&field)[N]) {
  write_mle_entry(hwnd, idd, field, N);
}
