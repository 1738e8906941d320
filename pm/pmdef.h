// pmdef.h: the window layer's basic types, handles, message parameter macros and constants
// (messages, styles, frame flags, control messages, menu, message box, colour, key and file codes).
// Included through pm/pm.h; holds no toolkit type.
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
  USHORT fs;       // KC_* flags
  UCHAR cRepeat;
  UCHAR scancode;
  USHORT chr;      // the character (KC_CHAR); with KC_CTRL the letter itself, not a control code
  USHORT vkey;     // the virtual key (KC_VIRTUALKEY)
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
inline constexpr ULONG WM_SHOW = 0x0005;  // mp1 BOOL
inline constexpr ULONG WM_MOVE = 0x0006;
inline constexpr ULONG WM_SIZE = 0x0007;  // mp1 MPFROM2SHORT(old cx, old cy), mp2 MPFROM2SHORT(new cx, new cy)
inline constexpr ULONG WM_ACTIVATE = 0x000d;  // mp1 BOOL active
inline constexpr ULONG WM_SETFOCUS = 0x000f;  // mp1 other window, mp2 BOOL gaining
inline constexpr ULONG WM_COMMAND = 0x0020;  // mp1 MPFROMSHORT(command), mp2 MPFROM2SHORT(CMDSRC_*, pointer BOOL)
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
inline constexpr ULONG WM_UPDATEFRAME = 0x0051;
inline constexpr ULONG WM_FOCUSCHANGE = 0x0052;
inline constexpr ULONG WM_MOUSEMOVE = 0x0070;
inline constexpr ULONG WM_BUTTON1DOWN = 0x0071;
inline constexpr ULONG WM_BUTTON1UP = 0x0072;
inline constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
inline constexpr ULONG WM_BUTTON2DOWN = 0x0074;
inline constexpr ULONG WM_BUTTON2UP = 0x0075;
inline constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
inline constexpr ULONG WM_CHAR = 0x007a;  // mp1 MPFROMSH2CH(KC_*, repeat, scancode), mp2 MPFROM2SHORT(chr, vkey)
inline constexpr ULONG WM_USER = 0x1000;  // first private message

// Sources of WM_COMMAND (low half of mp2).
inline constexpr USHORT CMDSRC_OTHER = 0;
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;
inline constexpr USHORT CMDSRC_FILEDLG = 4;

// ---- window classes (names) -----------------------------------------------------------------------

#define WC_FRAME ((PCSZ) "#pm.frame")
#define WC_BUTTON ((PCSZ) "#pm.button")
#define WC_STATIC ((PCSZ) "#pm.static")
#define WC_ENTRYFIELD ((PCSZ) "#pm.entryfield")
#define WC_LISTBOX ((PCSZ) "#pm.listbox")
#define WC_MLE ((PCSZ) "#pm.mle")
#define WC_MENU ((PCSZ) "#pm.menu")
#define WC_TITLEBAR ((PCSZ) "#pm.titlebar")

// Class styles (WinRegisterClass).
inline constexpr ULONG CS_MOVENOTIFY = 0x0001;
inline constexpr ULONG CS_SIZEREDRAW = 0x0004;
inline constexpr ULONG CS_SYNCPAINT = 0x0008;
inline constexpr ULONG CS_CLIPCHILDREN = 0x0020;

// ---- window styles (high half: every window; low half: the class's own) ---------------------------

inline constexpr ULONG WS_VISIBLE = 0x80000000ul;
inline constexpr ULONG WS_DISABLED = 0x40000000ul;
inline constexpr ULONG WS_CLIPCHILDREN = 0x20000000ul;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x10000000ul;
inline constexpr ULONG WS_SAVEBITS = 0x04000000ul;
inline constexpr ULONG WS_GROUP = 0x00010000ul;
inline constexpr ULONG WS_TABSTOP = 0x00020000ul;

