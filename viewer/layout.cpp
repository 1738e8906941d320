// ogle's display arithmetic on plain records: painting plans (fit and actual size), the
// own scaler's pixels, scroll commands and keys, the scroll-bar decision, the frame
// fitting and its flags. Scales are kept as exact fractions so that floor and ceil of
// the scaled values are the exact ones.
#include "viewer/layout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Computes where the picture, its scroll bars and its frame go, from input records to result
// records, without touching a window. PlanPaint picks one of two planners, which yield matching
// source and destination rectangles; OwnScalePixels scales such a source rectangle of an 8-bit
// image. PlanScrollBars settles both toggles before either range, since each bar takes room from
// the other. FitFrame sends one work record through steps whose order matters. Vertical
// coordinates grow upward.
typedef int64_t LL;

// floor(a / b) for b > 0.
LL FloorDiv(LL a, LL b) {
  LL q = a / b;
  // C++ division truncates toward zero, so -7 / 2 gives -3 and the correction makes it -4. CeilDiv
  // and RoundDiv depend on this for negative values.
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// ceil(a / b) for b > 0.
LL CeilDiv(LL a, LL b) { return -FloorDiv(-a, b); }

// floor(a / b + 0.5) for b > 0.
LL RoundDiv(LL a, LL b) { return FloorDiv(2 * a + b, 2 * b); }

// The intersection of *prcl with [xLeft, xRight) x [yBottom, yTop); FALSE when empty.
BOOL ClipRect(RECTL* prcl, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop) {
  prcl->xLeft = std::max(prcl->xLeft, xLeft);
  prcl->yBottom = std::max(prcl->yBottom, yBottom);
  prcl->xRight = std::min(prcl->xRight, xRight);
  prcl->yTop = std::min(prcl->yTop, yTop);
  return prcl->xLeft < prcl->xRight && prcl->yBottom < prcl->yTop;
}

// Fitted: the scale s = lNum / lDen is the smaller of W / cx and H / cy (H / cy on a tie).
void PlanFit(const PAINTINPUT* pin, PAINTPLAN* pplan) {
  LL W = pin->cxClient, H = pin->cyClient, cx = pin->cx, cy = pin->cy;
  // Cross-multiplying compares W / cx with H / cy without rounding. A 400 x 400 image in an 800 x
  // 600 client gives 320000 > 240000, so the height decides: s = 600 / 400 and dw = dh = 600.
  BOOL fSxGreater = W * cy > H * cx;
  BOOL fUseSy = W * cy >= H * cx;
  LL lNum = fUseSy ? H : W;
  LL lDen = fUseSy ? cy : cx;
  pplan->fFit = TRUE;
  pplan->s = (double)lNum / (double)lDen;
  pplan->fSetScale = !pin->fMinimized;
  pplan->flScale = lNum == lDen ? 0.0f : -(float)pplan->s;
  pplan->dw = fSxGreater ? (LONG)(cx * lNum / lDen) : (LONG)W;
  pplan->dh = fSxGreater ? (LONG)H : (LONG)(cy * lNum / lDen);
  pplan->fFillBlack = pplan->dw < W || pplan->dh < H;
  // The limiting side fills the client, so at most one direction has a gap. A width of 600 in 800
  // gives xo = -100, placing the picture at client columns 100 to 700.
  if (pin->fCenter && pplan->dw < W)
    pplan->xo = (pplan->dw - (LONG)W) / 2;
  else if (pin->fCenter && pplan->dh < H)
    pplan->yo = (pplan->dh - (LONG)H) / 2;

  RECTL d = pin->rclUpdate;
  // A very thin image can have a side truncated to 0 (1 x 10000 in 100 x 100 gives dw = 0); the
  // clip is then empty and nothing is drawn.
  pplan->fDraw = ClipRect(&d, -pplan->xo, -pplan->yo, -pplan->xo + pplan->dw, -pplan->yo + pplan->dh);
  if (!pplan->fDraw) return;
  pplan->rclDest = d;
  // Rounding outward includes source pixels that are only partly covered. At s = 600 / 400 with xo
  // = 0, destination edges 1 and 2 map to 0.67 and 1.33, giving source 0 to 2.
  pplan->rclSrc.xLeft = (LONG)FloorDiv((LL)(d.xLeft + pplan->xo) * lDen, lNum);
  pplan->rclSrc.xRight = (LONG)CeilDiv((LL)(d.xRight + pplan->xo) * lDen, lNum);
  pplan->rclSrc.yBottom = (LONG)FloorDiv((LL)(d.yBottom + pplan->yo) * lDen, lNum);
  pplan->rclSrc.yTop = (LONG)CeilDiv((LL)(d.yTop + pplan->yo) * lDen, lNum);
}

// Actual size: the update rectangle moved by (xo, yo) in the image, cut to the image.
void PlanActualSize(const PAINTINPUT* pin, PAINTPLAN* pplan) {
  LONG W = pin->cxClient, H = pin->cyClient, cx = (LONG)pin->cx, cy = (LONG)pin->cy;
  pplan->fSetScale = TRUE;
  pplan->flScale = 0.0f;
  pplan->s = 1.0;
  pplan->dw = cx;
  pplan->dh = cy;
  pplan->fFillBlack = cx < W || cy < H;
  pplan->xo = pin->fCenter ? std::min(0, cx - W) / 2 : 0;
  pplan->yo = pin->fCenter ? std::min(0, cy - H) / 2 : std::min(0, cy - H);
  // For a tall image, scroll position 0 shows the top: cy = 1000 and H = 600 give yo = 400, so
  // rows 400 to 1000 are visible. Position 100 lowers yo to 300. A hidden bar's stored position is
  // ignored.
  if (H < cy) pplan->yo += cy - H;
  if (pin->fHBarShown) pplan->xo += pin->lHScrollPos;
  if (pin->fVBarShown) pplan->yo -= pin->lVScrollPos;

  RECTL s = pin->rclUpdate;
  s.xLeft += pplan->xo;
  s.xRight += pplan->xo;
  s.yBottom += pplan->yo;
  s.yTop += pplan->yo;
  pplan->fDraw = ClipRect(&s, 0, 0, cx, cy);
  if (!pplan->fDraw) return;
  pplan->rclSrc = s;
  pplan->rclDest = {s.xLeft - pplan->xo, s.yBottom - pplan->yo, s.xRight - pplan->xo, s.yTop - pplan->yo};
}

// The own scaler's source column of each destination column.
void FillColumnTable(ULONG* aulColumn, LONG xLeft, LONG cw, LONG dw) {
  // As i < dw, the quotient stays below cw and the column inside the rectangle; cw = 3 and dw = 6
  // give 0, 0, 1, 1, 2, 2.
  for (LONG i = 0; i < dw; i++) aulColumn[i] = (ULONG)(xLeft + (LL)i * cw / dw);
}

BOOL SourceInsideImage(const ImageRecord* pimg, const RECTL* prcl) {
  return prcl->xLeft >= 0 && prcl->yBottom >= 0 && prcl->xRight <= (LONG)pimg->bmi.hdr.cx &&
         prcl->yTop <= (LONG)pimg->bmi.hdr.cy;
}

// New position p - lStep (to lMin at the most); the alarm when already at lMin.
SCROLLRESULT StepBack(LONG lPos, LONG lStep, LONG lMin, LONG* plNew) {
  // At the limit *plNew is left unwritten, so it may be read only after SCROLL_MOVE.
  if (lPos <= lMin) return SCROLL_ALARM;
  *plNew = std::max(lPos - lStep, lMin);
  return SCROLL_MOVE;
}

SCROLLRESULT StepOn(LONG lPos, LONG lStep, LONG lMax, LONG* plNew) {
  if (lPos >= lMax) return SCROLL_ALARM;
  *plNew = std::min(lPos + lStep, lMax);
  return SCROLL_MOVE;
}

// The scroll-bar toggles: TRUE attaches a hidden bar or detaches a shown one.
void DecideToggles(const SCROLLBARINPUT* pin, BOOL* ptH, BOOL* ptV) {
  BOOL hS = pin->fHBarShown, vS = pin->fVBarShown;
  LONG iw = pin->iw, ih = pin->ih, W = pin->cxClient, H = pin->cyClient;
  *ptH = *ptV = TRUE;
  // Stretching removes the shown bars. Otherwise the bar that triggers a branch is toggled, and
  // the other is judged by the client as it will be: a 16-high horizontal bar leaves 584 of 600
  // rows, so a 590-high image then needs the vertical bar too. The last branch drops two bars that
  // are there only because of each other.
  if (pin->fStretch) {
    *ptH = hS;
    *ptV = vS;
  } else if (!hS && iw > W) {
    *ptV = vS ? FALSE : H - pin->cyHBar < ih;
  } else if (hS && iw <= W) {
    *ptV = vS ? H + pin->cyHBar >= ih : FALSE;
  } else if (!vS && ih > H) {
    *ptH = hS ? FALSE : W - pin->cxVBar < iw;
  } else if (vS && ih <= H) {
    *ptH = hS ? W + pin->cxVBar >= iw : FALSE;
  } else {
    *ptH = *ptV = hS && vS && W + pin->cxVBar >= iw && H + pin->cyHBar >= ih;
  }
}

// One bar that will be shown: its range over the image's extent lImage beside a client
// extent corrected for the other bar, and its position rescaled, reset or clamped.
struct BARPLAN {
  LONG lImage, lClient, lOtherBar;
  BOOL fShown, fOtherToggled, fOtherShown;
  LONG lPos, lMax;
};

void PlanBar(BARPLAN* pbar, BOOL fFsTransition, LONG* plVisible) {
  LONG lClient = pbar->lClient;
  if (pbar->fOtherToggled) lClient += pbar->fOtherShown ? pbar->lOtherBar : -pbar->lOtherBar;
  LONG lMax = pbar->lImage - lClient;
  LONG lPos = pbar->lPos;
  // With fFsTransition the position keeps its share of the range: 100 of 400 becomes 50 of 200. An
  // old range of 0 is excluded because it is the divisor. Otherwise a newly shown bar starts at 0.
  if (fFsTransition && pbar->lMax != 0)
    lPos = (LONG)RoundDiv((LL)lPos * lMax, pbar->lMax);
  else if (!pbar->fShown && !fFsTransition)
    lPos = 0;
  lPos = std::max(std::min(lPos, lMax), 0);
  pbar->lPos = lPos;
  pbar->lMax = lMax;
  *plVisible = lClient;
}

// Client size, decoration around it, and the frame's upper left corner. xPref and topPref hold
// that corner as it was before FitToScreen, for RefitAspect.
struct FITWORK {
  LONG dw, dh, ew, eh, x, top, xPref, topPref;
};

// With SFI_ASPECT the wanted client is the current one cut to the image's shape.
void AspectClient(const FRAMEFITINPUT* pin, FITWORK* pw) {
  if (!(pin->fl & SFI_ASPECT) || !pin->fStretch || pin->iw <= 0 || pin->ih <= 0) return;
  LL cw = pin->cxClient, ch = pin->cyClient;
  pw->dw = (LONG)cw;
  pw->dh = (LONG)ch;
  if (cw * pin->ih > ch * pin->iw)
    pw->dw = (LONG)CeilDiv(ch * pin->iw, pin->ih);
  else if (cw * pin->ih < ch * pin->iw)
    pw->dh = (LONG)CeilDiv(cw * pin->ih, pin->iw);
}

// The decoration around the client and the top-left corner wanted.
void DecorationAndCorner(const FRAMEFITINPUT* pin, FITWORK* pw) {
  // Without SFI_SIZE the decoration is the rest of the present frame, so ew + dw equals cx.
  // AspectClient must therefore have settled dw and dh first.
  pw->ew = (pin->fl & SFI_SIZE) ? pin->cxDecor : pin->cx - pw->dw;
  pw->eh = (pin->fl & SFI_SIZE) ? pin->cyDecor : pin->cy - pw->dh;
  pw->x = pin->x;
  pw->top = pin->y + pin->cy;
  if (pin->fl & SFI_TOPLEFT) {
    pw->x = -pin->cxBorder;
    pw->top = pin->cyScreen + pin->cyBorder;
  }
  if (pin->fl & SFI_KEEPONSCREEN) {
    pw->x = std::max(pw->x, -pin->cxBorder);
    pw->top = std::min(pw->top, pin->cyScreen + pin->cyBorder);
  }
  pw->xPref = pw->x;
  pw->topPref = pw->top;
}

// Kept inside the screen's right and bottom edges.
void FitToScreen(const FRAMEFITINPUT* pin, FITWORK* pw) {
  BOOL fKeep = (pin->fl & SFI_KEEPONSCREEN) != 0;
  if (pw->x + pw->ew + pw->dw > pin->cxScreen) {
    // Without SFI_KEEPONSCREEN the corner stays and the client shrinks; with it the frame moves
    // first and shrinks only at the left limit. For screen 1000, x 500, ew 10 and dw 600, either
    // dw becomes 490 or x becomes 390.
    if (!fKeep) {
      pw->dw = pin->cxScreen - pw->ew - pw->x;
    } else {
      pw->x = pin->cxScreen - pw->dw - pw->ew;
      if (pw->x < -pin->cxBorder) {
        pw->x = -pin->cxBorder;
        pw->dw = pin->cxScreen - pw->ew;
      }
    }
  }
  if (pw->eh + pw->dh > pw->top) {
    if (!fKeep) {
      pw->dh = pw->top - pw->eh;
    } else {
      pw->top = pw->dh + pw->eh;
      if (pw->top > pin->cyScreen + pin->cyBorder) {
        pw->top = pin->cyScreen + pin->cyBorder;
        pw->dh = pw->top - pw->eh;
      }
    }
  }
}

// Stretching on: the client back to the image's shape, the corner back to the
// preferred one as far as the screen allows.
void RefitAspect(const FRAMEFITINPUT* pin, FITWORK* pw) {
  LL dw = pw->dw, dh = pw->dh;
  // Only the side that is too long is shortened: for a 400 x 200 image, a client cut to 400 x 100
  // becomes 200 x 100.
  if (dh * pin->iw < dw * pin->ih)
    pw->dw = (LONG)RoundDiv(dh * pin->iw, pin->ih);
  else if (dw * pin->ih < dh * pin->iw)
    pw->dh = (LONG)RoundDiv(dw * pin->ih, pin->iw);
  // The shorter client may no longer need FitToScreen's shift, so placement starts again from the
  // preferred corner.
  pw->x = pw->xPref;
  if (pw->x + pw->dw + pw->ew > pin->cxScreen) pw->x = pin->cxScreen - pw->dw - pw->ew;
  pw->top = pw->topPref;
  if (pw->top < pw->eh + pw->dh) pw->top = pw->eh + pw->dh;
}

// Stretching off: room for the scroll bars the image will need.
void RoomForScrollBars(const FRAMEFITINPUT* pin, FITWORK* pw) {
  BOOL fKeep = (pin->fl & SFI_KEEPONSCREEN) != 0;
  LONG lScreenTop = pin->cyScreen + pin->cyBorder;
  if (pw->dw < pin->iw) {
    pw->eh += pin->cyHBar;
    if (pw->dh - pin->cyHBar < pin->ih) {
      // With room above for the horizontal bar, the frame may move up and keep its client height;
      // otherwise the vertical bar is allowed for as well. The branch below makes the same choice
      // sideways.
      if (pw->top + pin->cyHBar <= lScreenTop && fKeep) {
        if (pw->dh + pw->eh > pw->top) pw->top = lScreenTop;
      } else {
        pw->ew += pin->cxVBar;
      }
    }
  } else if (pw->dh < pin->ih) {
    pw->ew += pin->cxVBar;
    if (pw->dw - pin->cxVBar < pin->iw) {
      if (pw->x - pin->cxVBar >= -pin->cxBorder && fKeep) {
        if (pw->dw + pw->ew + pw->x > pin->cxScreen) pw->x = pin->cxScreen - pw->dw - pw->ew;
      } else {
        pw->eh += pin->cyHBar;
      }
    }
  }
  if (pw->x + pw->ew + pw->dw > pin->cxScreen) pw->dw = pin->cxScreen - pw->ew - pw->x;
  if (pw->eh + pw->dh > pw->top) pw->dh = pw->top - pw->eh;
}

ULONG PlacementFlags(const OGLESETTINGS* pset) {
  // The top-left setting wins over keeping on screen, and FitToScreen then shrinks an oversized
  // frame instead of moving it.
  return pset->fMoveToTopLeft ? SFI_TOPLEFT : pset->fKeepOnScreen ? SFI_KEEPONSCREEN : 0;
}

}  // namespace

