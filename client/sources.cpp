// sources.cpp: the source table and the .src files: the keyword scan that reads a description,
// the fixed template that writes one, the sorted load of the current directory, creation,
// deletion with its confirmation dialog, gaps, the sources in use and the name helpers.
#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "client/globals.h"
#include "client/resource.h"
#include "client/trawl.h"
#include "ir/cutil.h"

source* sources[MAX_SOURCES + 1];
source* sel_source;
long sources_loaded;
char delfilename[SOURCE_FIELD_SIZE];
long delok;

void status_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(szStatus, sizeof szStatus, format, args);
  va_end(args);
  SendToStatus(szStatus, 0);
}

void status_line_reset(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(szStatus, sizeof szStatus, format, args);
  va_end(args);
  SendToStatus(szStatus, 1);
}

int format_field(char* target, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsnprintf(target, size, format, args);
  va_end(args);
  return n;
}

// ---- reading a description ----------------------------------------------------------------------

void remove_trailing_quotes(char* str) {
  for (long i = 0; i < DESCRIPTION_SIZE && str[i] != '\0'; i++) {
    if (str[i] == '"' && (i == 0 || str[i - 1] != '\\')) {
      str[i] = '\0';
      return;
    }
  }
}

long get_field(const char* src, const char* field, char* target, size_t target_size) {
  const char* at = strstr(src, field);
  if (at == nullptr) return 0;
  // The keyword, any blanks, then one word of non-blank characters.
  const char* p = at + strlen(field);
  while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) p++;
  const char* word = p;
  while (*p != '\0' && !isspace(static_cast<unsigned char>(*p))) p++;
  if (p == word) return 0;
  if (*word != '"') {
    static char value[DESCRIPTION_SIZE];
    size_t n = static_cast<size_t>(p - word);
    if (n > sizeof value - 1) n = sizeof value - 1;
    memcpy(value, word, n);
    value[n] = '\0';
    fs_strlcpy(target, value, target_size);
    return 1;
  }
  // A quoted value: from the first quote after the keyword to the next quote not escaped.
  static char quoted[DESCRIPTION_SIZE];
  fs_strlcpy(quoted, strchr(at, '"') + 1, sizeof quoted);
  remove_trailing_quotes(quoted);
  fs_strlcpy(target, quoted, target_size);
  return 1;
}

// Reads at most the scan window of a file, every control character and blank as a blank.
static long read_flattened(const char* filename, char* text) {
  FILE* f = fopen(filename, "r");
  if (f == nullptr) {
    status_line("Error opening file '%s'.", filename);
    return 0;
  }
  int n = 0;
  for (int c; n < SRC_SCAN_WINDOW && (c = fgetc(f)) != EOF; n++) text[n] = static_cast<char>(c <= 32 ? ' ' : c);
  text[n] = '\0';
  fclose(f);
  return 1;
}

long load_source(const char* filename, source* psrc) {
  static char text[SRC_SCAN_WINDOW + 1];
  if (!read_flattened(filename, text)) return 0;
  if (!get_field(text, ":version", psrc->version)) fs_strlcpy(psrc->version, "?", SOURCE_FIELD_SIZE);
  if (!get_field(text, ":ip-address", psrc->ip_address)) fs_strlcpy(psrc->ip_address, "Unknown", SOURCE_FIELD_SIZE);
  if (!get_field(text, ":ip-name", psrc->ip_name)) return 0;
  if (!get_field(text, ":tcp-port", psrc->tcp_port)) return 0;
  if (!get_field(text, ":database-name", psrc->database_name)) return 0;
  if (!get_field(text, ":cost", psrc->cost)) fs_strlcpy(psrc->cost, "?", SOURCE_FIELD_SIZE);
  if (!get_field(text, ":cost-unit", psrc->cost_unit)) fs_strlcpy(psrc->cost_unit, "?", SOURCE_FIELD_SIZE);
  if (!get_field(text, ":maintainer", psrc->maintainer)) fs_strlcpy(psrc->maintainer, "Unknown", SOURCE_FIELD_SIZE);
  if (!get_field(text, ":description", psrc->description)) fs_strlcpy(psrc->description, "None", DESCRIPTION_SIZE);
  psrc->selected = 0;
  psrc->rfdocs[0] = nullptr;
  fs_strlcpy(psrc->rfheadlines[0], "none", SOURCE_FIELD_SIZE);
  return 1;
}

