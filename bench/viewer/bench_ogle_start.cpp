// bench_ogle_start.cpp: the time from starting a viewer on a picture to the first frame on the
// screen that shows it, and the viewer's peak memory then -- ogle beside feh, both fitting a
// 12-megapixel JPEG and a 4000 x 3000 GIF into the same 1920 x 1080 screen of a private Xvfb,
// run in alternating pairs (ogle, feh, ogle, feh ...). A frame counts when a point of the
// picture's solid red left half shows red.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/pairs.h"
#include "viewer/profile.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kScreenW = 1920, kScreenH = 1080, kPictureW = 4000, kPictureH = 3000;
constexpr int kProbeX = 300, kProbeY = 540;

std::string gDir;

bool run(const std::string& cmd) { return system(cmd.c_str()) == 0; }

// A PPM whose left half is solid red and whose right half is noise (in few enough colours for
// a GIF when `gif`).
bool writePpm(const std::string& ppm, bool gif) {
  FILE* f = fopen(ppm.c_str(), "wb");
  if (f == nullptr) return false;
  fprintf(f, "P6\n%d %d\n255\n", kPictureW, kPictureH);
  std::mt19937 rng(11);
  std::vector<unsigned char> row((size_t)kPictureW * 3);
  unsigned mask = gif ? 0xe0e080 : 0xffffff;
  for (int y = 0; y < kPictureH; y++) {
    for (int x = 0; x < kPictureW; x++) {
      unsigned v = rng() & mask;
      bool red = x < kPictureW / 2;
      row[3 * x] = red ? 230 : (unsigned char)v;
      row[3 * x + 1] = red ? 20 : (unsigned char)(v >> 8);
      row[3 * x + 2] = red ? 20 : (unsigned char)(v >> 16);
    }
    fwrite(row.data(), 1, row.size(), f);
  }
  fclose(f);
  return true;
}

// The JPEG is a photograph when the system has one (mate-backgrounds), scaled to 4000 x 3000 with
// its left half painted red; otherwise the noise picture.
const char kPhoto[] = "/usr/share/backgrounds/mate/nature/LadyBird.jpg";

bool makePictures() {
  std::string ppm = gDir + "/picture.ppm", jpg = gDir + "/picture.jpg";
  bool photo = access(kPhoto, R_OK) == 0 && run(std::string("convert ") + kPhoto +
                                                " -resize '4000x3000!' \\( -size 2000x3000 xc:'rgb(230,20,20)' \\) " +
                                                "-geometry +0+0 -composite -quality 90 " + jpg + " 2>/dev/null");
  printf("the JPEG: %s\n", photo ? "a photograph with its left half red" : "noise with its left half red");
  return (photo || (writePpm(ppm, false) && run("cjpeg -quality 90 " + ppm + " > " + jpg))) && writePpm(ppm, true) &&
         run("ppmtogif " + ppm + " 2>/dev/null > " + gDir + "/picture.gif");
}

// ogle fits the picture into a frame that covers the screen, without a progress dialog.
void writeProfile() {
  OGLESETTINGS s;
  DefaultSettings(&s);
  s.fStretchToWindow = TRUE;
  s.fSizeWindowToImage = FALSE;
  s.fShowProgress = s.fProgressWhenVisible = FALSE;
  SWP swp{};
  swp.x = 0, swp.y = 0, swp.cx = kScreenW, swp.cy = kScreenH;
  WriteProfileFile((gDir + "/Ogle.INI").c_str(), &s, &swp);
}

pid_t startXvfb(std::string* display) {
  for (int n = 91; n < 120; n++) {
    std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (access(lock.c_str(), F_OK) == 0) continue;
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1), dup2(null, 2);
      std::string d = ":" + std::to_string(n),
                  screen = std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24";
      execlp("Xvfb", "Xvfb", d.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", (char*)nullptr);
      _exit(127);
    }
    *display = ":" + std::to_string(n);
    for (int i = 0; i < 200; i++) {
      if (Display* dpy = XOpenDisplay(display->c_str())) {
        XCloseDisplay(dpy);
        return pid;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  return -1;
}

bool probeIsRed(Display* dpy) {
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), kProbeX, kProbeY, 1, 1, AllPlanes, ZPixmap);
  if (img == nullptr) return false;
  unsigned long p = XGetPixel(img, 0, 0);
  XDestroyImage(img);
  unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
  return r > 180 && g < 90 && b < 90;
}