void PlanPaint(const PAINTINPUT* pin, PAINTPLAN* pplan) {
  memset(pplan, 0, sizeof(*pplan));
  // PlanFit divides by an image side and by a client side, so none may be 0. fDraw keeps the FALSE
  // from the memset.
  if (pin->cx == 0 || pin->cy == 0 || pin->cxClient <= 0 || pin->cyClient <= 0) {
    pplan->fFillBlack = TRUE;
    return;
  }
  if (pin->fStretch || pin->fMinimized)
    PlanFit(pin, pplan);
  else
    PlanActualSize(pin, pplan);
}

// Picks one source pixel for each destination pixel, without blending. The caller releases the
// result with free; NULL means an unsuitable image, rectangle or size, or too little memory.
PBYTE OwnScalePixels(const ImageRecord* pimg, const RECTL* prclSrc, LONG dw, LONG dh) {
  LONG cw = prclSrc->xRight - prclSrc->xLeft, ch = prclSrc->yTop - prclSrc->yBottom;
  if (pimg->bmi.hdr.cBitCount != 8 || !pimg->pbBits || !SourceInsideImage(pimg, prclSrc) || cw <= 0 || ch <= 0 ||
      dw <= 0 || dh <= 0)
    return NULL;
  size_t cbRow = ImageStride((ULONG)dw, 8);
  PBYTE pb = (PBYTE)calloc(cbRow, (size_t)dh);
  ULONG* aulColumn = (ULONG*)malloc(sizeof(ULONG) * (size_t)dw);
  if (!pb || !aulColumn) {
    free(pb);
    free(aulColumn);
    return NULL;
  }
  FillColumnTable(aulColumn, prclSrc->xLeft, cw, dw);
  size_t cbSrcRow = ImageStride(pimg->bmi.hdr.cx, 8);
  for (LONG j = 0; j < dh; j++) {
    const BYTE* pbSrc = pimg->pbBits + (size_t)(prclSrc->yBottom + (LL)j * ch / dh) * cbSrcRow;
    PBYTE pbDst = pb + (size_t)j * cbRow;
    for (LONG i = 0; i < dw; i++) pbDst[i] = pbSrc[aulColumn[i]];
  }
  free(aulColumn);
  return pb;
}

