// retrieve.cpp: the retrieval of one document in 10000-byte pieces into new_doc.tmp, then
// either taking a WSRC document in as a new source (through the Edit Source dialog) or starting
// the viewer program of its type with the absolute path of the file.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "client/globals.h"
#include "client/trawl.h"
#include "ir/cutil.h"
#include "ir/sockets.h"
#include "ir/ui.h"

static const char kTempFile[] = "new_doc.tmp";

long Max_Retrieval_Bytes = MAX_RETRIEVAL_BYTES;

void display_command() {
  long line = LONGFROMMR(WinSendMsg(hwndResults, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
  if (line < 0) {
    WinMessageBox(HWND_DESKTOP, hwndFrame, "No document has been selected.\nClick on a headline first to select it.",
                  "Cannot Display a Document", 600, MB_OK);
    return;
  }
  if (ordered_header(line) == nullptr) return;
  source* src = find_nth_selected_source(static_cast<unsigned short>(headline_order[line][0]));
  if (src == nullptr) return;
  auto* info = static_cast<WAISSearchResponse*>(query_responses[headline_order[line][0]]->DatabaseDiagnosticRecords);
  Wdisplay_document(info, headline_order[line][1] + 1, src);
}

// ---- the piece loop ---------------------------------------------------------------------------------

enum piece_outcome { PIECES_DONE, PIECES_FAILED };

// Sends the request of one piece; on a failed exchange connects once more and sends it again.
// The reply's length, 0 when it could not be had; -1 when the new connection failed as well.
static long exchange_piece(const source* src, long request_length) {
  long n = interpret_message(doc_request_message, request_length, doc_response_message, message_length, connection);
  if (n != 0) return n;
  SendToStatus(const_cast<char*>("Interpret message failed during doc retrieval"), 0);
  SendToStatus(const_cast<char*>("Bad Connection . . ."), 0);
  close_connection(connection);
  const char* host = src->ip_name[0] != '\0' ? src->ip_name : src->ip_address;
  connection = connect_to_server(const_cast<char*>(host), atol(src->tcp_port));
  if (connection == 0) {
    status_line("Error opening connection to %s via service %s.", src->ip_address, src->tcp_port);
    return -1;
  }
  n = interpret_message(doc_request_message, request_length, doc_response_message, message_length, connection);
  if (n == 0) SendToStatus(const_cast<char*>("really couldn't deliver message"), 0);
  return n;
}

// Writes one answer's first text record, at most the `asked` bytes its piece covers (a server
// that sends more does not get the rest into the file); 1 when the loop goes on, 0 when this
// answer ends it.
static long write_piece(FILE* file, const WAISDocumentHeader* header, char* type, long reply_length, long asked,
                        bool length_known) {
  SearchResponseAPDU* response = nullptr;
  WAISSearchResponse* info = nullptr;
  if (readSearchResponseAPDU(&response, doc_response_message + MESSAGE_HEADER_SIZE,
                             doc_response_message + MESSAGE_HEADER_SIZE + reply_length) != nullptr)
    info = static_cast<WAISSearchResponse*>(response->DatabaseDiagnosticRecords);
  WAISDocumentText* text = info != nullptr && info->Text != nullptr ? info->Text[0] : nullptr;
  // With no length to go by, an empty piece ends the document as well: otherwise a server that
  // answers past the end with empty text would be asked forever.
  bool empty = text == nullptr || (!length_known && (text->DocumentText == nullptr || text->DocumentText->size == 0));
  long go_on = 0;
  if (empty) {
    SendToStatus(const_cast<char*>("No text was returned"), 0);
  } else {
    if (text->DocumentText != nullptr && static_cast<long>(text->DocumentText->size) > asked)
      text->DocumentText->size = static_cast<uint32_t>(asked);
    if (strcasecmp(type, "TEXT") == 0) {
      char headline[1024];
      tidy_headline(header, headline, sizeof headline);
      fprintf(file, "Headline: %s\n", headline);
    }
    Wdisplay_text_record_completely(file, type, text);
    go_on = info->Diagnostics == nullptr;
  }
  if (response != nullptr) {
    freeWAISSearchResponse(info);
    freeSearchResponseAPDU(response);
  }
  return go_on;
}

// Fetches the document piece by piece into `file` over the open connection. A length the
// server did not give (-1) is treated like 0: pieces are asked for until an answer ends it.
// Whatever the length, no piece is asked for past Max_Retrieval_Bytes: a server that never
// ends a document, or claims a huge one, ends up with what arrived so far.
static piece_outcome fetch_pieces(FILE* file, const WAISDocumentHeader* header, char* type, const source* src) {
  long length = header->DocumentLength > 0 ? header->DocumentLength : 0;
  long total = 0;
  for (long piece = 0;; piece++) {
    if (length != 0 && piece * PIECE_SIZE >= length) return PIECES_DONE;
    if (piece * PIECE_SIZE >= Max_Retrieval_Bytes) {
      status_line("Retrieval stopped at %ld bytes, the most trawl fetches of one document.", Max_Retrieval_Bytes);
      return PIECES_DONE;
    }
    long start = piece * PIECE_SIZE;
    long end = start + PIECE_SIZE;
    if (length != 0 && length < end) end = length;
    long room = message_length;
    if (generate_retrieval_apdu(doc_request_message + MESSAGE_HEADER_SIZE, &room, header->DocumentID, 1, start, end,
                                type, const_cast<char*>(src->database_name)) == nullptr) {
      SendToStatus(const_cast<char*>("Error generating retrieval APDU: request too long"), 0);
      return PIECES_FAILED;
    }
    if (total == 0) status_line("Bytes Received: %ld", 0L);
    long n = exchange_piece(src, message_length - room);
    if (n < 0) return PIECES_FAILED;
    if (n == 0) return PIECES_DONE;
    total += n;
    status_line("Bytes Received: %ld", total);
    if (!write_piece(file, header, type, n, end - start, length != 0)) return PIECES_DONE;
  }
}

// ---- after the retrieval ----------------------------------------------------------------------------

static void take_in_source() {
  int slot = 0;
  while (slot < MAX_SOURCES && sources[slot] != nullptr) slot++;
  if (slot == MAX_SOURCES) {
    WinMessageBox(HWND_DESKTOP, hwndFrame, "Maximum Source Limit Reached", "Cannot Load Retrieved Source", 600, MB_OK);
    return;
  }
  source* rec = static_cast<source*>(fs_malloc(sizeof(source)));
  status_line("Loading source from '%s'.", kTempFile);
  if (!load_source(kTempFile, rec)) {
    fs_free(rec);
    WinMessageBox(HWND_DESKTOP, hwndFrame, "Bad Source Format", "Cannot Load Retrieved Source", 600, MB_OK);
    return;
  }
  fs_strlcpy(rec->filename, "new-src", SOURCE_FIELD_SIZE);
  sel_source = rec;
  EditSrcReturn = 0;
  WinDlgBox(HWND_DESKTOP, hwndFrame, DlgEditSrcWP, NULLHANDLE, 204, nullptr);
  if (EditSrcReturn != 1) {
    sel_source = nullptr;
    fs_free(rec);
    return;
  }
  sources[slot] = rec;
  open_source_list(false);
}

long temp_file_path(char* path, size_t size) {
  // One drive whose root is "/": the current directory comes without its leading "/".
  ULONG disk = 0, logical = 0;
  char dir[4096];
  ULONG dir_size = sizeof dir;
  if (DosQueryCurrentDisk(&disk, &logical) != 0 ||
      DosQueryCurrentDir(disk, reinterpret_cast<PBYTE>(dir), &dir_size) != 0)
    return 0;
  int n = dir[0] != '\0' ? snprintf(path, size, "/%s/%s", dir, kTempFile) : snprintf(path, size, "/%s", kTempFile);
  return n > 0 && static_cast<size_t>(n) < size;
}

// Whether `name` is an executable file, looked up along PATH when it holds no slash.
static bool program_exists(const char* name) {
  if (strchr(name, '/') != nullptr) return access(name, X_OK) == 0;
  const char* path = getenv("PATH");
  if (path == nullptr) return false;
  char candidate[4096];
  for (const char* p = path;; p++) {
    const char* colon = strchr(p, ':');
    size_t dirlen = colon != nullptr ? static_cast<size_t>(colon - p) : strlen(p);
    int n = snprintf(candidate, sizeof candidate, "%.*s/%s", static_cast<int>(dirlen), dirlen ? p : ".", name);
    if (n > 0 && static_cast<size_t>(n) < sizeof candidate && access(candidate, X_OK) == 0) return true;
    if (colon == nullptr) return false;
    p = colon;
  }
}

void resolve_viewer_program(const char* program, char* command, size_t size) {
  if (strcasecmp(program, "epm.exe") == 0 && !program_exists(program))
    fs_strlcpy(command, "xdg-open", size);
  else
    fs_strlcpy(command, program, size);
}

long start_program(const char* program, const char* path) {
  char name[VIEWER_TEXT_SIZE];
  char argument[4200];
  char failing_module[100];
  fs_strlcpy(name, program, sizeof name);
  fs_strlcpy(argument, path, sizeof argument);
  STARTDATA sd{};
  sd.Length = sizeof sd;
  sd.Related = SSF_RELATED_INDEPENDENT;
  sd.FgBg = SSF_FGBG_FORE;
  sd.PgmName = name;
  sd.PgmInputs = reinterpret_cast<PBYTE>(argument);
  sd.ObjectBuffer = failing_module;
  sd.ObjectBuffLen = sizeof failing_module;
  ULONG session = 0;
  PID pid = 0;
  return static_cast<long>(DosStartSession(&sd, &session, &pid));
}

static void start_viewer(const char* type) {
  status_line("Document type is '%s'.", type);
  char program[VIEWER_TEXT_SIZE];
  determine_viewer_program(type, program);
  status_line("Calling '%s'.", program);
  char path[4200];
  if (!temp_file_path(path, sizeof path)) {
    status_line("Document Viewer launch failed.  Error number %ld", static_cast<long>(errno));
    return;
  }
  SendToStatus(path, 0);
  char command[VIEWER_TEXT_SIZE];
  resolve_viewer_program(program, command, sizeof command);
  long rc = start_program(command, path);
  if (rc != 0) {
    status_line("Document Viewer launch failed.  Error number %ld", rc);
    return;
  }
  SendToStatus(const_cast<char*>("Viewer Launched . . . "), 0);
}

// ---- one retrieval ----------------------------------------------------------------------------------

void Wdisplay_document(WAISSearchResponse* query_info, long document_number, source* src) {
  const WAISDocumentHeader* header = query_info->DocHeaders[document_number - 1];
  bool typed = header->Types != nullptr && header->Types[0] != nullptr;
  char* type = s_strdup(const_cast<char*>(typed ? header->Types[0] : "TEXT"));
  if (typed) status_line("type is '%s'", type);
  bool is_source = strcasecmp(type, "WSRC") == 0;
  bool text_mode = is_source || strcasecmp(type, "TEXT") == 0;
  FILE* file = fopen(kTempFile, text_mode ? "w" : "wb");
  if (file == nullptr) {
    status_line("Cannot open temp file '%s'.", kTempFile);
    fs_free(type);
    return;
  }
  piece_outcome outcome = PIECES_FAILED;
  if (open_source_connection(src)) {
    SendToStatus(const_cast<char*>("Connection open, sending query . . ."), 0);
    outcome = fetch_pieces(file, header, type, src);
    if (connection != 0) close_connection(connection);
    connection = 0;
  }
  fclose(file);
  if (outcome == PIECES_DONE) {
    SendToStatus(const_cast<char*>("Running program."), 0);
    if (is_source)
      take_in_source();
    else
      start_viewer(type);
  }
  fs_free(type);
}
