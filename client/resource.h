// resource.h: every id of trawl's resources -- commands and submenus of menu 1000, the main
// window's controls, the dialog templates and their controls, the string table, and the id of
// the client's message boxes.
#pragma once

// ---- module resources ---------------------------------------------------------------------------

constexpr unsigned long ID_RESOURCE = 1000;  // menu, accelerator table and icon of the frame
constexpr unsigned long IDS_TITLE = 0;       // string: "Trawl, Version 1.1"
constexpr unsigned long IDS_ABOUTITEM = 3;   // string: "~About...\tF2" (system menu)
constexpr unsigned long ID_MSGBOX = 600;     // window id of every message box of the client

// ---- commands (menu 1000, accelerators, buttons, double clicks) ----------------------------------

constexpr unsigned long IDM_ABOUT = 20;          // Help menu, system menu, F2
constexpr unsigned long IDM_LISTSOURCES = 21;    // Sources menu, Ctrl+L, Sources button
constexpr unsigned long IDM_SOURCESMENU = 22;    // the "~Sources" submenu (sends nothing)
constexpr unsigned long IDM_USESOURCE = 23;      // Sources menu, Ctrl+U, Known Sources dialog
constexpr unsigned long IDM_STOPSOURCE = 24;     // Sources menu, Ctrl+S, double click in the sources list
constexpr unsigned long IDM_DOCUMENTSMENU = 25;  // the "~Documents" submenu
constexpr unsigned long IDM_USEDOC = 26;         // use the selected headline for relevance feedback
constexpr unsigned long IDM_STOPDOC = 27;        // take the selected "Similar to:" entry out
constexpr unsigned long IDM_EDITSOURCE = 32;     // Sources menu, Ctrl+E, Known Sources dialog
constexpr unsigned long IDM_NEWSOURCE = 33;      // Sources menu, Ctrl+C
constexpr unsigned long IDM_DISPLAYDOC = 34;     // Documents menu, double click on a results line
constexpr unsigned long IDM_OPTIONSMENU = 35;    // the "~Options" submenu
constexpr unsigned long IDM_VIEWERS = 36;        // Options menu: Document Viewers
constexpr unsigned long IDM_FLUSHSOURCES = 38;   // Sources menu, Ctrl+F
constexpr unsigned long IDM_HELPMENU = 54;       // the "~Help" submenu
constexpr unsigned long IDM_HELPINDEX = 55;      // Help menu, F1

// ---- the main window's controls ------------------------------------------------------------------

constexpr unsigned long ID_DOCUMENTS = 101;  // "Similar to:" list
constexpr unsigned long ID_RESULTS = 103;    // results list
constexpr unsigned long ID_SOURCES = 105;    // "Look in these Sources:" list
constexpr unsigned long ID_QUERY = 107;      // "Tell me about:" field
constexpr unsigned long ID_STATUS = 109;     // status list
constexpr unsigned long ID_SEARCH = 111;     // Search button (sends command 111)
constexpr unsigned long ID_SRCBUT = 112;     // Sources button (sends command 112)

// ---- dialog templates ----------------------------------------------------------------------------

constexpr unsigned long DLG_ABOUT = 100;    // Product Information
constexpr unsigned long DLG_SOURCES = 200;  // Known Sources (modeless)
constexpr unsigned long DLG_EDITSRC = 204;  // Edit Source
constexpr unsigned long DLG_DELOK = 231;    // Source Deletion Confirmation
constexpr unsigned long DLG_VIEWERS = 300;  // Document Viewer Specifications

// The OK / Save and Cancel / STOP! / Close buttons of every dialog.
constexpr unsigned long IDB_OK = 1;
constexpr unsigned long IDB_CANCEL = 2;

// About (100)
constexpr unsigned long IDT_ABOUTTEXT = 101;  // "Trawl, Version 1.1"
constexpr unsigned long IDT_ABOUTICON = 102;  // the program's icon

// Known Sources (200)
constexpr unsigned long IDL_SOURCELIST = 201;    // the known sources, line i = table slot i
constexpr unsigned long IDB_USESOURCE = 401;     // "~Use Selected Source"
constexpr unsigned long IDB_CLOSESOURCES = 402;  // "~Close"
constexpr unsigned long IDB_DELSOURCE = 403;     // "~Delete Selected Source"
constexpr unsigned long IDB_EDITSOURCE = 405;    // "~Edit Source"

// Edit Source (204): the entry fields, one per field of the record; Save is IDB_OK, Cancel IDB_CANCEL
constexpr unsigned long IDE_DESCRIPTION = 220;
constexpr unsigned long IDE_DBNAME = 222;
constexpr unsigned long IDE_IPNAME = 223;
constexpr unsigned long IDE_IPADDRESS = 224;
constexpr unsigned long IDE_TCPPORT = 225;
constexpr unsigned long IDE_VERSION = 226;
constexpr unsigned long IDE_COST = 227;
constexpr unsigned long IDE_COSTUNIT = 228;
constexpr unsigned long IDE_MAINTAINER = 229;
constexpr unsigned long IDE_FILENAME = 230;
constexpr unsigned long IDT_EDITSRC_FIRST = 240;  // the labels 240.. and the ".src" text

// Source Deletion Confirmation (231): OK is IDB_OK, "STOP!" (the default) IDB_CANCEL
constexpr unsigned long IDT_DELOKTEXT = 232;  // "OK to delete this source file?"
constexpr unsigned long IDL_DELFILE = 404;    // shows delfilename

// Document Viewer Specifications (300): type of row i is 320 + 2 i, its program 321 + 2 i;
// Save is IDB_OK, Close IDB_CANCEL
constexpr unsigned long IDE_VIEWERFIRST = 320;
constexpr unsigned long IDE_VIEWERLAST = 331;
constexpr unsigned long IDT_VIEWERS_FIRST = 340;  // the labels 340..
