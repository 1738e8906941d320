// ogle_shots.cpp: writes the screenshots of ogle's dialogs for the documentation -- both
// adjustment dialogs, the image and system information, the about box and the Open dialog --
// as PNG files into the directory given (run it on a real display, e.g. under xvfb-run).
#include <cstdio>
#include <string>

#include "tests/viewerwin/oglewin.h"

namespace {

bool gAllSaved = true;

void save(HWND hwnd, const std::string& dir, const char* name) {
  std::string png = dir + "/" + name;
  if (!PmSaveWindowImage(hwnd, png.c_str())) gAllSaved = false;
  std::printf("%s %s\n", png.c_str(), gAllSaved ? "written" : "FAILED");
}

void press(HWND dlg, USHORT id) {
  WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

// Lets the toolkit lay out and paint what was just shown.
void settle(oglewin::Ogle& run) {
  run.pumpUntil([] { return false; }, 0.4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ogle_shots DIRECTORY\n");
    return 2;
  }
  std::string out = argv[1];
  std::string pic = oglewin::writeJpeg("SUNSET.JPG", 640, 400);
  oglewin::writeBmp24("MOUNTAIN.BMP", 320, 200);
  oglewin::writeBmp8("GREYS.BMP", 256, 64, 256);
  oglewin::Ogle run;
  run.onDialog = [&](HWND dlg, ULONG id) -> ULONG {
    settle(run);
    switch (id) {
      case IDD_RGBBALANCE:
        SetSliderArm(dlg, IDC_RED_SLIDER, 125);
        SetSliderArm(dlg, IDC_BLUE_SLIDER, 85);
        settle(run);
        save(dlg, out, "ogle-rgb-balance.png");
        break;
      case IDD_BRICONSAT:
        SetSliderArm(dlg, IDC_BRIGHT_SLIDER, 110);
        SetSliderArm(dlg, IDC_SAT_SLIDER, 130);
        settle(run);
        save(dlg, out, "ogle-brightness-contrast.png");
        break;
      case IDD_IMAGEINFO: save(dlg, out, "ogle-image-info.png"); break;
      case IDD_SYSINFO: save(dlg, out, "ogle-system-info.png"); break;
      case IDD_ABOUT: save(dlg, out, "ogle-about.png"); break;
      default: return 0;
    }
    press(dlg, id == IDD_RGBBALANCE || id == IDD_BRICONSAT ? DID_CANCELBUTTON : DID_OK);
    return 0;
  };
  run.onFileDialog = [&](HWND dlg, FILEDLG*) {
    settle(run);
    save(dlg, out, "ogle-file-dialog.png");
    press(dlg, DID_CANCEL);
  };
  Settings.fShowProgress = FALSE;
  if (!run.start({pic}) || !oglewin::showing(run, "SUNSET.JPG")) {
    std::fprintf(stderr, "ogle did not show the picture\n");
    return 1;
  }
  run.pumpUntil([] { return oglewin::current()->cTrueColors != 0; }, 20);
  for (USHORT id : {IDM_RGBBALANCE, IDM_BRICONSAT, IDM_IMAGEINFO, IDM_SYSINFO, IDM_ABOUT, IDM_OPEN})
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  run.stop();
  return gAllSaved ? 0 : 1;
}