// Frame styles (dialog templates, frames).
inline constexpr ULONG FS_BORDER = 0x0001;
inline constexpr ULONG FS_DLGBORDER = 0x0002;
inline constexpr ULONG FS_SIZEBORDER = 0x0004;
inline constexpr ULONG FS_NOBYTEALIGN = 0x0008;

// Frame creation flags (WinCreateStdWindow, dialog templates).
inline constexpr ULONG FCF_TITLEBAR = 0x00000001ul;
inline constexpr ULONG FCF_SYSMENU = 0x00000002ul;
inline constexpr ULONG FCF_MENU = 0x00000004ul;
inline constexpr ULONG FCF_SIZEBORDER = 0x00000008ul;
inline constexpr ULONG FCF_MINBUTTON = 0x00000010ul;
inline constexpr ULONG FCF_MAXBUTTON = 0x00000020ul;
inline constexpr ULONG FCF_MINMAX = 0x00000030ul;
inline constexpr ULONG FCF_VERTSCROLL = 0x00000040ul;
inline constexpr ULONG FCF_HORZSCROLL = 0x00000080ul;
inline constexpr ULONG FCF_DLGBORDER = 0x00000100ul;
inline constexpr ULONG FCF_BORDER = 0x00000200ul;
inline constexpr ULONG FCF_SHELLPOSITION = 0x00000400ul;
inline constexpr ULONG FCF_TASKLIST = 0x00000800ul;
inline constexpr ULONG FCF_NOBYTEALIGN = 0x00001000ul;
inline constexpr ULONG FCF_ICON = 0x00004000ul;
inline constexpr ULONG FCF_ACCELTABLE = 0x00008000ul;
inline constexpr ULONG FCF_SYSMODAL = 0x00010000ul;
inline constexpr ULONG FCF_SCREENALIGN = 0x00020000ul;
inline constexpr ULONG FCF_MOUSEALIGN = 0x00040000ul;
inline constexpr ULONG FCF_HIDEBUTTON = 0x01000000ul;
inline constexpr ULONG FCF_AUTOICON = 0x40000000ul;
inline constexpr ULONG FCF_STANDARD = 0x0000cc3ful;

// Frame control ids (WinWindowFromID on a frame).
inline constexpr ULONG FID_SYSMENU = 0x8002;
inline constexpr ULONG FID_TITLEBAR = 0x8003;
inline constexpr ULONG FID_MINMAX = 0x8004;
inline constexpr ULONG FID_MENU = 0x8005;
inline constexpr ULONG FID_VERTSCROLL = 0x8006;
inline constexpr ULONG FID_HORZSCROLL = 0x8007;
inline constexpr ULONG FID_CLIENT = 0x8008;

// WinQueryWindow relations.
inline constexpr LONG QW_NEXT = 0;
inline constexpr LONG QW_PREV = 1;
inline constexpr LONG QW_TOP = 2;
inline constexpr LONG QW_BOTTOM = 3;
inline constexpr LONG QW_OWNER = 4;
inline constexpr LONG QW_PARENT = 5;
// Window words (WinQueryWindowULong/WinSetWindowULong/WinQueryWindowPtr/WinSetWindowPtr): QWL_USER is
// the class's own words from offset 0; QWS_ID the window id (WinQueryWindowUShort).
inline constexpr LONG QWL_USER = 0;
inline constexpr LONG QWS_ID = -1;
inline constexpr LONG QWL_STYLE = -2;

// WinSetWindowPos flags.
inline constexpr ULONG SWP_SIZE = 0x0001;
inline constexpr ULONG SWP_MOVE = 0x0002;
inline constexpr ULONG SWP_ZORDER = 0x0004;
inline constexpr ULONG SWP_SHOW = 0x0008;
inline constexpr ULONG SWP_HIDE = 0x0010;
inline constexpr ULONG SWP_NOREDRAW = 0x0020;
inline constexpr ULONG SWP_NOADJUST = 0x0040;
inline constexpr ULONG SWP_ACTIVATE = 0x0080;
inline constexpr ULONG SWP_DEACTIVATE = 0x0100;
inline constexpr ULONG SWP_MINIMIZE = 0x0400;
inline constexpr ULONG SWP_MAXIMIZE = 0x0800;
inline constexpr ULONG SWP_RESTORE = 0x1000;

