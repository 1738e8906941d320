// loadpipe.cpp: the loading pipeline's windows and threads -- load request chains, the loader
// thread's object window, the progress dialog with Stop and Hide, the replacement of the current
// image, the colour-count thread, and messages shown by id.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "viewer/image/color.h"
#include "viewer/image/messages.h"
#include "viewer/ogle.h"
#include "viewer/texts.h"

std::atomic<ImageRecord*> pimgCurrent{nullptr};
std::atomic<BOOL> fCancelLoad{FALSE};
std::atomic<HWND> hwndLoader{0}, hwndProgress{0};

namespace {

TID tidLoader = 0;
std::atomic<ULONG> idLastProgressText{0};
ULONG cProgressDlgRetries = 0;
std::atomic<BOOL> fLoaderEnding{FALSE};  // shutdown: finished records are freed, not posted

// ---- load requests ------------------------------------------------------------------------------

void CopyName(char* pszDst, const char* pszSrc) { snprintf(pszDst, CCH_OGLE_PATH, "%s", pszSrc); }

// ---- the loader thread --------------------------------------------------------------------------

void PostPercent(ULONG ulPercent) { WinPostMsg(hwndProgress, UM_PROGRESSPERCENT, MPFROMLONG(ulPercent), 0); }

void SetProgressTitle(const char* pszName) {
  HWND hwnd = hwndProgress;
  if (hwnd != NULLHANDLE) WinSetWindowText(hwnd, pszName);
}

// Hands a loaded record to the main window; when that cannot be done (shutdown) it is freed.
void PostRecord(ImageRecord* pimg) {
  if (fLoaderEnding || !WinPostMsg(hwndClient, UM_IMAGELOADED, MPFROMP(pimg), 0)) FreeImageRecord(pimg);
}

LOADOPTIONS LoaderOptions(BOOL fPaletteManager, BOOL fProgress) {
  LOADOPTIONS opt{};
  opt.fPaletteManager = fPaletteManager;
  opt.pfCancelLoad = &fCancelLoad;
  opt.pfnProgress = fProgress ? ProgressCallback : nullptr;
  opt.pfnPercent = PostPercent;
  opt.pfnTitle = SetProgressTitle;
  return opt;
}

// ---- the start-up load --------------------------------------------------------------------------
// The file named on the command line is decoded while the window system and the windows are
// made: a thread of its own loads it at once, and the loader's first request, when it names that
// file with the colour handling then in force, takes the result (waiting for it if need be)
// instead of loading the file again. The thread reports to the progress dialog once there is
// one and reads fCancelLoad like the loader, so Stop and Hide work on it as on any load.

struct EARLYLOAD {
  TID tid;  // 0: none started, or already taken
  char szName[CCH_OGLE_PATH];
  LOADOPTIONS opt;
  ImageRecord* pimg;
  ULONG idMsg;
};
EARLYLOAD early{};

void EarlyLoadThread(ULONG_PTR) {
  if (fIdleInUse) DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0);
  early.idMsg = LoadImageFile(&early.pimg, early.szName, &early.opt);
}

// Waits for the start-up load; with preq its record and message become the request's when the
// request names its file with options that give the same record (TRUE), else what it made is
// freed (FALSE: the request is loaded as usual).
BOOL TakeEarlyLoad(const LoadRequest* preq, ImageRecord** ppimg, ULONG* pidMsg) {
  if (early.tid == 0) return FALSE;
  if (preq != nullptr) SetProgressTitle(NameWithoutDirectory(preq->szName));
  idLastProgressText = 0;  // the dialog, new, is given the text again
  DosWaitThread(&early.tid, DCWW_WAIT);
  early.tid = 0;
  if (preq != nullptr && strcmp(preq->szName, early.szName) == 0 && early.opt.fPaletteManager == fPalMgrInUse) {
    *ppimg = early.pimg;
    *pidMsg = early.idMsg;
    early.pimg = nullptr;
    return TRUE;
  }
  FreeImageRecord(early.pimg);
  early.pimg = nullptr;
  return FALSE;
}