SCROLLRESULT ScrollPosition(BOOL fBarShown, USHORT usCmd, LONG lPos, LONG lMin, LONG lMax, LONG lPage, SHORT sTrack,
                            LONG* plNew) {
  if (!fBarShown) return SCROLL_ALARM;
  switch (usCmd) {
    case SB_LINEUP: return StepBack(lPos, 8, lMin, plNew);
    case SB_LINEDOWN: return StepOn(lPos, 8, lMax, plNew);
    case SB_PAGEUP: return StepBack(lPos, lPage, lMin, plNew);
    case SB_PAGEDOWN: return StepOn(lPos, lPage, lMax, plNew);
    case SB_PIXELBACK: return StepBack(lPos, 1, lMin, plNew);
    case SB_PIXELON: return StepOn(lPos, 1, lMax, plNew);
    case SB_TOSTART: return StepBack(lPos, lPos - lMin, lMin, plNew);
    case SB_TOEND: return StepOn(lPos, lMax - lPos, lMax, plNew);
    case SB_ENDSCROLL: return SCROLL_NOTHING;
    default: *plNew = sTrack; return SCROLL_MOVE;
  }
}

BOOL ScrollKeyCommand(ULONG idCmd, BOOL* pfVertical, USHORT* pusCmd) {
  // The order is tied to the command ids: 8101 is entry 0, so 8107 selects entry 6, a vertical
  // SB_LINEUP.
  static const struct {
    BOOL fVertical;
    USHORT usCmd;
  } akey[16] = {
      {FALSE, SB_PIXELBACK}, {FALSE, SB_PIXELON},  {TRUE, SB_PIXELBACK}, {TRUE, SB_PIXELON},
      {FALSE, SB_LINEUP},    {FALSE, SB_LINEDOWN}, {TRUE, SB_LINEUP},    {TRUE, SB_LINEDOWN},
      {FALSE, SB_PAGEUP},    {FALSE, SB_PAGEDOWN}, {TRUE, SB_PAGEUP},    {TRUE, SB_PAGEDOWN},
      {FALSE, SB_TOSTART},   {FALSE, SB_TOEND},    {TRUE, SB_TOSTART},   {TRUE, SB_TOEND},
  };
  if (idCmd < 8101 || idCmd > 8116) return FALSE;
  *pfVertical = akey[idCmd - 8101].fVertical;
  *pusCmd = akey[idCmd - 8101].usCmd;
  return TRUE;
}

