// pm.h: the window-system layer -- message queues, windows and their procedures, controls,
// dialogs, message boxes, menus, resources, painting, and the control-program calls (directory
// search, current directory, started programs). The one header the programs include.
#pragma once

#include "pm/pmdef.h"
#include "pm/pmres.h"
#include "pm/responder.h"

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
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG styleClient, HMODULE hmod, ULONG idResources, PHWND phwndClient);
// A child window (control or window of a registered class) in bottom-left coordinates of its parent;
// hwndParent HWND_OBJECT makes an object window (no widget, any thread); HWND_DESKTOP a top-level one.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx,
                     LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams);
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
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
// Timers: WM_TIMER with the timer id to the window, on its thread (window thread only).
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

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

// ---- control program ------------------------------------------------------------------------------

// Directory search over a pattern ("*.src", "dir/*.gif"); names in sorted order; letters match
// regardless of case. *pcFileNames entries per call (1 is what the programs ask).
APIRET DosFindFirst(PCSZ pszPattern, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel);
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames);
APIRET DosFindClose(HDIR hDir);
// On this platform there is one drive, number 1, and its root is "/": the current directory is
// the working directory without its leading "/" (empty at the root), so "/" + dir is absolute.
APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);
// Starts argv[0] (looked up on PATH when it has no slash) with argv (NULL-terminated) as a detached
// process: no shell, never waited for, no zombie left. 0 when it started, else the spawn's error
// number; then pObjname receives the program name. pEnv NULL: the caller's environment.
// EXEC_ASYNC sets pRes->codeResult to the process id. pName is the program if argv[0] is NULL.
APIRET DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, const char* const* argv, const char* const* pEnv,
                  PRESULTCODES pRes, PCSZ pName);
// Starts psd->PgmName with psd->PgmInputs as its one argument (none when empty), as DosExecPgm.
APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid);
