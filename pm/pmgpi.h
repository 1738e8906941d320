// pmgpi.h: drawing -- presentation spaces on window surfaces, invalidation, filled rectangles,
// lines, text, pixel queries and the colours.
#pragma once

#include "pm/pmdef.h"

// ---- colours (colour table indices; GpiSetColor, WinFillRect) -------------------------------------

inline constexpr LONG CLR_FALSE = -5;
inline constexpr LONG CLR_TRUE = -4;
inline constexpr LONG CLR_DEFAULT = -3;
inline constexpr LONG CLR_WHITE = -2;
inline constexpr LONG CLR_BLACK = -1;
inline constexpr LONG CLR_BACKGROUND = 0;
inline constexpr LONG CLR_BLUE = 1;
inline constexpr LONG CLR_RED = 2;
inline constexpr LONG CLR_PINK = 3;
inline constexpr LONG CLR_GREEN = 4;
inline constexpr LONG CLR_CYAN = 5;
inline constexpr LONG CLR_YELLOW = 6;
inline constexpr LONG CLR_NEUTRAL = 7;
inline constexpr LONG CLR_DARKGRAY = 8;
inline constexpr LONG CLR_DARKBLUE = 9;
inline constexpr LONG CLR_DARKRED = 10;
inline constexpr LONG CLR_DARKPINK = 11;
inline constexpr LONG CLR_DARKGREEN = 12;
inline constexpr LONG CLR_DARKCYAN = 13;
inline constexpr LONG CLR_BROWN = 14;
inline constexpr LONG CLR_PALEGRAY = 15;
// GpiQueryPel answers and GpiSetColor in RGB mode: 0x00RRGGBB.
#define PM_RGB(r, g, b) ((LONG)((((ULONG)(UCHAR)(r)) << 16) | (((ULONG)(UCHAR)(g)) << 8) | ((ULONG)(UCHAR)(b))))
#define GPI_ERROR 0L
#define GPI_OK 1L
#define GPI_ALTERROR (-1L)

// ---- painting -------------------------------------------------------------------------------------
// Every window with a procedure of its own paints into a surface with the origin at the bottom left;
// the window thread shows it. WinBeginPaint gives the update rectangle; WinGetPS paints at any time,
// from any thread. Each drawing call locks the surface for its own length only, so a presentation
// space may be kept for a long time by another thread without blanking the window or holding up
// WinBeginPaint.

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
BOOL WinInvalidateRegion(HWND hwnd, HRGN hrgn, BOOL fIncludeChildren);
// The area still to be painted (inside WM_PAINT: the paint's area); FALSE when it is empty.
BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl);
// Takes the area out of what is still to be painted.
BOOL WinValidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
BOOL WinUpdateWindow(HWND hwnd);
BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor);
// Text in a rectangle with DT_* alignment; colours CLR_* (CLR_DEFAULT: the current ones).
LONG WinDrawText(HPS hps, LONG cchText, PCCH lpchText, PRECTL prcl, LONG clrFore, LONG clrBack, ULONG flCmd);
BOOL GpiSetColor(HPS hps, LONG lColor);
LONG GpiQueryColor(HPS hps);
BOOL GpiSetBackColor(HPS hps, LONG lColor);
BOOL GpiMove(HPS hps, PPOINTL pptl);
LONG GpiLine(HPS hps, PPOINTL pptl);
// Text with its baseline starting at the point.
LONG GpiCharStringAt(HPS hps, PPOINTL pptl, LONG lCount, PCCH pchString);
LONG GpiCharString(HPS hps, LONG lCount, PCCH pchString);
// The colour of one pixel of the surface as PM_RGB, or -1 outside.
LONG GpiQueryPel(HPS hps, PPOINTL pptl);

// ---- device contexts and presentation spaces that live long -------------------------------------

// A window device context on `hwnd`; a presentation space made on it with GpiCreatePS draws into
// the window's surface until GpiDestroyPS, from any thread (each call locks the surface).
HDC WinOpenWindowDC(HWND hwnd);
BOOL DevCloseDC(HDC hdc);
inline constexpr ULONG PU_PELS = 0x0008;
inline constexpr ULONG GPIT_MICRO = 0x1000;
inline constexpr ULONG GPIA_ASSOC = 0x4000;
HPS GpiCreatePS(HAB hab, HDC hdc, PSIZEL psizlSize, ULONG flOptions);
BOOL GpiDestroyPS(HPS hps);

// ---- the display's capabilities -----------------------------------------------------------------
// A normal display is true colour and has no palette manager. With PM_PALETTE_DISPLAY=1 in the
// environment the display has 256 colours and a palette manager: palettes are realized into the
// windows that select them, and 8-bit bitmaps are shown through the realized palette.

