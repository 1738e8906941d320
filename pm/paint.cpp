// paint.cpp: window surfaces and presentation spaces -- painting with the origin at the bottom
// left (WinBeginPaint/WinEndPaint, WinGetPS/WinReleasePS), invalidation, filled rectangles, lines,
// text and pixel queries, in the colour-table colours.
#include <QApplication>
#include <QMetaObject>
#include <QPainter>

#include <atomic>
#include <map>

#include "pm/pmint.h"

namespace pmi {
namespace {

struct PresentationSpace {
  WindowPtr w;
  QPainter painter;
  LONG color = CLR_DEFAULT;
  LONG back = CLR_DEFAULT;
  POINTL pos{0, 0};
  bool fromBeginPaint = false;
};

std::mutex gPsLock;
std::map<HPS, std::unique_ptr<PresentationSpace>> gSpaces;
std::atomic<HPS> gNextPs{0x200000};

PresentationSpace* space(HPS hps) {
  std::lock_guard<std::mutex> g(gPsLock);
  auto it = gSpaces.find(hps);
  return it == gSpaces.end() ? nullptr : it->second.get();
}

QColor colorOf(LONG c, bool background) {
  static const QRgb table[16] = {
      qRgb(255, 255, 255), qRgb(0, 0, 255),   qRgb(255, 0, 0),     qRgb(255, 0, 255),
      qRgb(0, 255, 0),     qRgb(0, 255, 255), qRgb(255, 255, 0),   qRgb(0, 0, 0),
      qRgb(128, 128, 128), qRgb(0, 0, 128),   qRgb(128, 0, 0),     qRgb(128, 0, 128),
      qRgb(0, 128, 0),     qRgb(0, 128, 128), qRgb(128, 128, 0),   qRgb(204, 204, 204),
  };
  switch (c) {
    case CLR_WHITE: return QColor(255, 255, 255);
    case CLR_BLACK: return QColor(0, 0, 0);
    case CLR_DEFAULT: return background ? QColor(255, 255, 255) : QColor(0, 0, 0);
    case CLR_FALSE: return QColor(0, 0, 0);
    case CLR_TRUE: return QColor(255, 255, 255);
    default: break;
  }
  if (c >= 0 && c < 16) return QColor(table[c]);
  if (c >= 16) return QColor(QRgb(0xff000000u | ((ULONG)c & 0xffffffu)));
  return QColor(0, 0, 0);
}

// A PM rectangle (origin bottom left, exclusive right and top) in the toolkit's coordinates.
QRect toQt(const RECTL& r, int height) {
  return QRect((int)r.xLeft, (int)(height - r.yTop), (int)(r.xRight - r.xLeft), (int)(r.yTop - r.yBottom));
}

RECTL toPm(const QRect& r, int height) {
  RECTL out;
  out.xLeft = r.x();
  out.xRight = r.x() + r.width();
  out.yTop = height - r.y();
  out.yBottom = height - r.y() - r.height();
  return out;
}

void ensureSurface(Window& w) {
  QSize s = w.widget ? w.widget->size() : QSize((int)w.cx, (int)w.cy);
  if (s.width() < 1) s.setWidth(1);
  if (s.height() < 1) s.setHeight(1);
  if (w.surface.size() == s) return;
  QImage img(s, QImage::Format_RGB32);
  img.fill(Qt::white);
  if (!w.surface.isNull()) {
    QPainter p(&img);
    p.drawImage(0, s.height() - w.surface.height(), w.surface);  // keep the bottom-left corner
  }
  w.surface = img;
}

void requestUpdate(const WindowPtr& w, const QRect& r) {
  if (!w->widget) return;
  QPointer<QWidget> q = w->widget;
  if (isGuiThread()) {
    if (r.isNull()) q->update();
    else q->update(r);
    return;
  }
  QMetaObject::invokeMethod(
      q, [q, r] {
        if (!q) return;
        if (r.isNull()) q->update();
        else q->update(r);
      },
      Qt::QueuedConnection);
}

HPS openSpace(HWND hwnd, bool fromBeginPaint, PRECTL prclPaint) {
  WindowPtr w = find(hwnd);
  if (!w || (w->kind != K_GENERIC && w->kind != K_OBJECT)) return NULLHANDLE;
  auto ps = std::make_unique<PresentationSpace>();
  ps->w = w;
  ps->fromBeginPaint = fromBeginPaint;
  w->surfaceLock.lock();
  if (isGuiThread() || w->surface.isNull()) ensureSurface(*w);
  int height = w->surface.height();
  QRect area = (fromBeginPaint && w->inPaint) ? w->paintRect : w->surface.rect();
  if (prclPaint != nullptr) *prclPaint = toPm(area, height);
  ps->painter.begin(&w->surface);
  if (w->widget && isGuiThread()) ps->painter.setFont(w->widget->font());
  if (fromBeginPaint) ps->painter.setClipRect(area);
  HPS h = gNextPs++;
  std::lock_guard<std::mutex> g(gPsLock);
  gSpaces[h] = std::move(ps);
  return h;
}

BOOL closeSpace(HPS hps) {
  std::unique_ptr<PresentationSpace> ps;
  {
    std::lock_guard<std::mutex> g(gPsLock);
    auto it = gSpaces.find(hps);
    if (it == gSpaces.end()) return FALSE;
    ps = std::move(it->second);
    gSpaces.erase(it);
  }
  ps->painter.end();
  WindowPtr w = ps->w;
  w->surfaceLock.unlock();
  if (!(ps->fromBeginPaint && w->inPaint)) requestUpdate(w, QRect());
  return TRUE;
}

}  // namespace

void sendPaint(const WindowPtr& w, const QRect& rect) {
  w->inPaint = true;
  w->paintRect = rect;
  WinSendMsg(w->hwnd, WM_PAINT, 0, 0);
  w->inPaint = false;
}

void surfaceResized(Window& w, const QSize&) {
  std::lock_guard<std::recursive_mutex> g(w.surfaceLock);
  ensureSurface(w);
}

}  // namespace pmi

