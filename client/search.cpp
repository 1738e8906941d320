// search.cpp: the search over the sources in use, one connection per source, the merge of all
// answers by score into the results list, diagnostics, the relevance-feedback collection and
// its "Similar to:" list, and the client's own local host identification.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/globals.h"
#include "client/trawl.h"
#include "ir/cutil.h"
#include "ir/sockets.h"
#include "ir/ui.h"

// Sends one query to each selected source in turn and merges the answers into one list ordered by
// score. search_command collects the feedback documents, stores the answer of the k-th selected
// source as entry k, ranks all headlines and then refills the results list. Ranking yields only
// index pairs, so a list line is traced back through headline_order to its header and its source,
// which is how a headline becomes a feedback document. The message buffers must be allocated and
// init_responses run before the first search.
SearchResponseAPDU* query_responses[MAX_RESPONSES];
// Pairs of an index into query_responses and an index into that answer's DocHeaders, in display
// order. A first number of -1 ends the list; the extra row holds that mark when all MAX_HEADLINES
// rows are used.
long headline_order[MAX_HEADLINES + 1][2];
// Null-terminated and borrowed: the documents belong to the sources' rfdocs, so nothing is freed
// through this array.
DocObj* feedback_docs[MAX_FEEDBACK_DOCS + 1];
long Max_Docs = 40;
// Usable bytes of a message without its header. The size taken over from one source is also the
// one passed to init_connection for the next.
long message_length = MESSAGE_BUFFER_ROOM;
char* request_message;
char* response_message;
char* doc_request_message;
char* doc_response_message;
// Zero means that no connection is open.
long connection;

static const char kRelease[] = "Dredge release 8 b2";

// ---- start-up and end of the run --------------------------------------------------------------------

void make_message_buffers() {
  // The header room comes on top of the message room, so a body of message_length bytes still fits
  // when it starts at MESSAGE_HEADER_SIZE.
  request_message = static_cast<char*>(fs_malloc(MESSAGE_BUFFER_ROOM + MESSAGE_HEADER_SIZE));
  response_message = static_cast<char*>(fs_malloc(MESSAGE_BUFFER_ROOM + MESSAGE_HEADER_SIZE));
  doc_request_message = static_cast<char*>(fs_malloc(MESSAGE_BUFFER_ROOM + MESSAGE_HEADER_SIZE));
  doc_response_message = static_cast<char*>(fs_malloc(MESSAGE_BUFFER_ROOM + MESSAGE_HEADER_SIZE));
}

void free_message_buffers() {
  // Holds the addresses of the globals, not their values, so that the loop can set the globals
  // themselves to null.
  char** buffers[] = {&request_message, &response_message, &doc_request_message, &doc_response_message};
  for (char** b : buffers) {
    fs_free(*b);
    *b = nullptr;
  }
}

void init_responses() {
  for (auto& r : query_responses) r = nullptr;
  // A zeroed first row would read as a real entry (answer 0, header 0), so the end mark has to be
  // set explicitly.
  headline_order[0][0] = -1;
}

static void free_response(SearchResponseAPDU*& response) {
  if (response == nullptr) return;
  // The WAIS part is reachable only through the response, so it goes first. Setting the slot to
  // null afterwards makes it the end of the answers for the loops that read them.
  freeWAISSearchResponse(static_cast<WAISSearchResponse*>(response->DatabaseDiagnosticRecords));
  freeSearchResponseAPDU(response);
  response = nullptr;
}

void free_responses() {
  for (auto& r : query_responses) free_response(r);
  // The pairs index into the answers just freed, so the ordering is emptied with them.
  headline_order[0][0] = -1;
}

void take_record_size(long init_result) {
  // The buffers keep their start-up size, so a server's larger record size is lowered to it.
  message_length = init_result > MESSAGE_BUFFER_ROOM ? MESSAGE_BUFFER_ROOM : init_result;
}

void trawl::gethostname(char* hostname, long mx_chars) {
  (void)mx_chars;
  // gethostid returns a signed long; the mask keeps the low 32 bits where a wider long is
  // sign-extended.
  unsigned long id = static_cast<unsigned long>(gethostid()) & 0xFFFFFFFFUL;
  // Four numbers of at most 255 with three dots take 15 characters, plus the terminator. The
  // caller's buffer needs 16 bytes whatever mx_chars says. The highest byte is printed first.
  snprintf(hostname, 16, "%ld.%ld.%ld.%ld", static_cast<long>((id >> 24) & 0xFF), static_cast<long>((id >> 16) & 0xFF),
           static_cast<long>((id >> 8) & 0xFF), static_cast<long>(id & 0xFF));
}

