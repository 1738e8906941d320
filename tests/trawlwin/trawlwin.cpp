// trawlwin.cpp: the fixture of trawl's window tests: window system, weir with its databases,
// a working directory per test, the responder that records message boxes, and list helpers.
#include "trawlwin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Shared between the responder callback, which fills it, and the tests, which read it and set its
// handler. SetUp replaces it, so nothing recorded in one test reaches the next.
responder_log responder;
// One server and one data directory serve all tests of the suite. A pid that is not above zero
// means weir is not running, and SetUp then fails each test.
weir_process TrawlWindow::weir = {0, 0, -1};
std::string TrawlWindow::data_dir;

namespace {

// Answers for the user. A message box is recorded and gets box_answer; a dialog is recorded by id
// even without a handler, and the handler, if set, presses its buttons. Null texts become empty
// strings, as a std::string can't be made from null.
ULONG respond(const PMRESPONSE* r, PVOID) {
  if (r->kind == PMR_MESSAGEBOX) {
    responder.boxes.push_back(
        seen_box{r->pszText ? r->pszText : "", r->pszTitle ? r->pszTitle : "", r->style, r->id, r->hwnd, r->hwndOwner});
    return responder.box_answer;
  }
  if (r->kind == PMR_DIALOG) {
    responder.dialogs.push_back(r->id);
    if (responder.on_dialog) responder.on_dialog(r->hwnd, r->id);
  }
  return 0;
}

// mkdtemp writes the final name into its argument, so it gets a writable copy with the closing
// zero added. Links are resolved because tests compare full paths with those trawl reports.
// Returns an empty string if no directory could be made.
std::string make_temp_dir(const char* stem) {
  std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) return "";
  char real[PATH_MAX];
  return realpath(buf.data(), real) ? real : buf.data();
}

// The databases: alpha and beta hold the word zebra a known number of times per document; alpha
// also holds a long text about walruses that is fetched in three pieces.
void write_databases(const std::string& dir) {
  // The first line of each file is the headline the tests expect. The zebra counts, 3 and 1 in
  // alpha, 2 and 1 in beta, go into the expected scores, so a changed text needs a changed test.
  std::filesystem::create_directories(dir + "/alpha");
  std::filesystem::create_directories(dir + "/beta");
  TrawlWindowFiles::write(dir + "/alpha/almond.txt", "Almond harvest log\nThe almond trees bloomed early.\n");
  TrawlWindowFiles::write(dir + "/alpha/apple.txt",
                          "Apple orchard notes\nA zebra crossed the orchard; the zebra ate apples; one more zebra.\n");
  TrawlWindowFiles::write(dir + "/alpha/avocado.txt", "Avocado ripening table\nOne zebra stood near the trees.\n");
  TrawlWindowFiles::write(dir + "/alpha/walrus.txt", TrawlWindowFiles::big_document());
  TrawlWindowFiles::write(dir + "/beta/banana.txt", "Banana shipping list\nThe zebra and a second zebra shared.\n");
  TrawlWindowFiles::write(dir + "/beta/berry.txt", "Berry picking guide\nA zebra likes berries.\n");
}

}  // namespace

std::string TrawlWindowFiles::big_document() {
  std::string text = "Walrus field report\n";
  // The lines are numbered so that a lost, repeated or swapped piece changes the text. The loop
  // stops at or beyond the wanted size.
  for (int n = 0; text.size() < BIG_DOCUMENT_SIZE; n++) {
    char line[64];
    snprintf(line, sizeof line, "walrus %05d rests on the ice floe\n", n);
    text += line;
  }
  // Cuts to one byte less than the size and adds a newline, so the length is exact and the text
  // still ends in a full line.
  text.resize(BIG_DOCUMENT_SIZE - 1);
  text += '\n';
  return text;
}

