// mainwnd.cpp: trawl's main window: the handles and globals of the window side, the start-up of
// the frame with its system-menu About item, the client procedure MainWndProc (child controls,
// layout, painted labels, the command table) and the subclass procedures of three controls.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/globals.h"
#include "client/resource.h"
#include "client/trawl.h"
#include "ir/cutil.h"

// Builds trawl's main window and turns what the user does in it into commands. create_main_window
// makes the frame, and the WM_CREATE this triggers builds the child controls, whose handles the
// globals here share with the other client sources. Menu items, buttons, double clicks and Enter
// in the query field end up as WM_COMMAND in MainWndProc, which hands the id to dispatch_command.
// The source commands work on the shared tables sources and sel_source and then refresh the lists.
// destroy_main_window closes the windows first and frees the data afterwards.
HAB hab = NULLHANDLE;
HMQ hmq = NULLHANDLE;
HWND hwndFrame = NULLHANDLE;
HWND hwndClient = NULLHANDLE;
HWND hwndStatus = NULLHANDLE;
HWND hwndQuery = NULLHANDLE;
HWND hwndResults = NULLHANDLE;
HWND hwndDocuments = NULLHANDLE;
HWND hwndSources = NULLHANDLE;
HWND hwndSearch = NULLHANDLE;
HWND hwndSrcbut = NULLHANDLE;
PFNWP OrigSourcesWP = nullptr;
PFNWP OrigResultsWP = nullptr;
PFNWP OrigQueryWP = nullptr;
MENUITEM mi;

