// pmwin.h: windows -- start and end, message queues, sending and posting, window classes and
// styles, frames and their controls, position and size, focus, texts, dialogs, message boxes,
// menus' and accelerators' ids, keys and the program's resources.
#pragma once

#include "pm/pmdef.h"

// ---- window classes (names) -----------------------------------------------------------------------

#define WC_FRAME ((PCSZ) "#pm.frame")
#define WC_BUTTON ((PCSZ) "#pm.button")
#define WC_STATIC ((PCSZ) "#pm.static")
#define WC_ENTRYFIELD ((PCSZ) "#pm.entryfield")
#define WC_LISTBOX ((PCSZ) "#pm.listbox")
#define WC_MLE ((PCSZ) "#pm.mle")
#define WC_MENU ((PCSZ) "#pm.menu")
#define WC_TITLEBAR ((PCSZ) "#pm.titlebar")
#define WC_SCROLLBAR ((PCSZ) "#pm.scrollbar")
#define WC_SLIDER ((PCSZ) "#pm.slider")
#define WC_COMBOBOX ((PCSZ) "#pm.combobox")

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
// The restore position and size of a minimised or maximised frame (WinQueryWindowUShort /
// WinSetWindowUShort), bottom-left origin of the screen; the window's own while it is neither.
inline constexpr LONG QWS_XRESTORE = -10;
inline constexpr LONG QWS_YRESTORE = -11;
inline constexpr LONG QWS_CXRESTORE = -12;
inline constexpr LONG QWS_CYRESTORE = -13;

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
inline constexpr LONG SV_CXVSCROLL = 3;  // width of a vertical scroll bar
inline constexpr LONG SV_CYHSCROLL = 4;  // height of a horizontal scroll bar
inline constexpr LONG SV_CXSIZEBORDER = 12;
inline constexpr LONG SV_CYSIZEBORDER = 13;
inline constexpr LONG SV_CYTITLEBAR = 30;
inline constexpr LONG SV_CYMENU = 31;
inline constexpr LONG SV_CMOUSEBUTTONS = 43;
inline constexpr LONG SV_POINTERLEVEL = 52;  // the pointer's hide level: 0 shown, more hidden

// ---- accelerators ---------------------------------------------------------------------------------

inline constexpr USHORT AF_CHAR =
    0x0001;  // key is a character; letters match regardless of case only when both are listed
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

// ---- start and end, message queues ----------------------------------------------------------------
// The first WinInitialize of the process makes its thread the window thread (the toolkit's);
// other threads that call WinCreateMsgQueue get a plain queue for object windows (parent HWND_OBJECT).

HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);
// Waits for the next message of the calling thread's queue; FALSE when it is WM_QUIT.
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
// Takes (PM_REMOVE) or looks at (PM_NOREMOVE) the next message without waiting; FALSE when none.
inline constexpr ULONG PM_NOREMOVE = 0;
inline constexpr ULONG PM_REMOVE = 1;
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast, ULONG fl);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
// Runs the target's procedure chain at once, on the calling thread; 0 for a window that is gone.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Queues the message to the window's thread (safe from any thread); FALSE for a window that is
// gone. A message whose window is destroyed before it is taken from the queue is dropped.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The queue of the calling thread, or NULLHANDLE.
HMQ PmQueryThreadQueue(void);

// ---- windows --------------------------------------------------------------------------------------

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
// A frame with the FCF_* parts and, when pszClientClass is not NULL, a client window of that class
// (its WM_CREATE runs inside this call). FCF_MENU, FCF_ACCELTABLE and FCF_ICON take resource idResources.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle,
                        ULONG styleClient, HMODULE hmod, ULONG idResources, PHWND phwndClient);
