// display.cpp: the display window -- the display thread that does all painting and scrolling,
// PaintImageRect with the own scaler, the scroll bars, fitting the frame to the image, the
// image's palette and bitmap, full screen and the title.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "viewer/texts.h"
#include "viewer/ogle.h"

// Paints and scrolls the current image on a thread of its own, while the frame, bars, palette and
// full screen are handled by functions that other threads call. Messages to hwndDisplay reach
// DisplayWndProc, which paints through PaintImageRect and leaves adjustments and transforms to
// DisplayAdjustProc. Scroll positions, bar flags, Settings and pimgCurrent are shared by both
// sides; the bitmap and palette handles are atomic, since one thread may replace them while
// another reads. A new image passes through ShowNewImage: frame, bars, palette, bitmap, title,
// then a repaint. StartDisplayThread must come first and StopDisplay last.
std::atomic<HWND> hwndDisplay{0};
std::atomic<HBITMAP> hbmImage{0};
std::atomic<HPAL> hpalImage{0};
BOOL fPaletteSelected = FALSE, fPalMgrAvail = FALSE;
// Counts the open dialogs that animate the palette. Above 0, palettes are made with PC_RESERVED
// entries and cColorsPal colours.
LONG cPaletteAnimation = 0;
LONG sHScrollPos = 0, sHScrollMax = 0, sVScrollPos = 0, sVScrollMax = 0;
BOOL fHBarShown = TRUE, fVBarShown = TRUE, fFullScreen = FALSE, fFsTransition = FALSE;
// The scale that PaintImageRect last put in the title; the title is set again there only when the
// scale differs.
float flLastTitleScale = 0;

