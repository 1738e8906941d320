// dialogs.cpp: the dialogs of trawl's main window that show the program and its source table:
// About, the modeless Known Sources list and the modal Edit Source dialog, and the client's
// message boxes.
#include "client/globals.h"
#include "client/resource.h"
#include "client/trawl.h"

HWND hwndSourceList = NULLHANDLE;
long EditSrcReturn = 0;

namespace {

// Line i of list 201 is table slot i: the table has no gaps when the list is filled.
void fill_source_list(HWND hwnd) {
  WinSendDlgItemMsg(hwnd, IDL_SOURCELIST, LM_DELETEALL, 0, 0);
  for (int i = 0; i < MAX_SOURCES; i++) {
    if (sources[i] == nullptr) continue;
    WinSendDlgItemMsg(hwnd, IDL_SOURCELIST, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(remsrc(sources[i]->filename)));
  }
}

void use_selected_source() {
  WinSendMsg(hwndFrame, WM_COMMAND, MPFROMSHORT(IDM_USESOURCE), 0);
  WinSetFocus(HWND_DESKTOP, hwndQuery);
}

void delete_selected_source(HWND hwnd) {
  LONG sel = LIT_NONE;
  if (hwndSourceList != NULLHANDLE)
    sel = LONGFROMMR(WinSendDlgItemMsg(hwnd, IDL_SOURCELIST, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
  if (sel < 0 || sel >= MAX_SOURCES || sources[sel] == nullptr) {
    client_message_box("No sources have been selected.\nList sources (^L) and select one first.",
                       "Cannot Delete a Source", MB_OK);
    return;
  }
  delete_source(sel, hwndSourceList);
  compress_sources();
  fill_source_list(hwnd);
}

// The Edit Source fields in the order they are filled and saved.
struct edit_field {
  ULONG id;
  char* (*field)(source* src);
  size_t size;
};

#define EDIT_FIELD(ID, NAME)                                    \
  {                                                             \
    ID, [](source* s) { return s->NAME; }, sizeof(source::NAME) \
  }
const edit_field edit_fields[] = {
    EDIT_FIELD(IDE_VERSION, version),         EDIT_FIELD(IDE_IPADDRESS, ip_address),
    EDIT_FIELD(IDE_IPNAME, ip_name),          EDIT_FIELD(IDE_TCPPORT, tcp_port),
    EDIT_FIELD(IDE_DBNAME, database_name),    EDIT_FIELD(IDE_COST, cost),
    EDIT_FIELD(IDE_COSTUNIT, cost_unit),      EDIT_FIELD(IDE_MAINTAINER, maintainer),
    EDIT_FIELD(IDE_DESCRIPTION, description), EDIT_FIELD(IDE_FILENAME, filename),
};
#undef EDIT_FIELD

void init_edit_fields(HWND hwnd) {
  for (const edit_field& f : edit_fields) {
    OrigViewerWP = WinSubclassWindow(WinWindowFromID(hwnd, f.id), ViewerWP);
    if (f.id == IDE_DESCRIPTION) WinSendDlgItemMsg(hwnd, f.id, MLM_SETTEXTLIMIT, MPFROMLONG(DESCRIPTION_SIZE), 0);
    if (sel_source != nullptr) WinSendDlgItemMsg(hwnd, f.id, MLM_INSERT, MPFROMP(f.field(sel_source)), 0);
  }
}

void save_edit_fields(HWND hwnd) {
  for (const edit_field& f : edit_fields) write_mle_entry(hwnd, f.id, f.field(sel_source), f.size);
  write_source(sel_source);
}

}  // namespace

ULONG client_message_box(const char* text, const char* title, ULONG style) {
  return WinMessageBox(HWND_DESKTOP, hwndFrame, text, title, ID_MSGBOX, style);
}

void open_source_list(bool focus) {
  if (hwndSourceList != NULLHANDLE) WinSendMsg(hwndSourceList, WM_CLOSE, 0, 0);
  hwndSourceList = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, DlgSourceWP, NULLHANDLE, DLG_SOURCES, nullptr);
  // The dialog's focus is its list, so that the arrow keys and Alt+U work at once.
  if (focus && hwndSourceList != NULLHANDLE) WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndSourceList, IDL_SOURCELIST));
}

MRESULT EXPENTRY DlgAboutWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == IDB_OK) {
    WinDismissDlg(hwnd, TRUE);
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY DlgSourceWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      fill_source_list(hwnd);
      // The first source starts selected: Use, Edit and Delete act on it without a click.
      if (sources[0] != nullptr)
        WinSendDlgItemMsg(hwnd, IDL_SOURCELIST, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
      return MRFROMLONG(TRUE);
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case IDB_USESOURCE: use_selected_source(); break;
        case IDB_EDITSOURCE: WinSendMsg(hwndFrame, WM_COMMAND, MPFROMSHORT(IDM_EDITSOURCE), 0); break;
        case IDB_CLOSESOURCES:
          // A dismissed modeless dialog is only hidden; it is destroyed as well, so that the
          // next List Sources does not leave it behind.
          WinDismissDlg(hwnd, TRUE);
          WinDestroyWindow(hwnd);
          hwndSourceList = NULLHANDLE;
          break;
        case IDB_DELSOURCE: delete_selected_source(hwnd); break;
        default: break;
      }
      return 0;
    case WM_BUTTON1DBLCLK: use_selected_source(); return MRFROMLONG(TRUE);
    case WM_CLOSE:
      WinDestroyWindow(hwnd);
      hwndSourceList = NULLHANDLE;
      return 0;
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT EXPENTRY DlgEditSrcWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      EditSrcReturn = 0;  // a dialog closed by any other way than Save counts as cancelled
      init_edit_fields(hwnd);
      WinSetFocus(HWND_DESKTOP, hwnd);
      return MRFROMLONG(TRUE);
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case IDB_OK:
          if (sel_source != nullptr) save_edit_fields(hwnd);
          EditSrcReturn = 1;
          WinDismissDlg(hwnd, TRUE);
          break;
        case IDB_CANCEL:
          EditSrcReturn = 0;
          WinDismissDlg(hwnd, FALSE);
          break;
        default: break;
      }
      return 0;
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}