void PlanScrollBars(const SCROLLBARINPUT* pin, SCROLLBARPLAN* pplan) {
  memset(pplan, 0, sizeof(*pplan));
  DecideToggles(pin, &pplan->tH, &pplan->tV);
  pplan->lHScrollPos = pin->lHScrollPos;
  pplan->lHScrollMax = pin->lHScrollMax;
  pplan->lVScrollPos = pin->lVScrollPos;
  pplan->lVScrollMax = pin->lVScrollMax;
  // A bar ends up shown when exactly one of toggle and present state is TRUE; the comparison
  // relies on both being 0 or 1.
  pplan->fSetH = pplan->tH != pin->fHBarShown;
  pplan->fSetV = pplan->tV != pin->fVBarShown;
  if (pplan->fSetH) {
    BARPLAN bar = {pin->iw,   pin->cxClient,   pin->cxVBar,      pin->fHBarShown,
                   pplan->tV, pin->fVBarShown, pin->lHScrollPos, pin->lHScrollMax};
    PlanBar(&bar, pin->fFsTransition, &pplan->cxVisible);
    pplan->lHScrollPos = bar.lPos;
    pplan->lHScrollMax = bar.lMax;
  }
  if (pplan->fSetV) {
    BARPLAN bar = {pin->ih,   pin->cyClient,   pin->cyHBar,      pin->fVBarShown,
                   pplan->tH, pin->fHBarShown, pin->lVScrollPos, pin->lVScrollMax};
    PlanBar(&bar, pin->fFsTransition, &pplan->cyVisible);
    pplan->lVScrollPos = bar.lPos;
    pplan->lVScrollMax = bar.lMax;
  }
}

