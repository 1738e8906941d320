// pmfiledlg.h: the standard file dialog -- the FILEDLG record, its styles, control ids and
// messages, WinFileDlg with its default procedure, and the release of a list of chosen names.
#pragma once

#include "pm/pmdef.h"
#include "pm/pmdos.h"

// FILEDLG's fl.
inline constexpr ULONG FDS_CENTER = 0x00000001;         // centred over the owner (the screen for the desktop)
inline constexpr ULONG FDS_HELPBUTTON = 0x00000008;     // a Help button: WM_HELP to the dialog
inline constexpr ULONG FDS_OPEN_DIALOG = 0x00000100;    // choose existing files
inline constexpr ULONG FDS_SAVEAS_DIALOG = 0x00000200;  // name a file to write
inline constexpr ULONG FDS_MULTIPLESEL = 0x00000400;    // several files; papszFQFilename lists them
inline constexpr ULONG FDS_MODELESS = 0x00000800;       // WinFileDlg returns the dialog; WinProcessDlg runs it

// The dialog's window id and the ids of its controls that a dialog procedure reaches with
// WinWindowFromID, WinQueryDlgItemText, WinSetDlgItemText and WinSendDlgItemMsg.
inline constexpr ULONG DID_FILE_DIALOG = 256;
inline constexpr ULONG DID_FILENAME_FIELD = 258;  // entry field: a name, or patterns joined with ";"
inline constexpr ULONG DID_FILTER_CB = 260;       // combination box (drop-down list) of the type names
inline constexpr ULONG DID_HELP_PB = 267;

// Messages to the dialog procedure (in the window layer's own range, below WM_USER).
inline constexpr ULONG FDM_FILTER = 0x0f00;    // mp1 the file's name (PCSZ, no directory): TRUE lists it
inline constexpr ULONG FDM_VALIDATE = 0x0f01;  // mp1 the first fully qualified name chosen: FALSE keeps the dialog up

typedef struct _FILEDLG {
  ULONG cbSize;                // sizeof(FILEDLG)
  ULONG fl;                    // FDS_*
  ULONG ulUser;                // the program's own
  LONG lReturn;                // on return: DID_OK or DID_CANCEL (run by WinFileDlg itself: the
                               // dismiss value however else it ended, DID_ERROR when nobody answered)
  LONG lSRC;                   // on return: 0, or 1 when the dialog could not be made
  PCSZ pszTitle;               // NULL: "Open" or "Save As"
  PCSZ pszOKButton;            // NULL: "OK"; "~" marks the mnemonic
  PFNWP pfnDlgProc;            // NULL: WinDefFileDlgProc; it passes what it leaves to WinDefFileDlgProc
  PCSZ pszIType;               // the type shown first, NULL: the entry for all files ("<All Files>")
  PCSZ const* papszITypeList;  // NULL-terminated array of type names shown in DID_FILTER_CB, or NULL
  PCSZ pszIDrive;              // kept for the record's shape; a Linux file system has no drives
  PCSZ const* papszIDriveList;
  HMODULE hMod;
  CHAR szFullFile[CCHMAXPATH];  // in: directory and name or patterns ("/home/x/*.BMP;*.GIF");
                                // out: the fully qualified name chosen (the first of several)
  PSZ* papszFQFilename;         // out with FDS_MULTIPLESEL: the names chosen, in the order listed
  ULONG ulFQFCount;             // out: how many names papszFQFilename holds
  USHORT usDlgId;
  SHORT x;  // the dialog's place on the screen (origin bottom left) without FDS_CENTER
  SHORT y;
  SHORT sEAType;
} FILEDLG, *PFILEDLG;

// The file dialog over the owner (its procedure, WM_INITDLG included, runs on the window thread).
// With FDS_MODELESS it returns the dialog window: WinProcessDlg runs it and returns DID_OK or
// DID_CANCEL, WinDestroyWindow ends it. Otherwise it runs the dialog, destroys it and returns
// TRUE; pfild->lReturn says how it ended. NULLHANDLE when the dialog could not be made.
// WinQueryWindowPtr(dialog, QWL_USER) is the FILEDLG.
HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild);
// FDM_FILTER: lists the names that match the last patterns in the file-name field (or the
// initial ones); WM_COMMAND DID_OK takes the chosen names (a directory is entered, patterns
// filter again) and dismisses the dialog; DID_CANCEL dismisses it; the rest as WinDefDlgProc.
MRESULT WinDefFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Releases papszFQFilename.
BOOL WinFreeFileDlgList(PSZ* papszFQFilename);