// WinQuerySysValue.
inline constexpr LONG SV_CXSCREEN = 20;
inline constexpr LONG SV_CYSCREEN = 21;

// ---- push buttons, static texts, entry fields -----------------------------------------------------

inline constexpr ULONG BS_PUSHBUTTON = 0x0000;
inline constexpr ULONG BS_CHECKBOX = 0x0001;
inline constexpr ULONG BS_AUTOCHECKBOX = 0x0002;
inline constexpr ULONG BS_RADIOBUTTON = 0x0003;
inline constexpr ULONG BS_AUTORADIOBUTTON = 0x0004;
inline constexpr ULONG BS_DEFAULT = 0x0400;
inline constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;
inline constexpr ULONG BM_CLICK = 0x0120;  // presses the button (as a click would)
inline constexpr ULONG BM_QUERYCHECK = 0x0124;  // 0 or 1
inline constexpr ULONG BM_SETCHECK = 0x0125;  // mp1 MPFROMSHORT(0 or 1); returns the old state
inline constexpr ULONG BM_SETDEFAULT = 0x0126;  // mp1 BOOL
inline constexpr USHORT BN_CLICKED = 1;
inline constexpr USHORT BN_DBLCLICKED = 2;

// Static texts: one of SS_TEXT, SS_GROUPBOX, SS_ICON, SS_HALFTONERECT, combined with DT_* for text.
inline constexpr ULONG SS_TEXT = 0x0001;
inline constexpr ULONG SS_GROUPBOX = 0x0002;
inline constexpr ULONG SS_ICON = 0x0003;
inline constexpr ULONG SS_HALFTONERECT = 0x0004;

// Text drawing and static text alignment.
inline constexpr ULONG DT_LEFT = 0x0000;
inline constexpr ULONG DT_CENTER = 0x0100;
inline constexpr ULONG DT_RIGHT = 0x0200;
inline constexpr ULONG DT_TOP = 0x0000;
inline constexpr ULONG DT_VCENTER = 0x0400;
inline constexpr ULONG DT_BOTTOM = 0x0800;
inline constexpr ULONG DT_MNEMONIC = 0x2000;
inline constexpr ULONG DT_WORDBREAK = 0x4000;
inline constexpr ULONG DT_ERASERECT = 0x8000;

// Entry fields (single line).
inline constexpr ULONG ES_LEFT = 0x0000;
inline constexpr ULONG ES_CENTER = 0x0001;
inline constexpr ULONG ES_RIGHT = 0x0002;
inline constexpr ULONG ES_AUTOSCROLL = 0x0004;
inline constexpr ULONG ES_MARGIN = 0x0008;
inline constexpr ULONG ES_READONLY = 0x0040;
inline constexpr ULONG ES_UNREADABLE = 0x0100;
inline constexpr ULONG EM_QUERYCHANGED = 0x0140;
inline constexpr ULONG EM_QUERYSEL = 0x0141;
inline constexpr ULONG EM_SETSEL = 0x0142;  // mp1 MPFROM2SHORT(first, last)
inline constexpr ULONG EM_SETTEXTLIMIT = 0x0143;  // mp1 MPFROMSHORT(limit)
inline constexpr ULONG EM_SETREADONLY = 0x0144;
inline constexpr USHORT EN_SETFOCUS = 1;
inline constexpr USHORT EN_KILLFOCUS = 2;
inline constexpr USHORT EN_CHANGE = 4;

// ---- list boxes -----------------------------------------------------------------------------------

