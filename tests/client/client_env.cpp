// client_env.cpp: the temporary-directory fixture, the window side and responder, and the weir
// child process of the client's logic tests.
#include "tests/client/client_env.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/globals.h"
#include "client/trawl.h"
#include "pm/responder.h"

// Runs client tests against a real main window with nobody at the screen, each test in its own
// temporary directory. A responder installed with the window answers message boxes and dialogs and
// logs each in seen_boxes, which a test reads afterwards. Tests steer dialogs beforehand through
// dialog_button, dialog_hook and dialog_list_id. The window is created once and then reused, so
// the fixture resets the client's global state both before and after each test.
unsigned long dialog_button = DID_CANCEL;
std::function<void(HWND dialog, unsigned long id)> dialog_hook;
unsigned long dialog_list_id = 404;
std::vector<seen_box> seen_boxes;

namespace {

ULONG respond(const PMRESPONSE* pr, PVOID) {
  if (pr->kind != PMR_MESSAGEBOX && pr->kind != PMR_DIALOG) return 0;
  seen_boxes.push_back(seen_box{pr->kind,
                                pr->pszText != nullptr ? pr->pszText : "",
                                pr->pszTitle != nullptr ? pr->pszTitle : "",
                                pr->id,
                                pr->style,
                                {}});
  if (pr->kind == PMR_MESSAGEBOX) return MBID_OK;
  HWND list = WinWindowFromID(pr->hwnd, dialog_list_id);
  // Read before the hook and button run, since either may change the list or end the dialog.
  if (list != NULLHANDLE) seen_boxes.back().list = list_lines(list);
  if (dialog_hook) dialog_hook(pr->hwnd, pr->id);
  // Tested after the hook, so a hook can still choose the button; 0 presses none.
  if (dialog_button != 0)
    WinSendMsg(pr->hwnd, WM_COMMAND, MPFROMSHORT(dialog_button), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  return 0;
}

}  // namespace

std::vector<std::string> list_lines(HWND list) {
  std::vector<std::string> lines;
  long count = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
  for (long i = 0; i < count; i++) {
    // Starts empty, so a query that writes nothing yields an empty line.
    char text[2048] = "";
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
    lines.push_back(text);
  }
  return lines;
}

void select_line(HWND list, long index) {
  if (index < 0)
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMLONG(FALSE));
  else
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(index), MPFROMLONG(TRUE));
}

void ensure_main_window() {
  if (hwndFrame != NULLHANDLE) return;
  // The final 0 keeps a platform already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  hab = WinInitialize(0);
  hmq = WinCreateMsgQueue(hab, 0);
  // Installed before the window exists, so a box raised during creation is answered too.
  PmSetResponder(respond, nullptr);
  ASSERT_NE(create_main_window(), NULLHANDLE);
}

void InTempDir::SetUp() {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  old_dir_ = cwd;
  // mkdtemp replaces the six X's in place, hence the writable string.
  std::string pattern = std::filesystem::temp_directory_path().string() + "/trawl-logic-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  // Resolves symbolic links, so dir_ matches what getcwd reports.
  dir_ = std::filesystem::canonical(pattern).string();
  ASSERT_EQ(chdir(dir_.c_str()), 0);
}

void InTempDir::TearDown() {
  if (!old_dir_.empty()) {
    EXPECT_EQ(chdir(old_dir_.c_str()), 0);
  }
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

void InTempDir::write_file(const std::string& name, const std::string& content) {
  std::ofstream out(name, std::ios::binary);
  out << content;
}

// A missing file reads as an empty string, the same as an empty one.
std::string InTempDir::read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

static void reset_client() {
  free_sources();
  free_responses();
  init_responses();
  sources_loaded = 0;
  message_length = MESSAGE_BUFFER_ROOM;
  if (hwndSourceList != NULLHANDLE) WinSendMsg(hwndSourceList, WM_CLOSE, 0, 0);
  // Handles messages still queued before the lists and the log are emptied, so their effects don't
  // leak into the next test.
  PmProcessPending();
  for (HWND list : {hwndStatus, hwndResults, hwndDocuments, hwndSources}) WinSendMsg(list, LM_DELETEALL, 0, 0);
  WinSetWindowText(hwndQuery, "");
  load_viewers();
  seen_boxes.clear();
  dialog_button = DID_CANCEL;
  dialog_hook = nullptr;
}

void ClientTest::SetUp() {
  InTempDir::SetUp();
  ensure_main_window();
  reset_client();
}

void ClientTest::TearDown() {
  // Runs while the temporary directory still exists and is current.
  reset_client();
  InTempDir::TearDown();
}

void write_src_file(const std::string& name, int port, const std::string& db) {
  std::ofstream out(name + ".src");
  out << "(:source\n   :version 3\n   :ip-address \"127.0.0.1\"\n   :ip-name \"127.0.0.1\"\n   :tcp-port " << port
      << "\n   :database-name \"" << db << "\"\n   :cost 0.00\n   :cost-unit :free\n   :maintainer \"test\"\n"
      << "\t:description\n\"The " << db << " database.\"\n);";
}
