// filedlg.cpp: the Open dialog -- the type list's patterns as filter, the type box, multiple
// selection chained into one load.
#include "viewer/ogle.h"

void OpenFileDialog(HWND) {}  // STUBPENDING