inline constexpr ULONG LS_MULTIPLESEL = 0x0001;
inline constexpr ULONG LS_OWNERDRAW = 0x0002;
inline constexpr ULONG LS_NOADJUSTPOS = 0x0004;
inline constexpr ULONG LS_HORZSCROLL = 0x0008;
inline constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;  // returns the number of lines
inline constexpr ULONG LM_INSERTITEM = 0x0161;  // mp1 MPFROMSHORT(index, LIT_END, LIT_SORTASCENDING), mp2 text; the index
inline constexpr ULONG LM_SETTOPINDEX = 0x0162;  // mp1 MPFROMSHORT(index)
inline constexpr ULONG LM_DELETEITEM = 0x0163;  // mp1 MPFROMSHORT(index); returns the lines left
inline constexpr ULONG LM_SELECTITEM = 0x0164;  // mp1 MPFROMSHORT(index or LIT_NONE), mp2 BOOL select
inline constexpr ULONG LM_QUERYSELECTION = 0x0165;  // mp1 MPFROMSHORT(LIT_FIRST or a previous index); LIT_NONE when none
inline constexpr ULONG LM_SETITEMTEXT = 0x0166;  // mp1 MPFROMSHORT(index), mp2 text
inline constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;  // mp1 MPFROMSHORT(index)
inline constexpr ULONG LM_QUERYITEMTEXT = 0x0168;  // mp1 MPFROM2SHORT(index, buffer size), mp2 buffer; the length copied
inline constexpr ULONG LM_SETITEMHANDLE = 0x0169;
inline constexpr ULONG LM_QUERYITEMHANDLE = 0x016a;
inline constexpr ULONG LM_SEARCHSTRING = 0x016b;  // mp1 MPFROM2SHORT(LSS_*, start or LIT_FIRST), mp2 text
inline constexpr ULONG LM_QUERYTOPINDEX = 0x016d;
inline constexpr ULONG LM_DELETEALL = 0x016e;
inline constexpr SHORT LIT_END = -1;
inline constexpr SHORT LIT_FIRST = -1;
inline constexpr SHORT LIT_NONE = -1;
inline constexpr SHORT LIT_SORTASCENDING = -2;
inline constexpr SHORT LIT_MEMERROR = -2;
inline constexpr SHORT LIT_SORTDESCENDING = -3;
inline constexpr SHORT LIT_ERROR = -3;
inline constexpr USHORT LSS_SUBSTRING = 0x0001;
inline constexpr USHORT LSS_PREFIX = 0x0002;
inline constexpr USHORT LSS_CASESENSITIVE = 0x0004;
inline constexpr USHORT LN_SELECT = 1;
inline constexpr USHORT LN_SETFOCUS = 2;
inline constexpr USHORT LN_KILLFOCUS = 3;
inline constexpr USHORT LN_SCROLL = 4;
inline constexpr USHORT LN_ENTER = 5;

// ---- multi-line entry fields ----------------------------------------------------------------------

typedef LONG IPT;  // insertion point: a character offset
typedef IPT* PIPT;

