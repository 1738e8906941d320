// weir.h: the records of the weir WAIS server (documents, databases, the index, the server's
// settings and one client connection) and the operations of its parts: indexing and scoring
// (index.cpp), answering one request (answer.cpp) and serving connections (serve.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// ---- the index ------------------------------------------------------------------------------

// One document of a database, held in memory with its words counted.
struct WeirDocument {
  std::string id;                           // the DocumentID bytes: "<number>:<database>/<file name>"
  std::string database;                     // the database it belongs to
  std::string name;                         // its file name
  std::string type;                         // TEXT, WSRC, GIF, JPEG, BMP or BINARY
  std::string headline;                     // the first non-blank line of a text, else the file name
  std::string date;                         // modification date, yyyymmdd
  std::string bytes;                        // the whole content
  std::vector<long> line_starts;            // offset of each line's first byte (texts only)
  std::vector<std::string> feedback_terms;  // its most telling words, for relevance feedback
};

// One posting: a document (index into WeirIndex::docs) and how often a word occurs in it.
struct WeirPosting {
  size_t doc;
  int count;
};

// One document of a search answer as its header shows it, whichever kind of database found it.
struct WeirHit {
  std::string id, type, headline, date;
  long size;
  long lines;
  long score;  // 1..1000, the best match 1000
};

// What a search engine outside weir gives for one search.
struct WeirFound {
  std::vector<WeirHit> hits;  // best first
  std::string used;           // the seed words that occur in the database, joined by blanks
  size_t feedback;            // feedback documents of this database taken
  std::string trouble;        // why there is no answer now (a shard out of reach); empty when there is one
};

// A database kept by a search engine outside weir (Xapian, tools/weir/xapian.cpp): its state
// and the three things weir asks of it. The in-memory index's databases have none (state NULL).
struct WeirXapian;
struct WeirEngine {
  std::shared_ptr<WeirXapian> state;
  // The matches of the seed words raised by the feedback documents (ids), at most max_docs
  // (weir_answer_limit); false with found->trouble when the engine cannot answer now.
  bool (*search)(WeirXapian* engine, const char* seed_words, const std::vector<std::string>& feedback, long max_docs,
                 WeirFound* found);
  // The document of that id with its whole content and line starts: 1; 0 for no such document,
  // -1 with `trouble` when the engine cannot answer now.
  int (*fetch)(WeirXapian* engine, const std::string& id, WeirDocument* doc, std::string* trouble);
  // The number of documents, and the headlines of the first `most` of them.
  size_t (*describe)(WeirXapian* engine, std::vector<std::string>* headlines, size_t most);
};

struct WeirDatabase {
  std::string name;
  std::string directory;     // the directory it was read from; empty for the directory of servers
  bool of_servers;           // the directory-of-servers database
  std::vector<size_t> docs;  // its documents, in file-name order
  std::unordered_map<std::string, std::vector<WeirPosting>> postings;
  WeirEngine engine = {};  // a database of another engine: then docs and postings stay empty
};

struct WeirIndex {
  std::vector<WeirDocument> docs;  // every document of every database; the number in an id
  std::vector<WeirDatabase> dbs;
};

// One scored document of a search answer.
struct WeirMatch {
  size_t doc;
  long score;  // 1..1000, the best match 1000
};

// Longest headline kept (bytes); the client shows headlines in 128-byte fields.
constexpr size_t WEIR_HEADLINE_SIZE = 120;
// Words per document kept for relevance feedback.
constexpr size_t WEIR_FEEDBACK_TERMS = 32;

