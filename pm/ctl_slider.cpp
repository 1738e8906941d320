// ctl_slider.cpp: the slider class -- a horizontal shaft with an arm at one of N increments, ticks
// and scale texts at increments, detents, a ribbon strip, keyboard and mouse movement with
// SLN_CHANGE / SLN_SLIDERTRACK to the owner, and owner-drawn parts (WM_DRAWITEM).
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pm/pmint.h"

namespace pmi {
namespace {

// Draws and runs a slider whose arm stands at one of a fixed number of increments.
// SliderWidget::layout derives the coordinates afresh from the sizes, texts, ticks and style, and
// painting, hit tests and position queries share it, so they agree. Keys, clicks and
// SLM_SETSLIDERINFO move the arm through moveArm, which sends SLN_CHANGE; a drag sets the arm
// itself, sends SLN_SLIDERTRACK on the way and SLN_CHANGE at the end. SliderProc works directly on
// the widget's public fields and asks for a repaint. Parts are painted into the window's surface,
// by the owner if it wishes, and then copied to the screen.
struct Detent {
  USHORT id;
  int increment;
};

// Where the parts of a slider lie now, in the toolkit's coordinates of the control.
struct SliderLayout {
  int margin = 0;    // from the control's left edge to the centre of increment 0
  int length = 0;    // from the centre of increment 0 to that of the last one
  QRect text;        // the band of the scale texts
  int tickBase = 0;  // y of the ticks' lower end (they grow upwards)
  QRect shaft;
  QRect arm;
  int detentTop = 0;
};

// The class keeps three rules: increments is at least 2, tickSize and scaleText have exactly that
// many entries, and arm lies between 0 and increments - 1. The functions below index and divide
// without checking these again.
class SliderWidget : public QWidget {
 public:
  SliderWidget(const WindowPtr& w, QWidget* parent, const SLDCDATA* data);

  int increments = 2;
  // The pixels between neighbouring increments; 0 spreads them over the width of the control.
  int spacing = 0;
  int arm = 0;
  int breadth = 6;
  int armCx = 0, armCy = 0;  // 0: derived from the breadth
  std::vector<int> tickSize;
  std::vector<QString> scaleText;
  std::vector<Detent> detents;
  // Starts at 1 because SLM_ADDDETENT answers 0 for an invalid increment. The id of a removed
  // detent is not given out again until the counter wraps.
  USHORT nextDetent = 1;

  SliderLayout layout() const;
  int pixelOf(int increment, const SliderLayout& l) const;
  int incrementAt(int x, const SliderLayout& l) const;
  // Moves the arm; SLN_CHANGE when it stands somewhere else now.
  void moveArm(int increment);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  HWND hwnd_;
  bool dragging_ = false;
  int grabOffset_ = 0;  // pointer x minus the arm centre when the drag began
  int dragX_ = 0;       // the arm centre while dragging
  int armBeforeDrag_ = 0;