namespace {

TID tidDisplay = 0;
BOOL fFramePlaced = FALSE;  // the frame has been given its first place

// What full screen keeps to give back.
SWP swpBeforeFullScreen;
// Kept apart from swpBeforeFullScreen, whose flags are overwritten when the frame is restored to
// learn its normal place.
ULONG flStateBeforeFullScreen = 0;  // SWP_MINIMIZE / SWP_MAXIMIZE
float flScaleBeforeFullScreen = 0;
BOOL fCenterBeforeFullScreen = FALSE, fStretchBeforeFullScreen = FALSE;

// Left and bottom of a window rectangle are 0, so xRight and yTop serve as width and height.
RECTL ClientRect() {
  RECTL rcl;
  WinQueryWindowRect(hwndClient, &rcl);
  return rcl;
}

// ---- painting (display thread) ------------------------------------------------------------------

void OwnScaleDraw(HPS hps, HBITMAP hbm, const RECTL* prclSrc, const RECTL* prclDst, const ImageRecord* pimg) {
  LONG dw = prclDst->xRight - prclDst->xLeft, dh = prclDst->yTop - prclDst->yBottom;
  if (pimg->bmi.hdr.cBitCount == 24) {
    // With DBM_STRETCH, WinDrawBitmap reads a whole rectangle at the point's address, hence the
    // cast.
    WinDrawBitmap(hps, hbm, prclSrc, reinterpret_cast<const POINTL*>(prclDst), 0, 0, DBM_STRETCH);
    return;
  }
  PBYTE pb = OwnScalePixels(pimg, prclSrc, dw, dh);
  if (pb == nullptr) return;  // no memory for the temporary bitmap: that part stays undrawn
  // The copy keeps bit depth and colour table; only the size changes, to that of the scaled
  // pixels.
  BITMAPINFO2 bmi = pimg->bmi;
  bmi.hdr.cx = (ULONG)dw;
  bmi.hdr.cy = (ULONG)dh;
  HBITMAP hbmTemp = GpiCreateBitmap(hps, &bmi.hdr, CBM_INIT, pb, &bmi);
  // CBM_INIT without CBM_BORROW leaves the bitmap with its own pixels, so the buffer can go at
  // once, also when creation failed.
  free(pb);
  if (hbmTemp == NULLHANDLE) return;
  POINTL pt = {prclDst->xLeft, prclDst->yBottom};
  WinDrawBitmap(hps, hbmTemp, nullptr, &pt, 0, 0, DBM_NORMAL);
  GpiDeleteBitmap(hbmTemp);
}

// Collects the state of the view into PAINTINPUT, lets PlanPaint decide on filling, scale and
// rectangles, and carries out the plan. The update rectangle is in client coordinates.
void PaintImageRect(const RECTL* prclUpdate) {
  HPS hps = WinGetPS(hwndClient);
  if (hps == NULLHANDLE) return;
  // The atomic handles are read once into locals, so selecting, drawing and deselecting refer to
  // the same palette and bitmap throughout one paint.
  HPAL hpal = hpalImage;
  if (hpal != NULLHANDLE) GpiSelectPalette(hps, hpal);
  SWP swp;
  WinQueryWindowPos(hwndFrame, &swp);
  RECTL rclClient = ClientRect();
  ImageRecord* pimg = pimgCurrent;
  HBITMAP hbm = hbmImage;
  PAINTINPUT in{};
  // Without an image or its bitmap, cx and cy stay 0 from the initialisation, and PlanPaint sees
  // an empty view.
  if (pimg != nullptr && hbm != NULLHANDLE) {
    in.cx = pimg->bmi.hdr.cx;
    in.cy = pimg->bmi.hdr.cy;
  }
  in.cxClient = rclClient.xRight;
  in.cyClient = rclClient.yTop;
  in.fStretch = Settings.fStretchToWindow;
  in.fMinimized = (swp.fl & SWP_MINIMIZE) != 0;
  in.fCenter = Settings.fCenterImage;
  in.fHBarShown = fHBarShown;
  in.fVBarShown = fVBarShown;
  in.lHScrollPos = sHScrollPos;
  in.lVScrollPos = sVScrollPos;
  in.rclUpdate = *prclUpdate;
  PAINTPLAN plan{};
  PlanPaint(&in, &plan);
  if (plan.fFillBlack) WinFillRect(hps, &in.rclUpdate, CLR_BLACK);
  // The scale is a result of painting: it is stored in the record, where the title and full screen
  // read it.
  if (pimg != nullptr && plan.fSetScale) pimg->flScale = plan.flScale;
  // A fitted image is scaled into rclDest, by the own scaler or by Presentation Manager; otherwise
  // the source part is drawn 1:1 with its lower left corner at rclDest's.
  if (plan.fDraw && plan.fFit) {
    if (fOwnScalingInUse)
      OwnScaleDraw(hps, hbm, &plan.rclSrc, &plan.rclDest, pimg);
    else
      WinDrawBitmap(hps, hbm, &plan.rclSrc, reinterpret_cast<const POINTL*>(&plan.rclDest), 0, 0, DBM_STRETCH);
  } else if (plan.fDraw) {
    POINTL pt = {plan.rclDest.xLeft, plan.rclDest.yBottom};
    WinDrawBitmap(hps, hbm, &plan.rclSrc, &pt, 0, 0, DBM_NORMAL);
  }
  if (pimg != nullptr && pimg->flScale != flLastTitleScale) {
    flLastTitleScale = pimg->flScale;
    UpdateTitle(pimg);
  }
  // The palette is deselected before the presentation space is given back, as a palette still
  // selected somewhere cannot be deleted.
  if (hpal != NULLHANDLE) GpiSelectPalette(hps, NULLHANDLE);
  WinReleasePS(hps);
}

// ---- scrolling (display thread) -----------------------------------------------------------------

LONG ScrollImage(HWND hwnd, MPARAM mp2, BOOL fVertical) {
  HWND hwndBar = fVertical ? hwndVScroll : hwndHScroll;
  // The range comes from the bar itself, packed as two shorts: the first position and the last.
  MRESULT range = WinSendMsg(hwndBar, SBM_QUERYRANGE, 0, 0);
  RECTL rcl;
  WinQueryWindowRect(hwnd, &rcl);
  // A reference, so the assignment below changes the shared position of the chosen direction.
  LONG& pos = fVertical ? sVScrollPos : sHScrollPos;
  LONG lNew = pos;
  SCROLLRESULT r =
      ScrollPosition(fVertical ? fVBarShown : fHBarShown, SHORT2FROMMP(mp2), pos, (SHORT)SHORT1FROMMR(range),
                     (SHORT)SHORT2FROMMR(range), fVertical ? rcl.yTop : rcl.xRight, (SHORT)SHORT1FROMMP(mp2), &lNew);
  if (r == SCROLL_ALARM) WinAlarm(HWND_DESKTOP, WA_WARNING);
  if (r != SCROLL_MOVE) return 0;
  WinSendMsg(hwndBar, SBM_SETPOS, MPFROMSHORT(lNew), 0);
  LONG old = pos;
  pos = lNew;
  // Old minus new: going from 10 to 30 gives -20. 0 means that nothing moved, and Scroll then does
  // nothing.
  return old - lNew;
}

void Scroll(MPARAM mp2, BOOL fVertical) {
  LONG d = ScrollImage(hwndClient, mp2, fVertical);
  if (d == 0) return;
  RECTL rclUpdate;
  // Window coordinates grow upwards, so the vertical sign is turned. For a move from 10 to 30, d
  // is -20: horizontally the picture shifts 20 to the left, vertically 20 up. Only the strip
  // uncovered by the shift is painted afterwards.
  WinScrollWindow(hwndClient, fVertical ? 0 : d, fVertical ? -d : 0, nullptr, nullptr, NULLHANDLE, &rclUpdate, 0);
  if (rclUpdate.xRight > rclUpdate.xLeft && rclUpdate.yTop > rclUpdate.yBottom) PaintImageRect(&rclUpdate);
}

MRESULT EXPENTRY DisplayWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case UM_PAINTRECT: {
      // Four signed shorts in RECTL order: left and bottom in mp1, right and top in mp2. The casts
      // keep negative coordinates negative.
      RECTL rcl = {(SHORT)SHORT1FROMMP(mp1), (SHORT)SHORT2FROMMP(mp1), (SHORT)SHORT1FROMMP(mp2),
                   (SHORT)SHORT2FROMMP(mp2)};
      PaintImageRect(&rcl);
      return 0;
    }
    case UM_REPAINT: {
      RECTL rcl = ClientRect();
      PaintImageRect(&rcl);
      return 0;
    }
    case UM_HSCROLL: Scroll(mp2, FALSE); return 0;
    case UM_VSCROLL: Scroll(mp2, TRUE); return 0;
    // The message hands over the record. Freeing it on the thread that paints means no paint of
    // this thread is in the middle of using it.
    case UM_FREERECORD: FreeImageRecord(static_cast<ImageRecord*>(PVOIDFROMMP(mp1))); return 0;
    default: return DisplayAdjustProc(hwnd, msg, mp1, mp2);
  }
}

