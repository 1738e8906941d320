// commands.cpp: the main window's commands -- the menu enabling on WM_INITMENU, the command
// table, Reopen, Delete and closing the image, and the information and about dialogs.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "viewer/texts.h"
#include "viewer/ogle.h"

namespace {

// Turns menu, key and posted command numbers into actions on pimgCurrent. DoCommand sends scroll
// keys to ScrollKey, runs file, dialog and frame commands on the spot, and posts flips, mirrors,
// turns and scrolling to hwndDisplay, so that the display thread does them. Delete ends in
// CloseImage, which posts IDM_RESETVIEW back through DoCommand to bring bars and colours in line
// with the empty view. InitMenu greys the items that need an image, and the handlers check for one
// again themselves.
const char kClipboard[] = "Clipboard";

// The items of each submenu that need an image.
const USHORT kWithImage[] = {IDM_REOPEN,    IDM_DELETE,    IDM_FLIP,       IDM_MIRROR,   IDM_ROTATECW,
                             IDM_ROTATECCW, IDM_BRICONSAT, IDM_RGBBALANCE, IDM_NEGATIVE, IDM_FULLSCREEN,
                             IDM_FITIMAGE,  IDM_REFRESH,   IDM_IMAGEINFO};

void ErrorBox(HWND hwnd, PCSZ pszText) { WinMessageBox(HWND_DESKTOP, hwnd, pszText, nullptr, 0, MB_ERROR | MB_OK); }

void Reopen(HWND hwnd) {
  ImageRecord* pimg = pimgCurrent;
  if (pimg == nullptr) return;
  // A pasted image bears this marker in place of a path, so there is no file to load again.
  if (strcmp(pimg->szFileName, kClipboard) == 0) {
    ErrorBox(hwnd, "Cannot reopen an image that has been pasted from the clipboard");
    return;
  }
  // A null request posts nothing and the image shown stays as it is.
  LoadRequest* preq = MakeLoadRequest(pimg->szFileName);
  if (preq != nullptr) WinPostMsg(hwnd, UM_LOADREQUEST, MPFROMP(preq), 0);
}

// The image goes first; the posted IDM_RESETVIEW then runs ResetView in a later message, with
// pimgCurrent already empty.
void CloseImage(HWND hwnd) {
  FreeCurrentImage();
  FillClientBlack();
  WinSetWindowText(hwndFrame, OGLE_TITLE);
  WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDM_RESETVIEW), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
}

void DeleteCurrentImage(HWND hwnd) {
  ImageRecord* pimg = pimgCurrent;
  if (pimg == nullptr) return;
  if (strcmp(pimg->szFileName, kClipboard) == 0) {
    ErrorBox(hwnd, "Cannot delete an image that has been pasted from the clipboard");
    return;
  }
  // MB_DEFBUTTON2 makes No the default, so a stray Enter deletes nothing.
  ULONG answer =
      WinMessageBox(HWND_DESKTOP, hwnd, "Do you really want to remove the currently displayed image from the disk?",
                    "Warning!", 0, MB_YESNO | MB_WARNING | MB_DEFBUTTON2);
  if (answer != MBID_YES) return;
  // The file is removed before the image is closed: when unlink fails, the image stays on the
  // screen.
  if (unlink(pimg->szFileName) != 0) {
    ErrorBox(hwnd, "Cannot remove image file");
    return;
  }
  CloseImage(hwnd);
}

// Command 3103: the view without changes of the image (after Delete, say).
void ResetView(HWND hwnd) {
  // Without an image UpdateScrollBars works with a size of 0 by 0.
  UpdateScrollBars(hwnd, pimgCurrent);
  FillClientBlack();
  RealizeImagePalette();
  WinInvalidateRect(hwnd, nullptr, FALSE);
}

void FitImage() {
  if (fFullScreen) return;
  SizeFrameToImage(hwndFrame, pimgCurrent, FrameFitFlags(FRAME_FIT_IMAGE, &Settings));
}

void TogglePointer() {
  if (!fFullScreen) return;
  // SV_POINTERLEVEL is 0 while the pointer shows and counts the hide calls otherwise. At 0 this
  // hides it; above 0 it takes back one hide call.
  WinShowPointer(HWND_DESKTOP, WinQuerySysValue(HWND_DESKTOP, SV_POINTERLEVEL) != 0 ? TRUE : FALSE);
}

void ScrollKey(HWND hwnd, USHORT idCmd) {
  BOOL fVertical = FALSE;
  USHORT usCmd = 0;
  // Command numbers in the scroll range that stand for no scroll key end here.
  if (!ScrollKeyCommand(idCmd, &fVertical, &usCmd)) return;
  // The second half of mp2 carries the SB_ code and the first half the slider position, here 0,
  // which is how ScrollImage unpacks them.
  WinPostMsg(hwndDisplay, fVertical ? UM_VSCROLL : UM_HSCROLL, 0, MPFROM2SHORT(0, usCmd));
  (void)hwnd;
}

// ---- information dialogs ------------------------------------------------------------------------

