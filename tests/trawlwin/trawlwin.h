// trawlwin.h: the fixture of trawl's window tests: the window system once per process, a weir
// server with three small databases and a directory of servers, and per test a fresh working
// directory with .src files, viewers.txt and a stand-in viewer, and the main window itself.
// The test responder records every message box and answers boxes and dialogs as a test says.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/globals.h"
#include "client/resource.h"
#include "client/trawl.h"
#include "tests/support/weirproc.h"

// The size of the fixture's long document, fetched in three pieces.
constexpr size_t BIG_DOCUMENT_SIZE = 25000;

// Files of the fixture.
struct TrawlWindowFiles {
  static std::string big_document();  // alpha/walrus.txt
  static void write(const std::string& path, const std::string& content);
  static std::string read(const std::string& path);
};

// One message box as the responder saw it.
struct seen_box {
  std::string text;
  std::string title;
  ULONG style;
  ULONG id;
  HWND parent;
  HWND owner;
};

// What the responder saw and how it answers: message boxes with `box_answer`; a modal dialog is
// handed to `on_dialog` (when empty it is left up and the window layer dismisses it).
struct responder_log {
  std::vector<seen_box> boxes;
  std::vector<ULONG> dialogs;
  ULONG box_answer = MBID_OK;
  std::function<void(HWND, ULONG)> on_dialog;
};
extern responder_log responder;

class TrawlWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Sends command `cmd` to the client window as the menu would.
  static void command(USHORT cmd);
  // The lines of a list box, top first.
  static std::vector<std::string> lines(HWND list);
  static void select_line(HWND list, int index);
  // The Known Sources list (list 201 of the open dialog), or NULLHANDLE.
  static HWND known_sources_list();
  // Lists the sources, puts the named ones in use (each by its Known Sources line) and types `query`.
  void use_sources(const std::vector<std::string>& names);
  static void set_query(const char* text);

  static std::string read_file(const std::string& path);
  static void write_file(const std::string& path, const std::string& content);
  // Waits (up to a few seconds) until the stand-in viewer has written its arguments; its lines.
  std::vector<std::string> viewer_arguments();
  // A .src file of the template pointing at the test's weir, database `db`.
  static std::string src_text(const std::string& db);

  static weir_process weir;
  static std::string data_dir;  // the databases weir serves
  std::string work_dir;         // this test's current directory
  std::string old_dir;
  std::string old_path;
};
