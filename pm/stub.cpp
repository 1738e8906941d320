// stub.cpp: placeholder bodies of the window layer while it is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "pm/pm.h"

// Gives the window, drawing, file-search, process and test-helper calls bodies that do nothing, so
// that code calling them can be linked and run. Each body with a result returns a
// value-initialised one: 0, FALSE or a null handle or pointer, whichever the return type makes of
// the empty braces. No call reads its arguments, writes through a pointer or keeps state, so the
// order of calls makes no difference and nothing set by one call can be queried by another. The
// signatures are those of the working functions; a program can link only one definition of each,
// so an entry has to go from here when its real body is linked in.
HAB WinInitialize(ULONG flOptions) { return {};}
BOOL WinTerminate(HAB hab) { return {};}
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg) { return {};}
BOOL WinDestroyMsgQueue(HMQ hmq) { return {};}
// FALSE is also the answer for WM_QUIT, so a loop of the form while (WinGetMsg(...)) ends before
// its first pass instead of blocking; *pqmsg stays as the caller left it.
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast) { return {};}
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast, ULONG fl) { return {};}
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg) { return {};}
// No window procedure runs, so the 0 returned here cannot be told from a procedure that answered
// 0.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return {};}
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return {};}
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) { return {};}
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return {};}
HMQ PmQueryThreadQueue(void) { return {};}
// The procedure is not recorded; FALSE tells a caller that checks it that the class does not
// exist.
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) { return {};}
// Neither *pflCreateFlags nor *phwndClient is written: a caller's client handle keeps its old
// value, so test the returned frame handle before using it.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle, ULONG styleClient, HMODULE hmod, ULONG idResources, PHWND phwndClient) { return {};}
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams) { return {};}
BOOL WinDestroyWindow(HWND hwnd) { return {};}
// The previous procedure comes back as null, so a subclass procedure that passes messages on must
// check the pointer before calling through it.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) { return {};}
BOOL WinIsWindow(HAB hab, HWND hwnd) { return {};}
HWND WinWindowFromID(HWND hwndParent, ULONG id) { return {};}
HWND WinQueryWindow(HWND hwnd, LONG cmd) { return {};}
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw) { return {};}
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) { return {};}
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) { return {};}
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) { return {};}
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) { return {};}
BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient) { return {};}
BOOL WinShowWindow(HWND hwnd, BOOL fShow) { return {};}
BOOL WinIsWindowVisible(HWND hwnd) { return {};}
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) { return {};}
BOOL WinIsWindowEnabled(HWND hwnd) { return {};}
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndFocus) { return {};}
HWND WinQueryFocus(HWND hwndDesktop) { return {};}
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) { return {};}
// A length of 0 comes without a terminating NUL in the buffer; a caller that prints the buffer
// regardless sees its earlier contents.
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer) { return {};}
LONG WinQueryWindowTextLength(HWND hwnd) { return {};}
ULONG WinQueryWindowULong(HWND hwnd, LONG index) { return {};}
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) { return {};}
PVOID WinQueryWindowPtr(HWND hwnd, LONG index) { return {};}
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) { return {};}
USHORT WinQueryWindowUShort(HWND hwnd, LONG index) { return {};}
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue) { return {};}
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout) { return {};}
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer) { return {};}
// Returns at once without calling pfnDlgProc, so pCreateParams is never handed on and the 0 is no
// button's doing.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams) { return {};}
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams) { return {};}
HWND WinCreateDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, const DLGTEMPLATE* pTemplate, PVOID pCreateParams) { return {};}
ULONG WinProcessDlg(HWND hwndDlg) { return {};}
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) { return {};}
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) { return {};}
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) { return {};}
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) { return {};}
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) { return {};}
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle) { return {};}
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType) { return {};}
LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer) { return {};}
LONG WinLoadMessage(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer) { return {};}
// The null presentation space comes with *prclPaint unset, so the rectangle holds no update area
// to paint by.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint) { return {};}
BOOL WinEndPaint(HPS hps) { return {};}
HPS WinGetPS(HWND hwnd) { return {};}
BOOL WinReleasePS(HPS hps) { return {};}
BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren) { return {};}
BOOL WinInvalidateRegion(HWND hwnd, HRGN hrgn, BOOL fIncludeChildren) { return {};}
BOOL WinUpdateWindow(HWND hwnd) { return {};}
BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor) { return {};}
LONG WinDrawText(HPS hps, LONG cchText, PCCH lpchText, PRECTL prcl, LONG clrFore, LONG clrBack, ULONG flCmd) { return {};}
BOOL GpiSetColor(HPS hps, LONG lColor) { return {};}
LONG GpiQueryColor(HPS hps) { return {};}
BOOL GpiSetBackColor(HPS hps, LONG lColor) { return {};}
BOOL GpiMove(HPS hps, PPOINTL pptl) { return {};}
LONG GpiLine(HPS hps, PPOINTL pptl) { return {};}
LONG GpiCharStringAt(HPS hps, PPOINTL pptl, LONG lCount, PCCH pchString) { return {};}
LONG GpiCharString(HPS hps, LONG lCount, PCCH pchString) { return {};}
LONG GpiQueryPel(HPS hps, PPOINTL pptl) { return {};}
// For the Dos calls 0 is the success code, unlike the FALSE of the Win calls. A caller testing
// only the code goes on with its own *phdir, *pcFileNames and buffer: a count passed in as 1 still
// reads 1 afterwards.
APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames, ULONG ulInfoLevel) { return {};}
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames) { return {};}
APIRET DosFindClose(HDIR hDir) { return {};}
APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical) { return {};}
APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf) { return {};}
// No program is started although the code is 0; *pRes keeps what the caller put there.
APIRET DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, const char* const* argv, const char* const* pEnv, PRESULTCODES pRes, PCSZ pName) { return {};}
APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid) { return {};}
void PmSetResponder(PFNPMRESPONDER pfn, PVOID pUser) {}
BOOL PmPressKey(HWND hwnd, USHORT fs, USHORT chr, USHORT vkey) { return {};}
BOOL PmDoubleClick(HWND hwnd, LONG x, LONG y) { return {};}
// Reports no messages dispatched, so a caller repeating it until it gives 0 stops after one call.
ULONG PmProcessPending(void) { return {};}
BOOL PmSaveWindowImage(HWND hwnd, PCSZ pszPngFile) { return {};}
void PmSetResources(const PMRESOURCES* pres) {}
// Null for any id, even after PmSetResources, since that call drops the table it is given.
const DLGTEMPLATE* PmFindDialogTemplate(ULONG id) { return {};}
