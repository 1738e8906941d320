// ogle_window_test.cpp: ogle as a person starts it, under the offscreen platform -- a file on
// the command line, a missing one, a chain of three with Stop during the first, Stop and close
// while the command line's file loads, Hide, Fit Image, full screen with a maximised frame, a
// true-colour image's colour count, the window placement written at shutdown, and the palette
// display's quantised image (the suite runs on both displays).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "tests/viewerwin/oglewin.h"
#include "viewer/image/color.h"
#include "viewer/texts.h"

namespace {

using oglewin::current;
using oglewin::Ogle;
using oglewin::paletteDisplay;
using oglewin::showing;

TEST(OgleWindow, AFileOnTheCommandLineIsShownWithItsTitle) {
  std::string file = oglewin::writeBmp8("SUNSET.BMP", 640, 480, 256);
  Ogle run;
  ASSERT_TRUE(run.start({file}));
  ASSERT_TRUE(showing(run, "SUNSET.BMP"));
  EXPECT_TRUE(WinIsWindowVisible(hwndFrame));
  EXPECT_EQ(oglewin::title(), "Ogle - SUNSET.BMP (640x480x256)");
  EXPECT_TRUE(run.boxes().empty());
  run.stop();
}

TEST(OgleWindow, APictureLargerThanTheWindowIsFittedIntoItWhenStretchingIsOn) {
  for (BOOL own : {TRUE, FALSE}) {
    Ogle run;
    run.profile = oglewin::scratchDir() + (own ? "/fit-own.ini" : "/fit.ini");
    OGLESETTINGS s;
    DefaultSettings(&s);
    s.fStretchToWindow = TRUE;
    s.fSizeWindowToImage = FALSE;
    s.fOwnScaling = own;
    SWP swp{};
    swp.x = 50, swp.y = 50, swp.cx = 760, swp.cy = 600;
    ASSERT_TRUE(WriteProfileFile(run.profile.c_str(), &s, &swp));
    ASSERT_TRUE(run.start({oglewin::writeBmp8("fit.bmp", 898, 675, 256)}));
    ASSERT_TRUE(showing(run, "fit.bmp"));
    run.pumpUntil([] { return false; }, getenv("OGLE_TEST_SETTLE") ? 3 : 0.1);
    RECTL rcl;
    WinQueryWindowRect(hwndClient, &rcl);
    EXPECT_FALSE(fHBarShown);  // stretching needs no scroll bars, and the client has their room
    EXPECT_FALSE(fVBarShown);
    SWP frame;
    WinQueryWindowPos(hwndFrame, &frame);
    EXPECT_EQ(rcl.xRight, frame.cx);
    // The picture's grey levels fill the client's middle: something of it is drawn there.
    // (Two points: a grey level of 0 or 255 may fall on either.)
    auto drawnAt = [&](LONG x, LONG y) {
      LONG pel = PmQueryWindowPel(hwndClient, x, y);
      return pel != PM_RGB(255, 255, 255) && pel != PM_RGB(0, 0, 0) && pel >= 0;
    };
    ASSERT_TRUE(run.pumpUntil(
        [&] { return drawnAt(rcl.xRight / 2, rcl.yTop / 2) || drawnAt(rcl.xRight / 2 + 7, rcl.yTop / 2 + 3); }, 5))
        << "own scaling " << own;
    // The picture is as wide as the client (it is wider than high), to its last column.
    EXPECT_TRUE(drawnAt(rcl.xRight - 2, rcl.yTop / 2) || drawnAt(rcl.xRight - 2, rcl.yTop / 2 + 5))
        << "own scaling " << own;
    EXPECT_LT(current()->flScale, 0);  // fitted
    run.stop();
  }
}

TEST(OgleWindow, AMissingFileSaysSoAndShowsTheEmptyFrame) {
  Ogle run;
  ASSERT_TRUE(run.start({oglewin::scratchDir() + "/not-there.gif"}));
  ASSERT_TRUE(run.pumpUntil([&] { return !run.boxes().empty(); }));
  EXPECT_EQ(run.boxes()[0], "Cannot open input file.");
  EXPECT_EQ(run.seen.back().style, MB_WARNING | MB_MOVEABLE);
  EXPECT_TRUE(WinIsWindowVisible(hwndFrame));
  EXPECT_EQ(oglewin::title(), "Ogle v1.00");
  EXPECT_EQ(current(), nullptr);
  run.stop();
}

LoadRequest* chainOf(const std::vector<std::string>& names) {
  LoadRequest *first = nullptr, *last = nullptr;
  for (const std::string& n : names) {
    LoadRequest* r = MakeLoadRequest(n.c_str());
    r->pPrev = last;
    if (last != nullptr)
      last->pNext = r;
    else
      first = r;
    last = r;
  }
  return first;
}

// A responder that presses Stop in the progress dialog once a file is being decoded (its
// progress text has come), and notes that it did.
std::function<ULONG(HWND, ULONG)> stopOnceDecoding(Ogle& run, bool* pfStopped) {
  return [&run, pfStopped](HWND dlg, ULONG id) -> ULONG {
    if (id != IDD_PROGRESS) return 0;
    run.pumpUntil([&] {
      char sz[130] = "";
      WinQueryDlgItemText(dlg, IDC_PROGRESS_TEXT, sizeof sz, sz);
      return sz[0] != '\0';
    });
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_STOP), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    *pfStopped = true;
    return PMR_KEEPRUNNING;
  };
}

