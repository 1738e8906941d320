// pmctl.h: the control classes' styles, messages and notification codes -- buttons, static texts,
// entry fields, list boxes, multi-line entry fields, menus, scroll bars, sliders and combination
// boxes -- and the owner-drawing record.
#pragma once

#include "pm/pmdef.h"

// ---- push buttons, static texts, entry fields -----------------------------------------------------

inline constexpr ULONG BS_PUSHBUTTON = 0x0000;
inline constexpr ULONG BS_CHECKBOX = 0x0001;
inline constexpr ULONG BS_AUTOCHECKBOX = 0x0002;
inline constexpr ULONG BS_RADIOBUTTON = 0x0003;
inline constexpr ULONG BS_AUTORADIOBUTTON = 0x0004;
inline constexpr ULONG BS_DEFAULT = 0x0400;
inline constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;
inline constexpr ULONG BM_CLICK = 0x0120;       // presses the button (as a click would)
inline constexpr ULONG BM_QUERYCHECK = 0x0124;  // 0 or 1
inline constexpr ULONG BM_SETCHECK = 0x0125;    // mp1 MPFROMSHORT(0 or 1); returns the old state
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
inline constexpr ULONG EM_SETSEL = 0x0142;        // mp1 MPFROM2SHORT(first, last)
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
inline constexpr ULONG LM_INSERTITEM =
    0x0161;  // mp1 MPFROMSHORT(index, LIT_END, LIT_SORTASCENDING), mp2 text; the index
inline constexpr ULONG LM_SETTOPINDEX = 0x0162;  // mp1 MPFROMSHORT(index)
inline constexpr ULONG LM_DELETEITEM = 0x0163;   // mp1 MPFROMSHORT(index); returns the lines left
inline constexpr ULONG LM_SELECTITEM = 0x0164;   // mp1 MPFROMSHORT(index or LIT_NONE), mp2 BOOL select
inline constexpr ULONG LM_QUERYSELECTION =
    0x0165;                                      // mp1 MPFROMSHORT(LIT_FIRST or a previous index); LIT_NONE when none
inline constexpr ULONG LM_SETITEMTEXT = 0x0166;  // mp1 MPFROMSHORT(index), mp2 text
inline constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;  // mp1 MPFROMSHORT(index)
inline constexpr ULONG LM_QUERYITEMTEXT =
    0x0168;  // mp1 MPFROM2SHORT(index, buffer size), mp2 buffer; the length copied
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
inline constexpr ULONG MLM_SETCHANGED = 0x01b3;   // mp1 BOOL
inline constexpr ULONG MLM_SETREADONLY = 0x01b4;  // mp1 BOOL
inline constexpr ULONG MLM_QUERYREADONLY = 0x01b5;
inline constexpr ULONG MLM_QUERYTEXTLENGTH = 0x01b6;  // the number of characters
inline constexpr ULONG MLM_SETIMPORTEXPORT = 0x01b7;  // mp1 buffer, mp2 MPFROMLONG(size): the transfer buffer
inline constexpr ULONG MLM_IMPORT =
    0x01b8;  // mp1 PIPT where (advanced; -1: at the end), mp2 MPFROMLONG(bytes in buffer)
inline constexpr ULONG MLM_EXPORT = 0x01b9;    // mp1 PIPT from (advanced), mp2 PULONG count (reduced); the bytes copied
inline constexpr ULONG MLM_DELETE = 0x01ba;    // mp1 MPFROMLONG(from), mp2 MPFROMLONG(count)
inline constexpr ULONG MLM_INSERT = 0x01bb;    // mp1 text: replaces the selection / inserts at the cursor
inline constexpr ULONG MLM_SETSEL = 0x01bc;    // mp1 MPFROMLONG(anchor), mp2 MPFROMLONG(cursor)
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
  HWND hwndSubMenu;  // its submenu window, or NULLHANDLE
  ULONG hItem;
} MENUITEM, *PMENUITEM;

inline constexpr ULONG MM_INSERTITEM = 0x0180;  // mp1 PMENUITEM, mp2 text; returns the position or MIT_ERROR
inline constexpr ULONG MM_DELETEITEM = 0x0181;  // mp1 MPFROM2SHORT(id, include submenus)
inline constexpr ULONG MM_QUERYITEM = 0x0182;   // mp1 MPFROM2SHORT(id, include submenus), mp2 PMENUITEM; BOOL
inline constexpr ULONG MM_SETITEM = 0x0183;
inline constexpr ULONG MM_QUERYITEMCOUNT = 0x0184;
inline constexpr ULONG MM_QUERYITEMTEXT = 0x018b;  // mp1 MPFROM2SHORT(id, buffer size), mp2 buffer; the length
inline constexpr ULONG MM_QUERYITEMTEXTLENGTH = 0x018c;
inline constexpr ULONG MM_SETITEMTEXT = 0x018e;         // mp1 MPFROMSHORT(id), mp2 text
inline constexpr ULONG MM_ITEMPOSITIONFROMID = 0x018f;  // mp1 MPFROM2SHORT(id, include submenus)
inline constexpr ULONG MM_ITEMIDFROMPOSITION = 0x0190;  // mp1 MPFROMSHORT(position); MIT_ERROR when none
inline constexpr ULONG MM_QUERYITEMATTR = 0x0191;       // mp1 MPFROM2SHORT(id, include submenus), mp2 MPFROMSHORT(mask)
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

