// responder.h: the test responder -- a callback that answers message boxes, is called while a
// modal dialog or the file dialog is up, and hears alarms, so that window code runs in
// tests with nobody at the screen; plus a few helpers that feed input as if typed or clicked.
#pragma once

#include "pm/pmdef.h"

inline constexpr ULONG PMR_MESSAGEBOX = 1;  // WinMessageBox: answer with an MBID_* (0: the box's first button)
inline constexpr ULONG PMR_DIALOG = 2;   // a modal dialog is up (after WM_INITDLG): hwnd is the dialog, id its template
inline constexpr ULONG PMR_FILEDLG = 3;  // the file dialog is up: hwnd is the dialog, pData its FILEDLG record
inline constexpr ULONG PMR_ALARM = 4;    // WinAlarm: style is the WA_* kind
// A PMR_DIALOG answer: keep the dialog's loop running until it is dismissed.
inline constexpr ULONG PMR_KEEPRUNNING = 0x4b52;

typedef struct _PMRESPONSE {
  ULONG kind;  // PMR_*
  HWND hwnd;   // PMR_DIALOG: the dialog window; PMR_MESSAGEBOX: the parent
  HWND hwndOwner;
  ULONG id;       // PMR_MESSAGEBOX: the window id; PMR_DIALOG: the template id
  PCSZ pszText;   // PMR_MESSAGEBOX: the text
  PCSZ pszTitle;  // PMR_MESSAGEBOX, PMR_DIALOG: the title
  ULONG style;    // PMR_MESSAGEBOX: the MB_* style; PMR_ALARM: the WA_* kind
  PVOID pData;
} PMRESPONSE;

// Returns the answer for PMR_MESSAGEBOX; ignored for the other kinds. For PMR_DIALOG the responder
// fills fields (WinSetDlgItemText, WinSendDlgItemMsg) and presses a button, e.g.
// WinSendMsg(r->hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE)).
// A dialog that is still up when the responder returns and the posted messages are handled is
// dismissed with DID_ERROR, so nothing ever waits for a person -- unless the responder answers a
// PMR_DIALOG with PMR_KEEPRUNNING: then the dialog's loop runs on until something dismisses it
// (work of other threads, say), at most 60 seconds.
typedef ULONG (*PFNPMRESPONDER)(const PMRESPONSE* pr, PVOID pUser);

// Installs the responder (NULL removes it: message boxes and dialogs wait for the user again).
void PmSetResponder(PFNPMRESPONDER pfn, PVOID pUser);

// Delivers a key as the keyboard would to window `hwnd` (given the focus first): the accelerator
// table of its frame, then WM_CHAR through its procedure chain, then the control itself. With
// KC_KEYUP only the release is sent; otherwise press and release. `chr` is the character
// (0 for none), `vkey` a VK_* code (0 for none), `fs` adds KC_CTRL / KC_SHIFT / KC_ALT.
BOOL PmPressKey(HWND hwnd, USHORT fs, USHORT chr, USHORT vkey);
// A double click of button 1 at (x, y) of window `hwnd` (origin bottom left), as the mouse would
// deliver it: press, release, double click, release.
BOOL PmDoubleClick(HWND hwnd, LONG x, LONG y);
// Chooses item `id` of menu window `hwndMenu` (or of its submenus) as a click would: the frame
// gets its WM_COMMAND (WM_SYSCOMMAND for system commands), posted. FALSE when there is no such
// enabled item.
BOOL PmSelectMenuItem(HWND hwndMenu, USHORT id);
// Acts on scroll bar `hwnd` as the user would: SB_LINEUP/SB_LINEDOWN (the arrows),
// SB_PAGEUP/SB_PAGEDOWN (the track). FALSE when it is no scroll bar.
BOOL PmTriggerScrollBar(HWND hwnd, USHORT usCommand);
// Presses button 1 at (xFrom, yFrom) of window `hwnd` (origin bottom left), moves the mouse in a
// few steps to (xTo, yTo) with the button held and releases it there, as the mouse would deliver
// it; the same point twice is a click. FALSE when the window has no widget.
BOOL PmDragMouse(HWND hwnd, LONG xFrom, LONG yFrom, LONG xTo, LONG yTo);
// Chooses line `index` of combination box `hwnd` from its list as a click would (its text becomes
// that line's). FALSE when there is no such line or the box is disabled.
BOOL PmChooseComboItem(HWND hwnd, SHORT index);
// The files file dialog `hwndDlg` lists now (after its directory has been read, waiting at most a
// few seconds), in the list's order, joined with "\n" into the buffer (cut to cbBuffer - 1
// characters); the number of names. Directories are not among them.
ULONG PmQueryFileDlgNames(HWND hwndDlg, ULONG cbBuffer, PCH pchBuffer);
// Selects listed files of file dialog `hwndDlg` as clicks would (further ones with Ctrl held):
// the names joined with "\n". FALSE when one is not listed, or several are given to a dialog
// without FDS_MULTIPLESEL. OK is then WM_COMMAND DID_OK to the dialog.
BOOL PmSelectFileDlgNames(HWND hwndDlg, PCSZ pszNames);
// Handles every posted message and pending toolkit event of the calling thread without waiting
// (WM_QUIT stays in the queue). Returns the number of messages dispatched.
ULONG PmProcessPending(void);
// The window's rectangle as the toolkit holds it, in its parent with the origin at the top left
// (xLeft, yTop = top edge, xRight, yBottom = bottom edge; y grows downwards): for tests of the
// coordinate translation.
BOOL PmQueryToolkitRect(HWND hwnd, PRECTL prcl);
// The colour (PM_RGB) of the pixel at (x, y) of the window as it is shown, origin bottom left;
// -1 outside.
LONG PmQueryWindowPel(HWND hwnd, LONG x, LONG y);
// Writes an image of window `hwnd` as it is shown (frame or dialog with all children) to a PNG file.
BOOL PmSaveWindowImage(HWND hwnd, PCSZ pszPngFile);