inline constexpr LONG CAPS_FAMILY = 0;
inline constexpr LONG CAPS_WIDTH = 1;  // pels
inline constexpr LONG CAPS_HEIGHT = 2;
inline constexpr LONG CAPS_COLORS = 3;               // colours shown at once
inline constexpr LONG CAPS_PHYS_COLORS = 4;          // colours the display can make
inline constexpr LONG CAPS_ADDITIONAL_GRAPHICS = 5;  // CAPS_* flags below
inline constexpr LONG CAPS_COLOR_BITCOUNT = 6;
inline constexpr LONG CAPS_COUNT = 7;
inline constexpr LONG CAPS_PALETTE_MANAGER = 0x0100;
// Fills alArray with lCount values from index lStart (hdc may be NULLHANDLE: the screen).
BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray);
// Whether the display has a palette manager (CAPS_PALETTE_MANAGER above), answered before the
// window system is started: a program can settle its colour handling before its windows exist.
BOOL PmQueryPaletteManager();

// ---- bitmaps ------------------------------------------------------------------------------------
// The pixel rows are in the bitmap-info layout: bottom row first, each row padded to 4 bytes,
// 8-bit colour-table indices or 24-bit blue, green, red.

inline constexpr ULONG CBM_INIT = 0x0004;
// With CBM_INIT: the bitmap uses the caller's rows where they are instead of a copy of them; the
// caller keeps them unchanged and alive until it deletes the bitmap (this platform's own flag).
inline constexpr ULONG CBM_BORROW = 0x8000;
HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* pbmpNew, ULONG flOptions, const BYTE* pbInitData,
                        const BITMAPINFO2* pbmiInfoTable);
BOOL GpiDeleteBitmap(HBITMAP hbm);
inline constexpr ULONG DBM_NORMAL = 0x0000;
inline constexpr ULONG DBM_STRETCH = 0x0004;
// Draws the part prclSrc of the bitmap (NULL: all of it; bitmap coordinates, origin bottom left)
// at the point pptlDst (DBM_NORMAL: a POINTL*) or stretched into the rectangle pptlDst points
// to (DBM_STRETCH: a RECTL*), nearest pixel, clipped to the space's area.
BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, const RECTL* pwrcSrc, const POINTL* pptlDst, LONG clrFore, LONG clrBack,
                   ULONG fl);
// The number of bitmaps that exist now and of WinDrawBitmap calls so far (for tests).
ULONG PmQueryBitmapStats(PULONG pcDraws);

// ---- palettes -----------------------------------------------------------------------------------

inline constexpr ULONG LCOL_RESET = 0x0001;
inline constexpr ULONG LCOL_PURECOLOR = 0x0004;
inline constexpr ULONG LCOL_OVERRIDE_DEFAULT_COLORS = 0x0008;
inline constexpr ULONG LCOLF_CONSECRGB = 2;  // entries 0x00RRGGBB with the options in the high byte
inline constexpr ULONG LCOLF_RGB = 3;        // the space takes colours as 0x00RRGGBB values
inline constexpr ULONG PC_RESERVED = 0x01;   // the entry may be animated (it gets a slot of its own)
inline constexpr ULONG PC_EXPLICIT = 0x02;
inline constexpr ULONG PC_NOCOLLAPSE = 0x04;
// Of the display's 256 slots this many can hold a palette's entries marked for animation.
inline constexpr ULONG PM_ANIMATION_SLOTS = 236;
#define PAL_ERROR ((HPAL)-1)
HPAL GpiCreatePalette(HAB hab, ULONG flOptions, ULONG ulFormat, ULONG ulCount, const ULONG* aulTable);
BOOL GpiDeletePalette(HPAL hpal);
// Selects the palette into the space (NULLHANDLE: none); the previous one, or PAL_ERROR.
HPAL GpiSelectPalette(HPS hps, HPAL hpal);
HPAL GpiQueryPalette(HPS hps);
// Realizes the space's palette on the display for window hwnd: 8-bit bitmaps drawn there from now
// on show through it. *pcclr receives the number of display colours that changed; the result is
// that number too (GPI_ALTERROR on failure). On a display without a palette manager nothing happens.
LONG WinRealizePalette(HWND hwnd, HPS hps, PULONG pcclr);
// Changes entries marked PC_RESERVED in place: what was drawn through them changes on the display
// at once, without the program drawing again. The number of entries changed.
LONG GpiAnimatePalette(HPAL hpal, ULONG ulFormat, ULONG ulStart, ULONG ulCount, const ULONG* aulTable);
// Changes entries; they show at the next realization.
BOOL GpiSetPaletteEntries(HPAL hpal, ULONG ulFormat, ULONG ulStart, ULONG ulCount, const ULONG* aulTable);
// LCOL_RESET with LCOLF_RGB: the space takes RGB colours from now on (and no palette).
BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount, const LONG* alTable);

// ---- scrolling ----------------------------------------------------------------------------------

inline constexpr ULONG SW_SCROLLCHILDREN = 0x0001;
inline constexpr ULONG SW_INVALIDATERGN = 0x0002;
// Moves the pixels of prclScroll (NULL: the whole window) by dx (to the right) and dy (upwards)
// within prclClip (NULL: the window); *prclUpdate receives the uncovered area, which
// SW_INVALIDATERGN also invalidates. The result is the kind of area uncovered (0: none, 2: one
// rectangle, 3: more).
LONG WinScrollWindow(HWND hwnd, LONG dx, LONG dy, const RECTL* prclScroll, const RECTL* prclClip, HRGN hrgnUpdate,
                     PRECTL prclUpdate, ULONG fsScroll);