  bool readOnly() const;
  // With the default breadth of 6 the arm is 16 high and 16 * 2 / 3 = 10 wide.
  int armWidth() const { return armCx > 0 ? armCx : std::max(9, (breadth + 10) * 2 / 3); }
  int armHeight() const { return armCy > 0 ? armCy : breadth + 10; }
  void paintParts(Window& w);
  // Asks the owner to draw one part; true when it did.
  bool ownerDraws(LONG part, const QRect& r, int height);
  void paintBackground(QPainter& p, const QRect& r);
  void paintShaft(QPainter& p, const QRect& r);
  void paintRibbon(QPainter& p, const QRect& r);
  void paintScale(QPainter& p, const SliderLayout& l);
  void paintArm(QPainter& p, const QRect& r);
};

SliderWidget::SliderWidget(const WindowPtr& w, QWidget* parent, const SLDCDATA* data)
    : QWidget(parent), hwnd_(w->hwnd) {
  if (data != nullptr) {
    // Fewer than 2 would make pixelOf divide by zero.
    increments = std::max<int>(2, data->usScale1Increments);
    spacing = data->usScale1Spacing;
  }
  tickSize.assign(increments, 0);
  scaleText.assign(increments, QString());
  // paintEvent covers the whole control from the surface, so the toolkit need not erase it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(readOnly() ? Qt::NoFocus : Qt::ClickFocus);
}

bool SliderWidget::readOnly() const {
  WindowPtr w = pmi::find(hwnd_);
  // A window that can no longer be found counts as read-only, so input is ignored.
  return !w || (w->style & SLS_READONLY);
}

SliderLayout SliderWidget::layout() const {
  SliderLayout l;
  WindowPtr w = pmi::find(hwnd_);
  ULONG style = w ? w->style : 0;
  int aw = armWidth(), ah = armHeight();
  // Leaves room for half the arm and 3 pixels more, so the arm fits at increment 0. A control 200
  // wide with an arm of 10 has margin 8 and length 184.
  l.margin = aw / 2 + 3;
  l.length = spacing > 0 ? spacing * (increments - 1) : std::max(1, width() - 2 * l.margin);
  bool texts = std::any_of(scaleText.begin(), scaleText.end(), [](const QString& s) { return !s.isEmpty(); });
  int textH = texts ? fontMetrics().height() : 0;
  int tickH = *std::max_element(tickSize.begin(), tickSize.end());
  // One row of gap and the five rows of the triangle that paintScale draws.
  int detentH = detents.empty() ? 0 : 6;
  // From top to bottom: texts, ticks, arm, detents, with 1 row of gap under the texts and 2 under
  // the ticks. Heights of 15, 5, 16 and 6 make a block of 45; in a control 65 high it starts at 10
  // and the arm at 33.
  int block = textH + (texts ? 1 : 0) + tickH + (tickH > 0 ? 2 : 0) + ah + detentH;
  int top = (height() - block) / 2;
  if (style & SLS_TOP)
    top = 1;
  else if (style & SLS_BOTTOM)
    top = height() - block - 1;
  // In a control too low for the block, the upper parts stay visible and the lower ones are cut
  // off.
  top = std::max(0, top);
  l.text = QRect(0, top, width(), textH);
  int armTop = top + textH + (texts ? 1 : 0) + tickH + (tickH > 0 ? 2 : 0);
  l.tickBase = armTop - 2;
  int shaftTop = armTop + (ah - breadth) / 2;
  // The shaft reaches half an arm beyond the first and last increments, so the arm never overhangs
  // it.
  l.shaft = QRect(l.margin - aw / 2, shaftTop, l.length + aw, breadth);
  // While dragging, the arm is drawn where the pointer holds it, not at its increment. pixelOf
  // reads the margin and the length, so both must be set by now.
  int centre = dragging_ ? dragX_ : pixelOf(arm, l);
  l.arm = QRect(centre - aw / 2, armTop, aw, ah);
  l.detentTop = armTop + ah + 1;
  return l;
}

int SliderWidget::pixelOf(int increment, const SliderLayout& l) const {
  // With margin 8, length 184 and 5 increments, increment 2 lies at 8 + 92 = 100.
  return l.margin + (int)std::lround((double)increment * l.length / (increments - 1));
}

int SliderWidget::incrementAt(int x, const SliderLayout& l) const {
  // The inverse of pixelOf, rounded to the nearest increment: with the same numbers x 120 gives
  // 2.43 and so 2. Points beyond the ends give the first or last increment.
  long i = std::lround((double)(x - l.margin) * (increments - 1) / l.length);
  return (int)std::clamp<long>(i, 0, increments - 1);
}

void SliderWidget::moveArm(int increment) {
  // Callers may pass arm - 1 or arm + 1 unchecked; at either end the clamp makes that no move and
  // no notice. The arm is set before the owner is told, so a query from its handler gets the new
  // value.
  increment = std::clamp(increment, 0, increments - 1);
  if (increment == arm) return;
  arm = increment;
  update();
  notifyOwnerWith(hwnd_, SLN_CHANGE, MPFROMSHORT(arm));
}

// ---- painting: each part by default or by the owner, into the window's surface ----

void SliderWidget::paintEvent(QPaintEvent*) {
  WindowPtr w = pmi::find(hwnd_);
  if (!w) return;
  {
    std::lock_guard<std::recursive_mutex> g(w->surfaceLock);
    // At least one pixel each way, because an image of size zero could not be painted on.
    if (w->surface.size() != size()) w->surface = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  }
  // While the parts are drawn their changes are shown by this paint, not by another one.
  bool outer = w->inPaint;
  w->inPaint = true;
  paintParts(*w);
  // The earlier value is restored rather than cleared, so a paint inside another one does not end
  // the outer one's protection.
  w->inPaint = outer;
  std::lock_guard<std::recursive_mutex> g(w->surfaceLock);
  QPainter p(this);
  p.drawImage(0, 0, w->surface);
}

// The parts in order; the owner's drawing calls lock the surface themselves, so it is locked
// only while a part is drawn here.
void SliderWidget::paintParts(Window& w) {
  bool owner = (w.style & SLS_OWNERDRAW) != 0;
  SliderLayout l = layout();
  int height = this->height();
  // Opens a painter for one part only, since the owner may draw on the same surface between parts.
  // The lock is declared first, so the painter is finished before the lock is released.
  auto paintHere = [&](const std::function<void(QPainter&)>& paint) {
    std::lock_guard<std::recursive_mutex> g(w.surfaceLock);
    QPainter p(&w.surface);
    p.setFont(font());
    paint(p);
  };
  // The ribbon runs inside the shaft's one-pixel edge up to the middle of the arm: from shaft left
  // 3 to an arm centre at 99 it is 95 wide.
  QRect ribbonRect(l.shaft.left() + 1, l.shaft.top() + 1, std::max(0, l.arm.center().x() - l.shaft.left() - 1),
                   std::max(0, l.shaft.height() - 2));
  struct Part {
    LONG id;
    QRect r;
    void (SliderWidget::*paint)(QPainter&, const QRect&);
  };
  // The order is back to front, since later parts cover earlier ones; the arm has to stay last.
  std::vector<Part> parts = {{SDA_BACKGROUND, rect(), &SliderWidget::paintBackground},
                             {SDA_SLIDERSHAFT, l.shaft, &SliderWidget::paintShaft}};
  if (w.style & SLS_RIBBONSTRIP) parts.push_back({SDA_RIBBONSTRIP, ribbonRect, &SliderWidget::paintRibbon});
  parts.push_back({SDA_SLIDERARM, l.arm, &SliderWidget::paintArm});
  for (const Part& part : parts) {
    if (part.id == SDA_SLIDERARM) paintHere([&](QPainter& p) { paintScale(p, l); });  // under the arm
    // A part for which the owner answers 0 is painted here as usual, so an owner may take over
    // just some of them.
    if (owner && ownerDraws(part.id, part.r, height)) continue;
    paintHere([&](QPainter& p) { (this->*part.paint)(p, part.r); });
  }
}

bool SliderWidget::ownerDraws(LONG part, const QRect& r, int height) {
  WindowPtr w = pmi::find(hwnd_);
  if (!w) return false;
  HPS hps = WinGetPS(hwnd_);
  PresentationSpace* ps = space(hps);
  if (ps == nullptr) return false;
  // Keeps the owner's drawing within the part it was asked for.
  ps->clip = r;
  OWNERITEM oi{};
  oi.hwnd = hwnd_;
  oi.hps = hps;
  // The height is needed because the owner counts rows from the bottom and the toolkit from the
  // top.
  oi.rclItem = toPm(r, height);
  oi.idItem = part;
  HWND to = w->owner != 0 ? w->owner : w->parent;
  // The item lives on this stack frame and its presentation space is released right after, so the
  // owner can use both only while it handles the message.
  bool drawn = WinSendMsg(to, WM_DRAWITEM, MPFROMSHORT(w->id), MPFROMP(&oi)) != 0;
  WinReleasePS(hps);
  return drawn;
}

void SliderWidget::paintBackground(QPainter& p, const QRect& r) { p.fillRect(r, palette().color(QPalette::Window)); }

// A one-pixel edge: `upper` along the top and left, `lower` along the bottom and right.
void bevel(QPainter& p, const QRect& r, const QColor& upper, const QColor& lower) {
  p.setPen(upper);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(lower);
  // Starting one pixel in leaves the bottom left and top right corners in the upper colour.
  p.drawLine(r.bottomLeft() + QPoint(1, 0), r.bottomRight());
  p.drawLine(r.topRight() + QPoint(0, 1), r.bottomRight());
}

void SliderWidget::paintShaft(QPainter& p, const QRect& r) {
  p.fillRect(r, palette().color(QPalette::Base));
  bevel(p, r, palette().color(QPalette::Dark), palette().color(QPalette::Light));  // sunken
}

void SliderWidget::paintRibbon(QPainter& p, const QRect& r) { p.fillRect(r, palette().color(QPalette::Highlight)); }

void SliderWidget::paintScale(QPainter& p, const SliderLayout& l) {
  p.setPen(palette().color(QPalette::WindowText));
  QFontMetrics fm(p.font());
  for (int i = 0; i < increments; i++) {
    int x = pixelOf(i, l);
    // Both ends are drawn, hence the + 1: size 5 with its base at 31 covers rows 27 to 31.
    if (tickSize[i] > 0) p.drawLine(x, l.tickBase, x, l.tickBase - tickSize[i] + 1);
    if (scaleText[i].isEmpty()) continue;
    // Centred over its tick, kept inside the control at both ends.
    int tw = fm.horizontalAdvance(scaleText[i]);
    // In a control 200 wide, a text of 30 over x 192 would start at 177 and is moved to 170. One
    // wider than the control starts at 0.
    int left = std::clamp(x - tw / 2, 0, std::max(0, width() - tw));
    p.drawText(QRect(left, l.text.top(), tw, l.text.height()), Qt::AlignCenter, scaleText[i]);
  }
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(palette().color(QPalette::WindowText));
  for (const Detent& d : detents) {
    int x = pixelOf(d.increment, l);
    const QPoint tri[3] = {QPoint(x, l.detentTop), QPoint(x - 3, l.detentTop + 4), QPoint(x + 3, l.detentTop + 4)};
    p.drawPolygon(tri, 3);
  }
}

void SliderWidget::paintArm(QPainter& p, const QRect& r) {
  p.fillRect(r, palette().color(QPalette::Button));
  bevel(p, r, palette().color(QPalette::Light), palette().color(QPalette::Shadow));  // raised
  bevel(p, r.adjusted(1, 1, -1, -1), palette().color(QPalette::Button), palette().color(QPalette::Mid));
  // The groove in the middle; in the highlight colour while the slider has the focus.
  int cx = r.center().x();
  p.setPen(hasFocus() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Dark));
  p.drawLine(cx, r.top() + 3, cx, r.bottom() - 3);
}

// ---- input ----

void SliderWidget::keyPressEvent(QKeyEvent* e) {
  // Keys not used here go to the base class, which lets the parent have them.
  if (readOnly()) return QWidget::keyPressEvent(e);
  switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: moveArm(arm - 1); break;
    case Qt::Key_Right:
    case Qt::Key_Up: moveArm(arm + 1); break;
    case Qt::Key_Home: moveArm(0); break;
    case Qt::Key_End: moveArm(increments - 1); break;
    default: return QWidget::keyPressEvent(e);
  }
}

void SliderWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || readOnly()) return QWidget::mousePressEvent(e);
  SliderLayout l = layout();
  QPoint at = e->position().toPoint();
  if (l.arm.adjusted(-1, -1, 1, 1).contains(at)) {
    dragging_ = true;
    armBeforeDrag_ = arm;
    dragX_ = pixelOf(arm, l);
    // Remembering where the arm was gripped keeps it from jumping to the pointer: gripped at 103
    // with its centre at 100, it stands at 117 when the pointer is at 120.
    grabOffset_ = at.x() - dragX_;
    return;
  }
  for (const Detent& d : detents) {
    int x = pixelOf(d.increment, l);
    // The target is a little larger than the drawn triangle, to make it easier to hit.
    if (std::abs(at.x() - x) <= 4 && at.y() >= l.detentTop - 1 && at.y() <= l.detentTop + 6)
      return moveArm(d.increment);
  }
  // Elsewhere beside the arm: one increment towards the pointer.
  if (at.x() < l.arm.left())
    moveArm(arm - 1);
  else if (at.x() > l.arm.right())
    moveArm(arm + 1);
}

void SliderWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return QWidget::mouseMoveEvent(e);
  SliderLayout l = layout();
  // The centre of the arm stops at the first and last increments, however far the pointer goes.
  int x = std::clamp((int)e->position().x() - grabOffset_, pixelOf(0, l), pixelOf(increments - 1, l));
  int now = incrementAt(x, l);
  WindowPtr w = pmi::find(hwnd_);
  // With snapping the arm jumps from increment to increment; without it the arm follows the
  // pointer smoothly while its value is the nearest increment.
  dragX_ = (w && (w->style & SLS_SNAPTOINCREMENT)) ? pixelOf(now, l) : x;
  update();
  if (now == arm) return;
  // Set here and not through moveArm, which would send SLN_CHANGE at every step of the drag.
  arm = now;
  notifyOwnerWith(hwnd_, SLN_SLIDERTRACK, MPFROMSHORT(arm));
}

void SliderWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging_) return QWidget::mouseReleaseEvent(e);
  // From here on layout places the arm at its increment again, so one dropped between two
  // increments settles on the nearer.
  dragging_ = false;
  update();
  // A drag that ends where it began sends no SLN_CHANGE, even if it reported other increments on
  // the way.
  if (arm != armBeforeDrag_) notifyOwnerWith(hwnd_, SLN_CHANGE, MPFROMSHORT(arm));
}

void SliderWidget::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  // The groove of the arm shows the focus by its colour.
  update();
  notifyOwnerWith(hwnd_, SLN_SETFOCUS, MPFROMHWND(hwnd_));
}

void SliderWidget::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
  notifyOwnerWith(hwnd_, SLN_KILLFOCUS, MPFROMHWND(hwnd_));
}

// ---- the class procedure ----

SliderWidget* sliderOf(HWND hwnd) {
  WindowPtr w = find(hwnd);
  // SliderWidget does not declare Q_OBJECT, so qobject_cast could not tell it from other widgets.
  return w ? dynamic_cast<SliderWidget*>(w->widget.data()) : nullptr;
}

MRESULT querySliderInfo(SliderWidget* s, USHORT what, USHORT how) {
  SliderLayout l = s->layout();
  int height = s->height();
  switch (what) {
    case SMA_SHAFTDIMENSIONS: return MRFROM2SHORT(l.shaft.width(), s->breadth);
    // Positions are answered from the bottom edge: in a height of 65, a shaft whose last row is 43
    // lies 21 rows up.
    case SMA_SHAFTPOSITION: return MRFROM2SHORT(l.shaft.left(), height - 1 - l.shaft.bottom());
    case SMA_SLIDERARMDIMENSIONS: return MRFROM2SHORT(l.arm.width(), l.arm.height());
    case SMA_SLIDERARMPOSITION:
      // As a range value, the arm's distance in pixels from increment 0 comes with the full
      // length. setSliderInfo takes the same kind of distance.
      if (how == SMA_RANGEVALUE) return MRFROM2SHORT(s->pixelOf(s->arm, l) - s->pixelOf(0, l), l.length);
      return MRFROMSHORT(s->arm);
    default: return 0;
  }
}