void LoadFiles(HWND hwnd, LoadRequest* preq) {
  if (preq == nullptr) {
    WinPostMsg(hwndClient, UM_LOADDONE, 0, 0);
    return;
  }
  if (fLoaderEnding) {
    FreeLoadChain(preq);
    return;
  }
  ImageRecord* pimg = nullptr;
  ULONG idMsg = 0;
  if (!TakeEarlyLoad(preq, &pimg, &idMsg)) {
    LOADOPTIONS opt = LoaderOptions(fPalMgrInUse, hwndProgress != NULLHANDLE);
    idLastProgressText = 0;
    idMsg = LoadImageFile(&pimg, preq->szName, &opt);
  }
  LoadRequest* pNext = preq->pNext;
  if (pNext != nullptr) {
    pNext->pPrev = nullptr;
    WinPostMsg(hwnd, UM_LOADFILES, MPFROMP(pNext), 0);
  } else {
    WinPostMsg(hwndClient, UM_LOADDONE, 0, 0);
  }
  free(preq);
  PostRecord(pimg);
  if (idMsg != 0) WinPostMsg(hwndClient, UM_SHOWMESSAGE, MPFROMLONG(idMsg), MPFROMLONG(MB_WARNING));
}

MRESULT EXPENTRY LoaderWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      // Reported once the window exists (sent, so the main window knows it before anything else).
      return 0;
    case UM_LOADFILES: LoadFiles(hwnd, static_cast<LoadRequest*>(PVOIDFROMMP(mp1))); return 0;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

void LoaderThread(ULONG_PTR) {
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  WinRegisterClass(hab, "Ogle", LoaderWndProc, 0, 0);
  HWND hwnd = WinCreateWindow(HWND_OBJECT, "Ogle", nullptr, 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
  hwndLoader = hwnd;
  WinSendMsg(hwndClient, UM_LOADERREADY, MPFROMHWND(hwnd), 0);
  if (fIdleInUse) DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0);
  QMSG qmsg;
  while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
  // Requests still queued at the end are released with their chains.
  fLoaderEnding = TRUE;
  while (WinPeekMsg(hab, &qmsg, NULLHANDLE, UM_LOADFILES, UM_LOADFILES, PM_REMOVE))
    FreeLoadChain(static_cast<LoadRequest*>(PVOIDFROMMP(qmsg.mp1)));
  WinDestroyWindow(hwnd);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

// ---- the progress dialog ------------------------------------------------------------------------

MRESULT EXPENTRY ProgressDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      ConfigureSlider(hwnd, IDC_PROGRESS_SLIDER, 0, 0, 1, 4, 25, 8, 0, 0, 50, "%", "8.Courier");
      return MRFROMLONG(FALSE);
    case UM_PROGRESSTEXT: {
      char sz[129] = "";
      WinLoadMessage(habMain, NULLHANDLE, LONGFROMMP(mp1), sizeof sz, sz);
      WinSetDlgItemText(hwnd, IDC_PROGRESS_TEXT, sz);
      return 0;
    }
    case UM_PROGRESSPERCENT: SetSliderArm(hwnd, IDC_PROGRESS_SLIDER, LONGFROMMP(mp1)); return 0;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case DID_STOP: fCancelLoad = TRUE; return 0;
        case DID_HIDE: WinDismissDlg(hwnd, DID_HIDE); return 0;
        default: return 0;
      }
    case WM_CLOSE: WinDismissDlg(hwnd, DID_HIDE); return 0;
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

BOOL WantProgressDialog() {
  return Settings.fShowProgress || (Settings.fProgressWhenVisible && WinIsWindowVisible(hwndFrame));
}

// ---- the colour-count thread --------------------------------------------------------------------
// The thread owns the buffer it counts (taken out of the record), never the record, so the image
// can be freed while it counts: a count that arrives for an image no longer current is dropped.

struct COUNTJOB {
  PBYTE pbFullColor;
  ULONG cx, cy;
  ULONG ulJob;
};
std::atomic<ULONG> ulCurrentJob{0};
ULONG ulJobsMade = 0;

