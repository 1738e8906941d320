// main.cpp: ogle's entry point -- start-up in its order (profile, options, the command line's
// file starting to load, window system and hidden frame, display and loader threads, palette
// manager, first load), the main window's procedure, and shutdown.
#include <cstdlib>
#include <cstring>

#include "viewer/ogle.h"

HAB habMain = 0;
HWND hwndFrame = 0, hwndClient = 0;
HPS hpsClient = 0;
HWND hwndHScroll = 0, hwndVScroll = 0, hwndSysMenu = 0, hwndMenu = 0, hwndMinMax = 0, hwndTitleBar = 0;
LONG cxScreen = 0, cyScreen = 0, cxBorder = 0, cyBorder = 0, cxVBar = 0, cyHBar = 0;

namespace {

HDC hdcClient = 0;
HMQ hmqMain = 0;

BOOL WorkersReady() { return hwndDisplay != NULLHANDLE && hwndLoader != NULLHANDLE; }

// The first load once the loader is there: the file of the command line, or the Open dialog
// for a pattern.
void LoaderReady(HWND hwnd, HWND hwndObject) {
  hwndLoader = hwndObject;
  if (fStartFlags & START_WILDCARD) {
    WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDM_OPEN), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
  } else if (fStartFlags & START_FILE) {
    LoadRequest* preq = MakeLoadRequest(szStartFile);
    if (preq != nullptr) WinPostMsg(hwnd, UM_LOADREQUEST, MPFROMP(preq), 0);
  }
}

// The display thread paints the update rectangle: its corners travel in the message itself.
void PostPaint(HWND hwnd) {
  RECTL rcl;
  BOOL fAny = WinQueryUpdateRect(hwnd, &rcl);
  WinValidateRect(hwnd, nullptr, FALSE);
  if (fAny)
    WinPostMsg(hwndDisplay, UM_PAINTRECT, MPFROM2SHORT(rcl.xLeft, rcl.yBottom), MPFROM2SHORT(rcl.xRight, rcl.yTop));
}

// The frame's placement for the profile: the restore place while minimised or maximised.
void StorePlacement() {
  SWP swp;
  WinQueryWindowPos(hwndFrame, &swp);
  if (fFullScreen) swp = PlacementBeforeFullScreen();
  if (swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE)) {
    swp.x = (SHORT)WinQueryWindowUShort(hwndFrame, QWS_XRESTORE);
    swp.y = (SHORT)WinQueryWindowUShort(hwndFrame, QWS_YRESTORE);
    swp.cx = WinQueryWindowUShort(hwndFrame, QWS_CXRESTORE);
    swp.cy = WinQueryWindowUShort(hwndFrame, QWS_CYRESTORE);
  }
  swp.fl &= SWP_MINIMIZE | SWP_MAXIMIZE;
  swp.hwnd = 0;
  swp.hwndInsertBehind = 0;
  swpWindow = swp;
}

void Destroy() {
  fCancelLoad = TRUE;
  DeleteImageBitmap();
  ReleasePalette();
  StorePlacement();
  FreeCurrentImage();
  WinPostMsg(hwndDisplay, WM_QUIT, 0, 0);
  WinPostMsg(hwndLoader, WM_QUIT, 0, 0);
}

// A click gives the window the focus; in full screen a click on a focused window leaves it.
void Click(HWND hwnd) {
  if (WinQueryFocus(HWND_DESKTOP) != hwnd)
    WinSetFocus(HWND_DESKTOP, hwnd);
  else if (fFullScreen)
    WinPostMsg(hwnd, UM_FULLSCREEN, MPFROMLONG(FALSE), 0);
}

}  // namespace