MRESULT setSliderInfo(SliderWidget* s, USHORT what, USHORT how, MPARAM mp2) {
  switch (what) {
    case SMA_SHAFTDIMENSIONS: s->breadth = std::clamp<int>((SHORT)SHORT1FROMMP(mp2), 2, 200); break;
    case SMA_SLIDERARMDIMENSIONS:
      // A size of 0 or less returns to the one derived from the breadth.
      s->armCx = std::max<int>(0, (SHORT)SHORT1FROMMP(mp2));
      s->armCy = std::max<int>(0, (SHORT)SHORT2FROMMP(mp2));
      break;
    case SMA_SLIDERARMPOSITION: {
      int v = (SHORT)SHORT1FROMMP(mp2);
      if (how == SMA_RANGEVALUE) {
        SliderLayout l = s->layout();
        // incrementAt clamps, so a pixel distance always yields a valid increment; the check below
        // can refuse only increment numbers.
        v = s->incrementAt(s->pixelOf(0, l) + v, l);
      }
      if (v < 0 || v >= s->increments) return MRFROMLONG(FALSE);
      s->moveArm(v);
      return MRFROMLONG(TRUE);
    }
    default: return MRFROMLONG(FALSE);
  }
  s->update();
  return MRFROMLONG(TRUE);
}