void CountThread(ULONG_PTR param) {
  COUNTJOB* job = reinterpret_cast<COUNTJOB*>(param);
  if (fIdleInUse) DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0);
  ULONG stride = ImageStride(job->cx, 24), row = job->cx * 3;
  for (ULONG y = 1; y < job->cy; y++)
    memmove(job->pbFullColor + (size_t)y * row, job->pbFullColor + (size_t)y * stride, row);
  ULONG count = CountTrueColors(job->pbFullColor, job->cx * job->cy);
  free(job->pbFullColor);
  if (ulCurrentJob == job->ulJob) WinPostMsg(hwndClient, UM_COLORCOUNT, MPFROMLONG(count), MPFROMLONG(job->ulJob));
  free(job);
}

}  // namespace

LoadRequest* MakeLoadRequest(const char* pszName) {
  auto* preq = static_cast<LoadRequest*>(calloc(1, sizeof(LoadRequest)));
  if (preq != nullptr) CopyName(preq->szName, pszName);
  return preq;
}

void FreeLoadChain(LoadRequest* preq) {
  while (preq != nullptr) {
    LoadRequest* pNext = preq->pNext;
    free(preq);
    preq = pNext;
  }
}

void StartEarlyLoad() {
  if ((fStartFlags & START_FILE) == 0 || early.tid != 0) return;
  CopyName(early.szName, szStartFile);
  // The display's palette manager is known before the window system starts; with the progress
  // dialog shown from the start the load reports to it.
  early.opt = LoaderOptions(fPalMgrInUse && PmQueryPaletteManager(), Settings.fShowProgress);
  early.pimg = nullptr;
  early.idMsg = 0;
  idLastProgressText = 0;
  if (DosCreateThread(&early.tid, EarlyLoadThread, 0, CREATE_READY, 65536) != NO_ERROR) early.tid = 0;
}

void EndEarlyLoad() {
  ImageRecord* pimg = nullptr;
  ULONG idMsg = 0;
  TakeEarlyLoad(nullptr, &pimg, &idMsg);
}

void StartLoaderThread() {
  fLoaderEnding = FALSE;
  hwndLoader = NULLHANDLE;
  DosCreateThread(&tidLoader, LoaderThread, 0, CREATE_READY, 12288);
}

void StopLoader() {
  // From now on the loader frees what it finishes instead of handing it over.
  fLoaderEnding = TRUE;
  WinPostMsg(hwndLoader, WM_QUIT, 0, 0);
  if (tidLoader != 0) DosWaitThread(&tidLoader, DCWW_WAIT);
  tidLoader = 0;
}

void ReleaseQueuedLoads() {
  QMSG qmsg;
  while (WinPeekMsg(habMain, &qmsg, NULLHANDLE, UM_IMAGELOADED, UM_LOADREQUEST, PM_REMOVE)) {
    if (qmsg.msg == UM_IMAGELOADED)
      FreeImageRecord(static_cast<ImageRecord*>(PVOIDFROMMP(qmsg.mp1)));
    else
      FreeLoadChain(static_cast<LoadRequest*>(PVOIDFROMMP(qmsg.mp1)));
  }
}

BOOL EXPENTRY ProgressCallback(ULONG ulDone, ULONG ulTotal, ULONG idText) {
  if (idText != idLastProgressText) {
    idLastProgressText = idText;
    WinPostMsg(hwndProgress, UM_PROGRESSTEXT, MPFROMLONG(idText), 0);
  }
  if (ulTotal != 0)
    WinPostMsg(hwndProgress, UM_PROGRESSPERCENT, MPFROMLONG((ULONG)((uint64_t)ulDone * 100 / ulTotal)), 0);
  return fCancelLoad;
}

