// globals.h: the window handles and globals of trawl's main window (defined in mainwnd.cpp),
// and its window procedures and dialog procedures.
#pragma once

#include <cstddef>

#include "pm/pm.h"

extern HAB hab;              // anchor block from WinInitialize
extern HMQ hmq;              // the message queue
extern HWND hwndFrame;       // main frame; owner of every message box
extern HWND hwndClient;      // main client window (MainWndProc)
extern HWND hwndStatus;      // status list
extern HWND hwndQuery;       // "Tell me about:" field
extern HWND hwndResults;     // results list
extern HWND hwndDocuments;   // "Similar to:" list
extern HWND hwndSources;     // "Look in these Sources:" list
extern HWND hwndSearch;      // Search button
extern HWND hwndSrcbut;      // Sources button
extern PFNWP OrigSourcesWP;  // the controls' own procedures, kept when subclassed
extern PFNWP OrigResultsWP;
extern PFNWP OrigQueryWP;
extern MENUITEM mi;  // work record for the About item of the system menu

// The Known Sources dialog while open (0 when closed) and the Edit Source dialog's answer
// (1 saved, 0 cancelled); defined in dialogs.cpp.
extern HWND hwndSourceList;
extern long EditSrcReturn;

MRESULT EXPENTRY MainWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY SourcesWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY ResultsWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY QueryWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

MRESULT EXPENTRY DlgAboutWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY DlgSourceWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY DlgEditSrcWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Runs the Known Sources dialog: closes it when open and opens it again (List Sources), its
// first source selected; `focus` gives its list the focus.
void open_source_list(bool focus);
// Registers trawl's resources (menu, accelerators, icon, strings, dialog templates) with the
// window layer; create_main_window does it, tests that run a dialog alone call it first.
void register_resources();
// Start-up of the main window (title, class, frame with its children, the About item of the
// system menu, viewer table, answers and message buffers); the frame, or NULLHANDLE when the
// class cannot be registered or the frame cannot be made. destroy_main_window takes it down.
HWND create_main_window();
void destroy_main_window();
// Help Index (command 55): opens the help document with the desktop's opener; when that cannot
// start, the message on standard output.
void start_help();
// The absolute path of the help document (trawl-help.html), found from the program's own place,
// the install prefix or the source tree the build was configured from; 0 when there is none.
long find_help_document(char* path, size_t size);
// A message box of the client: parent the desktop, owner the main frame, window id 600.
ULONG client_message_box(const char* text, const char* title, ULONG style);