MRESULT EXPENTRY MainWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PAINT: PostPaint(hwnd); return 0;
    case WM_ERASEBACKGROUND: return MRFROMLONG(FALSE);
    case WM_SIZE: UpdateScrollBars(hwnd, pimgCurrent); return 0;
    case WM_HSCROLL: WinPostMsg(hwndDisplay, UM_HSCROLL, mp1, mp2); return 0;
    case WM_VSCROLL: WinPostMsg(hwndDisplay, UM_VSCROLL, mp1, mp2); return 0;
    case WM_COMMAND: DoCommand(hwnd, SHORT1FROMMP(mp1)); return 0;
    case WM_INITMENU: InitMenu(hwnd, SHORT1FROMMP(mp1), HWNDFROMMP(mp2)); return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN: Click(hwnd); return MRFROMLONG(TRUE);
    case WM_SETFOCUS:
      if (!SHORT1FROMMP(mp2) && fFullScreen && WinQuerySysValue(HWND_DESKTOP, SV_POINTERLEVEL) > 0)
        WinShowPointer(HWND_DESKTOP, TRUE);
      return 0;
    case WM_REALIZEPALETTE: {
      if (!fPalMgrInUse) return 0;
      ULONG cclr = 0;
      if (WinRealizePalette(hwnd, hpsClient, &cclr) > 0) WinInvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_CLOSE:
      if (!WorkersReady()) return 0;
      fCancelLoad = TRUE;
      FillClientBlack();
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_DESTROY: Destroy(); return 0;
    case UM_DISPLAYREADY: hwndDisplay = HWNDFROMMP(mp1); return 0;
    case UM_LOADERREADY: LoaderReady(hwnd, HWNDFROMMP(mp1)); return 0;
    case UM_LOADREQUEST: StartLoad(hwnd, static_cast<LoadRequest*>(PVOIDFROMMP(mp1))); return 0;
    case UM_IMAGELOADED: ImageLoaded(hwnd, static_cast<ImageRecord*>(PVOIDFROMMP(mp1))); return 0;
    case UM_LOADDONE: LoadDone(); return 0;
    case UM_SHOWMESSAGE: ShowMessage(hwnd, LONGFROMMP(mp1), LONGFROMMP(mp2)); return 0;
    case UM_COUNTCOLORS: StartColorCount(static_cast<ImageRecord*>(PVOIDFROMMP(mp1))); return 0;
    case UM_COLORCOUNT: ColorCounted(LONGFROMMP(mp1), LONGFROMMP(mp2)); return 0;
    case UM_ROTATED: AfterRotation(hwnd, static_cast<const ROTATEVIEW*>(PVOIDFROMMP(mp1))); return 0;
    case UM_FULLSCREEN:
      if (mp1 != 0)
        EnterFullScreen(hwnd);
      else
        LeaveFullScreen(hwnd);
      return 0;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

namespace {

BOOL CreateWindows() {
  PmSetResources(OgleResources());
  WinRegisterClass(habMain, "Ogle", MainWndProc, CS_SIZEREDRAW, 0);
  ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_VERTSCROLL |
             FCF_HORZSCROLL | FCF_SHELLPOSITION | FCF_TASKLIST | FCF_NOBYTEALIGN | FCF_ACCELTABLE | FCF_SCREENALIGN |
             FCF_ICON;
  hwndFrame =
      WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "Ogle", "Ogle v1.00", CS_SIZEREDRAW, NULLHANDLE, ID_OGLE, &hwndClient);
  return hwndFrame != NULLHANDLE;
}

void TakeSystemValues() {
  cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  cxBorder = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
  cyBorder = WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER);
  cxVBar = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL) - 1;
  cyHBar = WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL) - 1;
  hwndHScroll = WinWindowFromID(hwndFrame, FID_HORZSCROLL);
  hwndVScroll = WinWindowFromID(hwndFrame, FID_VERTSCROLL);
  hwndSysMenu = WinWindowFromID(hwndFrame, FID_SYSMENU);
  hwndMenu = WinWindowFromID(hwndFrame, FID_MENU);
  hwndMinMax = WinWindowFromID(hwndFrame, FID_MINMAX);
  hwndTitleBar = WinWindowFromID(hwndFrame, FID_TITLEBAR);
  hdcClient = WinOpenWindowDC(hwndClient);
  SIZEL sizl = {0, 0};
  hpsClient = GpiCreatePS(habMain, hdcClient, &sizl, PU_PELS | GPIA_ASSOC);
}

void QueryPaletteManager() {
  LONG caps = 0;
  DevQueryCaps(hdcClient, CAPS_ADDITIONAL_GRAPHICS, 1, &caps);
  fPalMgrAvail = (caps & CAPS_PALETTE_MANAGER) != 0;
  if (!fPalMgrAvail) fPalMgrInUse = FALSE;
  if (!fPalMgrInUse) fSmoothInUse = FALSE;
}

}  // namespace

BOOL OgleStart(int argc, char** argv) {
  ProcessCommandLine(argc, argv);
  StartEarlyLoad();
  habMain = WinInitialize(0);
  hmqMain = WinCreateMsgQueue(habMain, 150);
  if (!CreateWindows()) {
    fCancelLoad = TRUE;
    EndEarlyLoad();
    return FALSE;
  }
  StartDisplayThread();
  StartLoaderThread();
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
  TakeSystemValues();
  QueryPaletteManager();
  if (fStartFlags == 0)
    WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_PLACEEMPTY), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
  return TRUE;
}

void OgleStop() {
  // The worker threads end before the windows go: what they still hand over in messages (a
  // loaded record, a paint request) is released, not lost with the windows, and queued work of
  // the display thread (an adjustment's repaint, say) never draws into a space that is gone.
  StopLoader();
  EndEarlyLoad();
  StopDisplay();
  ReleaseQueuedLoads();
  WinDestroyWindow(hwndFrame);
  GpiDestroyPS(hpsClient);
  DevCloseDC(hdcClient);
  WinDestroyMsgQueue(hmqMain);
  WinTerminate(habMain);
  WriteWindowPlacement();
}

int OgleMain(int argc, char** argv) {
  if (!OgleStart(argc, argv)) return 0;
  QMSG qmsg;
  while (WinGetMsg(habMain, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(habMain, &qmsg);
  OgleStop();
  return 0;
}