void FitFrame(const FRAMEFITINPUT* pin, FRAMEFIT* pfit) {
  FITWORK w = {};
  w.dw = pin->iw;
  w.dh = pin->ih;
  AspectClient(pin, &w);
  DecorationAndCorner(pin, &w);
  FitToScreen(pin, &w);
  BOOL fImage = pin->iw > 0 && pin->ih > 0;
  if (pin->fStretch && fImage)
    RefitAspect(pin, &w);
  else if (!pin->fStretch)
    RoomForScrollBars(pin, &w);
  pfit->x = w.x;
  // Without SFI_SIZE the work sizes only help place the frame, whose own size is returned
  // unchanged. y is the bottom edge, hence top minus height.
  pfit->cx = (pin->fl & SFI_SIZE) ? w.ew + w.dw : pin->cx;
  pfit->cy = (pin->fl & SFI_SIZE) ? w.eh + w.dh : pin->cy;
  pfit->y = w.top - pfit->cy;
}

ULONG FrameFitFlags(FRAMECALLER caller, const OGLESETTINGS* pset) {
  switch (caller) {
    case FRAME_NEW_IMAGE:
      return (pset->fAutoFullScreen ? 0 : SFI_SHOW) | (pset->fSizeWindowToImage ? SFI_SIZE | PlacementFlags(pset) : 0);
    case FRAME_START_EMPTY: return SFI_SHOW | (pset->fSizeWindowToImage ? PlacementFlags(pset) : 0);
    case FRAME_FIT_IMAGE:
      return SFI_SIZE | SFI_UNMAXIMIZE | PlacementFlags(pset) | (pset->fStretchToWindow ? SFI_ASPECT : 0);
    case FRAME_AFTER_ROTATE: return pset->fRefitAfterRotate ? SFI_SHOW | SFI_SIZE | PlacementFlags(pset) : 0;
  }
  return 0;
}