void TrawlWindowFiles::write(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// A file that can't be opened gives an empty string, not an error.
std::string TrawlWindowFiles::read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void TrawlWindow::SetUpTestSuite() {
  static bool started = false;
  // Suite setup can run again in one process, as when tests are repeated. The window system is
  // started just once, but data and server are made anew each time.
  if (!started) {
    hab = WinInitialize(0);
    hmq = WinCreateMsgQueue(hab, 0);
    started = true;
  }
  // The databases must be on disk before weir starts, since it is given their paths.
  data_dir = make_temp_dir("trawlwin-data");
  write_databases(data_dir);
  if (!start_weir(
          {"--db", "alpha=" + data_dir + "/alpha", "--db", "beta=" + data_dir + "/beta", "--directory", "servers"},
          &weir))
    weir.pid = 0;
}

void TrawlWindow::TearDownTestSuite() {
  // The server is stopped before its data is removed. The error code form of remove_all reports
  // failure without throwing.
  stop_weir(&weir);
  std::error_code ec;
  std::filesystem::remove_all(data_dir, ec);
}

// Needs a running weir, as its port goes into the text. The name is not checked: nosuch describes
// a database that weir was not given.
std::string TrawlWindow::src_text(const std::string& db) {
  char text[512];
  snprintf(text, sizeof text,
           "(:source\n   :version 3\n   :ip-address \"127.0.0.1\"\n   :ip-name \"\"\n   :tcp-port %d\n"
           "   :database-name \"%s\"\n   :cost 0.00\n   :cost-unit :free\n   :maintainer \"tests\"\n"
           "\t:description\n\"The %s database of the window tests.\"\n);",
           weir.port, db.c_str(), db.c_str());
  return text;
}

void TrawlWindow::SetUp() {
  ASSERT_NE(hab, NULLHANDLE) << "the window system did not start";
  ASSERT_GT(weir.pid, 0) << "weir did not start";
  responder = responder_log();
  char cwd[PATH_MAX];
  old_dir = getcwd(cwd, sizeof cwd) ? cwd : ".";
  work_dir = make_temp_dir("trawlwin");
  ASSERT_FALSE(work_dir.empty());
  // The relative file names below depend on this change of directory.
  ASSERT_EQ(chdir(work_dir.c_str()), 0);
  for (const char* db : {"alpha", "beta", "servers", "nosuch"}) write_file(std::string(db) + ".src", src_text(db));
  write_file("notes.txt", "not a source\n");
  write_file("viewers.txt", " TEXT trawl-standin-viewer\n none none\n none none\n none none\n none none\n none none\n");
  std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + work_dir + "/viewer-args.tmp\"\nmv \"" + work_dir +
                       "/viewer-args.tmp\" \"" + work_dir + "/viewer-args.txt\"\n";
  write_file("trawl-standin-viewer", script);
  chmod("trawl-standin-viewer", 0755);
  const char* path = getenv("PATH");
  old_path = path ? path : "/usr/bin:/bin";
  setenv("PATH", (work_dir + ":" + old_path).c_str(), 1);
  // Set before the main window is created, so that boxes shown during its creation are recorded
  // too.
  PmSetResponder(respond, nullptr);
  ASSERT_NE(create_main_window(), NULLHANDLE);
  WinSetWindowPos(hwndFrame, HWND_TOP, 0, 0, 800, 600, SWP_SIZE | SWP_MOVE);
  PmProcessPending();
}

void TrawlWindow::TearDown() {
  destroy_main_window();
  PmProcessPending();
  free_sources();
  // Makes the next test read its own directory instead of counting the sources as loaded.
  sources_loaded = 0;
  responder.on_dialog = nullptr;
  setenv("PATH", old_path.c_str(), 1);
  // Leaves the working directory before it is deleted. The checks for empty names matter because
  // TearDown also runs when SetUp gave up early.
  if (!old_dir.empty() && chdir(old_dir.c_str()) != 0) perror("chdir");
  std::error_code ec;
  if (!work_dir.empty()) std::filesystem::remove_all(work_dir, ec);
}

void TrawlWindow::command(USHORT cmd) {
  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(cmd), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

std::vector<std::string> TrawlWindow::lines(HWND list) {
  std::vector<std::string> out;
  // A dialog that is not open reads as an empty list.
  if (list == NULLHANDLE) return out;
  LONG count = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
  for (LONG i = 0; i < count; i++) {
    char text[512];
    text[0] = '\0';
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
    out.push_back(text);
  }
  return out;
}

void TrawlWindow::select_line(HWND list, int index) {
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(index), MPFROMLONG(TRUE));
}

HWND TrawlWindow::known_sources_list() {
  return hwndSourceList == NULLHANDLE ? NULLHANDLE : WinWindowFromID(hwndSourceList, IDL_SOURCELIST);
}

// Selects by position in the list as it was read at the start. A name that is not in it is skipped
// silently, so a misspelt one shows only in the caller's checks.
void TrawlWindow::use_sources(const std::vector<std::string>& names) {
  command(IDM_LISTSOURCES);
  std::vector<std::string> known = lines(known_sources_list());
  for (const std::string& name : names) {
    for (size_t i = 0; i < known.size(); i++) {
      if (known[i] != name) continue;
      select_line(known_sources_list(), static_cast<int>(i));
      command(IDM_USESOURCE);
    }
  }
}

void TrawlWindow::set_query(const char* text) { WinSetWindowText(hwndQuery, text); }

std::string TrawlWindow::read_file(const std::string& path) { return TrawlWindowFiles::read(path); }

void TrawlWindow::write_file(const std::string& path, const std::string& content) {
  TrawlWindowFiles::write(path, content);
}

std::vector<std::string> TrawlWindow::viewer_arguments() {
  std::string path = work_dir + "/viewer-args.txt";
  // Waits at most 500 x 10 ms, 5 seconds. If the viewer never ran, the file reads as empty and the
  // result has no lines, which fails the caller's comparison.
  for (int i = 0; i < 500 && access(path.c_str(), F_OK) != 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<std::string> args;
  std::istringstream in(read_file(path));
  for (std::string line; std::getline(in, line);) args.push_back(line);
  return args;
}