void make_user_info(char* text, size_t size) {
  char host[16];
  trawl::gethostname(host, 80);
  snprintf(text, size, "dredge %s, from host: %s", kRelease, host);
}

// ---- asking one source ------------------------------------------------------------------------------

static const char* host_of(const source* src) { return src->ip_name[0] != '\0' ? src->ip_name : src->ip_address; }

// Connects to a source and opens the conversation; 1 with `connection` open, 0 after the status
// line of the failure (the connection is closed again).
long open_source_connection(const source* src) {
  status_line("Connecting to Server '%s'.", src->ip_name);
  // The host name is preferred; the address serves only when the name is empty. The port is kept
  // as text, and atol turns text without a leading number into 0.
  connection = connect_to_server(const_cast<char*>(host_of(src)), atol(src->tcp_port));
  if (connection == 0) {
    SendToStatus(const_cast<char*>("Unable to connect to Server."), 0);
    return 0;
  }
  SendToStatus(const_cast<char*>("Initiating Connection . . ."), 0);
  char user_info[USER_INFO_SIZE];
  make_user_info(user_info, sizeof user_info);
  // The result is both the success flag and the record size, so it must be known to be positive
  // before take_record_size uses it.
  long size = init_connection(request_message, response_message, message_length, connection, user_info);
  if (size <= 0) {
    status_line("Error opening connection to %s via service %s.", src->ip_name, src->tcp_port);
    // search_source returns at once when opening fails, so the connection has to be closed here.
    close_connection(connection);
    connection = 0;
    return 0;
  }
  take_record_size(size);
  return 1;
}

// One step of the search: asks source `src` and keeps its answer as entry k. 1 when the answer
// was read; 0 when the search must end (the status line says why, nothing was kept).
static long search_source(int k, const source* src, char* query) {
  if (!open_source_connection(src)) return 0;
  SendToStatus(const_cast<char*>("Connection open, sending query . . ."), 0);
  // Goes in as the space available and comes back as the space left. With 1000 bytes available and
  // 880 left, the request sent below is 120 bytes long.
  long room = message_length;
  long ok = 0;
  if (generate_search_apdu(request_message + MESSAGE_HEADER_SIZE, &room, query, const_cast<char*>(src->database_name),
                           feedback_docs, Max_Docs) == nullptr) {
    SendToStatus(const_cast<char*>("Error generating search APDU: request too long"), 0);
  } else {
    SendToStatus(const_cast<char*>("Waiting for server to send data . . ."), 0);
    // The answer's body length without the header; it also fixes the end pointer given to the
    // reader below.
    long n = interpret_message(request_message, message_length - room, response_message, message_length, connection);
    if (n == 0) {
      SendToStatus(const_cast<char*>("Search failed: no answer from the server."), 0);
    } else {
      SendToStatus(const_cast<char*>("Reading Search Response."), 0);
      SearchResponseAPDU* response = nullptr;
      if (readSearchResponseAPDU(&response, response_message + MESSAGE_HEADER_SIZE,
                                 response_message + MESSAGE_HEADER_SIZE + n) == nullptr) {
        SendToStatus(const_cast<char*>("Search failed: the answer could not be read."), 0);
      } else {
        // From here the entry owns the response, and free_response releases it. The caller has
        // already emptied the slot, so nothing is overwritten.
        query_responses[k] = response;
        long count = static_cast<long>(response->NumberOfRecordsReturned);
        if (count == Max_Docs)
          status_line("Number of responses maxed out at %ld.", count);
        else
          status_line("Number of responses: %ld.", count);
        ok = 1;
      }
    }
  }
  // Every outcome after a successful open passes through here, so each source's connection is
  // closed before the next one is opened.
  close_connection(connection);
  connection = 0;
  return ok;
}

