// ogle's display arithmetic, without windows: the painting plan of an update rectangle
// (fit or actual size, centring, clipping, source rectangle, scale), the own scaler's
// pixels, scroll commands and keys, the scroll-bar decision and the frame fitting.
#pragma once

#include <cstddef>

#include "pm/pmctl.h"
#include "pm/pmdef.h"
#include "viewer/image/imagerec.h"
#include "viewer/profile.h"

// The keyboard's own scroll commands, beside the scroll bar's SB_LINEUP ... SB_ENDSCROLL.
inline constexpr USHORT SB_PIXELBACK = 0x11;
inline constexpr USHORT SB_PIXELON = 0x12;
inline constexpr USHORT SB_TOSTART = 0x13;
inline constexpr USHORT SB_TOEND = 0x14;

// SizeFrameToImage's flags.
inline constexpr ULONG SFI_SIZE = 1;  // size the frame so that the client fits the image
inline constexpr ULONG SFI_KEEPONSCREEN = 2;
inline constexpr ULONG SFI_TOPLEFT = 4;  // move to the screen's top-left corner
inline constexpr ULONG SFI_SHOW = 8;
inline constexpr ULONG SFI_UNMAXIMIZE = 16;  // a maximised frame gets this size to restore to
inline constexpr ULONG SFI_ASPECT = 32;      // keep the aspect ratio inside the client area

// ---- painting ------------------------------------------------------------------------------------

// What PaintImageRect knows when it paints one update rectangle.
struct PAINTINPUT {
  ULONG cx, cy;             // the image, 0 x 0 without one (or without its bitmap)
  LONG cxClient, cyClient;  // W x H
  BOOL fStretch;            // fStretchToWindow
  BOOL fMinimized;          // the frame is minimised: always fitted, flScale kept
  BOOL fCenter;             // fCenterImage
  BOOL fHBarShown, fVBarShown;
  LONG lHScrollPos, lVScrollPos;
  RECTL rclUpdate;
};

// What to do for it. Without fDraw only the black fill (when fFillBlack) is done.
struct PAINTPLAN {
  BOOL fFillBlack;  // fill the update rectangle black first
  BOOL fFit;        // stretched (DBM_STRETCH or the own scaler), else unscaled
  BOOL fSetScale;   // store flScale in the record
  float flScale;    // 0 actual size, -s fitted (0 when s is exactly 1)
  double s;         // the fitted scale
  LONG xo, yo;      // window point p shows image point p + (xo, yo) (scaled when fitted)
  LONG dw, dh;      // the drawing's size in the window
  BOOL fDraw;       // some of the image is inside the update rectangle
  RECTL rclDest;    // where it goes in the window, inside the update rectangle
  RECTL rclSrc;     // the image pixels drawn there (unscaled: the same size)
};

void PlanPaint(const PAINTINPUT* pin, PAINTPLAN* pplan);

// The own scaler's temporary bitmap data for an 8-bit image: dw x dh pixels (rows padded
// to 4 bytes, bottom row first), column i from source column xLeft + i * cw / dw, row j
// from source row yBottom + j * ch / dh. NULL when memory is short, a size is 0, the
// image is not 8-bit or the source rectangle is not inside it. The caller frees it.
PBYTE OwnScalePixels(const ImageRecord* pimg, const RECTL* prclSrc, LONG dw, LONG dh);

// ---- scrolling -----------------------------------------------------------------------------------

enum SCROLLRESULT {
  SCROLL_NOTHING,  // SB_ENDSCROLL: nothing happens
  SCROLL_ALARM,    // past an end or without the bar: the warning alarm, distance 0
  SCROLL_MOVE,     // *plNew is the bar's new position; the distance is old - new
};

// The new position for a scroll command. lPage is the client width (height for the
// vertical bar), sTrack the position in the parameter's low word.
SCROLLRESULT ScrollPosition(BOOL fBarShown, USHORT usCmd, LONG lPos, LONG lMin, LONG lMax, LONG lPage, SHORT sTrack,
                            LONG* plNew);

// The bar and command of a scrolling key's accelerator command (8101 to 8116); FALSE for
// any other command.
BOOL ScrollKeyCommand(ULONG idCmd, BOOL* pfVertical, USHORT* pusCmd);

// ---- scroll bars ---------------------------------------------------------------------------------

struct SCROLLBARINPUT {
  LONG iw, ih;              // the image, 0 x 0 without one
  LONG cxClient, cyClient;  // W x H now
  BOOL fStretch;
  BOOL fHBarShown, fVBarShown;
  LONG cxVBar, cyHBar;  // bar sizes minus 1
  BOOL fFsTransition;
  LONG lHScrollPos, lHScrollMax, lVScrollPos, lVScrollMax;
};

struct SCROLLBARPLAN {
  BOOL tH, tV;                                              // toggle the bar (attach a hidden one, detach a shown one)
  BOOL fSetH, fSetV;                                        // the bar will be shown: set range, position and thumb
  LONG lHScrollPos, lHScrollMax, lVScrollPos, lVScrollMax;  // unchanged unless set
  LONG cxVisible, cyVisible;                                // thumb sizes: this much of iw (ih) is visible
};

void PlanScrollBars(const SCROLLBARINPUT* pin, SCROLLBARPLAN* pplan);

// ---- frame fitting -------------------------------------------------------------------------------

// What SizeFrameToImage knows once the frame is restored from minimised or maximised.
struct FRAMEFITINPUT {
  ULONG fl;                 // SFI_ flags
  LONG iw, ih;              // the image, 0 x 0 without one
  LONG x, y, cx, cy;        // the frame now (a maximised one: its restore rectangle)
  LONG cxClient, cyClient;  // the client now (SFI_ASPECT)
  LONG cxDecor, cyDecor;    // frame size minus client size, without scroll bars
  LONG cxScreen, cyScreen;
  LONG cxBorder, cyBorder;  // sizing border
  LONG cxVBar, cyHBar;
  BOOL fStretch;
};

struct FRAMEFIT {
  LONG x, y, cx, cy;  // the frame's new position and size
};

void FitFrame(const FRAMEFITINPUT* pin, FRAMEFIT* pfit);

// SizeFrameToImage's flags for each caller from the settings. FRAME_AFTER_ROTATE gives 0
// when fRefitAfterRotate is off (the client is then only invalidated).
enum FRAMECALLER { FRAME_NEW_IMAGE, FRAME_START_EMPTY, FRAME_FIT_IMAGE, FRAME_AFTER_ROTATE };
ULONG FrameFitFlags(FRAMECALLER caller, const OGLESETTINGS* pset);