inline constexpr ULONG MLS_WORDWRAP = 0x0001;
inline constexpr ULONG MLS_BORDER = 0x0002;
inline constexpr ULONG MLS_VSCROLL = 0x0004;
inline constexpr ULONG MLS_HSCROLL = 0x0008;
inline constexpr ULONG MLS_READONLY = 0x0010;
inline constexpr ULONG MLS_IGNORETAB = 0x0020;
// The text of a field is 8-bit (one byte per character, ISO 8859-1); a line end is one "\n".
inline constexpr ULONG MLM_SETTEXTLIMIT = 0x01b0;  // mp1 MPFROMLONG(limit in characters)
inline constexpr ULONG MLM_QUERYTEXTLIMIT = 0x01b1;
inline constexpr ULONG MLM_QUERYCHANGED = 0x01b2;
inline constexpr ULONG MLM_SETCHANGED = 0x01b3;  // mp1 BOOL
inline constexpr ULONG MLM_SETREADONLY = 0x01b4;  // mp1 BOOL
inline constexpr ULONG MLM_QUERYREADONLY = 0x01b5;
inline constexpr ULONG MLM_QUERYTEXTLENGTH = 0x01b6;  // the number of characters
inline constexpr ULONG MLM_SETIMPORTEXPORT = 0x01b7;  // mp1 buffer, mp2 MPFROMLONG(size): the transfer buffer
inline constexpr ULONG MLM_IMPORT = 0x01b8;  // mp1 PIPT where (advanced; -1: at the end), mp2 MPFROMLONG(bytes in buffer)
inline constexpr ULONG MLM_EXPORT = 0x01b9;  // mp1 PIPT from (advanced), mp2 PULONG count (reduced); the bytes copied
inline constexpr ULONG MLM_DELETE = 0x01ba;  // mp1 MPFROMLONG(from), mp2 MPFROMLONG(count)
inline constexpr ULONG MLM_INSERT = 0x01bb;  // mp1 text: replaces the selection / inserts at the cursor
inline constexpr ULONG MLM_SETSEL = 0x01bc;  // mp1 MPFROMLONG(anchor), mp2 MPFROMLONG(cursor)
inline constexpr ULONG MLM_QUERYSEL = 0x01bd;  // mp1 MPFROMSHORT(MLFQS_*)
inline constexpr ULONG MLM_RESETUNDO = 0x01be;
inline constexpr USHORT MLFQS_MINMAXSEL = 0;
inline constexpr USHORT MLFQS_MINSEL = 1;
inline constexpr USHORT MLFQS_MAXSEL = 2;
inline constexpr USHORT MLFQS_ANCHORSEL = 3;
inline constexpr USHORT MLFQS_CURSORSEL = 4;
inline constexpr USHORT MLN_CHANGE = 1;
inline constexpr USHORT MLN_SETFOCUS = 2;
inline constexpr USHORT MLN_KILLFOCUS = 3;
inline constexpr USHORT MLN_OVERFLOW = 4;

// ---- menus ----------------------------------------------------------------------------------------

typedef struct _MENUITEM {
  SHORT iPosition;     // position in its menu, or MIT_END
  USHORT afStyle;      // MIS_*
  USHORT afAttribute;  // MIA_*
  USHORT id;
  HWND hwndSubMenu;    // its submenu window, or NULLHANDLE
  ULONG hItem;
} MENUITEM, *PMENUITEM;

inline constexpr ULONG MM_INSERTITEM = 0x0180;  // mp1 PMENUITEM, mp2 text; returns the position or MIT_ERROR
inline constexpr ULONG MM_DELETEITEM = 0x0181;  // mp1 MPFROM2SHORT(id, include submenus)
inline constexpr ULONG MM_QUERYITEM = 0x0182;  // mp1 MPFROM2SHORT(id, include submenus), mp2 PMENUITEM; BOOL
inline constexpr ULONG MM_SETITEM = 0x0183;
inline constexpr ULONG MM_QUERYITEMCOUNT = 0x0184;
inline constexpr ULONG MM_QUERYITEMTEXT = 0x018b;  // mp1 MPFROM2SHORT(id, buffer size), mp2 buffer; the length
inline constexpr ULONG MM_QUERYITEMTEXTLENGTH = 0x018c;
inline constexpr ULONG MM_SETITEMTEXT = 0x018e;  // mp1 MPFROMSHORT(id), mp2 text
inline constexpr ULONG MM_ITEMPOSITIONFROMID = 0x018f;  // mp1 MPFROM2SHORT(id, include submenus)
inline constexpr ULONG MM_ITEMIDFROMPOSITION = 0x0190;  // mp1 MPFROMSHORT(position); MIT_ERROR when none
inline constexpr ULONG MM_QUERYITEMATTR = 0x0191;  // mp1 MPFROM2SHORT(id, include submenus), mp2 MPFROMSHORT(mask)
inline constexpr ULONG MM_SETITEMATTR = 0x0192;  // mp1 MPFROM2SHORT(id, include submenus), mp2 MPFROM2SHORT(mask, data)
inline constexpr ULONG MM_ISITEMVALID = 0x0193;
inline constexpr SHORT MIT_END = -1;
inline constexpr SHORT MIT_NONE = -1;
inline constexpr SHORT MIT_MEMERROR = -1;
inline constexpr SHORT MIT_ERROR = -1;
inline constexpr SHORT MIT_FIRST = -2;
inline constexpr SHORT MIT_LAST = -3;
inline constexpr USHORT MIS_TEXT = 0x0001;
inline constexpr USHORT MIS_SEPARATOR = 0x0004;
inline constexpr USHORT MIS_SUBMENU = 0x0010;
inline constexpr USHORT MIS_SYSCOMMAND = 0x0040;
inline constexpr USHORT MIS_HELP = 0x0080;
inline constexpr USHORT MIS_STATIC = 0x0100;
inline constexpr USHORT MIS_BREAK = 0x0400;
inline constexpr USHORT MIA_NODISMISS = 0x0020;
inline constexpr USHORT MIA_FRAMED = 0x1000;
inline constexpr USHORT MIA_CHECKED = 0x2000;
inline constexpr USHORT MIA_DISABLED = 0x4000;
inline constexpr USHORT MIA_HILITED = 0x8000;

