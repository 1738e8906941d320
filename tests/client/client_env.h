// client_env.h: what the client's logic tests share: a fixture that runs each test in a fresh
// temporary directory (the client's files are relative to the current directory), small file
// helpers, the main window the logic writes its lines to, a responder that answers and records
// message boxes and dialogs, and a weir server started on loopback for the session tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pm/pm.h"
#include "tests/support/weirproc.h"

// A message box or dialog the responder saw.
struct seen_box {
  unsigned long kind;  // PMR_MESSAGEBOX or PMR_DIALOG
  std::string text;
  std::string title;
  unsigned long id;
  unsigned long style;
  std::vector<std::string> list;  // a dialog's list box `dialog_list_id`, when it has one
};

// How the responder answers dialogs: the button it presses (DID_OK, DID_CANCEL), or 0 to leave
// the dialog to its own devices (it is then dismissed with DID_ERROR).
extern unsigned long dialog_button;
// Runs on a dialog before the button is pressed (fills fields, looks at them).
extern std::function<void(HWND dialog, unsigned long id)> dialog_hook;
extern unsigned long dialog_list_id;
extern std::vector<seen_box> seen_boxes;

// The lines of a list box, top first.
std::vector<std::string> list_lines(HWND list);
void select_line(HWND list, long index);

// Creates the window side once per test program (window system, queue, the main window with its
// lists, the responder); the state of the client is reset by ClientTest.
void ensure_main_window();

// Runs each test in a temporary directory of its own.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  const std::string& dir() const { return dir_; }
  static void write_file(const std::string& name, const std::string& content);
  static std::string read_file(const std::string& name);

 private:
  std::string dir_;
  std::string old_dir_;
};

// A test that drives the client's logic: the main window exists, its lists are empty, the
// source table, the answers and the responder's record are cleared; everything is released at
// the end so that the sanitizer run sees no leak.
class ClientTest : public InTempDir {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Writes a .src file for database `db` on 127.0.0.1:port in the template the client writes.
void write_src_file(const std::string& name, int port, const std::string& db);