// The rules for one file, the same for every kind of database: its type by name and first
// bytes (TEXT, WSRC, GIF, JPEG, BMP or BINARY), whether that type is a text, its headline,
// its date (yyyymmdd), the offset of each line, and how much of its name is searched (a text's
// name without the extension; any other document by its whole name, so "gif" finds pictures).
std::string weir_type_of(const std::string& name, const std::string& bytes);
bool weir_is_text_type(const std::string& type);
std::string weir_headline_of(const std::string& name, const std::string& type, const std::string& bytes);
std::string weir_date_of(long long mtime);
std::vector<long> weir_line_starts_of(const std::string& bytes);
size_t weir_name_searched(const std::string& file_name, const std::string& type);
// How many documents an answer lists for a MaximumDocumentsRetrieved (-1: absent).
long weir_answer_limit(long max_docs);

// Splits text into lower-case words of letters and digits (2 to 64 characters), in order.
std::vector<std::string> weir_words(const char* text, size_t length);

// Reads every plain file of `directory` (hidden files skipped, in file-name order) as database
// `name`. 0 with a message in `error` when the directory cannot be read or a name is taken.
int weir_add_database(WeirIndex* index, const std::string& name, const std::string& directory, std::string* error);
// Adds the directory of servers `name`: one WSRC document, a source description pointing at
// host:port, for every database added before it.
int weir_add_directory(WeirIndex* index, const std::string& name, const std::string& host, long port,
                       std::string* error);
// Adds one document with the given content to database `db` (the type follows from the file
// name and the content; `mtime` gives the date). Used by the two operations above.
void weir_add_document(WeirIndex* index, WeirDatabase* db, const std::string& file_name, std::string bytes,
                       long long mtime);
// Computes the feedback terms of every document; call once after the last database is added.
void weir_finish_index(WeirIndex* index);

// The documents of every database, of every kind.
size_t weir_document_count(const WeirIndex* index);
// The database of that name, or NULL.
const WeirDatabase* weir_find_database(const WeirIndex* index, const char* name);
// The document whose id is exactly these bytes, or NULL.
const WeirDocument* weir_find_document(const WeirIndex* index, const char* id, size_t size);

// Scores the documents of `db` against the seed words, raised by the words of the feedback
// documents; the matches best first (ties in file-name order), at most `max_docs`. The seed
// words that occur in the database are joined by blanks into `used`.
std::vector<WeirMatch> weir_search(const WeirIndex* index, const WeirDatabase* db, const char* seed_words,
                                   const std::vector<const WeirDocument*>& feedback, long max_docs, std::string* used);

// ---- the server -------------------------------------------------------------------------------

enum WeirFault {
  FAULT_NONE,
  FAULT_NOISE,        // 2 junk bytes before every reply header
  FAULT_DRIBBLE,      // every reply one byte per send
  FAULT_OVERSIZE,     // search and retrieval replies larger than the client's room
  FAULT_CLOSE_MID,    // the connection closed half way through every reply
  FAULT_RESET,        // the connection reset half way through every reply
  FAULT_REFUSE_INIT,  // init answered with Result 0
  FAULT_BAD_INIT,     // init answered with an element the init response does not have
  FAULT_NO_TEXT,      // retrievals answered without text
  FAULT_BAD_APDU,     // search responses with a tag 5 in their Z39.50 part
};

// The fault of a --fault name; 0 when the name is unknown.
int weir_fault_from_name(const char* name, WeirFault* fault);

// Defaults of the limits on clients (README's weir section gives them too).
constexpr long WEIR_DEFAULT_DEADLINE = 30;      // seconds for a whole request, and for a whole reply
constexpr long WEIR_DEFAULT_CONNECTIONS = 512;  // connection slots

struct WeirServer {
  WeirIndex* index;
  std::string host;
  long port;          // the port actually listened on
  long max_record;    // MaximumRecordSize announced in the init response
  long idle_seconds;  // an idle client is closed after this long
  WeirFault fault;
  long deadline_seconds = WEIR_DEFAULT_DEADLINE;  // a request must arrive whole, a reply go whole, in this time
  long max_connections = WEIR_DEFAULT_CONNECTIONS;
  long per_address = WEIR_DEFAULT_CONNECTIONS / 4;  // slots one peer address may hold
};

