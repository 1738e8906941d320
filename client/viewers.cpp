// viewers.cpp: the viewer table (six document-type/program rows from viewers.txt), the choice
// of a program for a type, the Document Viewer Specifications dialog, the entry-field filter
// that keeps Enter and Tab out of single-line fields, and the field copy the dialogs share.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "client/trawl.h"

char viewers[VIEWER_ROWS][2][VIEWER_TEXT_SIZE];
PFNWP OrigViewerWP;

static const char kViewersFile[] = "viewers.txt";
static const char kDefaultViewer[] = "epm.exe";

// Reads the next word (a run of non-blank characters) into `word`, cut to its size; the rest of
// a longer word is skipped, so it never becomes the next text. 0 at the end of the file.
static long read_word(FILE* f, char* word, size_t size) {
  int c;
  while ((c = fgetc(f)) != EOF && isspace(c)) {
  }
  if (c == EOF) return 0;
  size_t n = 0;
  for (; c != EOF && !isspace(c); c = fgetc(f))
    if (n < size - 1) word[n++] = static_cast<char>(c);
  word[n] = '\0';
  return 1;
}

void load_viewers() {
  for (auto& row : viewers)
    for (auto& text : row) fs_strlcpy(text, "none", VIEWER_TEXT_SIZE);
  FILE* f = fopen(kViewersFile, "r");
  if (f == nullptr) return;
  for (auto& row : viewers) {
    if (!read_word(f, row[0], VIEWER_TEXT_SIZE) || !read_word(f, row[1], VIEWER_TEXT_SIZE)) break;
  }
  fclose(f);
}

void write_viewers() {
  FILE* f = fopen(kViewersFile, "w");
  if (f == nullptr) return;
  for (const auto& row : viewers) fprintf(f, " %s %s\n", row[0], row[1]);
  fclose(f);
}

void determine_viewer_program(const char* type, char* view_prog) {
  for (const auto& row : viewers) {
    if (strcasecmp(row[0], type) != 0) continue;
    fs_strlcpy(view_prog, strcasecmp(row[1], "none") == 0 ? kDefaultViewer : row[1], VIEWER_TEXT_SIZE);
    return;
  }
  fs_strlcpy(view_prog, kDefaultViewer, VIEWER_TEXT_SIZE);
}

// Text k of the table, counted row by row, type before program.
static char* viewer_text(int k) { return viewers[k / 2][k % 2]; }

MRESULT EXPENTRY DlgViewersWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      for (int k = 0; k < 2 * VIEWER_ROWS; k++) {
        OrigViewerWP = WinSubclassWindow(WinWindowFromID(hwnd, 320 + k), ViewerWP);
        WinSendDlgItemMsg(hwnd, 320 + k, MLM_INSERT, MPFROMP(viewer_text(k)), 0);
      }
      WinSetFocus(HWND_DESKTOP, hwnd);
      return MRFROMLONG(TRUE);
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case 1:
          for (int k = 0; k < 2 * VIEWER_ROWS; k++) write_mle_entry(hwnd, 320 + k, viewer_text(k), VIEWER_TEXT_SIZE);
          write_viewers();
          WinDismissDlg(hwnd, TRUE);
          return 0;
        case 2: WinDismissDlg(hwnd, TRUE); return 0;
      }
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY ViewerWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR) {
    unsigned ch = SHORT1FROMMP(mp2);
    if (ch == 13 || ch == 9) return MRFROMLONG(TRUE);
  }
  return OrigViewerWP(hwnd, msg, mp1, mp2);
}

void write_mle_entry(HWND hwnd, ULONG idd, char* field, size_t field_size) {
  static char transfer[TRANSFER_BUFFER_SIZE];
  WinSendDlgItemMsg(hwnd, idd, MLM_SETIMPORTEXPORT, MPFROMP(transfer), MPFROMLONG(TRANSFER_BUFFER_SIZE));
  long length = LONGFROMMR(WinSendDlgItemMsg(hwnd, idd, MLM_QUERYTEXTLENGTH, 0, 0));
  // The transfer buffer needs room for the NUL: a longer text is cut to 15999 characters.
  if (length < 0) length = 0;
  if (length > TRANSFER_BUFFER_SIZE - 1) length = TRANSFER_BUFFER_SIZE - 1;
  transfer[length] = '\0';
  IPT start = 0;
  ULONG count = static_cast<ULONG>(length);
  WinSendDlgItemMsg(hwnd, idd, MLM_EXPORT, MPFROMP(&start), MPFROMP(&count));
  transfer[length] = '\0';
  fs_strlcpy(field, transfer, field_size);
}
