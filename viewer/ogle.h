// ogle.h: what the viewer's windows share -- its private window messages, resource and
// command ids, the windows and threads, the current image and display state, and the
// functions each part of the program offers the others.
#pragma once

#include <atomic>

#include "pm/pm.h"
#include "viewer/image/imagerec.h"
#include "viewer/image/loader.h"
#include "viewer/layout.h"
#include "viewer/profile.h"

// ---- private messages (WM_USER is 0x1000) --------------------------------------------------------

// To the display window.
inline constexpr ULONG UM_PAINTRECT = 0x1002;  // the RECTL to paint: mp1 (xLeft, yBottom), mp2 (xRight, yTop)
inline constexpr ULONG UM_HSCROLL = 0x1003;    // mp2 the scroll notification's second parameter
inline constexpr ULONG UM_VSCROLL = 0x1004;
inline constexpr ULONG UM_REPAINT = 0x1007;  // paint the whole client
inline constexpr ULONG UM_ROTATECCW = 0x100A;
inline constexpr ULONG UM_ROTATECW = 0x100B;
inline constexpr ULONG UM_MIRROR = 0x100C;
inline constexpr ULONG UM_FLIP = 0x100D;
inline constexpr ULONG UM_APPLYADJUST = 0x100E;  // mp1 the adjustment table (freed there), mp2 saturation
inline constexpr ULONG UM_FREERECORD = 0x100F;   // mp1 a record no longer current, freed once the
                                                 // display thread has finished what it was doing
// To the main window.
inline constexpr ULONG UM_DISPLAYREADY = 0x1014;  // mp1 the display window
inline constexpr ULONG UM_LOADERREADY = 0x1015;   // mp1 the loader window (sent)
inline constexpr ULONG UM_IMAGELOADED = 0x1018;   // mp1 the new ImageRecord or NULL
inline constexpr ULONG UM_LOADREQUEST = 0x1019;   // mp1 the first LoadRequest of a chain
inline constexpr ULONG UM_LOADDONE = 0x101A;
inline constexpr ULONG UM_SHOWMESSAGE = 0x1020;  // mp1 message id (0: the last error), mp2 MB_* style
inline constexpr ULONG UM_COUNTCOLORS = 0x1023;  // mp1 the ImageRecord just shown
inline constexpr ULONG UM_COLORCOUNT = 0x1024;   // mp1 the count, mp2 the counting job it came from
inline constexpr ULONG UM_FULLSCREEN = 0x1032;   // mp1 TRUE to enter, FALSE to leave
inline constexpr ULONG UM_ROTATED = 0x1033;      // mp1 a ROTATEVIEW: refit, bars and the kept view (sent)
// To the loader window.
inline constexpr ULONG UM_LOADFILES = 0x1017;  // mp1 the first LoadRequest of a chain, or NULL
// To the progress dialog.
inline constexpr ULONG UM_PROGRESSTEXT = 0x101E;  // mp1 the text's message id
inline constexpr ULONG UM_PROGRESSPERCENT = 0x101F;
// To the adjustment dialogs.
inline constexpr ULONG UM_CLOSEADJUST = 0x1021;
inline constexpr ULONG UM_RESETADJUST = 0x1022;

// ---- resources and commands ----------------------------------------------------------------------

inline constexpr ULONG ID_OGLE = 1;     // frame resources: menu, accelerators, icon
inline constexpr ULONG IDB_ABOUT = 12;  // the about box's picture
inline constexpr ULONG IDD_ABOUT = 1001, IDD_OPTIONS = 1002, IDD_PROGRESS = 1003, IDD_RGBBALANCE = 1004,
                       IDD_BRICONSAT = 1005, IDD_SYSINFO = 1006, IDD_IMAGEINFO = 1007;