MRESULT EXPENTRY SliderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  SliderWidget* s = sliderOf(hwnd);
  if (s == nullptr) return 0;
  SHORT tick = (SHORT)SHORT1FROMMP(mp1);
  // Worked out for each message, but it matters only to those that carry an increment in the low
  // word.
  bool valid = tick >= 0 && tick < s->increments;
  switch (msg) {
    case SLM_QUERYSLIDERINFO: return querySliderInfo(s, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
    case SLM_SETSLIDERINFO: return setSliderInfo(s, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), mp2);
    case SLM_SETTICKSIZE: {
      int size = std::clamp<int>((SHORT)SHORT2FROMMP(mp1), 0, 100);
      // This value stands for all ticks and is no increment, so it is tested before the range
      // check can refuse it.
      if (SHORT1FROMMP(mp1) == SMA_SETALLTICKS)
        std::fill(s->tickSize.begin(), s->tickSize.end(), size);
      else if (valid)
        s->tickSize[tick] = size;
      else
        return MRFROMLONG(FALSE);
      s->update();
      return MRFROMLONG(TRUE);
    }
    case SLM_QUERYTICKSIZE: return MRFROMLONG(valid ? s->tickSize[tick] : 0);
    case SLM_QUERYTICKPOS: {
      if (!valid) return 0;
      SliderLayout l = s->layout();
      return MRFROM2SHORT(s->pixelOf(tick, l), s->height() - 1 - l.tickBase);
    }
    case SLM_SETSCALETEXT:
      if (!valid) return MRFROMLONG(FALSE);
      s->scaleText[tick] = fromPm((PCSZ)mp2);
      s->update();
      return MRFROMLONG(TRUE);
    case SLM_QUERYSCALETEXT:
      return MRFROMLONG(
          copyOut(valid ? toPm(s->scaleText[tick]) : std::string(), (SHORT)SHORT2FROMMP(mp1), (char*)mp2));
    case SLM_ADDDETENT: {
      if (!valid) return 0;
      USHORT id = s->nextDetent++;
      // An increment may get several detents, each with its own id.
      s->detents.push_back(Detent{id, tick});
      s->update();
      return MRFROMSHORT(id);
    }
    case SLM_QUERYDETENTPOS:
      for (const Detent& d : s->detents)
        if (d.id == SHORT1FROMMP(mp1)) return MRFROM2SHORT(d.increment, s->pixelOf(d.increment, s->layout()));
      return 0;
    case SLM_REMOVEDETENT: {
      auto it = std::find_if(s->detents.begin(), s->detents.end(),
                             [&](const Detent& d) { return d.id == SHORT1FROMMP(mp1); });
      if (it == s->detents.end()) return MRFROMLONG(FALSE);
      s->detents.erase(it);
      s->update();
      return MRFROMLONG(TRUE);
    }
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

QWidget* makeSlider(const WindowPtr& w, QWidget* parent, PVOID pCtlData) {
  // The control data is read only during construction and not kept; without it the slider has two
  // increments spread over the width.
  return new SliderWidget(w, parent, (const SLDCDATA*)pCtlData);
}

}  // namespace

const ControlClass kSliderClass = {WC_SLIDER, K_SLIDER, SliderProc, makeSlider};
}  // namespace pmi