MRESULT EXPENTRY ImageInfoDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    ImageRecord* pimg = pimgCurrent;
    if (pimg != nullptr) {
      IMAGEINFOTEXTS t;
      FormatImageInfo(pimg, &t);
      const char* texts[] = {t.szFileName, t.szFileSize,   t.szFormat, t.szImageSize,
                             t.szDataSize, t.szColorSpace, t.szColors};
      // The text fields have consecutive ids in the order of the array: 170 is the file name, 171
      // the file size, up to 176 for the colours. A new text has to keep that order.
      for (ULONG i = 0; i < 7; i++) WinSetDlgItemText(hwnd, 170 + i, texts[i]);
    }
    // FALSE tells the dialog manager that the focus was not set here.
    return MRFROMLONG(FALSE);
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void SetThousands(HWND hwnd, ULONG id, unsigned long long value) {
  char sz[40];
  WinSetDlgItemText(hwnd, id, FormatThousands(value, sz, sizeof sz));
}

MRESULT EXPENTRY SysInfoDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    char sz[40];
    snprintf(sz, sizeof sz, "%u", (unsigned)WinQueryVersion(habMain));
    WinSetDlgItemText(hwnd, 160, sz);
    // The real amount: more than 32 bits hold on this platform.
    SetThousands(hwnd, 161, PmQueryPhysicalMemory());
    // Reading from index 0 for CAPS_COUNT entries lets the CAPS_ constants index the array
    // directly.
    LONG caps[CAPS_COUNT] = {};
    DevQueryCaps(NULLHANDLE, 0, CAPS_COUNT, caps);
    SetThousands(hwnd, 162, (ULONG)caps[CAPS_WIDTH]);
    SetThousands(hwnd, 163, (ULONG)caps[CAPS_HEIGHT]);
    WinSetDlgItemText(hwnd, 164, (caps[CAPS_ADDITIONAL_GRAPHICS] & CAPS_PALETTE_MANAGER) ? "Yes" : "No");
    SetThousands(hwnd, 165, (ULONG)caps[CAPS_COLORS]);
    SetThousands(hwnd, 166, (ULONG)caps[CAPS_PHYS_COLORS]);
    return MRFROMLONG(FALSE);
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void InitMenu(HWND, USHORT, HWND hwndMenuWnd) {
  // Only the MIA_DISABLED bit is in the mask, so checks and other attributes of an item survive.
  // With an image the bit is set to 0, without one to MIA_DISABLED.
  BOOL fImage = pimgCurrent != nullptr;
  for (USHORT id : kWithImage)
    WinSendMsg(hwndMenuWnd, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
               MPFROM2SHORT(MIA_DISABLED, fImage ? 0 : MIA_DISABLED));
}

void DoCommand(HWND hwnd, USHORT idCmd) {
  BOOL fImage = pimgCurrent != nullptr;
  if (idCmd >= IDM_SCROLLFIRST && idCmd <= IDM_SCROLLLAST) {
    ScrollKey(hwnd, idCmd);
    return;
  }
  switch (idCmd) {
    case IDM_OPEN: OpenFileDialog(hwnd); break;
    case IDM_REOPEN: Reopen(hwnd); break;
    case IDM_DELETE: DeleteCurrentImage(hwnd); break;
    case IDM_EXIT: WinPostMsg(hwnd, WM_CLOSE, 0, 0); break;
    case IDM_FLIP:
      if (fImage) WinPostMsg(hwndDisplay, UM_FLIP, 0, 0);
      break;
    case IDM_MIRROR:
      if (fImage) WinPostMsg(hwndDisplay, UM_MIRROR, 0, 0);
      break;
    case IDM_ROTATECW:
      if (fImage) WinPostMsg(hwndDisplay, UM_ROTATECW, 0, 0);
      break;
    case IDM_ROTATECCW:
      if (fImage) WinPostMsg(hwndDisplay, UM_ROTATECCW, 0, 0);
      break;
    case IDM_NEGATIVE:
      if (fImage) ToggleNegative();
      break;
    case IDM_RGBBALANCE:
      if (fImage) AdjustmentDialog(IDD_RGBBALANCE);
      break;
    case IDM_BRICONSAT:
      if (fImage) AdjustmentDialog(IDD_BRICONSAT);
      break;
    case IDM_FULLSCREEN:
      // Leaving full screen must stay possible when the image has gone meanwhile; entering needs
      // one.
      if (fImage || fFullScreen) WinPostMsg(hwnd, UM_FULLSCREEN, MPFROMLONG(!fFullScreen), 0);
      break;
    case IDM_REFRESH: WinInvalidateRect(hwnd, nullptr, FALSE); break;
    case IDM_RESETVIEW: ResetView(hwnd); break;
    case IDM_ESCAPE:
      if (fFullScreen) WinPostMsg(hwnd, UM_FULLSCREEN, MPFROMLONG(FALSE), 0);
      break;
    case IDM_FITIMAGE: FitImage(); break;
    case IDM_OPTIONS: ShowOptions(hwnd); break;
    case IDM_ABOUT: WinDlgBox(HWND_DESKTOP, hwnd, WinDefDlgProc, NULLHANDLE, IDD_ABOUT, nullptr); break;
    case IDM_SYSINFO: WinDlgBox(HWND_DESKTOP, hwnd, SysInfoDlgProc, NULLHANDLE, IDD_SYSINFO, nullptr); break;
    case IDM_IMAGEINFO: WinDlgBox(HWND_DESKTOP, hwnd, ImageInfoDlgProc, NULLHANDLE, IDD_IMAGEINFO, nullptr); break;
    case IDM_POINTER: TogglePointer(); break;
    // A null image makes SizeFrameToImage work with a size of 0 by 0.
    case IDM_PLACEEMPTY: SizeFrameToImage(hwndFrame, nullptr, FrameFitFlags(FRAME_START_EMPTY, &Settings)); break;
    default: break;
  }
}