TEST(OgleWindow, StopDuringTheFirstOfThreeFilesLoadsTheOtherTwo) {
  std::string big = oglewin::writeJpeg("big.jpg", 4000, 3000);
  ASSERT_FALSE(big.empty());
  std::string a = oglewin::writeBmp24("a.bmp", 30, 20), b = oglewin::writeBmp24("b.bmp", 40, 10);
  Ogle run;
  std::vector<std::string> shown;
  bool stopped = false;
  run.onDialog = stopOnceDecoding(run, &stopped);
  ASSERT_TRUE(run.start({}));
  WinPostMsg(hwndClient, UM_LOADREQUEST, MPFROMP(chainOf({big, a, b})), 0);
  ASSERT_TRUE(showing(run, "b.bmp"));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(current()->bmi.hdr.cx, 40u);
  EXPECT_TRUE(run.boxes().empty());  // a stopped file says nothing
  run.stop();
}

// The command line's file starts loading before the windows exist; the progress dialog that
// comes up meanwhile still reports it and stops it, and closing the program while it loads
// ends it, after which the next start loads its own file.
TEST(OgleWindow, StopAndCloseReachTheCommandLineFileThatLoadsWhileTheWindowsAreMade) {
  std::string big = oglewin::writeJpeg("early.jpg", 4000, 3000);
  ASSERT_FALSE(big.empty());
  bool stopped = false;
  {
    Ogle run;
    run.onDialog = stopOnceDecoding(run, &stopped);
    ASSERT_TRUE(run.start({big}));
    ASSERT_TRUE(run.pumpUntil([] { return WinIsWindowVisible(hwndFrame) && hwndProgress.load() == NULLHANDLE; }));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(current(), nullptr);
    EXPECT_TRUE(run.boxes().empty());
    run.stop();
  }
  {
    Ogle run;
    ASSERT_TRUE(run.start({big}));
    run.stop();  // at once: the load is still running
    EXPECT_EQ(current(), nullptr);
  }
  std::string small = oglewin::writeBmp24("after.bmp", 30, 20);
  Ogle run;
  ASSERT_TRUE(run.start({small}));
  ASSERT_TRUE(showing(run, "after.bmp"));
  EXPECT_EQ(current()->bmi.hdr.cx, 30u);
  run.stop();
}

TEST(OgleWindow, HideClosesTheProgressDialogAndTheLoadGoesOn) {
  std::string big = oglewin::writeJpeg("wide.jpg", 2000, 1500);
  Ogle run;
  run.onDialog = [&](HWND dlg, ULONG id) -> ULONG {
    if (id == IDD_PROGRESS) WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_HIDE), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    return 0;
  };
  ASSERT_TRUE(run.start({big}));
  ASSERT_TRUE(showing(run, "wide.jpg"));
  EXPECT_EQ(current()->bmi.hdr.cx, 2000u);
  EXPECT_EQ(hwndProgress.load(), NULLHANDLE);
  run.stop();
}

