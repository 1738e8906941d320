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
