// adjustdlg.cpp: the two adjustment dialogs -- RGB Balance (1004) and Brightness/Contrast/
// Saturation (1005): sliders and entry fields for three values each, Ok / Cancel / Reset, the
// coloured shafts of 1004 -- with palette animation while one is open.
#include <cstring>

#include "viewer/texts.h"
#include "viewer/ogle.h"

HWND hwndRgbBalance = 0, hwndBriConSat = 0;

namespace {

// One dialog: its controls, the image fields it changes and what they were when it opened.
struct ADJUSTDLG {
  ULONG idDlg;
  HWND* phwnd;
  ULONG aidSlider[3];
  ULONG aidEntry[3];
  SHORT ImageRecord::*apsValue[3];
  SHORT asOpened[3];  // the values when the dialog opened (or the image became current)
  BOOL fAnimating;    // its opening started palette animation
  BOOL fQuiet;        // arms moved by the dialog itself: no table per arm
};

ADJUSTDLG dlgRgbBalance = {IDD_RGBBALANCE,
                           &hwndRgbBalance,
                           {IDC_RED_SLIDER, IDC_GREEN_SLIDER, IDC_BLUE_SLIDER},
                           {IDC_RED_ENTRY, IDC_GREEN_ENTRY, IDC_BLUE_ENTRY},
                           {&ImageRecord::sRed, &ImageRecord::sGreen, &ImageRecord::sBlue},
                           {},
                           FALSE,
                           FALSE};
ADJUSTDLG dlgBriConSat = {IDD_BRICONSAT,
                          &hwndBriConSat,
                          {IDC_BRIGHT_SLIDER, IDC_CONTRAST_SLIDER, IDC_SAT_SLIDER},
                          {IDC_BRIGHT_ENTRY, IDC_CONTRAST_ENTRY, IDC_SAT_ENTRY},
                          {&ImageRecord::sBrightness, &ImageRecord::sContrast, &ImageRecord::sSaturation},
                          {},
                          FALSE,
                          FALSE};

constexpr LONG kArmCentre = 100;

BOOL PaletteImage(const ImageRecord* pimg) { return pimg != nullptr && pimg->bmi.hdr.cBitCount == 8; }

// The palette and bitmap made again for the animation mode that cPaletteAnimation says.
void RemakePaletteAndBitmap() {
  DeleteImagePalette();
  DeleteImageBitmap();
  CreateImagePalette();
  CreateImageBitmap();
  RealizeImagePalette();
}

// TRUE when it started (or joined) palette animation: the dialog then ends it on closing.
BOOL BeginPaletteAnimation() {
  ImageRecord* pimg = pimgCurrent;
  if (!fSmoothInUse || !PaletteImage(pimg)) return FALSE;
  if (cPaletteAnimation++ > 0) return TRUE;
  // The palette is made from the unadjusted colours; the adjustment animates them.
  if (pimg->pbOriginal != nullptr) memcpy(pimg->bmi.argbColor, pimg->pbOriginal, sizeof pimg->bmi.argbColor);
  RemakePaletteAndBitmap();
  WinSendMsg(hwndDisplay, UM_REPAINT, 0, 0);
  BuildAdjustmentTable(pimg);
  return TRUE;
}

void EndPaletteAnimation() {
  if (cPaletteAnimation == 0) return;
  // The count goes down even when the image has gone meanwhile, so the next image is not
  // shown in the animation mode without a dialog.
  if (--cPaletteAnimation > 0 || pimgCurrent == nullptr) return;
  RemakePaletteAndBitmap();
  WinInvalidateRect(hwndClient, nullptr, FALSE);
}

ADJUSTDLG* DialogOf(HWND hwnd) { return static_cast<ADJUSTDLG*>(WinQueryWindowPtr(hwnd, QWL_USER)); }

int IndexOf(const ULONG* aid, ULONG id) {
  for (int i = 0; i < 3; i++)
    if (aid[i] == id) return i;
  return -1;
}

SHORT ValueOf(const ADJUSTDLG* pdlg, int i) {
  ImageRecord* pimg = pimgCurrent;
  return pimg != nullptr ? pimg->*pdlg->apsValue[i] : 0;
}

void ShowValue(HWND hwnd, const ADJUSTDLG* pdlg, int i, BOOL fFocused) {
  char sz[16];
  WinSetDlgItemText(hwnd, pdlg->aidEntry[i], FormatAdjustValue(ValueOf(pdlg, i), fFocused, sz, sizeof sz));
}

BOOL HasFocus(HWND hwnd, ULONG id) { return WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(hwnd, id); }

// The three arms to their values' places without a table for each.
void PlaceArms(HWND hwnd, ADJUSTDLG* pdlg) {
  pdlg->fQuiet = TRUE;
  for (int i = 0; i < 3; i++) {
    SetSliderArm(hwnd, pdlg->aidSlider[i], ValueOf(pdlg, i) + kArmCentre);
    ShowValue(hwnd, pdlg, i, HasFocus(hwnd, pdlg->aidEntry[i]));
  }
  pdlg->fQuiet = FALSE;
}

void SetValues(ADJUSTDLG* pdlg, const SHORT* as) {
  ImageRecord* pimg = pimgCurrent;
  if (pimg == nullptr) return;
  for (int i = 0; i < 3; i++) pimg->*pdlg->apsValue[i] = as[i];
}

void RememberValues(ADJUSTDLG* pdlg) {
  for (int i = 0; i < 3; i++) pdlg->asOpened[i] = ValueOf(pdlg, i);
}

void InitDialog(HWND hwnd, ADJUSTDLG* pdlg) {
  WinSetWindowPtr(hwnd, QWL_USER, pdlg);
  *pdlg->phwnd = hwnd;
  RememberValues(pdlg);
  pdlg->fQuiet = TRUE;
  for (int i = 0; i < 3; i++) {
    ConfigureSlider(hwnd, pdlg->aidSlider[i], ValueOf(pdlg, i) + kArmCentre, 0, 5, 4, 25, 8, 50, -kArmCentre, 50, "%",
                    "8.Courier");
    WinSendDlgItemMsg(hwnd, pdlg->aidEntry[i], EM_SETTEXTLIMIT, MPFROMSHORT(5), 0);
    ShowValue(hwnd, pdlg, i, FALSE);
  }
  pdlg->fQuiet = FALSE;
}

// The arm of slider i stands at lArm: the value follows on release, and while dragging when
// the palette animates.
void SliderMoved(HWND hwnd, ADJUSTDLG* pdlg, int i, USHORT usCode, LONG lArm) {
  ImageRecord* pimg = pimgCurrent;
  SHORT sValue = (SHORT)(lArm - kArmCentre);
  BOOL fFollow = usCode == SLN_CHANGE || (fSmoothInUse && PaletteImage(pimg));
  if (!pdlg->fQuiet && fFollow && pimg != nullptr && sValue != pimg->*pdlg->apsValue[i]) {
    pimg->*pdlg->apsValue[i] = sValue;
    BuildAdjustmentTable(pimg);
  }
  char sz[16];
  WinSetDlgItemText(hwnd, pdlg->aidEntry[i],
                    FormatAdjustValue(sValue, HasFocus(hwnd, pdlg->aidEntry[i]), sz, sizeof sz));
}

// Typed into entry field i: the arm moves, and its SLN_CHANGE stores the value.
void EntryChanged(HWND hwnd, ADJUSTDLG* pdlg, int i) {
  if (!HasFocus(hwnd, pdlg->aidEntry[i])) return;
  char sz[6] = "";
  WinQueryDlgItemText(hwnd, pdlg->aidEntry[i], sizeof sz, sz);
  LONG lValue = EntryFieldValue(sz);
  if (lValue != ValueOf(pdlg, i)) SetSliderArm(hwnd, pdlg->aidSlider[i], ArmPositionForValue(lValue));
}

void Control(HWND hwnd, ADJUSTDLG* pdlg, USHORT id, USHORT usCode, MPARAM mp2) {
  int i = IndexOf(pdlg->aidSlider, id);
  if (i >= 0 && (usCode == SLN_CHANGE || usCode == SLN_SLIDERTRACK)) {
    SliderMoved(hwnd, pdlg, i, usCode, SHORT1FROMMP(mp2));
    return;
  }
  i = IndexOf(pdlg->aidEntry, id);
  if (i < 0) return;
  if (usCode == EN_CHANGE)
    EntryChanged(hwnd, pdlg, i);
  else if (usCode == EN_SETFOCUS || usCode == EN_KILLFOCUS)
    ShowValue(hwnd, pdlg, i, usCode == EN_SETFOCUS);
}

BOOL AnyDiffers(const ADJUSTDLG* pdlg, const SHORT* as) {
  for (int i = 0; i < 3; i++)
    if (ValueOf(pdlg, i) != as[i]) return TRUE;
  return FALSE;
}

void Command(HWND hwnd, ADJUSTDLG* pdlg, USHORT idCmd) {
  static const SHORT asZero[3] = {0, 0, 0};
  switch (idCmd) {
    case DID_OK: WinDismissDlg(hwnd, DID_OK); break;
    case DID_CANCEL:
    case DID_CANCELBUTTON:
      if (AnyDiffers(pdlg, pdlg->asOpened)) {
        SetValues(pdlg, pdlg->asOpened);
        BuildAdjustmentTable(pimgCurrent);
      }
      WinDismissDlg(hwnd, DID_CANCEL);
      break;
    case DID_RESET:
      if (AnyDiffers(pdlg, asZero)) {
        SetValues(pdlg, asZero);
        PlaceArms(hwnd, pdlg);
        BuildAdjustmentTable(pimgCurrent);
      }
      break;
    default: break;
  }
}

// Dialog 1004's shafts in the colour of their channel.
MRESULT DrawItem(USHORT id, POWNERITEM poi) {
  static const LONG aclr[3] = {CLR_RED, CLR_GREEN, CLR_BLUE};
  int i = IndexOf(dlgRgbBalance.aidSlider, id);
  if (i < 0 || poi == nullptr || poi->idItem != SDA_SLIDERSHAFT) return MRFROMLONG(FALSE);
  WinFillRect(poi->hps, &poi->rclItem, aclr[i]);
  return MRFROMLONG(TRUE);
}

MRESULT EXPENTRY AdjustDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  ADJUSTDLG* pdlg = msg == WM_INITDLG ? static_cast<ADJUSTDLG*>(PVOIDFROMMP(mp2)) : DialogOf(hwnd);
  if (pdlg == nullptr) return WinDefDlgProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_INITDLG: InitDialog(hwnd, pdlg); return MRFROMLONG(FALSE);
    case WM_CONTROL: Control(hwnd, pdlg, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), mp2); return 0;
    case WM_COMMAND: Command(hwnd, pdlg, SHORT1FROMMP(mp1)); return 0;
    case WM_DRAWITEM:
      if (pdlg->idDlg == IDD_RGBBALANCE) return DrawItem(SHORT1FROMMP(mp1), static_cast<POWNERITEM>(PVOIDFROMMP(mp2)));
      return MRFROMLONG(FALSE);
    case UM_RESETADJUST:
      // A new image: its values (all 0) are the ones Cancel goes back to.
      for (int i = 0; i < 3; i++) pdlg->asOpened[i] = 0;
      pdlg->fQuiet = TRUE;
      for (int i = 0; i < 3; i++) SetSliderArm(hwnd, pdlg->aidSlider[i], kArmCentre);
      pdlg->fQuiet = FALSE;
      return 0;
    case UM_CLOSEADJUST: WinDismissDlg(hwnd, DID_CANCEL); return 0;
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

