// pmdef.h: the window layer's basic definitions -- handles, message parameter macros, geometry,
// queue and key records, and the window messages. Included by the other pm headers; holds no
// toolkit type.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pm/pmtypes.h"

#define EXPENTRY
#define APIENTRY

// ---- handles (opaque numbers; a destroyed window's number is never handed out again) -------------

typedef unsigned long LHANDLE;
typedef LHANDLE HAB;       // anchor block of a thread
typedef LHANDLE HMQ;       // message queue of a thread
typedef LHANDLE HWND;      // window (frame, client, control, menu, dialog, object window)
typedef LHANDLE HPS;       // presentation space (drawing into a window's surface)
typedef LHANDLE HBITMAP;   // bitmap
typedef LHANDLE HPAL;      // palette
typedef LHANDLE HRGN;      // region
typedef LHANDLE HMODULE;   // resource module; NULLHANDLE is the program's own
typedef LHANDLE HACCEL;    // accelerator table
typedef LHANDLE HPOINTER;  // pointer or icon
typedef LHANDLE HDC;       // device context
typedef LHANDLE HDIR;      // directory search handle
typedef ULONG PID;
typedef ULONG TID;
typedef HWND* PHWND;
typedef HDIR* PHDIR;
typedef PID* PPID;

#define NULLHANDLE ((LHANDLE)0)
#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

// ---- message parameters and results ---------------------------------------------------------------