namespace {

char szTitle[64];      // string 0: the title, also the client's class name
char szAboutItem[16];  // string 3: the system menu's About item

// ---- start-up ---------------------------------------------------------------------------------

// Appends a separator and the About item (command 20) to the system menu's submenu.
void add_about_item() {
  HWND hwndSysMenu = WinWindowFromID(hwndFrame, FID_SYSMENU);
  if (hwndSysMenu == NULLHANDLE) return;
  SHORT idSysMenu = SHORT1FROMMR(WinSendMsg(hwndSysMenu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(0), 0));
  // The query fills mi with the system menu's first item, whose hwndSubMenu is the menu that drops
  // down. That handle has to be saved before mi is overwritten for the new items.
  WinSendMsg(hwndSysMenu, MM_QUERYITEM, MPFROM2SHORT(idSysMenu, FALSE), MPFROMP(&mi));
  HWND hwndSubMenu = mi.hwndSubMenu;
  if (hwndSubMenu == NULLHANDLE) return;
  mi.iPosition = MIT_END;
  mi.afStyle = MIS_SEPARATOR;
  mi.afAttribute = 0;
  mi.id = 0;
  mi.hwndSubMenu = NULLHANDLE;
  mi.hItem = 0;
  WinSendMsg(hwndSubMenu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(nullptr));
  // Only style and id change for the second insertion. The end position, the cleared attribute and
  // the null submenu carry over from the separator, so About lands right below it.
  mi.afStyle = MIS_TEXT;
  mi.id = IDM_ABOUT;
  WinSendMsg(hwndSubMenu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(szAboutItem));
}

// ---- child controls and layout ------------------------------------------------------------------

HWND make_child(HWND hwndParent, PCSZ cls, PCSZ text, ULONG style, ULONG id, HWND hwndOwner) {
  // Children start with zero size and get their real place from layout_children on WM_SIZE. The
  // owner receives a control's notifications, so the buttons need the client as owner for their
  // commands to reach MainWndProc.
  return WinCreateWindow(hwndParent, cls, text, WS_VISIBLE | style, 0, 0, 0, 0, hwndOwner, HWND_TOP, id, nullptr,
                         nullptr);
}

// Runs during WM_CREATE, while WinCreateStdWindow has not yet returned and hwndFrame is still
// unset, so parent and owner come from the hwnd parameter. The status list is made first because
// the next step already sends it a line.
void create_children(HWND hwnd) {
  hwndStatus = make_child(hwnd, WC_LISTBOX, "", 0, ID_STATUS, NULLHANDLE);
  SendToStatus(const_cast<char*>("Status messages will appear here."), 0);
  hwndDocuments = make_child(hwnd, WC_LISTBOX, "", 0, ID_DOCUMENTS, hwnd);
  hwndResults = make_child(hwnd, WC_LISTBOX, "", LS_HORZSCROLL, ID_RESULTS, NULLHANDLE);
  // Score and size are padded with blanks: in a fixed-pitch font the headlines line up.
  static const char kResultsFont[] = "10.Courier";
  WinSetPresParam(hwndResults, PP_FONTNAMESIZE, sizeof kResultsFont, const_cast<char*>(kResultsFont));
  // WinSubclassWindow returns the control's former procedure. ResultsWP passes on to it whatever
  // it does not handle itself, and the other two subclassed controls work the same way.
  OrigResultsWP = WinSubclassWindow(hwndResults, ResultsWP);
  hwndSources = make_child(hwnd, WC_LISTBOX, "", 0, ID_SOURCES, hwnd);
  OrigSourcesWP = WinSubclassWindow(hwndSources, SourcesWP);
  hwndQuery = make_child(hwnd, WC_MLE, "", MLS_WORDWRAP | MLS_BORDER | MLS_VSCROLL, ID_QUERY, hwnd);
  OrigQueryWP = WinSubclassWindow(hwndQuery, QueryWP);
  hwndSearch = make_child(hwnd, WC_BUTTON, "Search", BS_DEFAULT, ID_SEARCH, hwnd);
  hwndSrcbut = make_child(hwnd, WC_BUTTON, "Sources", 0, ID_SRCBUT, hwnd);
}

void place(HWND hwnd, long x, long y, long cx, long cy) {
  WinSetWindowPos(hwnd, HWND_TOP, static_cast<SHORT>(x), static_cast<SHORT>(y), static_cast<SHORT>(cx),
                  static_cast<SHORT>(cy), SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW);
}

// The layout of the children in client coordinates, origin at the bottom left. The results
// list starts 5 above the status list's top edge (31): lower, it would cover the status list's
// top line, the newest one.
void layout_children(HWND hwnd) {
  // For a client of 600 by 400, half is 300. The status list covers y 1 to 31, the results 31 to
  // 226, the two middle lists 249 to 309 and the query field 330 to 380. The gaps hold the labels:
  // paint_labels puts the "Score Size" line at 400 - 170 = 230, just above the results. Change
  // offsets here and there together.
  RECTL rcl;
  WinQueryWindowRect(hwnd, &rcl);
  SHORT w = static_cast<SHORT>(rcl.xRight - rcl.xLeft);
  SHORT h = static_cast<SHORT>(rcl.yTop - rcl.yBottom);
  SHORT half = static_cast<SHORT>(w / 2);
  place(hwndStatus, 70, 1, w - 75, 30);
  place(hwndQuery, 5, h - 70, w - 95, 50);
  place(hwndResults, 5, 31, w - 10, h - 205);
  place(hwndDocuments, 5, h - 151, half - 15, 60);
  place(hwndSources, half, h - 151, half - 5, 60);
  place(hwndSearch, w - 83, h - 40, 80, 30);
  place(hwndSrcbut, w - 88, h - 80, 85, 30);
}

void draw_label(HPS hps, LONG x, LONG y, const char* text) {
  char buf[128];
  snprintf(buf, sizeof buf, "%s", text);
  POINTL pt = {x, y};
  GpiCharStringAt(hps, &pt, static_cast<LONG>(strlen(buf)), buf);
}

void paint_labels(HWND hwnd) {
  // Invalidating the whole window makes the rectangle from WinBeginPaint cover the full client
  // area. The labels are placed from its right and top edges, so a partial update rectangle would
  // put them in the wrong spot.
  WinInvalidateRegion(hwnd, NULLHANDLE, TRUE);
  RECTL rcl;
  HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
  WinFillRect(hps, &rcl, CLR_WHITE);
  GpiSetColor(hps, CLR_BROWN);
  long right = rcl.xRight;
  long top = rcl.yTop;
  draw_label(hps, 5, 5, "Status:");
  draw_label(hps, 5, top - 15, "Tell me about:");
  draw_label(hps, 5, top - 170, "Score Size  HEADLINES");
  draw_label(hps, 5, top - 85, "Similar to:");
  draw_label(hps, right / 2, top - 85, "Look in these Sources:");
  WinEndPaint(hps);
}

// ---- commands -----------------------------------------------------------------------------------

LONG selected_line(HWND hwndList) {
  // A missing list counts as one without a selection, so callers need a single test for a negative
  // line.
  if (hwndList == NULLHANDLE) return LIT_NONE;
  return LONGFROMMR(WinSendMsg(hwndList, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
}

// The selected line of the Known Sources list; -1 when the dialog is closed or nothing is selected.
LONG selected_known_source() {
  if (hwndSourceList == NULLHANDLE) return LIT_NONE;
  return selected_line(WinWindowFromID(hwndSourceList, IDL_SOURCELIST));
}

// The lists that follow a change of the sources in use.
void refresh_after_selection() {
  list_selsrc();
  // Each headline refers to its source by its number among the selected sources, which
  // display_command looks up again. Once the selection changes, an old headline could lead to a
  // different source, so the results are emptied.
  WinSendMsg(hwndResults, LM_DELETEALL, 0, 0);
  list_feedback();
}

void list_sources_command() {
  // The sources are loaded on the first listing only; later calls just reopen the dialog and keep
  // changes made in memory.
  if (sources_loaded == 0) {
    load_sources();
    sources_loaded = 1;
  }
  open_source_list(true);
}

void use_source_command() {
  LONG sel = selected_known_source();
  // The line number in the Known Sources list is the slot in sources, so it is checked against the
  // table's size and for an empty slot before use.
  if (sel < 0 || sel >= MAX_SOURCES || sources[sel] == nullptr) {
    client_message_box("No sources have been selected.\nList sources (^L) and select one first.", "Cannot Use a Source",
                       MB_OK);
    return;
  }
  sources[sel]->selected = 1;
  refresh_after_selection();
}

void stop_source_command() {
  LONG sel = selected_line(hwndSources);
  if (sel < 0) {
    client_message_box("No sources have been selected.\nSelect one from the \"Look in these Sources\" window.",
                       "Cannot Stop Using a Source", MB_OK);
    return;
  }
  unselect_nth_selected_source(static_cast<unsigned short>(sel));
  refresh_after_selection();
}

void edit_source_command(HWND hwnd) {
  LONG sel = selected_known_source();
  if (sel < 0 || sel >= MAX_SOURCES || sources[sel] == nullptr) {
    ULONG answer = client_message_box(
        "No sources have been selected.\nList sources and select one first.\nDo you want to list sources?",
        "Cannot Edit a Source", MB_OKCANCEL);
    // OK only opens the list. The edit ends here, and the user selects a source and gives the
    // command again.
    if (answer == MBID_OK) WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDM_LISTSOURCES), 0);
    return;
  }
  // The dialog template takes no parameter, so sel_source tells the dialog which record to edit.
  sel_source = sources[sel];
  WinDlgBox(HWND_DESKTOP, hwndClient, DlgEditSrcWP, NULLHANDLE, DLG_EDITSRC, nullptr);
}

void new_source_command() {
  if (!new_source()) return;
  // The new record is already in the table at this point. Its pointer is kept locally so that a
  // cancel removes exactly this record, whatever sel_source holds after the dialog.
  source* created = sel_source;
  WinDlgBox(HWND_DESKTOP, hwndClient, DlgEditSrcWP, NULLHANDLE, DLG_EDITSRC, nullptr);
  if (EditSrcReturn == 0) {
    // On cancel the slot is cleared before the record is freed, so the table never points to freed
    // memory; compress_sources then closes the gap.
    for (int i = 0; i < MAX_SOURCES; i++) {
      if (sources[i] == created) sources[i] = nullptr;
    }
    free_source(created);
    sel_source = nullptr;
    compress_sources();
  }
  open_source_list(false);
}

void flush_sources_command() {
  unselect_all_sources();
  refresh_after_selection();
}

void dispatch_command(HWND hwnd, USHORT cmd) {
  // The push buttons send their own control ids as commands, which is why ID_SEARCH and ID_SRCBUT
  // stand among the menu ids. Unknown ids are ignored.
  switch (cmd) {
    case IDM_ABOUT: WinDlgBox(HWND_DESKTOP, hwndClient, DlgAboutWP, NULLHANDLE, DLG_ABOUT, nullptr); break;
    case IDM_LISTSOURCES: list_sources_command(); break;
    case IDM_USESOURCE: use_source_command(); break;
    case IDM_STOPSOURCE: stop_source_command(); break;
    case IDM_USEDOC: add_feedback_command(); break;
    case IDM_STOPDOC: remove_feedback_command(); break;
    case IDM_EDITSOURCE: edit_source_command(hwnd); break;
    case IDM_NEWSOURCE: new_source_command(); break;
    case IDM_DISPLAYDOC: display_command(); break;
    case IDM_VIEWERS: WinDlgBox(HWND_DESKTOP, hwndClient, DlgViewersWP, NULLHANDLE, DLG_VIEWERS, nullptr); break;
    case IDM_FLUSHSOURCES: flush_sources_command(); break;
    case IDM_HELPINDEX: start_help(); break;
    case ID_SEARCH: search_command(); break;
    case ID_SRCBUT: WinSendMsg(hwndFrame, WM_COMMAND, MPFROMSHORT(IDM_LISTSOURCES), 0); break;
    default: break;
  }
}

}  // namespace