// ---- scroll bars ----------------------------------------------------------------------------------

inline constexpr ULONG SBS_HORZ = 0x0000;
inline constexpr ULONG SBS_VERT = 0x0001;
inline constexpr ULONG SBM_SETSCROLLBAR = 0x01a0;  // mp1 MPFROMSHORT(position), mp2 MPFROM2SHORT(first, last)
inline constexpr ULONG SBM_SETPOS = 0x01a1;        // mp1 MPFROMSHORT(position)
inline constexpr ULONG SBM_QUERYPOS = 0x01a2;      // the position
inline constexpr ULONG SBM_QUERYRANGE = 0x01a3;    // MRFROM2SHORT(first, last)
inline constexpr ULONG SBM_SETTHUMBSIZE = 0x01a6;  // mp1 MPFROM2SHORT(visible, total)
// Commands in the high half of WM_HSCROLL / WM_VSCROLL's mp2 (the position in the low half).
inline constexpr USHORT SB_LINEUP = 1;
inline constexpr USHORT SB_LINELEFT = 1;
inline constexpr USHORT SB_LINEDOWN = 2;
inline constexpr USHORT SB_LINERIGHT = 2;
inline constexpr USHORT SB_PAGEUP = 3;
inline constexpr USHORT SB_PAGELEFT = 3;
inline constexpr USHORT SB_PAGEDOWN = 4;
inline constexpr USHORT SB_PAGERIGHT = 4;
inline constexpr USHORT SB_SLIDERTRACK = 5;
inline constexpr USHORT SB_SLIDERPOSITION = 6;
inline constexpr USHORT SB_ENDSCROLL = 7;

// ---- owner drawing (WM_DRAWITEM: mp1 MPFROMSHORT(control id), mp2 POWNERITEM) ---------------------

// What the owner is asked to draw. hps draws into the control (origin at its bottom left) and is
// valid for the length of WM_DRAWITEM only; the owner answers TRUE when it drew the item.
typedef struct _OWNERITEM {
  HWND hwnd;  // the control
  HPS hps;
  ULONG fsState;
  ULONG fsAttribute;
  ULONG fsStateOld;
  ULONG fsAttributeOld;
  RECTL rclItem;  // the item's rectangle in the control
  LONG idItem;    // which part (SDA_* for sliders)
  ULONG hItem;
} OWNERITEM, *POWNERITEM;

// ---- sliders --------------------------------------------------------------------------------------
// A horizontal shaft with an arm that stands at one of usScale1Increments increments (0 at the
// left). Ticks and scale texts belong to increments; positions are always given in increments.

// Creation data (WinCreateWindow's pCtlData, DLGITEM's pCtlData).
typedef struct _SLDCDATA {
  ULONG cbSize;
  USHORT usScale1Increments;  // number of arm positions (at least 2; 0 takes 2)
  USHORT usScale1Spacing;     // pixels between increments; 0 spreads them over the width
  USHORT usScale2Increments;  // a second scale is not drawn; kept for the record's shape
  USHORT usScale2Spacing;
} SLDCDATA, *PSLDCDATA;

inline constexpr ULONG SLS_HORIZONTAL = 0x0000;
inline constexpr ULONG SLS_CENTER = 0x0000;           // the shaft in the middle of the control
inline constexpr ULONG SLS_BOTTOM = 0x0002;           // the shaft near the bottom edge
inline constexpr ULONG SLS_TOP = 0x0004;              // the shaft near the top edge
inline constexpr ULONG SLS_SNAPTOINCREMENT = 0x0008;  // a dragged arm jumps from increment to increment
inline constexpr ULONG SLS_OWNERDRAW = 0x0040;        // WM_DRAWITEM to the owner for each part
inline constexpr ULONG SLS_READONLY = 0x0080;         // only the program moves the arm
inline constexpr ULONG SLS_RIBBONSTRIP = 0x0100;      // the shaft left of the arm is filled