typedef void* MPARAM;
typedef void* MRESULT;
typedef MRESULT (*PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

#define MPVOID ((MPARAM)0)
#define MPFROMP(p) ((MPARAM)(p))
#define MPFROMHWND(h) ((MPARAM)(ULONG_PTR)(HWND)(h))
#define MPFROMCHAR(c) ((MPARAM)(ULONG_PTR)(UCHAR)(c))
#define MPFROMSHORT(s) ((MPARAM)(ULONG_PTR)(USHORT)(s))
#define MPFROM2SHORT(s1, s2) ((MPARAM)(ULONG_PTR)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))
#define MPFROMSH2CH(s, c1, c2) \
  ((MPARAM)(ULONG_PTR)(((ULONG)(USHORT)(s)) | (((ULONG)(UCHAR)(c1)) << 16) | (((ULONG)(UCHAR)(c2)) << 24)))
#define MPFROMLONG(l) ((MPARAM)(LONG_PTR)(LONG)(l))

#define PVOIDFROMMP(mp) ((PVOID)(mp))
#define HWNDFROMMP(mp) ((HWND)(ULONG_PTR)(mp))
#define CHAR1FROMMP(mp) ((UCHAR)((ULONG_PTR)(mp)))
#define CHAR2FROMMP(mp) ((UCHAR)((ULONG_PTR)(mp) >> 8))
#define CHAR3FROMMP(mp) ((UCHAR)((ULONG_PTR)(mp) >> 16))
#define CHAR4FROMMP(mp) ((UCHAR)((ULONG_PTR)(mp) >> 24))
#define SHORT1FROMMP(mp) ((USHORT)(ULONG_PTR)(mp))
#define SHORT2FROMMP(mp) ((USHORT)((ULONG_PTR)(mp) >> 16))
#define LONGFROMMP(mp) ((LONG)(LONG_PTR)(mp))

#define MRFROMP(p) ((MRESULT)(p))
#define MRFROMSHORT(s) ((MRESULT)(ULONG_PTR)(USHORT)(s))
#define MRFROM2SHORT(s1, s2) ((MRESULT)(ULONG_PTR)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))
#define MRFROMLONG(l) ((MRESULT)(LONG_PTR)(LONG)(l))
#define PVOIDFROMMR(mr) ((PVOID)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(ULONG_PTR)(mr))
#define SHORT2FROMMR(mr) ((USHORT)((ULONG_PTR)(mr) >> 16))
#define LONGFROMMR(mr) ((LONG)(LONG_PTR)(mr))

// ---- geometry and queue records -------------------------------------------------------------------

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;

// A rectangle; the origin is the bottom left, xRight and yTop are exclusive.
typedef struct _RECTL {
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
} RECTL, *PRECTL;

typedef struct _SIZEL {
  LONG cx;
  LONG cy;
} SIZEL, *PSIZEL;

// Window position record (WinQueryWindowPos, WinSetMultWindowPos).
typedef struct _SWP {
  ULONG fl;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  HWND hwndInsertBehind;
  HWND hwnd;
  ULONG ulReserved1;
  ULONG ulReserved2;
} SWP, *PSWP;

typedef struct _QMSG {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;
  POINTL ptl;
  ULONG reserved;
} QMSG, *PQMSG;

// The fields of a WM_CHAR message: mp1 = MPFROMSH2CH(fs, cRepeat, scancode), mp2 = MPFROM2SHORT(chr, vkey).
typedef struct _CHRMSG {
  USHORT fs;  // KC_* flags
  UCHAR cRepeat;
  UCHAR scancode;
  USHORT chr;   // the character (KC_CHAR); with KC_CTRL the letter itself, not a control code
  USHORT vkey;  // the virtual key (KC_VIRTUALKEY)
} CHRMSG, *PCHRMSG;

inline CHRMSG PmCharMsg(MPARAM mp1, MPARAM mp2) {
  CHRMSG c;
  c.fs = SHORT1FROMMP(mp1);
  c.cRepeat = CHAR3FROMMP(mp1);
  c.scancode = CHAR4FROMMP(mp1);
  c.chr = SHORT1FROMMP(mp2);
  c.vkey = SHORT2FROMMP(mp2);
  return c;
}
// CHARMSG(mp1, mp2).chr, .vkey, .fs: the fields of a WM_CHAR message.
#define CHARMSG(mp1, mp2) PmCharMsg((mp1), (mp2))

// Mouse messages: mp1 = MPFROM2SHORT(x, y) in the window (origin bottom left), mp2 = MPFROM2SHORT(hit, KC_ flags).
#define MOUSEMSG_X(mp1) ((SHORT)SHORT1FROMMP(mp1))
#define MOUSEMSG_Y(mp1) ((SHORT)SHORT2FROMMP(mp1))

// ---- window messages ------------------------------------------------------------------------------

inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_CREATE = 0x0001;  // mp1 the control data; a non-zero answer fails the creation
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_ENABLE = 0x0004;  // mp1 BOOL
inline constexpr ULONG WM_SHOW = 0x0005;    // mp1 BOOL
inline constexpr ULONG WM_MOVE = 0x0006;
inline constexpr ULONG WM_SIZE = 0x0007;        // mp1 MPFROM2SHORT(old cx, old cy), mp2 MPFROM2SHORT(new cx, new cy)
inline constexpr ULONG WM_ACTIVATE = 0x000d;    // mp1 BOOL active
inline constexpr ULONG WM_SETFOCUS = 0x000f;    // mp1 other window, mp2 BOOL gaining
inline constexpr ULONG WM_COMMAND = 0x0020;     // mp1 MPFROMSHORT(command), mp2 MPFROM2SHORT(CMDSRC_*, pointer BOOL)
inline constexpr ULONG WM_SYSCOMMAND = 0x0021;  // as WM_COMMAND, with an SC_* command
inline constexpr ULONG WM_HELP = 0x0022;
inline constexpr ULONG WM_PAINT = 0x0023;
inline constexpr ULONG WM_TIMER = 0x0024;  // mp1 MPFROMSHORT(timer id)
inline constexpr ULONG WM_CLOSE = 0x0029;
inline constexpr ULONG WM_QUIT = 0x002a;
inline constexpr ULONG WM_CONTROL = 0x0030;  // mp1 MPFROM2SHORT(control id, notify code), mp2 control data
inline constexpr ULONG WM_VSCROLL = 0x0031;  // mp1 MPFROMSHORT(id), mp2 MPFROM2SHORT(position, SB_* command)
inline constexpr ULONG WM_HSCROLL = 0x0032;
inline constexpr ULONG WM_INITMENU = 0x0033;  // mp1 MPFROMSHORT(menu id), mp2 menu window
inline constexpr ULONG WM_MENUSELECT = 0x0034;
inline constexpr ULONG WM_MENUEND = 0x0035;
inline constexpr ULONG WM_DRAWITEM = 0x0036;
inline constexpr ULONG WM_MEASUREITEM = 0x0037;
inline constexpr ULONG WM_INITDLG = 0x003b;  // mp1 focus window, mp2 the create parameters; TRUE: focus was set
inline constexpr ULONG WM_ERASEBACKGROUND = 0x004f;
inline constexpr ULONG WM_REALIZEPALETTE = 0x0050;
inline constexpr ULONG WM_UPDATEFRAME = 0x0051;  // mp1 the FCF_* of the frame controls that changed
inline constexpr ULONG WM_FORMATFRAME = 0x0059;
inline constexpr ULONG WM_FOCUSCHANGE = 0x0052;
inline constexpr ULONG WM_MOUSEMOVE = 0x0070;
inline constexpr ULONG WM_BUTTON1DOWN = 0x0071;
inline constexpr ULONG WM_BUTTON1UP = 0x0072;
inline constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
inline constexpr ULONG WM_BUTTON2DOWN = 0x0074;
inline constexpr ULONG WM_BUTTON2UP = 0x0075;
inline constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
inline constexpr ULONG WM_CHAR = 0x007a;  // mp1 MPFROMSH2CH(KC_*, repeat, scancode), mp2 MPFROM2SHORT(chr, vkey)
inline constexpr ULONG WM_SETWINDOWPARAMS = 0x000b;    // mp1 PWNDPARAMS: the window's text is w->text now
inline constexpr ULONG WM_QUERYWINDOWPARAMS = 0x000c;  // mp1 PWNDPARAMS: copy out the text or its length
inline constexpr ULONG WM_USER = 0x1000;               // first private message

// The parameters of WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS.
inline constexpr ULONG WPM_TEXT = 0x0001;
inline constexpr ULONG WPM_CCHTEXT = 0x0008;
typedef struct _WNDPARAMS {
  ULONG fsStatus;  // WPM_TEXT: pszText is a buffer of cchText bytes; WPM_CCHTEXT: the length only
  ULONG cchText;   // the buffer size; on return the characters copied, or the length
  PSZ pszText;
} WNDPARAMS, *PWNDPARAMS;

// Sources of WM_COMMAND (low half of mp2).
inline constexpr USHORT CMDSRC_OTHER = 0;
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;
inline constexpr USHORT CMDSRC_FILEDLG = 4;