// ---- help ---------------------------------------------------------------------------------------

// The help document, trawl-help.html: beside the program as installed (../share/doc/trawl) or
// as built in the source tree (docs, ../docs, ../../docs), then in the documentation folder of
// the install prefix, then in the docs folder of the source tree the build was configured from.
long find_help_document(char* path, size_t size) {
  std::vector<std::string> candidates;
  char exe[PATH_MAX];
  // readlink does not terminate its result, so one byte is held back for the NUL. If it fails,
  // only the two configured folders are tried.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = '\0';
    std::string dir(exe);
    // Cuts the program's name off: "/opt/trawl/bin/trawl" becomes "/opt/trawl/bin", and the first
    // candidate then resolves to /opt/trawl/share/doc/trawl.
    dir.erase(dir.find_last_of('/') == std::string::npos ? 0 : dir.find_last_of('/'));
    for (const char* place : {"/../share/doc/trawl", "/docs", "/../docs", "/../../docs"})
      candidates.push_back(dir + place);
  }
  candidates.push_back(TRAWL_INSTALL_DOCDIR);
  candidates.push_back(TRAWL_SOURCE_DOCDIR);
  for (const std::string& dir : candidates) {
    std::string candidate = dir + "/trawl-help.html";
    if (access(candidate.c_str(), R_OK) != 0) continue;
    char resolved[PATH_MAX];
    // The first readable candidate decides. If its resolved path does not fit with its NUL, the
    // result is 0 and later folders are not tried; path is written only on success.
    if (realpath(candidate.c_str(), resolved) == nullptr || strlen(resolved) >= size) return 0;
    snprintf(path, size, "%s", resolved);
    return 1;
  }
  return 0;
}