using namespace pmi;

HPS WinBeginPaint(HWND hwnd, HPS, PRECTL prclPaint) { return openSpace(hwnd, true, prclPaint); }
BOOL WinEndPaint(HPS hps) { return closeSpace(hps); }
HPS WinGetPS(HWND hwnd) { return openSpace(hwnd, false, nullptr); }
BOOL WinReleasePS(HPS hps) { return closeSpace(hps); }

BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren) {
  WindowPtr w = find(hwnd);
  if (!w || !w->widget) return FALSE;
  int height = w->widget->height();
  QRect r = prcl != nullptr ? toQt(*prcl, height) : QRect();
  if (w->inPaint) {
    // Invalidated while its paint is in progress: the paint now covers that area as well.
    w->paintRect = r.isNull() ? w->widget->rect() : (w->paintRect | r);
    return TRUE;
  }
  requestUpdate(w, r);
  if (fIncludeChildren && isGuiThread()) {
    for (QWidget* c : w->widget->findChildren<QWidget*>()) c->update();
  }
  return TRUE;
}

BOOL WinInvalidateRegion(HWND hwnd, HRGN, BOOL fIncludeChildren) { return WinInvalidateRect(hwnd, nullptr, fIncludeChildren); }

BOOL WinUpdateWindow(HWND hwnd) {
  WindowPtr w = find(hwnd);
  if (!w || !w->widget || !isGuiThread()) return FALSE;
  w->widget->repaint();
  return TRUE;
}

BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr || prcl == nullptr) return FALSE;
  ps->painter.fillRect(toQt(*prcl, ps->w->surface.height()), colorOf(lColor, true));
  return TRUE;
}

LONG WinDrawText(HPS hps, LONG cchText, PCCH lpchText, PRECTL prcl, LONG clrFore, LONG clrBack, ULONG flCmd) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr || prcl == nullptr || lpchText == nullptr) return 0;
  QString text = cchText < 0 ? QString::fromLatin1(lpchText) : QString::fromLatin1(lpchText, (qsizetype)cchText);
  QRect r = toQt(*prcl, ps->w->surface.height());
  if (flCmd & DT_ERASERECT) ps->painter.fillRect(r, colorOf(clrBack == CLR_DEFAULT ? ps->back : clrBack, true));
  int align = Qt::AlignLeft;
  if (flCmd & DT_CENTER) align = Qt::AlignHCenter;
  else if (flCmd & DT_RIGHT) align = Qt::AlignRight;
  if (flCmd & DT_VCENTER) align |= Qt::AlignVCenter;
  else if (flCmd & DT_BOTTOM) align |= Qt::AlignBottom;
  else align |= Qt::AlignTop;
  if (flCmd & DT_WORDBREAK) align |= Qt::TextWordWrap;
  ps->painter.setPen(colorOf(clrFore == CLR_DEFAULT ? ps->color : clrFore, false));
  ps->painter.drawText(r, align, text);
  return (LONG)text.size();
}

BOOL GpiSetColor(HPS hps, LONG lColor) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr) return FALSE;
  ps->color = lColor;
  return TRUE;
}

LONG GpiQueryColor(HPS hps) {
  PresentationSpace* ps = space(hps);
  return ps != nullptr ? ps->color : CLR_DEFAULT;
}

BOOL GpiSetBackColor(HPS hps, LONG lColor) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr) return FALSE;
  ps->back = lColor;
  return TRUE;
}

BOOL GpiMove(HPS hps, PPOINTL pptl) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr || pptl == nullptr) return FALSE;
  ps->pos = *pptl;
  return TRUE;
}

LONG GpiLine(HPS hps, PPOINTL pptl) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr || pptl == nullptr) return GPI_ERROR;
  int h = ps->w->surface.height();
  ps->painter.setPen(colorOf(ps->color, false));
  ps->painter.drawLine(QPoint((int)ps->pos.x, (int)(h - 1 - ps->pos.y)), QPoint((int)pptl->x, (int)(h - 1 - pptl->y)));
  ps->pos = *pptl;
  return GPI_OK;
}

LONG GpiCharStringAt(HPS hps, PPOINTL pptl, LONG lCount, PCCH pchString) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr || pptl == nullptr) return GPI_ERROR;
  ps->pos = *pptl;
  return GpiCharString(hps, lCount, pchString);
}

LONG GpiCharString(HPS hps, LONG lCount, PCCH pchString) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr || pchString == nullptr || lCount < 0) return GPI_ERROR;
  QString text = QString::fromLatin1(pchString, (qsizetype)lCount);
  int h = ps->w->surface.height();
  ps->painter.setPen(colorOf(ps->color, false));
  // The point is the start of the baseline.
  ps->painter.drawText(QPoint((int)ps->pos.x, (int)(h - ps->pos.y)), text);
  ps->pos.x += ps->painter.fontMetrics().horizontalAdvance(text);
  return GPI_OK;
}

LONG GpiQueryPel(HPS hps, PPOINTL pptl) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr || pptl == nullptr) return -1;
  const QImage& s = ps->w->surface;
  int x = (int)pptl->x, y = (int)(s.height() - 1 - pptl->y);
  if (x < 0 || y < 0 || x >= s.width() || y >= s.height()) return -1;
  return (LONG)(s.pixel(x, y) & 0xffffffu);
}