void StartLoad(HWND hwnd, LoadRequest* preq) {
  if (preq == nullptr) return;
  if (hwndLoader == NULLHANDLE) {
    // Asked before the loader thread has its window: asked again once it has.
    WinPostMsg(hwnd, UM_LOADREQUEST, MPFROMP(preq), 0);
    DosSleep(1);
    return;
  }
  if (hwndProgress == NULLHANDLE && WantProgressDialog()) {
    HWND hwndDlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, ProgressDlgProc, NULLHANDLE, IDD_PROGRESS, nullptr);
    if (hwndDlg == NULLHANDLE) {
      if (++cProgressDlgRetries <= 10) {
        WinPostMsg(hwnd, UM_LOADREQUEST, MPFROMP(preq), 0);
      } else {
        cProgressDlgRetries = 0;
        FreeLoadChain(preq);
        WinPostMsg(hwnd, UM_SHOWMESSAGE, 0, 0);
      }
      return;
    }
    cProgressDlgRetries = 0;
    hwndProgress = hwndDlg;
    WinPostMsg(hwndLoader, UM_LOADFILES, MPFROMP(preq), 0);
    WinProcessDlg(hwndDlg);
    WinDestroyWindow(hwndDlg);
    hwndProgress = NULLHANDLE;
    return;
  }
  WinPostMsg(hwndLoader, UM_LOADFILES, MPFROMP(preq), 0);
}

void LoadDone() {
  HWND hwnd = hwndProgress;
  if (hwnd != NULLHANDLE) WinDismissDlg(hwnd, DID_OK);
}

void FreeCurrentImage() {
  ImageRecord* pimg = pimgCurrent;
  if (pimg == nullptr) return;
  pimgCurrent = nullptr;
  ulCurrentJob = 0;  // a count still running is never applied
  DeleteImageBitmap();
  DeleteImagePalette();
  // The display thread frees the record once it has finished what it is doing with it: waiting
  // for it here would not do, since a thread waiting on a send of its own answers sends to it,
  // so it could be in the middle of drawing or adjusting this record when it answered. Without
  // the display thread (shutdown) the record goes at once.
  if (!WinPostMsg(hwndDisplay, UM_FREERECORD, MPFROMP(pimg), 0)) FreeImageRecord(pimg);
}

void ImageLoaded(HWND hwnd, ImageRecord* pimg) {
  if (pimg == nullptr) {
    WinShowWindow(hwndFrame, TRUE);
    CloseAdjustmentDialogs();
    UpdateTitle(pimgCurrent);
    return;
  }
  ResetAdjustmentDialogs();
  FreeCurrentImage();
  pimgCurrent = pimg;
  ShowNewImage(hwnd, pimg);
  WinPostMsg(hwnd, UM_COUNTCOLORS, MPFROMP(pimg), 0);
}

void StartColorCount(ImageRecord* pimg) {
  if (pimg == nullptr || pimg != pimgCurrent || pimg->pbFullColor == nullptr) return;
  auto* job = static_cast<COUNTJOB*>(calloc(1, sizeof(COUNTJOB)));
  if (job == nullptr) return;
  job->pbFullColor = pimg->pbFullColor;
  job->cx = pimg->bmi.hdr.cx;
  job->cy = pimg->bmi.hdr.cy;
  job->ulJob = ++ulJobsMade;
  pimg->pbFullColor = nullptr;
  ulCurrentJob = job->ulJob;
  TID tid = 0;
  if (DosCreateThread(&tid, CountThread, (ULONG_PTR)job, CREATE_READY, 16384) != NO_ERROR) {
    pimg->pbFullColor = job->pbFullColor;
    ulCurrentJob = 0;
    free(job);
  }
}

void ColorCounted(ULONG cColors, ULONG ulJob) {
  ImageRecord* pimg = pimgCurrent;
  if (pimg == nullptr || ulJob != ulCurrentJob) return;
  ulCurrentJob = 0;
  pimg->cTrueColors = cColors;
  UpdateTitle(pimg);
}

