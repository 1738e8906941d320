// options.cpp: the Options dialog (resource 1002) and what its changes do -- palette manager,
// smooth palette change, own scaling, idle-time loading (a restart notice) and the profile.
#include "viewer/image/messages.h"
#include "viewer/ogle.h"

namespace {

// Nonzero from WM_INITDLG to WM_DESTROY; ShowOptions uses it to keep to one dialog.
HWND hwndOptions = 0;

void SetCheck(HWND hwnd, ULONG id, BOOL f) { WinSendDlgItemMsg(hwnd, id, BM_SETCHECK, MPFROMSHORT(f ? 1 : 0), 0); }
BOOL Checked(HWND hwnd, ULONG id) { return WinSendDlgItemMsg(hwnd, id, BM_QUERYCHECK, 0, 0) != 0; }

// Changes the controls only. The settings themselves stay as they are until ReadBlock runs.
void ShowBlock(HWND hwnd, const OGLESETTINGS& s) {
  SetCheck(hwnd, IDC_OPT_NORMAL, !s.fAutoFullScreen);
  SetCheck(hwnd, IDC_OPT_AUTOFS, s.fAutoFullScreen);
  SetCheck(hwnd, IDC_OPT_PROGRESS, s.fShowProgress);
  SetCheck(hwnd, IDC_OPT_PALMAN, s.fUsePaletteManager);
  SetCheck(hwnd, IDC_OPT_SMOOTH, s.fSmoothPaletteChange);
  SetCheck(hwnd, IDC_OPT_OWNSCALE, s.fOwnScaling);
  SetCheck(hwnd, IDC_OPT_IDLE, s.fIdleLoading);
}

// Whatever closed the dialog, the block takes the controls' states (Cancel has put the block's
// own values back first).
void ReadBlock(HWND hwnd, OGLESETTINGS* ps) {
  // The "Normal" button is not read, as it is the opposite of this one.
  ps->fAutoFullScreen = Checked(hwnd, IDC_OPT_AUTOFS);
  ps->fShowProgress = ps->fProgressWhenVisible = Checked(hwnd, IDC_OPT_PROGRESS);
  ps->fUsePaletteManager = Checked(hwnd, IDC_OPT_PALMAN);
  ps->fSmoothPaletteChange = Checked(hwnd, IDC_OPT_SMOOTH);
  ps->fOwnScaling = Checked(hwnd, IDC_OPT_OWNSCALE);
  ps->fIdleLoading = Checked(hwnd, IDC_OPT_IDLE);
}

MRESULT EXPENTRY OptionsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      hwndOptions = hwnd;
      ShowBlock(hwnd, Settings);
      // Disabled boxes still show and return their check marks, so the stored choices survive on a
      // system without a palette manager.
      WinEnableWindow(WinWindowFromID(hwnd, IDC_OPT_PALMAN), fPalMgrAvail);
      WinEnableWindow(WinWindowFromID(hwnd, IDC_OPT_SMOOTH), fPalMgrAvail);
      return MRFROMLONG(FALSE);
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK: WinDismissDlg(hwnd, DID_OK); return 0;
        case DID_CANCELBUTTON:
        case DID_CANCEL:
          // WM_DESTROY reads the controls back into Settings, so without this step Cancel would
          // keep the changes.
          ShowBlock(hwnd, Settings);
          WinDismissDlg(hwnd, DID_CANCEL);
          return 0;
        case DID_DEFAULT: {
          OGLESETTINGS d;
          DefaultSettings(&d);
          // Fills in the controls only, so Cancel can still undo it.
          ShowBlock(hwnd, d);
          return 0;
        }
        default: return 0;
      }
    case WM_DESTROY:
      // The controls still exist here, since a window gets WM_DESTROY before its children are
      // destroyed.
      ReadBlock(hwnd, &Settings);
      hwndOptions = 0;
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

void ApplyOptionChanges(HWND hwndOwner, const OGLESETTINGS& before) {
  BOOL fPalChanged = before.fUsePaletteManager != Settings.fUsePaletteManager;
  if (fPalChanged || before.fSmoothPaletteChange != Settings.fSmoothPaletteChange) {
    // Open adjustment dialogs were started under the old palette mode, so they close before
    // fSmoothInUse changes.
    CloseAdjustmentDialogs();
    fSmoothInUse = Settings.fSmoothPaletteChange && Settings.fUsePaletteManager && fPalMgrAvail;
  }
  fOwnScalingInUse = Settings.fOwnScaling;
  if (fPalChanged) {
    // The old palette and bitmap go while fPalMgrInUse still has the value they were made under;
    // the new ones are created after it changes.
    DeleteImagePalette();
    DeleteImageBitmap();
    fPalMgrInUse = Settings.fUsePaletteManager && fPalMgrAvail;
    CreateImagePalette();
    CreateImageBitmap();
    RealizeImagePalette();
    WinInvalidateRect(hwndClient, nullptr, FALSE);
  } else if (before.fOwnScaling != Settings.fOwnScaling) {
    // The palette branch above already rebuilds the bitmap, so this is needed only when scaling
    // alone changed.
    CreateImageBitmap();
    WinInvalidateRect(hwndClient, nullptr, FALSE);
  }
  if (before.fIdleLoading != Settings.fIdleLoading)
    WinPostMsg(hwndOwner, UM_SHOWMESSAGE, MPFROMLONG(MSG_RESTART_NOTICE), MPFROMLONG(MB_INFORMATION));
  // Runs after Cancel too, then with unchanged option values.
  WriteProfile();
}

}  // namespace

void ShowOptions(HWND hwndOwner) {
  if (hwndOptions != 0) {
    WinSetFocus(HWND_DESKTOP, hwndOptions);
    return;
  }
  // A copy, because the dialog overwrites Settings before WinDlgBox returns.
  OGLESETTINGS before = Settings;
  WinDlgBox(HWND_DESKTOP, hwndOwner, OptionsDlgProc, NULLHANDLE, IDD_OPTIONS, nullptr);
  ApplyOptionChanges(hwndOwner, before);
}
