// status.cpp: the two line sinks of the client: the status list of the main window (newest line
// on top, painted at once) and its results list (lines appended at the end).
#include "client/globals.h"
#include "ir/cutil.h"

void SendToStatus(char* str, short reset) {
  if (hwndStatus == NULLHANDLE) return;
  if (reset) WinSendMsg(hwndStatus, LM_DELETEALL, 0, 0);
  WinSendMsg(hwndStatus, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP(str));
  WinSendMsg(hwndStatus, LM_SETTOPINDEX, MPFROMSHORT(0), 0);
  // A search or retrieval holds the window thread until it ends; the list is painted now, so
  // that each step (each piece of a document) shows as it happens.
  WinUpdateWindow(hwndStatus);
}

void SendToResults(char* str) {
  if (hwndResults == NULLHANDLE) return;
  WinSendMsg(hwndResults, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(str));
}