void search_command() {
  char query[128];
  long length = WinQueryWindowText(hwndQuery, sizeof query, query);
  if (length <= 0) {
    SendToStatus(const_cast<char*>("Cannot search, no text has been entered."), 0);
    return;
  }
  if (find_nth_selected_source(0) == nullptr) {
    SendToStatus(const_cast<char*>("Cannot search, no sources have been specified."), 0);
    return;
  }
  status_line_reset("Searching on \"%s\".", query);
  if (!generate_feedback_list()) return;
  for (int k = 0; k < MAX_RESPONSES; k++) {
    // Entry k is emptied before its source is asked, so the first source that is missing or fails
    // leaves a null there. Answers of an earlier search beyond it stay allocated but unseen,
    // because merge and display stop at the first null; a later search or free_responses releases
    // them.
    free_response(query_responses[k]);
    const source* src = find_nth_selected_source(static_cast<unsigned short>(k));
    if (src == nullptr || !search_source(k, src, query)) break;
  }
  // The old pairs refer to answers that have just been replaced, so the ranking must be rebuilt
  // before anything is displayed.
  compute_headline_ordering();
  // The list must start empty: a line's number is used later as its index into headline_order.
  WinSendMsg(hwndResults, LM_DELETEALL, 0, 0);
  Wdisplay_search_response();
}

// ---- the merge --------------------------------------------------------------------------------------

static WAISSearchResponse* info_of(const SearchResponseAPDU* response) {
  return static_cast<WAISSearchResponse*>(response->DatabaseDiagnosticRecords);
}

long already_taken(long srcnum, long headernum) {
  // Relies on the end mark being correct while the ordering is still growing;
  // compute_headline_ordering moves it after each entry.
  for (int k = 0; k < MAX_HEADLINES && headline_order[k][0] != -1; k++)
    if (headline_order[k][0] == srcnum && headline_order[k][1] == headernum) return 1;
  return 0;
}

long highest_score(long* src_num, long* headernum) {
  // Starting at -1 lets a score of 0 qualify, while a result of -1 tells the caller that no header
  // is left.
  long best = -1;
  for (long r = 0; r < MAX_RESPONSES && query_responses[r] != nullptr; r++) {
    const SearchResponseAPDU* response = query_responses[r];
    const WAISSearchResponse* info = info_of(response);
    // An answer without headers is passed over rather than ending the loop, since later sources
    // may have some.
    if (response->NumberOfRecordsReturned == 0 || info == nullptr || info->DocHeaders == nullptr) continue;
    for (long h = 0; info->DocHeaders[h] != nullptr; h++) {
      long score = info->DocHeaders[h]->Score;
      // The strict comparison settles ties for the earlier source, then the earlier header. Scores
      // 1000, 600 from source 0 and 1000, 800 from source 1 give the order (0,0), (1,0), (1,1),
      // (0,1).
      if (score > best && !already_taken(r, h)) {
        best = score;
        *src_num = r;
        *headernum = h;
      }
    }
  }
  return best;
}

void compute_headline_ordering() {
  headline_order[0][0] = -1;
  for (int k = 0; k < MAX_HEADLINES; k++) {
    long src = -1, header = -1;
    if (highest_score(&src, &header) == -1) return;
    headline_order[k][0] = src;
    headline_order[k][1] = header;
    // The end mark moves on before the next round, because already_taken reads the list up to it
    // to skip this entry.
    headline_order[k + 1][0] = -1;
  }
}

long headline_count() {
  long n = 0;
  while (n < MAX_HEADLINES && headline_order[n][0] != -1) n++;
  return n;
}

WAISDocumentHeader* ordered_header(long line) {
  // The range check also covers a negative line. The header returned still belongs to its answer
  // and is valid only until that answer is freed.
  if (line < 0 || line >= headline_count()) return nullptr;
  const SearchResponseAPDU* response = query_responses[headline_order[line][0]];
  if (response == nullptr || info_of(response) == nullptr) return nullptr;
  return info_of(response)->DocHeaders[headline_order[line][1]];
}

const char* format_doc_length(long len) {
  // Shared by all calls: the text lasts only until the next one.
  static char text[32];
  // Each unit starts at twice its size and fractions are dropped: 2047 gives "2047" and two
  // blanks, 2048 and 3000 both give "0002k", 2097151 gives "2047k" and 2097152 gives "0002m". From
  // 2^30 bytes on, the text is "large".
  if ((len >> 30) >= 1)
    snprintf(text, sizeof text, "large");
  else if ((len >> 21) >= 1)
    snprintf(text, sizeof text, "%04ldm", len >> 20);
  else if ((len >> 11) >= 1)
    snprintf(text, sizeof text, "%04ldk", len >> 10);
  else
    snprintf(text, sizeof text, "%04ld  ", len);
  return text;
}