void start_help() {
  char help[PATH_MAX];
  char failing[100];
  RESULTCODES rc;
  if (find_help_document(help, sizeof help)) {
    const char* argv[] = {"xdg-open", help, nullptr};
    // EXEC_ASYNC starts the opener without waiting for it, so 0 means it was started, not that the
    // document is shown. A missing document and a failed start share the message below.
    if (DosExecPgm(failing, sizeof failing, EXEC_ASYNC, argv, nullptr, &rc, "xdg-open") == 0) return;
  }
  fputs("Unable to open Help File 'WAIS.INF'", stdout);
  fflush(stdout);
}

// ---- start-up -------------------------------------------------------------------------------------

HWND create_main_window() {
  // Must come first: the strings, menu, accelerators and icon used below are looked up among these
  // resources. The title must also be loaded before the class is registered, since it serves as
  // the class name.
  register_resources();
  WinLoadString(hab, NULLHANDLE, IDS_TITLE, sizeof szTitle, szTitle);
  WinLoadString(hab, NULLHANDLE, IDS_ABOUTITEM, sizeof szAboutItem, szAboutItem);
  if (!WinRegisterClass(hab, szTitle, MainWndProc, CS_SIZEREDRAW, 0)) return NULLHANDLE;
  ULONG flFrame = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
                  FCF_SHELLPOSITION | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE | FCF_SCREENALIGN;
  hwndFrame =
      WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flFrame, szTitle, szTitle, 0, NULLHANDLE, ID_RESOURCE, &hwndClient);
  if (hwndFrame == NULLHANDLE) return NULLHANDLE;
  // hwndQuery is already valid here because WM_CREATE was handled inside WinCreateStdWindow.
  WinSetFocus(HWND_DESKTOP, hwndQuery);
  WinSetWindowText(WinWindowFromID(hwndFrame, FID_TITLEBAR), szTitle);
  add_about_item();
  WinShowWindow(hwndFrame, TRUE);
  load_viewers();
  init_responses();
  make_message_buffers();
  return hwndFrame;
}