// Message queue and window belong to the thread that creates them, so both are made and destroyed
// here. The loop ends with the WM_QUIT that StopDisplay posts.
void DisplayThread(ULONG_PTR) {
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 150);
  DosSetPriority(PRTYS_THREAD, PRTYC_FOREGROUNDSERVER, 3, 0);
  WinRegisterClass(hab, "Ogle", DisplayWndProc, 0, 0);
  // A child of HWND_OBJECT is never shown; the window exists to receive messages, and painting
  // goes to hwndClient.
  HWND hwnd = WinCreateWindow(HWND_OBJECT, "Ogle", nullptr, 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
  // The handle is stored before UM_DISPLAYREADY is posted, so whoever handles that message finds
  // hwndDisplay set.
  hwndDisplay = hwnd;
  WinPostMsg(hwndClient, UM_DISPLAYREADY, MPFROMHWND(hwnd), 0);
  QMSG qmsg;
  while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
  // Adjustment tables and records still queued are released.
  while (WinPeekMsg(hab, &qmsg, NULLHANDLE, UM_APPLYADJUST, UM_FREERECORD, PM_REMOVE)) {
    // BuildAdjustmentTable allocates a table with malloc and passes it on in mp1, so a table that
    // was not applied has to be freed here.
    if (qmsg.msg == UM_FREERECORD)
      FreeImageRecord(static_cast<ImageRecord*>(PVOIDFROMMP(qmsg.mp1)));
    else
      free(PVOIDFROMMP(qmsg.mp1));
  }
  WinDestroyWindow(hwnd);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

// ---- the frame ----------------------------------------------------------------------------------

// Parks or brings back a scroll bar and tells the frame.
void ToggleBars(BOOL tH, BOOL tV) {
  // Drawing is held back while the bars change parents, so a visible frame redraws once at the
  // end. A hidden frame is left alone, since enabling updates would show it.
  BOOL fVisible = WinIsWindowVisible(hwndFrame);
  if (fVisible) WinEnableWindowUpdate(hwndFrame, FALSE);
  ULONG fl = 0;
  if (tH) {
    fHBarShown = !fHBarShown;
    WinSetParent(hwndHScroll, fHBarShown ? hwndFrame : HWND_OBJECT, FALSE);
    // WM_UPDATEFRAME is told only the bars that changed.
    fl |= FCF_HORZSCROLL;
  }
  if (tV) {
    fVBarShown = !fVBarShown;
    WinSetParent(hwndVScroll, fVBarShown ? hwndFrame : HWND_OBJECT, FALSE);
    fl |= FCF_VERTSCROLL;
  }
  WinSendMsg(hwndFrame, WM_UPDATEFRAME, MPFROMLONG(fl), 0);
  if (fVisible) WinEnableWindowUpdate(hwndFrame, TRUE);
}

// The frame's decoration around a client without scroll bars.
void DecorationWithoutBars(LONG* pcx, LONG* pcy) {
  // The bars are parked for the measurement and put back afterwards; fHBarShown and fVBarShown do
  // not change and the frame gets no WM_UPDATEFRAME.
  BOOL h = fHBarShown, v = fVBarShown;
  if (h) WinSetParent(hwndHScroll, HWND_OBJECT, FALSE);
  if (v) WinSetParent(hwndVScroll, HWND_OBJECT, FALSE);
  // A client of 1000 by 1000 is turned into its frame rectangle. If that comes out as 1008 by
  // 1046, the decoration is 8 wide and 46 high.
  RECTL r = {0, 0, 1000, 1000};
  WinCalcFrameRect(hwndFrame, &r, FALSE);
  *pcx = (r.xRight - r.xLeft) - 1000;
  *pcy = (r.yTop - r.yBottom) - 1000;
  if (h) WinSetParent(hwndHScroll, hwndFrame, FALSE);
  if (v) WinSetParent(hwndVScroll, hwndFrame, FALSE);
}

// The first showing: the placement saved in the profile, when there is a usable one.
BOOL TakeSavedPlacement(SWP* pswp) {
  // A width or height of 0 counts as no saved placement.
  if (!fProfileRead || swpWindow.cx == 0 || swpWindow.cy == 0) return FALSE;
  *pswp = swpWindow;
  // Starting minimised wins over a saved maximised state; otherwise a frame that was saved
  // minimised opens at its normal size or maximised.
  if (Settings.fStartMinimized)
    pswp->fl = (pswp->fl | SWP_MINIMIZE) & ~(ULONG)(SWP_MAXIMIZE | SWP_RESTORE);
  else
    pswp->fl &= ~(ULONG)SWP_MINIMIZE;
  return TRUE;
}

// Gives the frame its computed place. With fRestore, leaving the maximised state and moving happen
// in one call; otherwise flState, when not 0, is set before the move.
void ApplyFit(HWND hwnd, const FRAMEFIT& fit, ULONG fl, BOOL fRestore, ULONG flState) {
  ULONG swpFl = SWP_MOVE | SWP_SIZE;
  if (fRestore) {
    WinSetWindowPos(hwnd, HWND_TOP, fit.x, fit.y, fit.cx, fit.cy,
                    swpFl | SWP_RESTORE | ((fl & SFI_SHOW) ? SWP_SHOW : 0));
    return;
  }
  // A maximised or minimised frame keeps its state; the new place is where it is restored to.
  if (flState != 0) WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, flState);
  WinSetWindowPos(hwnd, HWND_TOP, fit.x, fit.y, fit.cx, fit.cy, swpFl | ((fl & SFI_SHOW) ? SWP_SHOW : 0));
}

}  // namespace