// ---- the table ------------------------------------------------------------------------------------

void free_source(source* src) {
  if (src == nullptr) return;
  for (int i = 0; i <= MAX_RFDOCS && src->rfdocs[i] != nullptr; i++) free_feedback_doc(src->rfdocs[i]);
  fs_free(src);
}

void free_sources() {
  for (int i = 0; i <= MAX_SOURCES; i++) {
    free_source(sources[i]);
    sources[i] = nullptr;
  }
  sel_source = nullptr;
}

// Puts a freshly read record into its sorted place: walking the used slots, every record whose
// name sorts after the carried one is exchanged with it; the first free slot takes the last.
static void insert_sorted(source* carried) {
  for (int i = 0; i < MAX_SOURCES; i++) {
    if (sources[i] == nullptr) {
      sources[i] = carried;
      return;
    }
    if (strcasecmp(sources[i]->filename, carried->filename) > 0) {
      source* t = sources[i];
      sources[i] = carried;
      carried = t;
    }
  }
  free_source(carried);  // cannot happen: at most MAX_SOURCES files are handled
}

void load_sources() {
  SendToStatus(const_cast<char*>("loading sources . . ."), 0);
  free_sources();
  HDIR hdir = HDIR_SYSTEM;
  FILEFINDBUF3 found;
  ULONG count = 1;
  APIRET rc = DosFindFirst("*.src", &hdir, FILE_NORMAL, &found, sizeof found, &count, FIL_STANDARD);
  if (rc != 0) {
    status_line("No .src files found in current directory.%ld", static_cast<long>(rc));
    return;
  }
  for (int handled = 0; rc == 0 && handled < MAX_SOURCES; handled++) {
    source* rec = static_cast<source*>(fs_malloc(sizeof(source)));
    fs_strlcpy(rec->filename, remsrc(found.achName), SOURCE_FIELD_SIZE);
    status_line("Loading '%s'.", found.achName);
    if (load_source(found.achName, rec)) {
      insert_sorted(rec);
    } else {
      status_line("Bad file format in '%s'.", found.achName);
      fs_free(rec);
    }
    count = 1;
    rc = DosFindNext(hdir, &found, sizeof found, &count);
  }
  DosFindClose(hdir);
}

long new_source() {
  int slot = 0;
  while (slot < MAX_SOURCES && sources[slot] != nullptr) slot++;
  if (slot == MAX_SOURCES) {
    WinMessageBox(HWND_DESKTOP, hwndFrame, "Maximum number of sources in use.", "Cannot Add a Source", 600, MB_OK);
    return 0;
  }
  source* rec = static_cast<source*>(fs_malloc(sizeof(source)));
  fs_strlcpy(rec->version, "3", SOURCE_FIELD_SIZE);
  fs_strlcpy(rec->tcp_port, "210", SOURCE_FIELD_SIZE);
  fs_strlcpy(rec->database_name, "New Database", SOURCE_FIELD_SIZE);
  fs_strlcpy(rec->cost, "0.00", SOURCE_FIELD_SIZE);
  fs_strlcpy(rec->cost_unit, ":free", SOURCE_FIELD_SIZE);
  fs_strlcpy(rec->maintainer, "?", SOURCE_FIELD_SIZE);
  fs_strlcpy(rec->description, "New", DESCRIPTION_SIZE);
  fs_strlcpy(rec->filename, "new-src", SOURCE_FIELD_SIZE);
  rec->selected = 0;
  sources[slot] = rec;
  sel_source = rec;
  return 1;
}

// ---- writing a description --------------------------------------------------------------------
// The keyword scan reads a written file differently from what was written when a quoted value
// holds a quote without a backslash before it (it ends the value) or ends in a backslash (the
// closing quote is then taken as escaped), when an unquoted value is not one word, when a value
// holds the keyword of a later line (the scan takes a keyword's first occurrence), or when the
// description reaches past the scan window. Such values are cut at the offending character.