void destroy_main_window() {
  // The Known Sources dialog is closed while the main window still exists. The handles are cleared
  // after the frame is destroyed, and the records go last, when no window is left to show them.
  if (hwndSourceList != NULLHANDLE) WinSendMsg(hwndSourceList, WM_CLOSE, 0, 0);
  if (hwndFrame != NULLHANDLE) WinDestroyWindow(hwndFrame);
  hwndFrame = hwndClient = hwndStatus = hwndQuery = hwndResults = NULLHANDLE;
  hwndDocuments = hwndSources = hwndSearch = hwndSrcbut = NULLHANDLE;
  free_responses();
  free_message_buffers();
  free_sources();
}

// ---- window procedures ----------------------------------------------------------------------------

MRESULT EXPENTRY MainWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: create_children(hwnd); return 0;
    case WM_SIZE: layout_children(hwnd); return 0;
    case WM_PAINT: paint_labels(hwnd); return 0;
    // In Presentation Manager, TRUE asks for the client area to be erased in the window colour;
    // paint_labels then fills it white.
    case WM_ERASEBACKGROUND: return MRFROMLONG(TRUE);
    case WM_COMMAND: dispatch_command(hwnd, SHORT1FROMMP(mp1)); return 0;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT EXPENTRY SourcesWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_BUTTON1DBLCLK) {
    // The first click of the pair has gone to the list's own procedure and selected the line,
    // which stop_source_command then reads. The double click itself is not passed on.
    WinSendMsg(hwndFrame, WM_COMMAND, MPFROMSHORT(IDM_STOPSOURCE), 0);
    return MRFROMLONG(TRUE);
  }
  return OrigSourcesWP(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY ResultsWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_BUTTON1DBLCLK) {
    // WinSendMsg returns only when the command is done, so the whole retrieval runs inside this
    // double click.
    WinSendMsg(hwndFrame, WM_COMMAND, MPFROMSHORT(IDM_DISPLAYDOC), 0);
    return MRFROMLONG(TRUE);
  }
  return OrigResultsWP(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY QueryWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Enter is swallowed on both press and release, so the field never inserts a line break for it.
  // Only the press starts a search, and it is posted rather than sent so that key handling
  // finishes first.
  if (msg == WM_CHAR && SHORT1FROMMP(mp2) == 13) {
    if (!(SHORT1FROMMP(mp1) & KC_KEYUP)) WinPostMsg(hwndFrame, WM_COMMAND, MPFROMSHORT(ID_SEARCH), 0);
    return MRFROMLONG(TRUE);
  }
  return OrigQueryWP(hwnd, msg, mp1, mp2);
}