// ---- the parts other files use ------------------------------------------------------------------

void StartDisplayThread() {
  // Everything is reset before the thread exists, so a second start begins like the first.
  // hwndDisplay stays null until the thread has made its window.
  hwndDisplay = NULLHANDLE;
  fFramePlaced = FALSE;
  fHBarShown = fVBarShown = TRUE;
  fFullScreen = fFsTransition = FALSE;
  DosCreateThread(&tidDisplay, DisplayThread, 0, CREATE_READY, 20480);
}

void StopDisplay() {
  WinPostMsg(hwndDisplay, WM_QUIT, 0, 0);
  // Waits until the thread has emptied its queue and destroyed its window; after that nothing
  // paints any more.
  if (tidDisplay != 0) DosWaitThread(&tidDisplay, DCWW_WAIT);
  tidDisplay = 0;
}

// Brings ranges, thumbs, positions and visibility of both bars in line with image and client size.
// PlanScrollBars decides from a snapshot of the state; this function applies the plan. A null
// image counts as 0 by 0.
void UpdateScrollBars(HWND hwnd, const ImageRecord* pimg) {
  RECTL rcl;
  WinQueryWindowRect(hwnd, &rcl);
  SCROLLBARINPUT in{};
  in.iw = pimg ? (LONG)pimg->bmi.hdr.cx : 0;
  in.ih = pimg ? (LONG)pimg->bmi.hdr.cy : 0;
  in.cxClient = rcl.xRight;
  in.cyClient = rcl.yTop;
  in.fStretch = Settings.fStretchToWindow;
  in.fHBarShown = fHBarShown;
  in.fVBarShown = fVBarShown;
  in.cxVBar = cxVBar;
  in.cyHBar = cyHBar;
  in.fFsTransition = fFsTransition;
  in.lHScrollPos = sHScrollPos;
  in.lHScrollMax = sHScrollMax;
  in.lVScrollPos = sVScrollPos;
  in.lVScrollMax = sVScrollMax;
  SCROLLBARPLAN plan{};
  PlanScrollBars(&in, &plan);
  if (plan.fSetH) {
    WinSendMsg(hwndHScroll, SBM_SETTHUMBSIZE, MPFROM2SHORT(plan.cxVisible, in.iw), 0);
    WinSendMsg(hwndHScroll, SBM_SETSCROLLBAR, MPFROMSHORT(plan.lHScrollPos), MPFROM2SHORT(0, plan.lHScrollMax));
  }
  if (plan.fSetV) {
    WinSendMsg(hwndVScroll, SBM_SETTHUMBSIZE, MPFROM2SHORT(plan.cyVisible, in.ih), 0);
    WinSendMsg(hwndVScroll, SBM_SETSCROLLBAR, MPFROMSHORT(plan.lVScrollPos), MPFROM2SHORT(0, plan.lVScrollMax));
  }
  // The new positions are stored before ToggleBars, so messages caused by the frame update find
  // them already valid.
  sHScrollPos = plan.lHScrollPos;
  sHScrollMax = plan.lHScrollMax;
  sVScrollPos = plan.lVScrollPos;
  sVScrollMax = plan.lVScrollMax;
  if (plan.tH || plan.tV) ToggleBars(plan.tH, plan.tV);
}