enum : USHORT {
  IDM_FILE = 1000,
  IDM_OPEN = 1100,
  IDM_REOPEN = 1200,
  IDM_DELETE = 1600,
  IDM_EXIT = 1700,
  IDM_EDIT = 2000,
  IDM_FLIP = 2101,
  IDM_MIRROR = 2102,
  IDM_ROTATECW = 2104,
  IDM_ROTATECCW = 2105,
  IDM_NEGATIVE = 2510,
  IDM_RGBBALANCE = 2520,
  IDM_BRICONSAT = 2530,
  IDM_VIEW = 3000,
  IDM_FULLSCREEN = 3100,
  IDM_REFRESH = 3102,
  IDM_RESETVIEW = 3103,
  IDM_ESCAPE = 3104,
  IDM_FITIMAGE = 3200,
  IDM_OPTIONS = 3300,
  IDM_HELP = 4000,
  IDM_ABOUT = 4100,
  IDM_SYSINFO = 4200,
  IDM_IMAGEINFO = 4300,
  IDM_POINTER = 8000,
  IDM_SCROLLFIRST = 8101,
  IDM_SCROLLLAST = 8116,
  IDM_PLACEEMPTY = 9000,
};
// Dialog controls.
enum : ULONG {
  DID_CANCELBUTTON = 4,
  DID_STOP = 4,
  DID_RESET = 5,
  DID_DEFAULT = 3,
  DID_HIDE = 7,
  IDC_PROGRESS_SLIDER = 101,
  IDC_PROGRESS_TEXT = 102,
  IDC_OPT_NORMAL = 241,
  IDC_OPT_AUTOFS = 242,
  IDC_OPT_PROGRESS = 245,
  IDC_OPT_PALMAN = 280,
  IDC_OPT_SMOOTH = 281,
  IDC_OPT_OWNSCALE = 290,
  IDC_OPT_IDLE = 291,
  IDC_RED_SLIDER = 180,
  IDC_GREEN_SLIDER = 181,
  IDC_BLUE_SLIDER = 182,
  IDC_RED_ENTRY = 183,
  IDC_GREEN_ENTRY = 184,
  IDC_BLUE_ENTRY = 185,
  IDC_BRIGHT_SLIDER = 186,
  IDC_BRIGHT_ENTRY = 187,
  IDC_CONTRAST_SLIDER = 188,
  IDC_CONTRAST_ENTRY = 189,
  IDC_SAT_SLIDER = 190,
  IDC_SAT_ENTRY = 191,
};
// The program's resources (menus, accelerators, dialogs, message table, icon), complete after the
// first call.
const PMRESOURCES* OgleResources();

// ---- windows, threads and the shared state ------------------------------------------------------

extern HAB habMain;
extern HWND hwndFrame, hwndClient;
extern std::atomic<HWND> hwndDisplay, hwndLoader, hwndProgress;
extern HPS hpsClient;
extern HWND hwndHScroll, hwndVScroll, hwndSysMenu, hwndMenu, hwndMinMax, hwndTitleBar;
extern LONG cxScreen, cyScreen, cxBorder, cyBorder, cxVBar, cyHBar;

// The current image: replaced and freed by the main thread only (the loading pipeline);
// the display thread and the dialogs read it.
extern std::atomic<ImageRecord*> pimgCurrent;
extern std::atomic<BOOL> fCancelLoad;

// Display state.
extern std::atomic<HBITMAP> hbmImage;
extern std::atomic<HPAL> hpalImage;
extern BOOL fPaletteSelected, fPalMgrAvail;
extern LONG cPaletteAnimation;
extern LONG sHScrollPos, sHScrollMax, sVScrollPos, sVScrollMax;
extern BOOL fHBarShown, fVBarShown, fFullScreen, fFsTransition;
extern float flLastTitleScale;

// ---- the parts ----------------------------------------------------------------------------------

// main.cpp: start-up and shutdown. OgleMain is the whole program: OgleStart (start-up up to
// the first load), the message loop until WM_QUIT, OgleStop (shutdown).
int OgleMain(int argc, char** argv);
BOOL OgleStart(int argc, char** argv);
void OgleStop();
MRESULT EXPENTRY MainWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// options.cpp: the Options dialog.
void ShowOptions(HWND hwndOwner);

