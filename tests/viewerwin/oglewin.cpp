// oglewin.cpp: the harness of ogle's window tests.
#include "tests/viewerwin/oglewin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "viewer/texts.h"

namespace oglewin {
namespace {

// Runs ogle inside the test process. start() publishes the test's Ogle object through gRun and
// installs respond() before launching, so requests made during start-up are recorded too.
// pumpUntil() then drives the window loop on the calling thread, while respond() logs requests in
// `seen` and returns the test's answers. stop() drains the quit message and unhooks both. Because
// gRun is one shared pointer, runs must follow one another, not overlap.
struct Scratch {
  std::string dir;
  Scratch() {
    char tmpl[] = "/tmp/oglewin-XXXXXX";
    // mkdtemp fills in the X's of tmpl in place, so tmpl holds the real name on success.
    dir = mkdtemp(tmpl) != nullptr ? tmpl : "/tmp";
  }
  ~Scratch() {
    std::error_code ec;
    // The fallback directory is shared with the whole system, so it must never be removed.
    if (dir != "/tmp") std::filesystem::remove_all(dir, ec);
  }
};

// Low byte first, as BMP files need: 0x1234 is stored as 34 12.
void put16(std::vector<unsigned char>& b, unsigned v) {
  b.push_back((unsigned char)v);
  b.push_back((unsigned char)(v >> 8));
}
void put32(std::vector<unsigned char>& b, unsigned v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}

std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes) {
  std::string path = scratchDir() + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return path;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  return path;
}

// A Windows bitmap file header and info header for cx x cy at `bits` with `colors` entries.
std::vector<unsigned char> bmpHeader(int cx, int cy, int bits, int colors, unsigned cbPixels) {
  std::vector<unsigned char> b;
  // Pixels start after both headers and the 4-byte colour entries: 256 colours give 14 + 40 + 1024
  // = 1078.
  unsigned offBits = 14 + 40 + 4 * colors;
  b.push_back('B');
  b.push_back('M');
  put32(b, offBits + cbPixels);
  put32(b, 0);
  put32(b, offBits);
  put32(b, 40);
  put32(b, (unsigned)cx);
  put32(b, (unsigned)cy);
  put16(b, 1);
  put16(b, (unsigned)bits);
  put32(b, 0);
  put32(b, cbPixels);
  put32(b, 2835);
  put32(b, 2835);
  put32(b, (unsigned)colors);
  put32(b, 0);
  return b;
}

Ogle* gRun = nullptr;

ULONG respond(const PMRESPONSE* pr, PVOID) {
  if (gRun == nullptr) return 0;
  // Recorded before a callback runs, so the callback already finds its own request in `seen`; a
  // null text becomes an empty string.
  gRun->seen.push_back(Seen{pr->kind, pr->id, pr->pszText != nullptr ? pr->pszText : "", pr->style});
  if (pr->kind == PMR_MESSAGEBOX) return gRun->boxAnswer;
  if (pr->kind == PMR_DIALOG && gRun->onDialog) return gRun->onDialog(pr->hwnd, pr->id);
  if (pr->kind == PMR_FILEDLG && gRun->onFileDialog) gRun->onFileDialog(pr->hwnd, static_cast<FILEDLG*>(pr->pData));
  return 0;
}

}  // namespace

std::string scratchDir() {
  // Created on the first call and destroyed at process exit, so all runs in one process share the
  // directory.
  static Scratch s;
  return s.dir;
}

std::string writeBmp24(const std::string& name, int cx, int cy) {
  // BMP rows are padded to a multiple of 4 bytes: cx = 5 gives 15 bytes, rounded up to 16.
  unsigned stride = ((unsigned)cx * 3 + 3) & ~3u;
  std::vector<unsigned char> b = bmpHeader(cx, cy, 24, 0, stride * (unsigned)cy);
  for (int row = cy - 1; row >= 0; row--) {  // bottom row first
    for (int x = 0; x < cx; x++) {
      b.push_back((unsigned char)x);
      b.push_back((unsigned char)row);
      b.push_back((unsigned char)(x + row));
    }
    for (unsigned p = (unsigned)cx * 3; p < stride; p++) b.push_back(0);
  }
  return writeFile(name, b);
}