// Fit Image (F4) on a frame smaller than its picture: the frame is sized so that the client is
// the picture's size exactly, and with the picture fitting both scroll bars go.
TEST(OgleWindow, FitImageSizesTheClientToThePictureWithoutScrollBars) {
  Ogle run;
  ASSERT_TRUE(run.start({oglewin::writeBmp24("fit.bmp", 500, 300)}));
  ASSERT_TRUE(showing(run, "fit.bmp"));
  WinSetWindowPos(hwndFrame, HWND_TOP, 20, 20, 260, 200, SWP_MOVE | SWP_SIZE);
  PmProcessPending();
  ASSERT_TRUE(fHBarShown && fVBarShown);
  PmPressKey(hwndClient, 0, 0, VK_F4);
  PmProcessPending();
  SWP client;
  WinQueryWindowPos(hwndClient, &client);
  EXPECT_EQ(client.cx, 500);
  EXPECT_EQ(client.cy, 300);
  EXPECT_FALSE(fHBarShown);
  EXPECT_FALSE(fVBarShown);
  run.stop();
}

TEST(OgleWindow, FullScreenFromAMaximisedFrameGivesItBackMaximised) {
  Ogle run;
  ASSERT_TRUE(run.start({oglewin::writeBmp24("p.bmp", 300, 200)}));
  ASSERT_TRUE(showing(run, "p.bmp"));
  WinSetWindowPos(hwndFrame, HWND_TOP, 0, 0, 0, 0, SWP_MAXIMIZE);
  PmProcessPending();
  PmPressKey(hwndClient, 0, 0, VK_F3);  // the accelerator table's Full Screen
  ASSERT_TRUE(run.pumpUntil([] { return fFullScreen != FALSE; }));
  SWP swp;
  WinQueryWindowPos(hwndFrame, &swp);
  EXPECT_EQ(swp.cx, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
  EXPECT_EQ(swp.cy, WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
  EXPECT_EQ(WinWindowFromID(hwndFrame, FID_MENU), NULLHANDLE);  // parked: only the client shows
  SWP client;
  WinQueryWindowPos(hwndClient, &client);
  EXPECT_EQ(client.cy, swp.cy);
  PmPressKey(hwndClient, 0, 0, VK_ESC);
  ASSERT_TRUE(run.pumpUntil([] { return fFullScreen == FALSE; }));
  PmProcessPending();
  WinQueryWindowPos(hwndFrame, &swp);
  EXPECT_TRUE(swp.fl & SWP_MAXIMIZE);
  EXPECT_NE(WinWindowFromID(hwndFrame, FID_MENU), NULLHANDLE);
  run.stop();
}

TEST(OgleWindow, ATrueColourImageCountsItsColoursAndALaterLoadDropsTheOldCount) {
  if (paletteDisplay()) GTEST_SKIP() << "true-colour images are quantised on a palette display";
  std::string big = oglewin::writeJpeg("count.jpg", 3000, 2000);
  std::string small = oglewin::writeBmp24("small.bmp", 16, 8);  // 128 pixels, all different
  Ogle run;
  Settings.fShowProgress = FALSE;
  ASSERT_TRUE(run.start({big}));
  ASSERT_TRUE(run.pumpUntil([] { return current() != nullptr; }));
  IMAGEINFOTEXTS info;
  FormatImageInfo(current(), &info);
  if (current()->cTrueColors == 0) {
    EXPECT_STREQ(info.szColors, "Counting...");
  }
  // The next image arrives before the big one's count: only its own count is ever applied.
  WinPostMsg(hwndClient, UM_LOADREQUEST, MPFROMP(MakeLoadRequest(small.c_str())), 0);
  ASSERT_TRUE(showing(run, "small.bmp"));
  ASSERT_TRUE(run.pumpUntil([] { return current()->cTrueColors != 0; }));
  EXPECT_EQ(current()->cTrueColors, 128u);
  EXPECT_NE(oglewin::title().find("(16x8x128)"), std::string::npos) << oglewin::title();
  run.stop();
}

TEST(OgleWindow, ShutdownWritesTheWindowPlacement) {
  Ogle run;
  ASSERT_TRUE(run.start({oglewin::writeBmp24("place.bmp", 50, 40)}));
  ASSERT_TRUE(showing(run, "place.bmp"));
  WinSetWindowPos(hwndFrame, HWND_TOP, 100, 120, 500, 400, SWP_MOVE | SWP_SIZE);
  PmProcessPending();
  std::string profile = run.profile;
  run.stop();
  OGLESETTINGS set;
  SWP swp;
  EXPECT_TRUE(ReadProfileFile(profile.c_str(), &set, &swp));
  EXPECT_EQ(swp.x, 100);
  EXPECT_EQ(swp.y, 120);
  EXPECT_EQ(swp.cx, 500);
  EXPECT_EQ(swp.cy, 400);
}

TEST(OgleWindow, AJpegOnThePaletteDisplayIsQuantisedAndItsPaletteRealized) {
  Ogle run;
  ASSERT_TRUE(run.start({oglewin::writeJpeg("q.jpg", 320, 240)}));
  ASSERT_TRUE(showing(run, "q.jpg"));
  ImageRecord* p = current();
  if (!paletteDisplay()) {
    EXPECT_EQ(p->bmi.hdr.cBitCount, 24);
    EXPECT_EQ(hpalImage.load(), NULLHANDLE);
    EXPECT_EQ(fPalMgrInUse, FALSE);
  } else {
    EXPECT_EQ(p->bmi.hdr.cBitCount, 8);
    EXPECT_EQ(p->ulColorSpace, COLORSPACE_YCBCR);
    EXPECT_NE(hpalImage.load(), NULLHANDLE);
    EXPECT_EQ(p->cColorsPal, std::min<ULONG>(p->cColors, 236));
    EXPECT_NE(oglewin::title().find("Shades Displayed)"), std::string::npos) << oglewin::title();
    // What the client shows is drawn through the realized palette: every pixel is one of its colours.
    RECTL rcl;
    WinQueryWindowRect(hwndClient, &rcl);
    LONG x = rcl.xRight / 2, y = rcl.yTop / 2;
    ASSERT_TRUE(run.pumpUntil([&] { return PmQueryWindowPel(hwndClient, x, y) != PM_RGB(0, 0, 0); }));
    LONG pel = PmQueryWindowPel(hwndClient, x, y);
    bool inTable = false;
    for (ULONG i = 0; i < p->cColors; i++) {
      const RGB2& c = p->bmi.argbColor[i];
      if (PM_RGB(c.bRed, c.bGreen, c.bBlue) == pel) inTable = true;
    }
    EXPECT_TRUE(inTable);
  }
  run.stop();
}

}  // namespace

namespace {

// The Options dialog, driven as a person would: a box changed, then Cancel or Ok.
void OpenOptions(oglewin::Ogle& run, ULONG idCheck, ULONG idButton) {
  run.onDialog = [=](HWND dlg, ULONG id) -> ULONG {
    if (id != IDD_OPTIONS) return 0;
    WinSendDlgItemMsg(dlg, idCheck, BM_CLICK, 0, 0);
    WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(idButton), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    return 0;
  };
  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_OPTIONS), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

TEST(OgleOptions, CancelLeavesTheSettingsButWritesTheProfileAllTheSame) {
  oglewin::Ogle run;
  ASSERT_TRUE(run.start({}));
  BOOL before = Settings.fShowProgress;
  unlink(run.profile.c_str());
  OpenOptions(run, IDC_OPT_PROGRESS, DID_CANCELBUTTON);
  EXPECT_EQ(Settings.fShowProgress, before);
  OGLESETTINGS written;
  SWP swp;
  EXPECT_TRUE(ReadProfileFile(run.profile.c_str(), &written, &swp));  // written whole
  EXPECT_EQ(written.fShowProgress, before);
  EXPECT_TRUE(run.boxes().empty());
  run.stop();
}

TEST(OgleOptions, IdleLoadingAsksForARestartAndKeepsTheLoadingAsItIs) {
  oglewin::Ogle run;
  ASSERT_TRUE(run.start({}));
  BOOL idleBefore = fIdleInUse;
  OpenOptions(run, IDC_OPT_IDLE, DID_OK);
  ASSERT_TRUE(run.pumpUntil([&] { return !run.boxes().empty(); }));
  EXPECT_EQ(run.boxes()[0],
            "You have changed a setting that cannot be activated while Ogle is running. Please restart Ogle to enable "
            "the new settings.");
  EXPECT_EQ(run.seen.back().style, MB_INFORMATION | MB_MOVEABLE);
  EXPECT_NE(Settings.fIdleLoading, idleBefore);
  EXPECT_EQ(fIdleInUse, idleBefore);
  run.stop();
}

}  // namespace