// loadpipe.cpp: load requests, the loader thread, the progress dialog, the colour counter and
// messages by id.
struct LoadRequest {
  LoadRequest* pPrev;
  LoadRequest* pNext;
  char szName[CCH_OGLE_PATH];
};
LoadRequest* MakeLoadRequest(const char* pszName);
void FreeLoadChain(LoadRequest* preq);
// The file of the command line starts loading at once, before the windows exist; the loader's
// first request for it takes the result. EndEarlyLoad (shutdown) waits for it and frees it when
// it was never taken.
void StartEarlyLoad();
void EndEarlyLoad();
void StartLoaderThread();
void StartLoad(HWND hwnd, LoadRequest* preq);             // UM_LOADREQUEST
void ImageLoaded(HWND hwnd, ImageRecord* pimg);           // UM_IMAGELOADED
void LoadDone();                                          // UM_LOADDONE
void StartColorCount(ImageRecord* pimg);                  // UM_COUNTCOLORS
void ColorCounted(ULONG cColors, ULONG ulJob);            // UM_COLORCOUNT
void ShowMessage(HWND hwnd, ULONG idMsg, ULONG flStyle);  // UM_SHOWMESSAGE
void FreeCurrentImage();
// Shutdown: the loader thread ends (what it finishes meanwhile is freed), and the records and
// chains still queued for the main window are released.
void StopLoader();
void ReleaseQueuedLoads();
BOOL EXPENTRY ProgressCallback(ULONG ulDone, ULONG ulTotal, ULONG idText);
// Sets up a slider: arm position (0: not set), shaft-breadth multiplier (0: unchanged), small and
// large tick spacing and size, detent spacing (0: none), first scale value and spacing (0: no
// texts), the suffix of the first and last text, and the font.
void ConfigureSlider(HWND hwndDlg, ULONG idSlider, LONG lArm, LONG lBreadth, LONG lSmallEvery, LONG lSmallSize,
                     LONG lLargeEvery, LONG lLargeSize, LONG lDetentEvery, LONG lFirstValue, LONG lTextEvery,
                     PCSZ pszSuffix, PCSZ pszFont);
// Moves a slider's arm to increment lArm.
void SetSliderArm(HWND hwndDlg, ULONG idSlider, LONG lArm);

// display.cpp: the display thread and its painting, scrolling and palette and bitmap handling.
void StartDisplayThread();
void StopDisplay();  // shutdown: the display thread ends
void UpdateScrollBars(HWND hwnd, const ImageRecord* pimg);
void SizeFrameToImage(HWND hwnd, const ImageRecord* pimg, ULONG fl);
void CreateImagePalette();
void DeleteImagePalette();
void RealizeImagePalette();
void CreateImageBitmap();
void DeleteImageBitmap();
void ReleasePalette();
void UpdateTitle(const ImageRecord* pimg);
void FillClientBlack();
// The steps after a new image became current.
void ShowNewImage(HWND hwnd, ImageRecord* pimg);
void EnterFullScreen(HWND hwnd);
void LeaveFullScreen(HWND hwnd);
// Where the frame was before full screen (its minimised or maximised bit in fl): what the
// profile keeps when ogle ends in full screen.
SWP PlacementBeforeFullScreen();

// adjust.cpp: adjustments and transforms -- the display thread's part (UM_APPLYADJUST and the
// four transforms; other messages go to WinDefWindowProc) and the main thread's.
MRESULT DisplayAdjustProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
struct ROTATEVIEW {
  double fx, fy;  // the part of the image the view showed, kept across a quarter turn
};
void AfterRotation(HWND hwnd, const ROTATEVIEW* pview);  // UM_ROTATED, main thread
BOOL BuildAdjustmentTable(ImageRecord* pimg);
void ToggleNegative();

// commands.cpp: the menu commands.
void DoCommand(HWND hwnd, USHORT idCmd);
// filedlg.cpp: the Open dialog with its type filter; the chosen files load as one chain.
void OpenFileDialog(HWND hwnd);
extern HWND hwndFileDlg;        // the file dialog while it is open
extern char szFilterText[260];  // the file-name field's text that filters the list
// adjustdlg.cpp: the RGB Balance (1004) and Brightness/Contrast/Saturation (1005) dialogs.
void AdjustmentDialog(ULONG idDlg);
extern HWND hwndRgbBalance, hwndBriConSat;  // the open dialogs, or none
void CloseAdjustmentDialogs();              // UM_CLOSEADJUST to the open ones
void ResetAdjustmentDialogs();              // UM_RESETADJUST to the open ones
void InitMenu(HWND hwnd, USHORT idMenu, HWND hwndMenuWnd);