// Finds the frame's normal place, lets FitFrame compute a new one for the image, and applies it
// with the former state. Before the first placement the saved profile supplies place and state. A
// null image counts as 0 by 0; the SFI_ flags in fl say what may change.
void SizeFrameToImage(HWND hwnd, const ImageRecord* pimg, ULONG fl) {
  BOOL fVisible = WinIsWindowVisible(hwnd);
  if (fVisible) WinEnableWindowUpdate(hwnd, FALSE);
  SWP swp;
  WinQueryWindowPos(hwnd, &swp);
  // A minimised frame reports its icon's place, so it is restored first and asked again.
  if (swp.fl & SWP_MINIMIZE) {
    WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE);
    WinQueryWindowPos(hwnd, &swp);
  }
  ULONG flState = 0;
  BOOL fRestore = FALSE;
  if (!fFramePlaced) {
    fFramePlaced = TRUE;
    SWP saved;
    // On the first call without a saved placement the frame keeps the place it has: it is only
    // shown when asked, and no fitting is done.
    if (!TakeSavedPlacement(&saved)) {
      if (fl & SFI_SHOW) WinShowWindow(hwnd, TRUE);
      if (fVisible) WinEnableWindowUpdate(hwnd, TRUE);
      return;
    }
    swp.x = saved.x, swp.y = saved.y, swp.cx = saved.cx, swp.cy = saved.cy;
    flState = saved.fl & (SWP_MINIMIZE | SWP_MAXIMIZE);
  } else if (swp.fl & SWP_MAXIMIZE) {
    // With SFI_UNMAXIMIZE the frame ends up restored. Otherwise it is restored without redrawing,
    // and ApplyFit maximises it again through flState.
    if (fl & SFI_UNMAXIMIZE) {
      fRestore = TRUE;
    } else {
      WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE | SWP_NOREDRAW);
      flState = SWP_MAXIMIZE;
    }
    // The restore position is kept as an unsigned 16-bit word, and the cast brings negative places
    // back: 0xFFFC becomes -4. Width and height need no cast.
    swp.x = (SHORT)WinQueryWindowUShort(hwnd, QWS_XRESTORE);
    swp.y = (SHORT)WinQueryWindowUShort(hwnd, QWS_YRESTORE);
    swp.cx = WinQueryWindowUShort(hwnd, QWS_CXRESTORE);
    swp.cy = WinQueryWindowUShort(hwnd, QWS_CYRESTORE);
  }
  RECTL rcl;
  WinQueryWindowRect(hwndClient, &rcl);
  FRAMEFITINPUT in{};
  in.fl = fl;
  in.iw = pimg ? (LONG)pimg->bmi.hdr.cx : 0;
  in.ih = pimg ? (LONG)pimg->bmi.hdr.cy : 0;
  in.x = swp.x, in.y = swp.y, in.cx = swp.cx, in.cy = swp.cy;
  in.cxClient = rcl.xRight, in.cyClient = rcl.yTop;
  DecorationWithoutBars(&in.cxDecor, &in.cyDecor);
  in.cxScreen = cxScreen, in.cyScreen = cyScreen;
  in.cxBorder = cxBorder, in.cyBorder = cyBorder;
  in.cxVBar = cxVBar, in.cyHBar = cyHBar;
  in.fStretch = Settings.fStretchToWindow;
  FRAMEFIT fit{};
  FitFrame(&in, &fit);
  // Updates are enabled before the move when the frame is to be shown or unmaximised, and after it
  // otherwise; the two conditions exclude each other, so it happens once.
  if (fVisible && (fl & (SFI_SHOW | SFI_UNMAXIMIZE))) WinEnableWindowUpdate(hwnd, TRUE);
  ApplyFit(hwnd, fit, fl, fRestore, flState);
  if (fVisible && !(fl & (SFI_SHOW | SFI_UNMAXIMIZE))) WinEnableWindowUpdate(hwnd, TRUE);
}