// System menu commands (WM_SYSCOMMAND). Items of the system menu with other ids send WM_COMMAND.
inline constexpr USHORT SC_SIZE = 0x8000;
inline constexpr USHORT SC_MOVE = 0x8001;
inline constexpr USHORT SC_MINIMIZE = 0x8002;
inline constexpr USHORT SC_MAXIMIZE = 0x8003;
inline constexpr USHORT SC_CLOSE = 0x8004;
inline constexpr USHORT SC_SYSMENU = 0x8007;
inline constexpr USHORT SC_RESTORE = 0x8008;

// ---- accelerators ---------------------------------------------------------------------------------

inline constexpr USHORT AF_CHAR = 0x0001;  // key is a character; letters match regardless of case only when both are listed
inline constexpr USHORT AF_VIRTUALKEY = 0x0002;  // key is a VK_* code
inline constexpr USHORT AF_SHIFT = 0x0008;
inline constexpr USHORT AF_CONTROL = 0x0010;
inline constexpr USHORT AF_ALT = 0x0020;
inline constexpr USHORT AF_SYSCOMMAND = 0x0100;  // sends WM_SYSCOMMAND instead of WM_COMMAND

// ---- keys -----------------------------------------------------------------------------------------

inline constexpr USHORT KC_NONE = 0x0000;
inline constexpr USHORT KC_CHAR = 0x0001;
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;
inline constexpr USHORT KC_SCANCODE = 0x0004;
inline constexpr USHORT KC_SHIFT = 0x0008;
inline constexpr USHORT KC_CTRL = 0x0010;
inline constexpr USHORT KC_ALT = 0x0020;
inline constexpr USHORT KC_KEYUP = 0x0040;
inline constexpr USHORT KC_PREVDOWN = 0x0080;
inline constexpr USHORT KC_LONEKEY = 0x0100;
inline constexpr USHORT VK_BUTTON1 = 0x01;
inline constexpr USHORT VK_BUTTON2 = 0x02;
inline constexpr USHORT VK_BREAK = 0x04;
inline constexpr USHORT VK_BACKSPACE = 0x05;
inline constexpr USHORT VK_TAB = 0x06;
inline constexpr USHORT VK_BACKTAB = 0x07;
inline constexpr USHORT VK_NEWLINE = 0x08;  // the main Enter key
inline constexpr USHORT VK_SHIFT = 0x09;
inline constexpr USHORT VK_CTRL = 0x0a;
inline constexpr USHORT VK_ALT = 0x0b;
inline constexpr USHORT VK_PAUSE = 0x0d;
inline constexpr USHORT VK_CAPSLOCK = 0x0e;
inline constexpr USHORT VK_ESC = 0x0f;
inline constexpr USHORT VK_SPACE = 0x10;
inline constexpr USHORT VK_PAGEUP = 0x11;
inline constexpr USHORT VK_PAGEDOWN = 0x12;
inline constexpr USHORT VK_END = 0x13;
inline constexpr USHORT VK_HOME = 0x14;
inline constexpr USHORT VK_LEFT = 0x15;
inline constexpr USHORT VK_UP = 0x16;
inline constexpr USHORT VK_RIGHT = 0x17;
inline constexpr USHORT VK_DOWN = 0x18;
inline constexpr USHORT VK_PRINTSCRN = 0x19;
inline constexpr USHORT VK_INSERT = 0x1a;
inline constexpr USHORT VK_DELETE = 0x1b;
inline constexpr USHORT VK_SCRLLOCK = 0x1c;
inline constexpr USHORT VK_NUMLOCK = 0x1d;
inline constexpr USHORT VK_ENTER = 0x1e;  // the keypad Enter key
inline constexpr USHORT VK_F1 = 0x20;
inline constexpr USHORT VK_F2 = 0x21;
inline constexpr USHORT VK_F3 = 0x22;
inline constexpr USHORT VK_F4 = 0x23;
inline constexpr USHORT VK_F5 = 0x24;
inline constexpr USHORT VK_F6 = 0x25;
inline constexpr USHORT VK_F7 = 0x26;
inline constexpr USHORT VK_F8 = 0x27;
inline constexpr USHORT VK_F9 = 0x28;
inline constexpr USHORT VK_F10 = 0x29;
inline constexpr USHORT VK_F11 = 0x2a;
inline constexpr USHORT VK_F12 = 0x2b;