// The fields in the order of the template's lines; `quoted` when the template quotes the value.
struct template_line {
  const char* keyword;
  size_t offset;
  bool quoted;
};

#define TEMPLATE_LINE(KEYWORD, FIELD, QUOTED) \
  { KEYWORD, offsetof(source, FIELD), QUOTED }
static const template_line kTemplateLines[] = {
    TEMPLATE_LINE(":version", version, false),
    TEMPLATE_LINE(":ip-address", ip_address, true),
    TEMPLATE_LINE(":ip-name", ip_name, true),
    TEMPLATE_LINE(":tcp-port", tcp_port, false),
    TEMPLATE_LINE(":database-name", database_name, true),
    TEMPLATE_LINE(":cost", cost, false),
    TEMPLATE_LINE(":cost-unit", cost_unit, false),
    TEMPLATE_LINE(":maintainer", maintainer, true),
    TEMPLATE_LINE(":description", description, true),
};
#undef TEMPLATE_LINE
constexpr int kTemplateLineCount = sizeof kTemplateLines / sizeof kTemplateLines[0];

static char* field_of(source* src, int line) { return reinterpret_cast<char*>(src) + kTemplateLines[line].offset; }

static void cut_at(char* at, bool* cut) {
  if (at == nullptr) return;
  *at = '\0';
  *cut = true;
}

// An unquoted value is the one word the scan reads: leading blanks and control characters
// (read as blanks) go, and the value ends at the next one; a word that begins with a quote
// would be read as a quoted value.
static void make_one_word(char* value, bool* cut) {
  size_t lead = 0;
  while (value[lead] != '\0' && static_cast<unsigned char>(value[lead]) <= 32) lead++;
  if (lead > 0) {
    memmove(value, value + lead, strlen(value + lead) + 1);
    *cut = true;
  }
  if (value[0] == '"') cut_at(value, cut);
  for (char* p = value; *p != '\0'; p++) {
    if (static_cast<unsigned char>(*p) <= 32) {
      cut_at(p, cut);
      return;
    }
  }
}

// A quoted value ends before its first quote that has no backslash before it, and no backslash
// may stand before the closing quote.
static void make_quotable(char* value, bool* cut) {
  for (char* p = value; *p != '\0'; p++) {
    if (*p == '"' && (p == value || p[-1] != '\\')) {
      cut_at(p, cut);
      break;
    }
  }
  for (size_t n = strlen(value); n > 0 && value[n - 1] == '\\'; n--) cut_at(value + n - 1, cut);
}

// Cuts the value of template line `line` so that the scan reads it back as it stands.
static void make_writable(char* value, int line, bool* cut) {
  for (int later = line + 1; later < kTemplateLineCount; later++)
    cut_at(strstr(value, kTemplateLines[later].keyword), cut);
  if (kTemplateLines[line].quoted)
    make_quotable(value, cut);
  else
    make_one_word(value, cut);
}

// Writes the template; the description is cut first so that it, and its closing quote, lie
// within the scan window.
static bool write_template(FILE* f, source* src, bool* cut) {
  // An empty unquoted value is written as "", which reads back as empty: nothing at all would
  // make the scan take the next line's keyword as the value.
  auto word = [](const char* value) { return value[0] != '\0' ? value : "\"\""; };
  char head[SRC_SCAN_WINDOW + 1];
  int n = snprintf(head, sizeof head,
                   "(:source\n   :version %s\n   :ip-address \"%s\"\n   :ip-name \"%s\"\n   :tcp-port %s\n"
                   "   :database-name \"%s\"\n   :cost %s\n   :cost-unit %s\n   :maintainer \"%s\"\n"
                   "\t:description\n\"",
                   word(src->version), src->ip_address, src->ip_name, word(src->tcp_port), src->database_name,
                   word(src->cost), word(src->cost_unit), src->maintainer);
  if (n < 0 || n >= SRC_SCAN_WINDOW) return false;
  size_t room = static_cast<size_t>(SRC_SCAN_WINDOW - n - 1);
  if (strlen(src->description) > room) cut_at(src->description + room, cut);
  make_writable(src->description, kTemplateLineCount - 1, cut);
  return fprintf(f, "%s%s\"\n);", head, src->description) > 0;
}

