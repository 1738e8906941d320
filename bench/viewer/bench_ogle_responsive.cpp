// bench_ogle_responsive.cpp: whether ogle's window thread keeps answering while a 12-megapixel
// JPEG loads -- the latency of a message posted to a window of the window thread, and of a
// repaint asked for from another thread, every 5 ms, idle and during the load (p50, p99, max).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "viewer/ogle.h"

namespace {

using Clock = std::chrono::steady_clock;
// Set once at the start of main, before any probe thread runs; now() gives milliseconds counted
// from here.
Clock::time_point gBase;
double now() { return std::chrono::duration<double, std::milli>(Clock::now() - gBase).count(); }

std::mutex gLock;
std::vector<double> gPosted, gPainted;  // latencies in ms
// Time in ms of the repaint request still waiting for its WM_PAINT, or -1 when there is none. The
// probe thread sets it and the window procedure takes it back.
std::atomic<double> gPaintAsked{-1};

MRESULT EXPENTRY ProbeWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER + 1) {
    // The send time travels in the message as whole microseconds: 12.345 ms is posted as 12345 and
    // divided back here.
    double sent = (double)LONGFROMMP(mp1) / 1000.0;
    std::lock_guard<std::mutex> g(gLock);
    gPosted.push_back(now() - sent);
    return 0;
  }
  if (msg == WM_PAINT) {
    RECTL r;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
    WinFillRect(hps, &r, CLR_DARKGRAY);
    WinEndPaint(hps);
    // Taking the time and resetting it in one step gives one sample per request; a paint the probe
    // did not ask for finds -1 and adds nothing.
    double asked = gPaintAsked.exchange(-1);
    if (asked >= 0) {
      std::lock_guard<std::mutex> g(gLock);
      gPainted.push_back(now() - asked);
    }
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void report(const char* phase) {
  std::lock_guard<std::mutex> g(gLock);
  for (auto* v : {&gPosted, &gPainted}) {
    std::sort(v->begin(), v->end());
    // Must come before the quantiles, since size() - 1 would wrap around on an empty list.
    if (v->empty()) continue;
    // Rounds the rank down: with 200 samples, p99 is 0.99 * 199 = 197.01, so element 197 of the
    // sorted list.
    auto at = [&](double q) { return (*v)[std::min(v->size() - 1, (size_t)(q * (double)(v->size() - 1)))]; };
    printf("%-6s %-8s latency: p50 %.2f ms, p99 %.2f ms, max %.2f ms over %zu\n", phase,
           v == &gPosted ? "message" : "repaint", at(0.5), at(0.99), v->back(), v->size());
  }
  gPosted.clear();
  gPainted.clear();
}

// Posts a probe message and asks for a repaint every 5 ms until told to stop.
std::atomic<bool> gProbing{false};

void probe(HWND hwnd, std::atomic<bool>* stop) {
  gProbing = true;
  while (!*stop) {
    WinPostMsg(hwnd, WM_USER + 1, MPFROMLONG((LONG)(now() * 1000)), 0);
    // One request at a time, because a second would overwrite the first one's start time. The time
    // is stored before the invalidation so that the paint cannot arrive ahead of it.
    if (gPaintAsked.load() < 0) {
      gPaintAsked = now();
      WinInvalidateRect(hwnd, nullptr, FALSE);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  gProbing = false;
}

// Dispatches the main thread's messages until done() holds or ms have passed, sleeping briefly
// when the queue is empty. done() is tested only between messages, so one slow dispatch can
// overrun the limit.
void runFor(double ms, const std::function<bool()>& done) {
  double end = now() + ms;
  QMSG q;
  while (now() < end && !done()) {
    if (WinPeekMsg(habMain, &q, NULLHANDLE, 0, 0, PM_REMOVE))
      WinDispatchMsg(habMain, &q);
    else
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// Ends the probe thread; the window thread answers its last repaint request meanwhile.
void endProbe(std::thread& t, std::atomic<bool>* stop) {
  *stop = true;
  // A bare join would stop dispatching while the probe finishes its last round.
  runFor(2000, [] { return !gProbing.load(); });
  t.join();
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  gBase = Clock::now();
  char tmpl[] = "/tmp/bench-resp-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string ppm = dir + "/p.ppm", jpg = dir + "/p.jpg";
  FILE* f = fopen(ppm.c_str(), "wb");
  fprintf(f, "P6\n4000 3000\n255\n");
  std::mt19937 rng(5);
  std::vector<unsigned char> row(12000);
  for (int y = 0; y < 3000; y++) {
    for (auto& b : row) b = (unsigned char)rng();
    fwrite(row.data(), 1, row.size(), f);
  }
  fclose(f);
  if (system(("cjpeg -quality 90 " + ppm + " > " + jpg).c_str()) != 0) return 1;
  setenv("OGLE_INI", (dir + "/Ogle.INI").c_str(), 1);
  char prog[] = "ogle";
  char* argv[] = {prog, nullptr};
  if (!OgleStart(1, argv)) return 1;
  runFor(2000, [] { return hwndDisplay != NULLHANDLE && hwndLoader != NULLHANDLE; });
  WinRegisterClass(habMain, "bench.probe", ProbeWP, 0, 0);
  HWND hwnd =
      WinCreateWindow(HWND_DESKTOP, "bench.probe", "", WS_VISIBLE, 0, 0, 64, 64, 0, HWND_TOP, 1, nullptr, nullptr);
  runFor(200, [] { return false; });
  {
    std::lock_guard<std::mutex> g(gLock);
    gPosted.clear(), gPainted.clear();
  }
  std::atomic<bool> stop{false};
  std::thread t(probe, hwnd, &stop);
  runFor(1000, [] { return false; });
  endProbe(t, &stop);
  // Lets probe messages still queued arrive, so that they count in this phase and not the next.
  runFor(100, [] { return false; });
  report("idle");
  // Left at true, it would end the second probe before its first message.
  stop = false;
  std::thread t2(probe, hwnd, &stop);
  double t0 = now();
  WinPostMsg(hwndClient, UM_LOADREQUEST, MPFROMP(MakeLoadRequest(jpg.c_str())), 0);
  runFor(60000, [] { return pimgCurrent.load() != nullptr && hwndProgress == NULLHANDLE; });
  // Taken before the probe is ended, so that wait is not counted as loading time.
  double loaded = now() - t0;
  endProbe(t2, &stop);
  runFor(100, [] { return false; });
  printf("the 4000x3000 JPEG loaded and shown in %.0f ms, with the progress dialog up\n", loaded);
  report("during");
  WinDestroyWindow(hwnd);
  WinPostMsg(hwndClient, WM_CLOSE, 0, 0);
  QMSG q;
  // Only peeks for WM_QUIT, leaving it queued; the test runs before each message is removed.
  runFor(5000, [&] { return WinPeekMsg(habMain, &q, NULLHANDLE, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE; });
  OgleStop();
  system(("rm -rf " + dir).c_str());
  return 0;
}