// A child window (control or window of a registered class) in bottom-left coordinates of its parent;
// hwndParent HWND_OBJECT makes an object window (no widget, any thread); HWND_DESKTOP a top-level one.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                     HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams);
// Destroys the window and its children (WM_DESTROY to the window first, then to its children)
// and drops the messages still queued for them.
BOOL WinDestroyWindow(HWND hwnd);
// Replaces the window's procedure; returns the previous one, which the new one calls for what it
// does not handle.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);
BOOL WinIsWindow(HAB hab, HWND hwnd);
HWND WinWindowFromID(HWND hwndParent, ULONG id);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw);
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner);
// Position and size in the parent's coordinates, origin at the bottom left.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
// The window's own rectangle: (0, 0) to (width, height).
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl);
// frame rectangle <-> client rectangle (fClient TRUE: prcl is the frame and becomes the client).
BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndFocus);
HWND WinQueryFocus(HWND hwndDesktop);
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
// Copies at most cchBufferMax - 1 characters and a NUL; returns the number copied.
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
// Shows (TRUE) or hides the mouse pointer: each hide raises its hide level, each show lowers it;
// it is seen while the level is 0.
BOOL WinShowPointer(HWND hwndDesktop, BOOL fShow);
// Moves the focus to hwndFocus; with all FC_NO* flags nothing is told to anybody (as around a
// palette realization).
inline constexpr ULONG FC_NOSETFOCUS = 0x0001;
inline constexpr ULONG FC_NOLOSEFOCUS = 0x0002;
inline constexpr ULONG FC_NOSETACTIVE = 0x0004;
inline constexpr ULONG FC_NOLOSEACTIVE = 0x0008;
inline constexpr ULONG FC_NOSETSELECTION = 0x0010;
inline constexpr ULONG FC_NOLOSESELECTION = 0x0020;
BOOL WinFocusChange(HWND hwndDesktop, HWND hwndFocus, ULONG flFocusChange);
// Suspends (FALSE) or resumes the showing of a window's changes.
BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable);
// The window system's version: the toolkit's major version times 100 plus its minor version.
ULONG WinQueryVersion(HAB hab);
// The window layer's last failure on this thread: its number, and a text (NULL when none). The
// record is the caller's, freed with WinFreeErrorInfo.
typedef ULONG ERRORID;
typedef struct _ERRINFO {
  ERRORID idError;
  CHAR szMessage[256];
} ERRINFO, *PERRINFO;
ERRORID WinGetLastError(HAB hab);
PERRINFO WinGetErrorInfo(HAB hab);
BOOL WinFreeErrorInfo(PERRINFO perrinfo);
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
// Timers: WM_TIMER with the timer id to the window, on its thread (window thread only).
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

// ---- presentation parameters ----------------------------------------------------------------------
// Colours and the font of a window, seen by its children too unless they have their own; the font
// is also the one text is drawn in on the window's surface. A colour is 4 bytes: 0x00RRGGBB, or a
// value with the top byte 0xFF (such as 0xFFFFFFD6) that names a colour of the desktop's scheme
// and is shown as the desktop's window background. The font is a text "POINTS.FACE" such as
// "8.Courier" or "10.Helvetica.Bold" (".Bold", ".Italic" at the end); a fixed-pitch face
// (Courier, Courier New, System VIO, System Monospaced, or one the toolkit knows as fixed pitch)
// is the toolkit's fixed-pitch font at that size. WinSetPresParam is FALSE for a window that is
// gone, a parameter not listed here or a font text not of that form.

inline constexpr ULONG PP_FOREGROUNDCOLOR = 1;
inline constexpr ULONG PP_BACKGROUNDCOLOR = 3;
inline constexpr ULONG PP_FONTNAMESIZE = 15;
inline constexpr ULONG QPF_NOINHERIT = 0x0001;  // WinQueryPresParam: the window's own only

BOOL WinSetPresParam(HWND hwnd, ULONG idAttrType, ULONG cbAttrValueLen, PVOID pAttrValue);
// The value of id1 (else of id2, when not 0) of the window or, without QPF_NOINHERIT, of the
// nearest parent that has one: the bytes copied (at most cbBuf), 0 when none; *pulFoundId the id.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulFoundId, ULONG cbBuf, PVOID pbBuf, ULONG fs);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);

// ---- dialogs --------------------------------------------------------------------------------------

// Modal: loads template idDlg, runs it until WinDismissDlg, destroys it; the dismiss value.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams);
// Modeless: the dialog window at once (shown when the template has WS_VISIBLE), after WM_INITDLG.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams);
// As WinLoadDlg from a template that is not registered.
HWND WinCreateDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, const DLGTEMPLATE* pTemplate, PVOID pCreateParams);
// Runs a loaded dialog modally until it is dismissed; the dismiss value.
ULONG WinProcessDlg(HWND hwndDlg);
// Ends the dialog's modal run with `usResult` (hides it; a modeless one is hidden, not destroyed).
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
// WM_COMMAND dismisses with the command; WM_CLOSE posts WM_COMMAND DID_CANCEL; the rest as WinDefWindowProc.
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);

// ---- message boxes, alarm -------------------------------------------------------------------------

// A modal box with text, title and the buttons of `flStyle`; the MBID_* of the button pressed.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle);
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);

// ---- resources ------------------------------------------------------------------------------------

// Copy string / message `id` (at most cchMax - 1 characters and a NUL); the length, 0 when none.
LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
LONG WinLoadMessage(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
