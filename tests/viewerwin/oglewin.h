// oglewin.h: the window tests' harness for ogle -- pictures written at test time, the program
// started on a command line in a scratch directory with a profile of its own, the window
// thread's loop run until a condition holds, a responder that records boxes and dialogs, and
// shutdown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "viewer/ogle.h"

namespace oglewin {

// A scratch directory for one test (removed at the end of the process).
std::string scratchDir();

// Pictures: a 24-bit BMP of cx x cy whose pixel (x, y from the top) is (x, y, x + y) as
// blue, green, red; an 8-bit BMP with `colors` grey levels; a JPEG of cx x cy made by the
// system's cjpeg from noisy pixels (slow to decode when large).
std::string writeBmp24(const std::string& name, int cx, int cy);
std::string writeBmp8(const std::string& name, int cx, int cy, int colors);
std::string writeJpeg(const std::string& name, int cx, int cy);

// What the responder saw.
struct Seen {
  ULONG kind;
  ULONG id;
  std::string text;
  ULONG style;
};

struct Ogle {
  std::vector<Seen> seen;
  // Answers: a message box gets `boxAnswer` (0: its first button); a dialog is handed to
  // onDialog, whose result goes back to the window layer (PMR_KEEPRUNNING keeps it running).
  ULONG boxAnswer = 0;
  std::function<ULONG(HWND hwnd, ULONG id)> onDialog;
  // The file dialog is handed to onFileDialog with its record (its result is ignored).
  std::function<void(HWND hwnd, FILEDLG* pfd)> onFileDialog;
  std::string profile;  // the OGLE_INI file

  // Starts ogle with these arguments (after the program name). FALSE when start-up failed.
  bool start(const std::vector<std::string>& args);
  // Runs the window thread until done() holds or the seconds pass; the result of done().
  bool pumpUntil(const std::function<bool()>& done, double seconds = 60);
  // Closes the program as Exit does and waits for its threads.
  void stop();
  // The texts of the message boxes shown so far.
  std::vector<std::string> boxes() const;

  bool started = false;
};

// The frame's title now.
std::string title();
// The current image (or NULL).
inline ImageRecord* current() { return pimgCurrent.load(); }
// TRUE on the palette-managed display (PM_PALETTE_DISPLAY=1).
bool paletteDisplay();
// Runs the window thread until the current image is the file `name` (its name without
// directory) and no progress dialog is up.
bool showing(Ogle& run, const std::string& name);

}  // namespace oglewin