std::string writeBmp8(const std::string& name, int cx, int cy, int colors) {
  unsigned stride = ((unsigned)cx + 3) & ~3u;
  std::vector<unsigned char> b = bmpHeader(cx, cy, 8, colors, stride * (unsigned)cy);
  for (int i = 0; i < colors; i++) {
    // Spreads the greys evenly from 0 to 255: 4 colours give 0, 85, 170, 255. The single-colour
    // case avoids dividing by zero.
    unsigned char g = (unsigned char)(colors > 1 ? i * 255 / (colors - 1) : 0);
    b.push_back(g);
    b.push_back(g);
    b.push_back(g);
    b.push_back(0);
  }
  // Rows are stored bottom first, so `row` counts from the bottom here, unlike in writeBmp24.
  for (int row = 0; row < cy; row++) {
    for (int x = 0; x < cx; x++) b.push_back((unsigned char)((x + row) % colors));
    for (unsigned p = (unsigned)cx; p < stride; p++) b.push_back(0);
  }
  return writeFile(name, b);
}

std::string writeJpeg(const std::string& name, int cx, int cy) {
  std::vector<unsigned char> ppm;
  std::string head = "P6\n" + std::to_string(cx) + " " + std::to_string(cy) + "\n255\n";
  ppm.assign(head.begin(), head.end());
  // The fixed seed gives the same pixels on every run.
  std::mt19937 rng(7);
  for (long i = 0; i < (long)cx * cy; i++) {
    unsigned v = rng();
    ppm.push_back((unsigned char)(((i % cx) & 0xff) ^ (v & 0x1f)));
    ppm.push_back((unsigned char)((i / cx) ^ ((v >> 8) & 0x1f)));
    ppm.push_back((unsigned char)(v >> 16));
  }
  std::string src = writeFile(name + ".ppm", ppm);
  std::string out = scratchDir() + "/" + name;
  std::string cmd = "cjpeg -quality 90 '" + src + "' > '" + out + "'";
  // An empty string tells the caller that no JPEG was made.
  if (system(cmd.c_str()) != 0) return std::string();
  unlink(src.c_str());
  return out;
}

bool Ogle::start(const std::vector<std::string>& args) {
  gRun = this;
  PmSetResponder(respond, nullptr);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no display wanted unless one is named
  if (profile.empty()) profile = scratchDir() + "/Ogle.INI";
  setenv("OGLE_INI", profile.c_str(), 1);
  // Static because argv points into these strings, which must outlive this call; the program name
  // is inserted before any pointer is taken.
  static std::vector<std::string> keep;
  keep = args;
  keep.insert(keep.begin(), "ogle");
  static std::vector<char*> argv;
  argv.clear();
  for (std::string& a : keep) argv.push_back(a.data());
  argv.push_back(nullptr);
  started = OgleStart((int)keep.size(), argv.data()) != FALSE;
  // If the windows do not appear in time this returns false with `started` still true, so stop()
  // still shuts the program down.
  return started && pumpUntil([] { return hwndDisplay != NULLHANDLE && hwndLoader != NULLHANDLE; });
}

bool Ogle::pumpUntil(const std::function<bool()>& done, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tested before the deadline, so one already true succeeds even with zero
  // seconds.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    if (PmProcessPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void Ogle::stop() {
  if (!started) return;
  WinPostMsg(hwndClient, WM_CLOSE, 0, 0);
  QMSG q;
  // Only peeks, leaving WM_QUIT queued; the call after the wait takes it off, so it cannot linger
  // into a later run.
  pumpUntil([&] { return WinPeekMsg(habMain, &q, NULLHANDLE, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE; });
  WinPeekMsg(habMain, &q, NULLHANDLE, WM_QUIT, WM_QUIT, PM_REMOVE);
  OgleStop();
  started = false;
  PmSetResponder(nullptr, nullptr);
  gRun = nullptr;
}

std::vector<std::string> Ogle::boxes() const {
  std::vector<std::string> out;
  for (const Seen& s : seen)
    if (s.kind == PMR_MESSAGEBOX) out.push_back(s.text);
  return out;
}

bool paletteDisplay() {
  LONG caps = 0;
  DevQueryCaps(NULLHANDLE, CAPS_ADDITIONAL_GRAPHICS, 1, &caps);
  return (caps & CAPS_PALETTE_MANAGER) != 0;
}

bool showing(Ogle& run, const std::string& name) {
  return run.pumpUntil([&] {
    // Read afresh on each pass, since the current image can change while messages are processed.
    ImageRecord* p = current();
    return p != nullptr && name == NameWithoutDirectory(p->szFileName) && hwndProgress == NULLHANDLE;
  });
}

std::string title() {
  char sz[400] = "";
  WinQueryWindowText(hwndFrame, sizeof sz, sz);
  return sz;
}

}  // namespace oglewin