void AdjustmentDialog(ULONG idDlg) {
  ADJUSTDLG* pdlg = idDlg == IDD_RGBBALANCE ? &dlgRgbBalance : &dlgBriConSat;
  if (*pdlg->phwnd != NULLHANDLE) {
    WinSetFocus(HWND_DESKTOP, *pdlg->phwnd);
    return;
  }
  if (pimgCurrent == nullptr) return;
  pdlg->fAnimating = BeginPaletteAnimation();
  // Owned by the desktop: the main window and the other dialogs stay usable meanwhile.
  HWND hwnd = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, AdjustDlgProc, NULLHANDLE, idDlg, pdlg);
  if (hwnd != NULLHANDLE) {
    WinProcessDlg(hwnd);
    WinDestroyWindow(hwnd);
  }
  *pdlg->phwnd = NULLHANDLE;
  if (pdlg->fAnimating) EndPaletteAnimation();
  pdlg->fAnimating = FALSE;
}

void CloseAdjustmentDialogs() {
  for (HWND hwnd : {hwndRgbBalance, hwndBriConSat})
    if (hwnd != NULLHANDLE) WinSendMsg(hwnd, UM_CLOSEADJUST, 0, 0);
}

void ResetAdjustmentDialogs() {
  for (HWND hwnd : {hwndRgbBalance, hwndBriConSat})
    if (hwnd != NULLHANDLE) WinSendMsg(hwnd, UM_RESETADJUST, 0, 0);
}
