// filedlg.cpp: the Open dialog -- the type list's patterns as its filter (as typed into the
// file-name field), the type box choosing a type's pattern, and the chosen files chained into
// one load.
#include <cstdio>
#include <cstring>

#include "viewer/match.h"
#include "viewer/texts.h"
#include "viewer/ogle.h"

HWND hwndFileDlg = 0;
char szFilterText[260] = "";

namespace {

constexpr size_t kMaxTypes = 8;  // room for the type list's names

// The type names for the dialog's type box, NULL-terminated.
PCSZ const* TypeNames() {
  static PCSZ apsz[kMaxTypes + 1] = {};
  for (size_t i = 0; i < kMaxTypes && apImageTypes[i] != nullptr; i++) apsz[i] = apImageTypes[i]->szName;
  return apsz;
}

// The patterns of all types joined with ";" (*.BMP;*.GIF;*.JPG) appended to psz, cut to cb.
void AppendAllPatterns(char* psz, size_t cb) {
  for (const IMAGETYPE* const* ppt = apImageTypes; *ppt != nullptr; ppt++) {
    size_t cch = strlen(psz);
    if (cch + 1 >= cb) return;
    snprintf(psz + cch, cb - cch, "%s%s", ppt == apImageTypes ? "" : ";", (*ppt)->szPattern);
  }
}

// The type box changed: the file-name field shows that type's pattern, or all of them for
// another entry (the one for all files).
void TypeChosen(HWND hwnd) {
  char szType[81] = "";
  WinQueryDlgItemText(hwnd, DID_FILTER_CB, sizeof szType, szType);
  char szPatterns[CCH_OGLE_PATH] = "";
  for (const IMAGETYPE* const* ppt = apImageTypes; *ppt != nullptr; ppt++) {
    if (strcmp((*ppt)->szName, szType) == 0) {
      snprintf(szPatterns, sizeof szPatterns, "%s", (*ppt)->szPattern);
      break;
    }
  }
  if (szPatterns[0] == '\0') AppendAllPatterns(szPatterns, sizeof szPatterns);
  WinSetDlgItemText(hwnd, DID_FILENAME_FIELD, szPatterns);
}

MRESULT EXPENTRY FileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case FDM_FILTER:
      WinQueryDlgItemText(hwnd, DID_FILENAME_FIELD, sizeof szFilterText, szFilterText);
      return MRFROMLONG(MatchPatternList(szFilterText, static_cast<PCSZ>(PVOIDFROMMP(mp1))));
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == DID_FILTER_CB && SHORT2FROMMP(mp1) == CBN_EFCHANGE) TypeChosen(hwnd);
      break;
    default: break;
  }
  return WinDefFileDlgProc(hwnd, msg, mp1, mp2);
}

// One request per chosen name, in the list's order; a request that cannot be made ends the
// chain there.
LoadRequest* ChainOf(const FILEDLG& fd) {
  if (fd.papszFQFilename == nullptr) return MakeLoadRequest(fd.szFullFile);
  LoadRequest *pFirst = nullptr, *pLast = nullptr;
  for (ULONG i = 0; i < fd.ulFQFCount && fd.papszFQFilename[i] != nullptr; i++) {
    LoadRequest* preq = MakeLoadRequest(fd.papszFQFilename[i]);
    if (preq == nullptr) break;
    preq->pPrev = pLast;
    if (pLast != nullptr)
      pLast->pNext = preq;
    else
      pFirst = preq;
    pLast = preq;
  }
  return pFirst;
}

void RememberDirectory(const char* pszFullFile) {
  size_t cch = DirectoryPartLength(pszFullFile);
  if (cch >= sizeof szLastDir) cch = sizeof szLastDir - 1;
  memcpy(szLastDir, pszFullFile, cch);
  szLastDir[cch] = '\0';
}

}  // namespace

void OpenFileDialog(HWND hwnd) {
  if (hwndFileDlg != NULLHANDLE) {
    WinSetFocus(HWND_DESKTOP, hwndFileDlg);
    return;
  }
  FILEDLG fd{};
  fd.cbSize = sizeof fd;
  // Several files may be chosen; they load one after the other as one chain.
  fd.fl = FDS_OPEN_DIALOG | FDS_MODELESS | FDS_HELPBUTTON | FDS_CENTER | FDS_MULTIPLESEL;
  fd.pszTitle = "Select Image";
  fd.pszOKButton = "Open";
  fd.pfnDlgProc = FileDlgProc;
  fd.papszITypeList = TypeNames();
  snprintf(fd.szFullFile, CCH_OGLE_PATH, "%s", szLastDir);
  AppendAllPatterns(fd.szFullFile, CCH_OGLE_PATH);
  HWND hwndDlg = WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd);
  if (hwndDlg == NULLHANDLE) return;
  hwndFileDlg = hwndDlg;
  WinProcessDlg(hwndDlg);
  WinDestroyWindow(hwndDlg);
  hwndFileDlg = NULLHANDLE;
  if (fd.lReturn != DID_OK) return;
  LoadRequest* preq = ChainOf(fd);
  if (fd.papszFQFilename != nullptr) WinFreeFileDlgList(fd.papszFQFilename);
  RememberDirectory(fd.szFullFile);
  if (preq != nullptr) WinPostMsg(hwnd, UM_LOADREQUEST, MPFROMP(preq), 0);
}