void write_source(source* src) {
  char name[SOURCE_FIELD_SIZE + 8];
  format_field(name, sizeof name, "%s.src", src->filename);
  FILE* f = fopen(name, "w");
  if (f == nullptr) {
    char title[SOURCE_FIELD_SIZE + 40];
    format_field(title, sizeof title, "Error opening file '%s' to write.", name);
    WinMessageBox(HWND_DESKTOP, hwndFrame, "Did you specifiy a filename that was too long?", title, 600, MB_OK);
    status_line("%s", title);
    return;
  }
  bool cut = false;
  for (int line = 0; line < kTemplateLineCount - 1; line++) make_writable(field_of(src, line), line, &cut);
  write_template(f, src, &cut);
  fclose(f);
  if (cut) status_line("Saved '%s' with values cut where the file could not hold them.", name);
}

void delete_source(long index, HWND hwnd) {
  if (index < 0 || index >= MAX_SOURCES || sources[index] == nullptr) return;
  // A name that does not fit the confirmation's field would name another file: nothing is removed.
  if (format_field(delfilename, sizeof delfilename, "%s.src", sources[index]->filename) >=
      static_cast<int>(sizeof delfilename))
    return;
  // A dialog closed without either button must not count as an earlier OK.
  delok = 0;
  WinDlgBox(HWND_DESKTOP, hwnd, DlgDelokWP, NULLHANDLE, DLG_DELOK, nullptr);
  if (delok == 0) return;
  remove(delfilename);
  if (sel_source == sources[index]) sel_source = nullptr;
  free_source(sources[index]);
  sources[index] = nullptr;
}

MRESULT EXPENTRY DlgDelokWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      WinSendDlgItemMsg(hwnd, 404, LM_DELETEALL, 0, 0);
      WinSendDlgItemMsg(hwnd, 404, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(delfilename));
      return MRFROMLONG(TRUE);
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case 1:
          delok = 1;
          WinDismissDlg(hwnd, TRUE);
          return 0;
        case 2:
          delok = 0;
          WinDismissDlg(hwnd, TRUE);
          return 0;
      }
      break;
    case WM_CLOSE: WinDestroyWindow(hwnd); return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void compress_sources() {
  for (int i = 0; i < MAX_SOURCES - 1; i++) {
    if (sources[i] != nullptr) continue;
    for (int j = i + 1; j < MAX_SOURCES; j++) {
      if (sources[j] != nullptr) {
        sources[i] = sources[j];
        sources[j] = nullptr;
        break;
      }
    }
  }
}

// ---- the sources in use ---------------------------------------------------------------------------

source* find_nth_selected_source(unsigned short index) {
  unsigned passed = 0;
  for (int i = 0; i < MAX_SOURCES; i++) {
    if (sources[i] == nullptr || sources[i]->selected != 1) continue;
    if (passed == index) return sources[i];
    passed++;
  }
  return nullptr;
}

void unselect_all_sources() {
  for (int i = 0; i < MAX_SOURCES; i++)
    if (sources[i] != nullptr) sources[i]->selected = 0;
}

void unselect_nth_selected_source(unsigned short index) {
  source* src = find_nth_selected_source(index);
  if (src == nullptr) {
    status_line("Error: cannot find %dth source.", static_cast<int>(index));
    return;
  }
  src->selected = 0;
}

void list_selsrc() {
  WinSendMsg(hwndSources, LM_DELETEALL, 0, 0);
  for (int i = 0; i < MAX_SOURCES; i++) {
    if (sources[i] == nullptr || sources[i]->selected != 1) continue;
    WinSendMsg(hwndSources, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(remsrc(sources[i]->filename)));
  }
}

// ---- name helpers ---------------------------------------------------------------------------------

const char* remsrc(const char* buf) {
  static char name[256];
  fs_strlcpy(name, buf, sizeof name);
  char* ext = strstr(name, ".src");
  if (ext == nullptr) ext = strstr(name, ".SRC");
  if (ext == nullptr) return buf;
  *ext = '\0';
  return name;
}

const char* lchars(const char* buf, long numchars) {
  long n = static_cast<long>(strlen(buf));
  if (n < numchars) return buf;
  return buf + (n - numchars);
}
