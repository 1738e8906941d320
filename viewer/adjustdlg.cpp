// adjustdlg.cpp: the two adjustment dialogs -- RGB Balance (1004) and Brightness/Contrast/
// Saturation (1005) -- with palette animation while one is open.
#include "viewer/ogle.h"

void AdjustmentDialog(ULONG) {}  // STUBPENDING
void CloseAdjustmentDialogs() {}
void ResetAdjustmentDialogs() {}