// ---- message boxes and dialogs --------------------------------------------------------------------

inline constexpr ULONG MB_OK = 0x0000;
inline constexpr ULONG MB_OKCANCEL = 0x0001;
inline constexpr ULONG MB_RETRYCANCEL = 0x0002;
inline constexpr ULONG MB_ABORTRETRYIGNORE = 0x0003;
inline constexpr ULONG MB_YESNO = 0x0004;
inline constexpr ULONG MB_YESNOCANCEL = 0x0005;
inline constexpr ULONG MB_CANCEL = 0x0006;
inline constexpr ULONG MB_ENTER = 0x0007;
inline constexpr ULONG MB_ENTERCANCEL = 0x0008;
inline constexpr ULONG MB_NOICON = 0x0000;
inline constexpr ULONG MB_ICONQUESTION = 0x0010;
inline constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
inline constexpr ULONG MB_ICONASTERISK = 0x0030;
inline constexpr ULONG MB_ICONHAND = 0x0040;
inline constexpr ULONG MB_WARNING = MB_ICONEXCLAMATION;
inline constexpr ULONG MB_INFORMATION = MB_ICONASTERISK;
inline constexpr ULONG MB_ERROR = MB_ICONHAND;
inline constexpr ULONG MB_CRITICAL = MB_ICONHAND;
inline constexpr ULONG MB_DEFBUTTON1 = 0x0000;
inline constexpr ULONG MB_DEFBUTTON2 = 0x0100;
inline constexpr ULONG MB_DEFBUTTON3 = 0x0200;
inline constexpr ULONG MB_APPLMODAL = 0x0000;
inline constexpr ULONG MB_SYSTEMMODAL = 0x1000;
inline constexpr ULONG MB_HELP = 0x2000;
inline constexpr ULONG MB_MOVEABLE = 0x4000;
inline constexpr ULONG MBID_OK = 1;
inline constexpr ULONG MBID_CANCEL = 2;
inline constexpr ULONG MBID_ABORT = 3;
inline constexpr ULONG MBID_RETRY = 4;
inline constexpr ULONG MBID_IGNORE = 5;
inline constexpr ULONG MBID_YES = 6;
inline constexpr ULONG MBID_NO = 7;
inline constexpr ULONG MBID_HELP = 8;
inline constexpr ULONG MBID_ENTER = 9;
inline constexpr ULONG MBID_ERROR = 0xffff;
inline constexpr ULONG DID_OK = 1;
inline constexpr ULONG DID_CANCEL = 2;
inline constexpr ULONG DID_ERROR = 0xffff;
// WinAlarm kinds.
inline constexpr ULONG WA_WARNING = 0;
inline constexpr ULONG WA_NOTE = 1;
inline constexpr ULONG WA_ERROR = 2;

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