void FillClientBlack() {
  RECTL rcl = ClientRect();
  WinFillRect(hpsClient, &rcl, CLR_BLACK);
}

// The palette's entries from the image's colour table (0x00RRGGBB with the options byte).
void CreateImagePalette() {
  ImageRecord* pimg = pimgCurrent;
  if (pimg != nullptr && fPalMgrInUse) {
    // PC_RESERVED marks entries as open to GpiAnimatePalette, which ShowNewColors calls while a
    // dialog animates.
    BYTE opts = cPaletteAnimation > 0 ? (BYTE)PC_RESERVED : 0;
    ULONG table[256];
    for (int i = 0; i < 256; i++) {
      RGB2& c = pimg->bmi.argbColor[i];
      // The option is written into the record's colour table too, so the bitmap must be made after
      // the palette to carry the same flags.
      c.fcOptions = opts;
      table[i] = ((ULONG)opts << 24) | ((ULONG)c.bRed << 16) | ((ULONG)c.bGreen << 8) | c.bBlue;
    }
    ULONG count = cPaletteAnimation > 0 ? pimg->cColorsPal : pimg->cColors;
    // The count is kept within 1 to 256: 0 becomes 1, as an empty palette is of no use, and 300
    // would become 256, the size of the table.
    if (count == 0 || count > 256) count = count == 0 ? 1 : 256;
    ULONG options = (fFullScreen && Settings.fFsOverrideColors) ? LCOL_OVERRIDE_DEFAULT_COLORS : LCOL_PURECOLOR;
    HPAL hpal = GpiCreatePalette(habMain, options, LCOLF_CONSECRGB, count, table);
    hpalImage = hpal;
    GpiSelectPalette(hpsClient, hpal);
    fPaletteSelected = TRUE;
    return;
  }
  // The palette manager is no longer in use but a palette was selected earlier: it is deselected
  // and the change realized once; fPaletteSelected keeps this from being repeated.
  if (!fPalMgrInUse && fPaletteSelected) {
    FillClientBlack();
    ULONG cclr = 0;
    GpiSelectPalette(hpsClient, NULLHANDLE);
    WinRealizePalette(hwndClient, hpsClient, &cclr);
    fPaletteSelected = FALSE;
  }
  GpiCreateLogColorTable(hpsClient, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
}

// The palette is taken out of hpsClient first, since a selected palette cannot be deleted, and
// hpalImage is cleared before the handle dies, so a paint that starts later does not pick it up.
void DeleteImagePalette() {
  HPAL hpal = hpalImage;
  if (!fPalMgrInUse || hpal == NULLHANDLE) return;
  GpiSelectPalette(hpsClient, NULLHANDLE);
  hpalImage = NULLHANDLE;
  GpiDeletePalette(hpal);
}

void RealizeImagePalette() {
  if (!fPalMgrInUse) return;
  FillClientBlack();
  ULONG cclr = 0;
  HWND hwndFocus = WinQueryFocus(HWND_DESKTOP);
  const ULONG silent = 0x3F;
  // The client holds the focus just while its palette is realized, and the window that had it,
  // perhaps an adjustment dialog, gets it back.
  WinFocusChange(HWND_DESKTOP, hwndClient, silent);
  WinRealizePalette(hwndClient, hpsClient, &cclr);
  WinFocusChange(HWND_DESKTOP, hwndFocus, silent);
}

void CreateImageBitmap() {
  // The old bitmap goes first, even when there is no image to make a new one from; hbmImage is
  // then null and nothing is drawn.
  DeleteImageBitmap();
  ImageRecord* pimg = pimgCurrent;
  if (pimg == nullptr || pimg->pbBits == nullptr) return;
  // The bitmap draws from the record's own rows: every change of them (transforms, adjustments)
  // makes the bitmap again, and the record is freed only after its bitmap.
  hbmImage = GpiCreateBitmap(hpsClient, &pimg->bmi.hdr, CBM_INIT | CBM_BORROW, pimg->pbBits, &pimg->bmi);
}

void DeleteImageBitmap() {
  // Exchange takes the handle out in one step, so of two threads calling at once only one gets it
  // and deletes it.
  HBITMAP hbm = hbmImage.exchange(NULLHANDLE);
  if (hbm != NULLHANDLE) GpiDeleteBitmap(hbm);
}

void ReleasePalette() {
  if (!fPalMgrInUse) return;
  DeleteImagePalette();
  // Other windows take their own colours back.
  WinPostMsg(HWND_DESKTOP, WM_REALIZEPALETTE, 0, 0);
}

void UpdateTitle(const ImageRecord* pimg) {
  // Room for a full path and 96 more characters of title text.
  char sz[CCH_OGLE_PATH + 96];
  FormatTitle(pimg, sz, sizeof sz);
  WinSetWindowText(hwndFrame, sz);
}

// The frame is sized before the bars are planned, because they depend on the client's size, and
// the palette is made before the bitmap, because it writes the colour options that the bitmap
// takes. In full screen the frame and the passed-on scroll positions stay.
void ShowNewImage(HWND hwnd, ImageRecord* pimg) {
  if (!fFullScreen) {
    sHScrollPos = sVScrollPos = 0;
    SizeFrameToImage(hwndFrame, pimg, FrameFitFlags(FRAME_NEW_IMAGE, &Settings));
  }
  UpdateScrollBars(hwnd, pimg);
  CreateImagePalette();
  CreateImageBitmap();
  UpdateTitle(pimg);
  if (fPalMgrInUse) RealizeImagePalette();
  if (Settings.fAutoFullScreen) WinPostMsg(hwnd, UM_FULLSCREEN, MPFROMLONG(TRUE), 0);
  WinInvalidateRect(hwnd, nullptr, FALSE);
}

// ---- full screen --------------------------------------------------------------------------------

namespace {

const ULONG kFrameParts = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_MINBUTTON | FCF_MAXBUTTON;

// Moves the title bar, menus and buttons to hwndTo: HWND_OBJECT takes them out of sight, hwndFrame
// brings them back. The frame then lays itself out again for the parts it has.
void ParkFrameControls(HWND hwndTo) {
  HWND parts[] = {hwndSysMenu, hwndMenu, hwndTitleBar, hwndMinMax};
  for (HWND h : parts)
    if (h != NULLHANDLE) WinSetParent(h, hwndTo, FALSE);
  WinSendMsg(hwndFrame, WM_UPDATEFRAME, MPFROMLONG(kFrameParts), 0);
}

// With fFsOverrideColors an 8-bit image's palette is made again to take the system's colours.
void RemakeFullScreenPalette() {
  ImageRecord* pimg = pimgCurrent;
  if (!Settings.fFsOverrideColors || pimg == nullptr || pimg->bmi.hdr.cBitCount != 8 || !fPalMgrInUse) return;
  // CreateImagePalette reads fFullScreen for its options, so that flag must be set before this is
  // called.
  DeleteImagePalette();
  CreateImagePalette();
  RealizeImagePalette();
}

}  // namespace

// Joins the normal place with the minimised or maximised flag that was noted separately.
SWP PlacementBeforeFullScreen() {
  SWP swp = swpBeforeFullScreen;
  swp.fl = flStateBeforeFullScreen;
  return swp;
}

void EnterFullScreen(HWND hwnd) {
  ImageRecord* pimg = pimgCurrent;
  if (pimg == nullptr || fFullScreen) return;
  fFsTransition = TRUE;
  WinQueryWindowPos(hwndFrame, &swpBeforeFullScreen);
  flStateBeforeFullScreen = swpBeforeFullScreen.fl & (SWP_MINIMIZE | SWP_MAXIMIZE);
  // The frame is hidden and restored so that the second query gives its normal place; the state is
  // already in flStateBeforeFullScreen.
  if (flStateBeforeFullScreen != 0) {
    WinShowWindow(hwndFrame, FALSE);
    WinSetWindowPos(hwndFrame, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE);
    WinQueryWindowPos(hwndFrame, &swpBeforeFullScreen);
  }
  flScaleBeforeFullScreen = pimg->flScale;
  // The Settings fields themselves hold the full screen choices until LeaveFullScreen; these
  // copies are the user's own values.
  fCenterBeforeFullScreen = Settings.fCenterImage;
  fStretchBeforeFullScreen = Settings.fStretchToWindow;
  Settings.fCenterImage = Settings.fFsCenterImage;
  LONG cx = (LONG)pimg->bmi.hdr.cx, cy = (LONG)pimg->bmi.hdr.cy;
  // On a 1024 by 768 screen, 1600 by 600 counts as large because one side is over, 800 by 600 as
  // small because both are under, and 1024 by 600 is shown unscaled.
  if (cx > cxScreen || cy > cyScreen)
    Settings.fStretchToWindow = Settings.fFsShrinkLarge;
  else if (cx < cxScreen && cy < cyScreen)
    Settings.fStretchToWindow = Settings.fFsStretchSmall;
  else
    Settings.fStretchToWindow = FALSE;
  fFullScreen = TRUE;
  ParkFrameControls(HWND_OBJECT);
  // The borders are pushed off the screen: with borders of 4 on 1024 by 768, the frame goes to -4,
  // -4 with a size of 1032 by 776.
  WinSetWindowPos(hwndFrame, HWND_TOP, -cxBorder, -cyBorder, cxScreen + 2 * cxBorder, cyScreen + 2 * cyBorder,
                  SWP_MOVE | SWP_SIZE | SWP_SHOW);
  RemakeFullScreenPalette();
  if (!Settings.fFsShowPointer) WinShowPointer(HWND_DESKTOP, FALSE);
  WinInvalidateRect(hwnd, nullptr, FALSE);
}

void LeaveFullScreen(HWND hwnd) {
  if (!fFullScreen) return;
  ImageRecord* pimg = pimgCurrent;
  Settings.fCenterImage = fCenterBeforeFullScreen;
  Settings.fStretchToWindow = fStretchBeforeFullScreen;
  // The image may have been closed during full screen, so pimg can be null here and below.
  if (pimg != nullptr) pimg->flScale = flScaleBeforeFullScreen;
  // Cleared before the frame is resized and the palette remade, as ShowNewImage, FitImage and
  // CreateImagePalette go by this flag.
  fFullScreen = FALSE;
  if (flStateBeforeFullScreen != 0) WinShowWindow(hwndFrame, FALSE);
  ParkFrameControls(hwndFrame);
  const SWP& s = swpBeforeFullScreen;
  // The normal place is set first, and the maximised or minimised state after it, so a later
  // restore leads back to that place.
  WinSetWindowPos(hwndFrame, HWND_TOP, s.x, s.y, s.cx, s.cy, SWP_MOVE | SWP_SIZE);
  if (flStateBeforeFullScreen != 0)
    WinSetWindowPos(hwndFrame, HWND_TOP, 0, 0, 0, 0, flStateBeforeFullScreen | SWP_SHOW);
  // The overriding palette is dropped and the change realized before the ordinary one is made and
  // realized in turn.
  if (Settings.fFsOverrideColors && pimg != nullptr && pimg->bmi.hdr.cBitCount == 8 && fPalMgrInUse) {
    DeleteImagePalette();
    RealizeImagePalette();
    CreateImagePalette();
    RealizeImagePalette();
  }
  fFsTransition = FALSE;
  UpdateTitle(pimg);
  // The pointer is seen again, whatever full screen did to it.
  while (WinQuerySysValue(HWND_DESKTOP, SV_POINTERLEVEL) > 0) WinShowPointer(HWND_DESKTOP, TRUE);
  WinInvalidateRect(hwnd, nullptr, FALSE);
}