// What weir knows about one client connection.
struct WeirConnection {
  int fd;
  char peer[64];     // "address:port" of the client
  bool initialized;  // an init has been answered
  long client_room;  // the client's announced message size (max_record until an init)
};

// Extra bytes an oversize reply carries beyond the client's room.
constexpr long WEIR_OVERSIZE_EXTRA = 1000;
// Room a reply buffer needs: the packet header, the largest APDU and the oversize extra.
long weir_reply_capacity(const WeirServer* server);

// The APDU length of a request header (25 bytes): its first 10 characters, all decimal
// digits. -1 when they are not.
long weir_request_length(const char* header);

// Answers one request APDU (`length` bytes at `request`): writes the reply packet (header and
// APDU) into `reply` (weir_reply_capacity bytes) and returns its length, or -1 when the request
// is malformed (the connection is then closed). `log` receives the request's log line.
long weir_answer(const WeirServer* server, WeirConnection* conn, char* request, long length, char* reply,
                 std::string* log);

// ---- connection slots --------------------------------------------------------------------------

// One open connection, as the slot table knows it.
struct WeirSlot {
  int fd;
  uint32_t address;         // the peer's IPv4 address
  long long waiting_since;  // monotonic ms: since it waits for its next request (or was accepted)
  // Its place among all the times a connection began waiting: the first to begin has the
  // lowest. Milliseconds tie when weir accepts several connections at once; this does not.
  uint64_t waiting_order;
  bool answering;      // a whole request has come and is being answered: not idle
  bool evicted;        // closed to make room; it no longer holds a slot
  char peer[64] = {};  // "address:port", for the log
};

enum WeirAdmit {
  ADMIT,                           // a slot is free
  ADMIT_IN_PLACE_OF_SAME_ADDRESS,  // the address holds its share: its own oldest idle connection goes
  ADMIT_IN_PLACE_OF_OLDEST,        // every slot is taken: the oldest idle connection of the busiest address goes
  REFUSE,                          // no slot, and no idle connection to make room
};

struct WeirAdmission {
  WeirAdmit what;
  size_t victim;  // the slot whose connection goes, for the two ADMIT_IN_PLACE cases
};

// Where a new connection from `address` goes, with at most max_connections slots held and at
// most per_address of them by one address. Idle means waiting for a request (or for the rest
// of one, or for its reply to be taken); the one that has waited longest goes first, on a full
// server among the addresses that hold the most connections.
WeirAdmission weir_admit(const std::vector<WeirSlot>& slots, uint32_t address, long max_connections, long per_address);

// Listens on server->host and server->port (0: a free port, stored back), prints
// "listening on HOST:PORT" and calls `ready` (to build what needs the port), then serves
// until SIGTERM or SIGINT. Returns the process exit status.
int weir_serve(WeirServer* server, int (*ready)(WeirServer*));

// ---- the log ---------------------------------------------------------------------------------
// Every line is written whole even with many connections writing, its bytes outside 0x20-0x7E
// as \xNN and a backslash as \\ (what a client sends cannot start a line of its own).

// A server line (start-up, shutdown, errors): on standard error, and in the log file too.
void weir_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A request line (one per request, and the end of a connection that is not the client's own
// close): in the log file only; without one it is dropped.
void weir_log_request(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Makes `path` the log file (appended to, made when missing); 0 with errno when it cannot be
// opened.
int weir_log_open(const char* path);
// Opens the log file again under its name, for a file moved away by log rotation; 1 when it
// did (or there is no log file), 0 when it could not (the old file stays in use).
int weir_log_reopen();

// Most bytes weir_escape writes for `size` bytes of text.
#define WEIR_ESCAPED_SIZE(size) (4 * (size))
// Writes the `size` bytes at text to `out` (room WEIR_ESCAPED_SIZE(size)) escaped as log lines
// are; the number of bytes written.
size_t weir_escape(const char* text, size_t size, char* out);