void ShowMessage(HWND hwnd, ULONG idMsg, ULONG flStyle) {
  char sz[257] = "";
  if (idMsg == 0) {
    PERRINFO perr = WinGetErrorInfo(habMain);
    if (perr != nullptr) {
      snprintf(sz, sizeof sz, "%s", perr->szMessage);
      WinFreeErrorInfo(perr);
      WinMessageBox(HWND_DESKTOP, hwnd, sz, "", 0, MB_ERROR | MB_MOVEABLE);
      return;
    }
    idMsg = MSG_NOT_ENOUGH_MEMORY;
  }
  if (WinLoadMessage(habMain, NULLHANDLE, idMsg, sizeof sz, sz) == 0) {
    char fmt[64] = "";
    WinLoadMessage(habMain, NULLHANDLE, MSG_NOT_FOUND, sizeof fmt, fmt);
    snprintf(sz, sizeof sz, fmt, (unsigned)idMsg);
    WinMessageBox(HWND_DESKTOP, hwnd, sz, "", 0, MB_ERROR | MB_MOVEABLE);
    return;
  }
  if (flStyle == MB_INFORMATION || flStyle == 0) WinAlarm(HWND_DESKTOP, WA_NOTE);
  WinMessageBox(HWND_DESKTOP, hwnd, sz, "", 0, flStyle | MB_MOVEABLE);
}

void SetSliderArm(HWND hwndDlg, ULONG idSlider, LONG lArm) {
  WinSendDlgItemMsg(hwndDlg, idSlider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                    MPFROMSHORT(lArm));
}

void ConfigureSlider(HWND hwndDlg, ULONG idSlider, LONG lArm, LONG lBreadth, LONG lSmallEvery, LONG lSmallSize,
                     LONG lLargeEvery, LONG lLargeSize, LONG lDetentEvery, LONG lFirstValue, LONG lTextEvery,
                     PCSZ pszSuffix, PCSZ pszFont) {
  HWND hwnd = WinWindowFromID(hwndDlg, idSlider);
  if (hwnd == NULLHANDLE) return;
  if (pszFont != nullptr) WinSetPresParam(hwnd, PP_FONTNAMESIZE, (ULONG)strlen(pszFont) + 1, (PVOID)pszFont);
  if (lArm != 0) SetSliderArm(hwndDlg, idSlider, lArm);
  if (lBreadth != 0) {
    MRESULT dims = WinSendMsg(hwnd, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SHAFTDIMENSIONS, SMA_RANGEVALUE), 0);
    WinSendMsg(hwnd, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SHAFTDIMENSIONS, 0),
               MPFROMSHORT(SHORT2FROMMR(dims) * lBreadth));
  }
  // The increments: every tick the slider has answers SLM_SETTICKSIZE with TRUE.
  LONG cIncrements = 0;
  while (cIncrements < 10000 && WinSendMsg(hwnd, SLM_SETTICKSIZE, MPFROM2SHORT(cIncrements, 0), 0) != 0) cIncrements++;
  for (LONG i = 0; i < cIncrements; i++) {
    LONG size = 0;
    if (lLargeEvery > 0 && i % lLargeEvery == 0)
      size = lLargeSize;
    else if (lSmallEvery > 0 && i % lSmallEvery == 0)
      size = lSmallSize;
    if (size != 0) WinSendMsg(hwnd, SLM_SETTICKSIZE, MPFROM2SHORT(i, size), 0);
    if (lDetentEvery > 0 && i % lDetentEvery == 0) WinSendMsg(hwnd, SLM_ADDDETENT, MPFROMSHORT(i), 0);
    if (lTextEvery > 0 && i % lTextEvery == 0) {
      LONG value = lFirstValue + i;
      BOOL fEnd = i == 0 || i + lTextEvery >= cIncrements;
      char sz[32];
      // A scale that starts below zero shows its signs.
      snprintf(sz, sizeof sz, (lFirstValue < 0 && value != 0) ? "%+ld%s" : "%ld%s", (long)value,
               fEnd && pszSuffix != nullptr ? pszSuffix : "");
      WinSendMsg(hwnd, SLM_SETSCALETEXT, MPFROMSHORT(i), MPFROMP(sz));
    }
  }
}