// ---- control program: files, directory search, started programs -----------------------------------

inline constexpr ULONG NO_ERROR = 0;
inline constexpr ULONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr ULONG ERROR_PATH_NOT_FOUND = 3;
inline constexpr ULONG ERROR_INVALID_HANDLE = 6;
inline constexpr ULONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr ULONG ERROR_INVALID_DRIVE = 15;
inline constexpr ULONG ERROR_NO_MORE_FILES = 18;
inline constexpr ULONG ERROR_INVALID_PARAMETER = 87;
inline constexpr ULONG ERROR_BUFFER_OVERFLOW = 111;
inline constexpr ULONG ERROR_INVALID_LEVEL = 124;

// Attributes for DosFindFirst: FILE_NORMAL finds plain files; FILE_DIRECTORY adds directories,
// FILE_HIDDEN names that begin with a dot.
inline constexpr ULONG FILE_NORMAL = 0x0000;
inline constexpr ULONG FILE_READONLY = 0x0001;
inline constexpr ULONG FILE_HIDDEN = 0x0002;
inline constexpr ULONG FILE_SYSTEM = 0x0004;
inline constexpr ULONG FILE_DIRECTORY = 0x0010;
inline constexpr ULONG FILE_ARCHIVED = 0x0020;
inline constexpr ULONG FIL_STANDARD = 1;
#define HDIR_SYSTEM ((HDIR)1)
#define HDIR_CREATE ((HDIR)(-1))
#define CCHMAXPATH 260
#define CCHMAXPATHCOMP 256

typedef struct _FDATE {
  USHORT day : 5;
  USHORT month : 4;
  USHORT year : 7;  // years since 1980
} FDATE;
typedef struct _FTIME {
  USHORT twosecs : 5;
  USHORT minutes : 6;
  USHORT hours : 5;
} FTIME;

// One found directory entry (level FIL_STANDARD).
typedef struct _FILEFINDBUF3 {
  ULONG oNextEntryOffset;
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  UCHAR cchName;
  CHAR achName[CCHMAXPATHCOMP];
} FILEFINDBUF3, *PFILEFINDBUF3;

// DosExecPgm.
inline constexpr ULONG EXEC_SYNC = 0;
inline constexpr ULONG EXEC_ASYNC = 1;
inline constexpr ULONG EXEC_ASYNCRESULT = 2;
inline constexpr ULONG EXEC_BACKGROUND = 4;
typedef struct _RESULTCODES {
  ULONG codeTerminate;
  ULONG codeResult;  // EXEC_ASYNC: the process id
} RESULTCODES, *PRESULTCODES;

// DosStartSession: PgmName is the program (looked up on PATH when it has no slash); PgmInputs, when
// not empty, is its one argument, passed as it is (no shell, no splitting). The other fields are
// kept for the caller's record; the program always runs as an independent process.
inline constexpr USHORT SSF_RELATED_INDEPENDENT = 0;
inline constexpr USHORT SSF_RELATED_CHILD = 1;
inline constexpr USHORT SSF_FGBG_FORE = 0;
inline constexpr USHORT SSF_FGBG_BACK = 1;
typedef struct _STARTDATA {
  USHORT Length;       // sizeof(STARTDATA)
  USHORT Related;      // SSF_RELATED_INDEPENDENT
  USHORT FgBg;
  USHORT TraceOpt;
  PSZ PgmTitle;
  PSZ PgmName;
  PBYTE PgmInputs;
  PBYTE TermQ;
  PBYTE Environment;
  USHORT InheritOpt;
  USHORT SessionType;
  PSZ IconFile;
  ULONG PgmHandle;
  USHORT PgmControl;
  USHORT InitXPos;
  USHORT InitYPos;
  USHORT InitXSize;
  USHORT InitYSize;
  USHORT Reserved;
  PSZ ObjectBuffer;    // receives the program name when it cannot be started
  ULONG ObjectBuffLen;
} STARTDATA, *PSTARTDATA;
