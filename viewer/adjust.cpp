// adjust.cpp: adjustments and transforms of the current image -- the adjustment table built on
// the main thread and applied on the display thread (palette animation for palette images),
// Negative, and flip, mirror and the quarter turns with their scroll positions.
#include <cstdlib>
#include <cstring>

#include "viewer/image/adjust.h"
#include "viewer/image/messages.h"
#include "viewer/image/transform.h"
#include "viewer/ogle.h"

namespace {

// The palette entries of the image's first cEntries colours, marked for animation or not.
void PaletteTable(const ImageRecord* pimg, ULONG cEntries, BOOL fReserved, ULONG* aul) {
  for (ULONG i = 0; i < cEntries && i < 256; i++) {
    const RGB2& c = pimg->bmi.argbColor[i];
    aul[i] = ((fReserved ? (ULONG)PC_RESERVED : 0) << 24) | ((ULONG)c.bRed << 16) | ((ULONG)c.bGreen << 8) | c.bBlue;
  }
}

// The display thread repaints the whole client next.
void RepaintNow() { WinPostMsg(hwndDisplay, UM_REPAINT, 0, 0); }

// A palette image with the palette manager: the display shows the new colours.
void ShowNewColors(ImageRecord* pimg) {
  ULONG aul[256];
  HPAL hpal = hpalImage;
  if (cPaletteAnimation > 0) {
    PaletteTable(pimg, pimg->cColorsPal, TRUE, aul);
    GpiAnimatePalette(hpal, LCOLF_CONSECRGB, 0, pimg->cColorsPal, aul);
  } else {
    PaletteTable(pimg, pimg->cColors, FALSE, aul);
    GpiSetPaletteEntries(hpal, LCOLF_CONSECRGB, 0, pimg->cColors, aul);
    RealizeImagePalette();
    RepaintNow();
  }
  CountShades(pimg);
  UpdateTitle(pimg);
}

void ApplyAdjustments(ULONG* aulTable, LONG lSaturation) {
  ImageRecord* pimg = pimgCurrent;
  if (pimg != nullptr && ApplyAdjustmentTable(pimg, aulTable, lSaturation)) {
    if (pimg->bmi.hdr.cBitCount == 8 && fPalMgrInUse) {
      ShowNewColors(pimg);
    } else {
      CreateImageBitmap();
      RepaintNow();
    }
  }
  free(aulTable);
}

void TransformImage(ULONG ulTransform) {
  ImageRecord* pimg = pimgCurrent;
  if (pimg == nullptr) return;
  BOOL fRotate = ulTransform == TRANSFORM_ROTATE_CW || ulTransform == TRANSFORM_ROTATE_CCW;
  double fx = 0, fy = 0;
  if (fRotate)
    RotationViewFractions(ulTransform == TRANSFORM_ROTATE_CW, sHScrollPos, sHScrollMax, sVScrollPos, sVScrollMax, &fx,
                          &fy);
  ULONG idMsg = TransformImageData(pimg, ulTransform);
  if (idMsg != 0) {
    // Without memory for the new pixels the image stays as it was.
    WinPostMsg(hwndClient, UM_SHOWMESSAGE, MPFROMLONG(idMsg), MPFROMLONG(MB_WARNING));
    return;
  }
  CreateImageBitmap();
  if (ulTransform == TRANSFORM_FLIP) {
    sVScrollPos = FlippedScrollPos(sVScrollPos, sVScrollMax);
    WinSendMsg(hwndVScroll, SBM_SETPOS, MPFROMSHORT(sVScrollPos), 0);
    WinInvalidateRect(hwndClient, nullptr, FALSE);
  } else if (ulTransform == TRANSFORM_MIRROR) {
    sHScrollPos = FlippedScrollPos(sHScrollPos, sHScrollMax);
    WinSendMsg(hwndHScroll, SBM_SETPOS, MPFROMSHORT(sHScrollPos), 0);
    WinInvalidateRect(hwndClient, nullptr, FALSE);
  } else {
    // The frame and the bars belong to the main thread.
    ROTATEVIEW view = {fx, fy};
    WinSendMsg(hwndClient, UM_ROTATED, MPFROMP(&view), 0);
  }
}

}  // namespace

MRESULT DisplayAdjustProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case UM_APPLYADJUST: ApplyAdjustments(static_cast<ULONG*>(PVOIDFROMMP(mp1)), (SHORT)SHORT1FROMMP(mp2)); return 0;
    case UM_FLIP: TransformImage(TRANSFORM_FLIP); return 0;
    case UM_MIRROR: TransformImage(TRANSFORM_MIRROR); return 0;
    case UM_ROTATECW: TransformImage(TRANSFORM_ROTATE_CW); return 0;
    case UM_ROTATECCW: TransformImage(TRANSFORM_ROTATE_CCW); return 0;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

void AfterRotation(HWND hwnd, const ROTATEVIEW* pview) {
  ImageRecord* pimg = pimgCurrent;
  ULONG fl = FrameFitFlags(FRAME_AFTER_ROTATE, &Settings);
  if (fl != 0 && !fFullScreen)
    SizeFrameToImage(hwndFrame, pimg, fl);
  else
    WinInvalidateRect(hwnd, nullptr, FALSE);
  UpdateScrollBars(hwnd, pimg);
  RotatedScrollPositions(pview->fx, pview->fy, sHScrollMax, sVScrollMax, &sHScrollPos, &sVScrollPos);
  WinSendMsg(hwndHScroll, SBM_SETPOS, MPFROMSHORT(sHScrollPos), 0);
  WinSendMsg(hwndVScroll, SBM_SETPOS, MPFROMSHORT(sVScrollPos), 0);
  UpdateTitle(pimg);
  WinInvalidateRect(hwnd, nullptr, FALSE);
}

BOOL BuildAdjustmentTable(ImageRecord* pimg) {
  if (pimg == nullptr || !SaveOriginal(pimg)) return FALSE;
  auto* aul = static_cast<ULONG*>(malloc(256 * sizeof(ULONG)));
  if (aul == nullptr) return FALSE;
  FillAdjustmentTable(pimg, aul);
  if (!WinPostMsg(hwndDisplay, UM_APPLYADJUST, MPFROMP(aul), MPFROMSHORT(pimg->sSaturation))) {
    free(aul);
    return FALSE;
  }
  return TRUE;
}

void ToggleNegative() {
  ImageRecord* pimg = pimgCurrent;
  if (pimg == nullptr) return;
  pimg->fNegative = !pimg->fNegative;
  BuildAdjustmentTable(pimg);
}