long peakKiB(pid_t pid) {
  FILE* f = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (f == nullptr) return 0;
  char line[256];
  long kib = 0;
  while (fgets(line, sizeof line, f))
    if (strncmp(line, "VmHWM:", 6) == 0) kib = atol(line + 6);
  fclose(f);
  return kib;
}

struct Result {
  double seconds = -1;
  long kib = 0;
};

// Starts the viewer, waits for its first frame showing the picture (at most 30 s), notes its
// peak memory a moment later, and ends it.
Result timeViewer(Display* dpy, const std::string& display, const std::vector<std::string>& argv) {
  Result res;
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1), dup2(null, 2);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("OGLE_INI", (gDir + "/Ogle.INI").c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  while (Clock::now() - t0 < std::chrono::seconds(30)) {
    if (probeIsRed(dpy)) {
      res.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  res.kib = peakKiB(pid);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // The screen is black again before the next viewer starts.
  for (int i = 0; i < 500 && probeIsRed(dpy); i++) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return res;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7;
  for (int i = 1; i < argc; i++)
    if (strncmp(argv[i], "--rounds=", 9) == 0) rounds = atoi(argv[i] + 9);
  std::string ogle = std::string(BENCH_BUILD_DIR) + "/viewer/ogle";
  if (access(ogle.c_str(), X_OK) != 0 || !run("command -v feh >/dev/null && command -v Xvfb >/dev/null")) {
    printf("bench_ogle_start: needs the built ogle, feh and Xvfb; skipped\n");
    return 0;
  }
  char tmpl[] = "/tmp/bench-ogle-XXXXXX";
  gDir = mkdtemp(tmpl);
  if (!makePictures()) {
    printf("bench_ogle_start: cannot make the pictures (cjpeg, pnmquant, ppmtogif)\n");
    return 1;
  }
  writeProfile();
  std::string display;
  pid_t xvfb = startXvfb(&display);
  if (xvfb < 0) {
    printf("bench_ogle_start: no Xvfb\n");
    return 1;
  }
  Display* dpy = XOpenDisplay(display.c_str());
  printf("first frame showing the picture, fitted into %dx%d, %d alternating pairs (ogle, feh)\n", kScreenW, kScreenH,
         rounds);
  for (const char* kind : {"jpg", "gif"}) {
    std::string file = gDir + "/picture." + kind;
    std::vector<double> ratios, ogleTimes, fehTimes, ogleKiB, fehKiB;
    timeViewer(dpy, display, {ogle, file});  // warm the file cache for both
    for (int r = 0; r < rounds; r++) {
      Result a = timeViewer(dpy, display, {ogle, file});
      Result b = timeViewer(dpy, display, {"feh", "-F", "--hide-pointer", file});
      if (a.seconds <= 0 || b.seconds <= 0) continue;
      ratios.push_back(a.seconds / b.seconds);
      ogleTimes.push_back(a.seconds), fehTimes.push_back(b.seconds);
      ogleKiB.push_back((double)a.kib), fehKiB.push_back((double)b.kib);
    }
    printf("%s %dx%d: ogle %.0f ms, feh %.0f ms (medians); peak memory ogle %.0f MB, feh %.0f MB\n", kind, kPictureW,
           kPictureH, 1000 * median(ogleTimes), 1000 * median(fehTimes), median(ogleKiB) / 1024, median(fehKiB) / 1024);
    bench_pairs::print((std::string("start to first frame, ogle / feh, ") + kind).c_str(), ratios, 1.0);
  }
  XCloseDisplay(dpy);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  run("rm -rf " + gDir);
  return 0;
}