// SLM_QUERYSLIDERINFO / SLM_SETSLIDERINFO: mp1 MPFROM2SHORT(SMA_* what, SMA_* how).
// Detents stand at increments here (SLM_ADDDETENT takes an increment, not a pixel offset).
inline constexpr ULONG SLM_ADDDETENT = 0x0369;       // mp1 MPFROMSHORT(increment); the detent's id (0: failed)
inline constexpr ULONG SLM_QUERYDETENTPOS = 0x036a;  // mp1 id; MRFROM2SHORT(increment, pixel offset of its centre)
inline constexpr ULONG SLM_QUERYSCALETEXT = 0x036b;  // mp1 MPFROM2SHORT(tick, buffer size), mp2 buffer; the length
inline constexpr ULONG SLM_QUERYSLIDERINFO = 0x036c;
inline constexpr ULONG SLM_QUERYTICKPOS = 0x036d;   // mp1 MPFROMSHORT(tick); MRFROM2SHORT(x, y) of the tick's base
inline constexpr ULONG SLM_QUERYTICKSIZE = 0x036e;  // mp1 MPFROMSHORT(tick); its length in pixels
inline constexpr ULONG SLM_REMOVEDETENT = 0x036f;   // mp1 id
inline constexpr ULONG SLM_SETSCALETEXT = 0x0370;   // mp1 MPFROMSHORT(tick), mp2 text (NULL removes it)
inline constexpr ULONG SLM_SETSLIDERINFO = 0x0371;
inline constexpr ULONG SLM_SETTICKSIZE = 0x0372;  // mp1 MPFROM2SHORT(tick or SMA_SETALLTICKS, length)
// What SLM_QUERYSLIDERINFO / SLM_SETSLIDERINFO read or set:
inline constexpr USHORT SMA_SHAFTDIMENSIONS = 0;  // query MRFROM2SHORT(length, breadth); set mp2 MPFROMSHORT(breadth)
inline constexpr USHORT SMA_SHAFTPOSITION = 1;    // query MRFROM2SHORT(x, y) of the shaft's bottom left
inline constexpr USHORT SMA_SLIDERARMDIMENSIONS = 2;  // query MRFROM2SHORT(cx, cy); set mp2 MPFROM2SHORT(cx, cy)
inline constexpr USHORT SMA_SLIDERARMPOSITION =
    3;  // with SMA_INCREMENTVALUE: query the increment; set mp2 MPFROMSHORT(increment)
inline constexpr USHORT SMA_RANGEVALUE = 0;
inline constexpr USHORT SMA_INCREMENTVALUE = 1;
inline constexpr USHORT SMA_SETALLTICKS = 0xffff;
// Notifications (WM_CONTROL; mp2 the arm's increment for SLN_CHANGE and SLN_SLIDERTRACK).
inline constexpr USHORT SLN_CHANGE = 1;  // the arm came to rest at another increment (also when the program moved it)
inline constexpr USHORT SLN_SLIDERTRACK = 2;  // the arm is being dragged over another increment
inline constexpr USHORT SLN_SETFOCUS = 3;
inline constexpr USHORT SLN_KILLFOCUS = 4;
// The parts of a slider that SLS_OWNERDRAW hands to the owner (OWNERITEM's idItem).
inline constexpr LONG SDA_RIBBONSTRIP = 1;
inline constexpr LONG SDA_SLIDERSHAFT = 2;
inline constexpr LONG SDA_BACKGROUND = 3;
inline constexpr LONG SDA_SLIDERARM = 4;

// ---- combination boxes ------------------------------------------------------------------------------
// An entry field with a list of choices: CBS_DROPDOWN (the text may be typed or chosen) or
// CBS_DROPDOWNLIST (only chosen). The list takes the list-box messages LM_QUERYITEMCOUNT,
// LM_INSERTITEM, LM_DELETEITEM, LM_DELETEALL, LM_SELECTITEM, LM_QUERYSELECTION, LM_SETITEMTEXT,
// LM_QUERYITEMTEXTLENGTH, LM_QUERYITEMTEXT, LM_SETITEMHANDLE and LM_QUERYITEMHANDLE; selecting a
// line makes it the text. The box's text is its window text (WinSetWindowText, WinQueryWindowText).
// The height given at creation covers the open list: the closed box is one line at its top.

inline constexpr ULONG CBS_DROPDOWN = 0x0002;
inline constexpr ULONG CBS_DROPDOWNLIST = 0x0004;
inline constexpr ULONG CBM_SHOWLIST = 0x0170;       // mp1 BOOL: opens or closes the list
inline constexpr ULONG CBM_ISLISTSHOWING = 0x0171;  // TRUE while the list is open
// Notifications (WM_CONTROL, mp2 the box).
inline constexpr USHORT CBN_EFCHANGE = 1;  // the text changed (typed, chosen or set)
inline constexpr USHORT CBN_LBSELECT = 4;  // another line of the list was selected (its text came with CBN_EFCHANGE)