// The headline of a header tidied for display, in `text` of `size` bytes. Control bytes left
// inside it (CR, LF, tab, DEL and the 8-bit controls 0x80-0x9F) become blanks: a list line is one
// line, whatever a server puts into a headline.
void tidy_headline(const WAISDocumentHeader* header, char* text, size_t size) {
  // Trimming works on a private copy, so the header keeps its headline. The trimmed text is copied
  // out before the copy is freed through its own pointer.
  char* copy = s_strdup(const_cast<char*>(header->Headline != nullptr ? header->Headline : ""));
  fs_strlcpy(text, trim_junk(copy), size);
  fs_free(copy);
  for (char* p = text; *p != '\0'; p++) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the test below 0x20, so
    // accented letters would be blanked too.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) *p = ' ';
  }
}

void WshowDiags(diagnosticRecord** d) {
  for (long i = 0; d[i] != nullptr; i++) {
    // An entry without additional text is skipped, so it brings up no message box.
    if (d[i]->ADDINFO == nullptr) continue;
    char text[512];
    format_field(text, sizeof text, "Code: %s, %s", d[i]->DIAG, d[i]->ADDINFO);
    WinMessageBox(HWND_DESKTOP, hwndFrame, text, "Problem with a Source:", 600, MB_OK);
  }
}

void Wdisplay_search_response() {
  for (long k = 0; k < MAX_HEADLINES && headline_order[k][0] != -1; k++) {
    // Not null here: the ordering holds only pairs taken from headers that exist, and the answers
    // have not changed since.
    const WAISDocumentHeader* header = ordered_header(k);
    char headline[1024];
    tidy_headline(header, headline, sizeof headline);
    char line[1100];
    format_field(line, sizeof line, "%04ld %s %s", static_cast<long>(header->Score),
                 format_doc_length(static_cast<long>(header->DocumentLength)), headline);
    SendToResults(line);
  }
  // Separate from the headline loop, so that a source that returned no documents still gets its
  // diagnostics shown.
  for (long r = 0; r < MAX_RESPONSES && query_responses[r] != nullptr; r++) {
    const WAISSearchResponse* info = info_of(query_responses[r]);
    if (info != nullptr && info->Diagnostics != nullptr) WshowDiags(info->Diagnostics);
  }
}

// ---- relevance feedback -----------------------------------------------------------------------------

long count_rfdocs(const source* src) {
  // Entries are packed from index 0 and the first null ends them, so the count is also the index
  // of the next free entry.
  long n = 0;
  while (n < MAX_RFDOCS && src->rfdocs[n] != nullptr) n++;
  return n;
}

long generate_feedback_list() {
  long copied = 0;
  // Documents are taken from selected and unselected sources alike, up to the first empty slot of
  // the table.
  for (int i = 0; i < MAX_SOURCES && sources[i] != nullptr; i++) {
    long n = count_rfdocs(sources[i]);
    for (long j = 0; j < n && copied < MAX_FEEDBACK_DOCS; j++) feedback_docs[copied++] = sources[i]->rfdocs[j];
  }
  // The array has one slot more than MAX_FEEDBACK_DOCS, so the terminator fits even when it is
  // full.
  feedback_docs[copied] = nullptr;
  if (copied >= MAX_FEEDBACK_DOCS) {
    SendToStatus(const_cast<char*>("Max feedback documents reached, ignoring the rest."), 0);
    return 0;
  }
  return 1;
}

void list_feedback() {
  // The order built here (selected sources, heading, other sources) is counted again by
  // remove_feedback_line; the two must be changed together.
  WinSendMsg(hwndDocuments, LM_DELETEALL, 0, 0);
  for (int i = 0; i < MAX_SOURCES; i++) {
    const source* src = sources[i];
    if (src == nullptr || src->selected != 1) continue;
    for (long j = 0; j < count_rfdocs(src); j++)
      WinSendMsg(hwndDocuments, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(src->rfheadlines[j]));
  }
  bool heading = false;
  for (int i = 0; i < MAX_SOURCES; i++) {
    const source* src = sources[i];
    if (src == nullptr || src->selected == 1) continue;
    for (long j = 0; j < count_rfdocs(src); j++) {
      // The heading waits for the first document of an unselected source, so it does not appear
      // when there is none.
      if (!heading) {
        WinSendMsg(hwndDocuments, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("These documents may be ignored:"));
        heading = true;
      }
      char line[SOURCE_FIELD_SIZE + 8];
      format_field(line, sizeof line, ".....%s", src->rfheadlines[j]);
      WinSendMsg(hwndDocuments, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(line));
    }
  }
}

