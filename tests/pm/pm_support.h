// pm_support.h: shared pieces of the window-layer tests -- the one-time start of the window
// system, a recording window procedure, a fixture with a recording window, and a responder that
// records what it was asked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pm/pm.h"

namespace pmtest {

// Starts the window system and the test thread's queue once; returns the anchor block.
HAB start();

// One message as a procedure saw it.
struct Seen {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
};
// Messages recorded by RecordWP (cleared by the fixtures).
extern std::vector<Seen> seen;
// Records every message, then hands it to WinDefWindowProc.
MRESULT EXPENTRY RecordWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The recorded messages with number `msg`.
std::vector<Seen> seenOf(ULONG msg);

// A registered class "pmtest.record" with RecordWP, and a visible top-level window of it.
HWND makeRecordWindow(LONG cx = 300, LONG cy = 200);

// A fixture with a visible recording window `hwnd` of 400 by 300 (destroyed afterwards) and no
// messages recorded yet.
class WithRecordWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    start();
    PmProcessPending();
    hwnd = makeRecordWindow(400, 300);
    ASSERT_NE(hwnd, NULLHANDLE);
    seen.clear();
  }
  void TearDown() override {
    if (WinIsWindow(0, hwnd)) WinDestroyWindow(hwnd);
    PmProcessPending();
  }
  HWND hwnd = 0;
};

// What the recording responder was asked.
struct Asked {
  ULONG kind;
  HWND hwnd;
  HWND owner;
  ULONG id;
  std::string text;
  std::string title;
  ULONG style;
};
struct Recorder {
  std::vector<Asked> asked;
  ULONG answer = 0;  // for message boxes
  void (*onDialog)(HWND hwnd, ULONG id) = nullptr;
};
// Installs a responder that records into `r` (and runs r->onDialog for dialogs).
void installRecorder(Recorder* r);

}  // namespace pmtest
