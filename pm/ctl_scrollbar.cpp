// ctl_scrollbar.cpp: the scroll bar class -- a range, a position and a thumb size that only the
// program changes (SBM_SETSCROLLBAR, SBM_SETPOS, SBM_SETTHUMBSIZE); the user's actions reach the
// owner as WM_HSCROLL / WM_VSCROLL with the SB_* command and the position.
#include <QScrollBar>

#include "pm/pmint.h"

namespace pmi {
namespace {

// Shows a scroll bar whose range, position and thumb come from the program through the SBM_*
// messages. A user's action runs the other way: the connections in makeScrollBar turn it into an
// SB_* command, and notify sends it to the owner, which decides whether to set a new position.
// PmTriggerScrollBar starts the same path from code.
QScrollBar* barOf(HWND hwnd) {
  WindowPtr w = find(hwnd);
  return w ? qobject_cast<QScrollBar*>(w->widget.data()) : nullptr;
}

// The toolkit's page step that shows a thumb of `visible` out of `total` over the range.
void applyThumb(QScrollBar* b, const Window& w) {
  // The toolkit sizes its thumb as page / (range + page), and solving that for visible / total
  // gives the formula below. For 20 of 100 over a range of 160 the page is 20 * 160 / 80 = 40, and
  // 40 / 200 is again one fifth.
  int range = b->maximum() - b->minimum();
  LONG visible = w.thumbVisible, total = w.thumbTotal;
  int page = 1;
  if (visible > 0 && total > visible && range > 0)
    page = (int)std::max<LONG>(1, (LONG)((double)visible * range / (total - visible)));
  else if (visible > 0)
    page = (int)visible;
  b->setPageStep(page);
}

void notify(HWND hwnd, USHORT cmd, SHORT pos) {
  WindowPtr w = find(hwnd);
  if (!w) return;
  // A bar without an owner reports to its parent.
  HWND to = w->owner != 0 ? w->owner : w->parent;
  ULONG msg = (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  WinSendMsg(to, msg, MPFROMSHORT(w->id), MPFROM2SHORT(pos, cmd));
}

MRESULT EXPENTRY ScrollBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowPtr w = find(hwnd);
  QScrollBar* b = barOf(hwnd);
  if (!w || b == nullptr) return 0;
  switch (msg) {
    case SBM_SETSCROLLBAR: {
      QSignalBlocker quiet(b);
      // The range must come first, as setValue clamps to the range in force. The thumb follows
      // last because its page step depends on the range.
      b->setRange((SHORT)SHORT1FROMMP(mp2), (SHORT)SHORT2FROMMP(mp2));
      b->setValue((SHORT)SHORT1FROMMP(mp1));
      applyThumb(b, *w);
      return MRFROMLONG(TRUE);
    }
    case SBM_SETPOS: {
      QSignalBlocker quiet(b);
      b->setValue((SHORT)SHORT1FROMMP(mp1));
      return MRFROMLONG(TRUE);
    }
    case SBM_QUERYPOS: return MRFROMSHORT(b->value());
    case SBM_QUERYRANGE: return MRFROM2SHORT(b->minimum(), b->maximum());
    case SBM_SETTHUMBSIZE:
      // Kept in the window so that a later SBM_SETSCROLLBAR can work out the page step for its new
      // range.
      w->thumbVisible = SHORT1FROMMP(mp1);
      w->thumbTotal = SHORT2FROMMP(mp1);
      applyThumb(b, *w);
      return MRFROMLONG(TRUE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

QWidget* makeScrollBar(const WindowPtr& w, QWidget* parent, PVOID) {
  auto* b = new QScrollBar((w->style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
  b->setRange(0, 0);
  b->setSingleStep(1);
  b->setFocusPolicy(Qt::NoFocus);
  HWND h = w->hwnd;
  // The bar moves only when the program sets it: an action is reported, then undone.
  QObject::connect(b, &QAbstractSlider::actionTriggered, [h, b](int action) {
    USHORT cmd = 0;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: cmd = SB_LINEUP; break;
      case QAbstractSlider::SliderSingleStepAdd: cmd = SB_LINEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: cmd = SB_PAGEUP; break;
      case QAbstractSlider::SliderPageStepAdd: cmd = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderToMinimum: cmd = SB_SLIDERPOSITION; break;
      case QAbstractSlider::SliderToMaximum: cmd = SB_SLIDERPOSITION; break;
      case QAbstractSlider::SliderMove: cmd = SB_SLIDERTRACK; break;
      default: return;
    }
    // The toolkit has moved the slider position by now but not yet the value. The position is
    // read, then put back before the owner hears of it, so that a position the owner sets in its
    // answer stands. From 20, a line down reports 21; SB_ENDSCROLL then carries 21 if the owner
    // accepted it, or 20 if not. While tracking, the thumb stays with the pointer.
    SHORT pos = (SHORT)b->sliderPosition();
    if (cmd != SB_SLIDERTRACK) b->setSliderPosition(b->value());
    notify(h, cmd, pos);
    if (cmd != SB_SLIDERTRACK) notify(h, SB_ENDSCROLL, (SHORT)b->value());
  });
  // A drag ends here: the final position first, then the end of scrolling.
  QObject::connect(b, &QAbstractSlider::sliderReleased, [h, b] {
    notify(h, SB_SLIDERPOSITION, (SHORT)b->sliderPosition());
    notify(h, SB_ENDSCROLL, (SHORT)b->value());
  });
  return b;
}

}  // namespace

const ControlClass kScrollBarClass = {WC_SCROLLBAR, K_SCROLLBAR, ScrollBarProc, makeScrollBar};

}  // namespace pmi

using namespace pmi;

BOOL PmTriggerScrollBar(HWND hwnd, USHORT usCommand) {
  QScrollBar* b = barOf(hwnd);
  if (b == nullptr) return FALSE;
  switch (usCommand) {
    case SB_LINEUP: b->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case SB_LINEDOWN: b->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case SB_PAGEUP: b->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case SB_PAGEDOWN: b->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    default: return FALSE;
  }
  return TRUE;
}