void free_feedback_doc(DocObj* doc) { freeDocObj(doc); }

static long selected_line(HWND list) {
  return LONGFROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
}

void add_feedback_command() {
  long line = selected_line(hwndResults);
  if (line < 0) {
    WinMessageBox(HWND_DESKTOP, hwndFrame, "No document has been selected.\nClick on a headline first to select it.",
                  "Cannot Use a Document for Relevance Feedback", 600, MB_OK);
    return;
  }
  WAISDocumentHeader* header = ordered_header(line);
  // header is tested first because a non-null result proves that line is a valid index into
  // headline_order. The source number found there counts selected sources only, so it is not an
  // index into sources.
  source* src =
      header != nullptr ? find_nth_selected_source(static_cast<unsigned short>(headline_order[line][0])) : nullptr;
  if (src == nullptr) {
    SendToStatus(const_cast<char*>("Invalid source used."), 0);
    return;
  }
  long n = count_rfdocs(src);
  if (n >= MAX_RFDOCS) {
    SendToStatus(const_cast<char*>("Too many relevance feedback docs to add another one."), 0);
    return;
  }
  const any* id = header->DocumentID;
  // The identifier is copied because the header goes away with its answer at a later search, while
  // the feedback document stays with the source. A missing identifier becomes one of size 0.
  char* bytes = static_cast<char*>(fs_malloc(id != nullptr ? id->size : 0));
  if (id != nullptr && id->size > 0) memcpy(bytes, id->bytes, id->size);
  // The first type offered is used, or "TEXT" when the header lists none.
  const char* type = header->Types != nullptr && header->Types[0] != nullptr ? header->Types[0] : "TEXT";
  src->rfdocs[n] =
      makeDocObjUsingWholeDocument(makeAny(id != nullptr ? id->size : 0, bytes), s_strdup(const_cast<char*>(type)));
  // n is below MAX_RFDOCS here, so the terminator lands at MAX_RFDOCS at the latest, the extra
  // last slot.
  src->rfdocs[n + 1] = nullptr;
  char headline[SOURCE_FIELD_SIZE];
  tidy_headline(header, headline, sizeof headline);
  // A longer text is cut to the entry's 127 characters.
  format_field(src->rfheadlines[n], SOURCE_FIELD_SIZE, "%s:%s", lchars(remsrc(src->filename), 20), headline);
  list_feedback();
}

// Takes entry j out of a source's collection; the later entries move up one place.
static void remove_rfdoc(source* src, long j) {
  free_feedback_doc(src->rfdocs[j]);
  // The terminator moves along with the entries: removing entry 1 of 3 puts entry 2 in its place
  // and a null in slot 2. Document and headline move together, since they are matched by index.
  for (long i = j; i < MAX_RFDOCS; i++) {
    src->rfdocs[i] = src->rfdocs[i + 1];
    memcpy(src->rfheadlines[i], src->rfheadlines[i + 1], SOURCE_FIELD_SIZE);
  }
  src->rfdocs[MAX_RFDOCS] = nullptr;
  src->rfheadlines[MAX_RFDOCS][0] = '\0';
}

// Finds the entry that line `line` of the "Similar to:" list stands for (selected sources
// first, one number for the heading line, then the others) and takes it out.
static void remove_feedback_line(long line) {
  long number = 0;
  for (int pass = 0; pass < 2; pass++) {
    for (int i = 0; i < MAX_SOURCES; i++) {
      source* src = sources[i];
      // Pass 0 accepts only sources whose selected is 1, pass 1 all the others, as list_feedback
      // does.
      if (src == nullptr || (src->selected == 1) != (pass == 0)) continue;
      for (long j = 0; j < count_rfdocs(src); j++, number++) {
        if (number == line) {
          remove_rfdoc(src, j);
          return;
        }
      }
    }
    number++;  // the heading line
  }
}

void remove_feedback_command() {
  long line = selected_line(hwndDocuments);
  if (line < 0) {
    WinMessageBox(HWND_DESKTOP, hwndFrame,
                  "No relevance feedback document has been selected.\nClick on a document first to select one.",
                  "Cannot Remove a Document for Relevance Feedback", 600, MB_OK);
    return;
  }
  remove_feedback_line(line);
  // Removal shifts the numbers of the lines below, so the list is rebuilt from the table to keep
  // later selections matching.
  list_feedback();
}
