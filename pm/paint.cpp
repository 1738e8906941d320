// paint.cpp: window surfaces and presentation spaces -- painting with the origin at the bottom
// left (WinBeginPaint/WinEndPaint, WinGetPS/WinReleasePS), invalidation, filled rectangles, lines,
// text and pixel queries, in the colour-table colours.
#include <QApplication>
#include <QMetaObject>
#include <QPainter>

#include <cstring>

#include "pm/pmint.h"

namespace pmi {
namespace {

// Each window keeps its picture in an image, and drawing calls write there, not on the widget. A
// handle from openSpace leads to a PresentationSpace holding the window, clip, font, colours and
// current position. Drawing calls look it up, hand a callback to drawOnSurface, which runs it
// under the window's surfaceLock, and the area the callback returns goes to presentArea for
// display. Rectangles and points arrive with the origin at the bottom left and are flipped with
// the surface height just before drawing. sendPaint brackets WM_PAINT with inPaint, which changes
// how invalidation and presenting behave meanwhile.
HandleTable<HPS, PresentationSpace> gSpaces{0x200000};

// Brings the surface to the widget's size, or to cx by cy without a widget, and at least 1 by 1.
// New space is white. A caller that shares the window with other threads holds surfaceLock, since
// the image is replaced.
void ensureSurface(Window& w) {
  QSize s = w.widget ? w.widget->size() : QSize((int)w.cx, (int)w.cy);
  if (s.width() < 1) s.setWidth(1);
  if (s.height() < 1) s.setHeight(1);
  if (w.surface.size() == s) return;
  // The copy is made in true colour because QPainter cannot paint on an indexed image; the palette
  // saved below is applied again at the end.
  QImage img(s, QImage::Format_RGB32);
  img.fill(Qt::white);
  bool indexed = w.surface.format() == QImage::Format_Indexed8;
  QList<QRgb> table = indexed ? w.surface.colorTable() : QList<QRgb>();
  if (!w.surface.isNull()) {
    QPainter p(&img);
    // Growing from 100 to 120 rows puts the old picture at row 20; shrinking to 80 puts it at -20,
    // which drops its top 20 rows.
    p.drawImage(0, s.height() - w.surface.height(), w.surface);  // keep the bottom-left corner
  }
  w.surface = indexed ? img.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither) : img;
}

// Shows what drawing changed: on the window thread the widget is updated (inside a paint the
// paint shows it anyway); other threads collect the area and post one update for all of it.
// Runs on the GUI thread: the widget is looked at only there (another thread may be drawing
// while the window is being destroyed).
void requestPresent(const WindowPtr& w) {
  HWND hwnd = w->hwnd;
  QMetaObject::invokeMethod(
      qApp,
      [hwnd] {
        // The window is looked up again by handle because it may have been destroyed while the
        // call was queued.
        WindowPtr win = find(hwnd);
        if (!win || !win->widget) return;
        QRect r;
        {
          // The area and the flag are cleared together, so drawing that comes later finds
          // presentPosted false and posts a new update.
          std::lock_guard<std::recursive_mutex> g(win->surfaceLock);
          r = win->toPresent;
          win->toPresent = QRect();
          win->presentPosted = false;
        }
        if (!r.isNull()) win->widget->update(r);
      },
      Qt::QueuedConnection);
}

HPS openSpace(HWND hwnd, bool fromBeginPaint, PRECTL prclPaint) {
  WindowPtr w = find(hwnd);
  // Sliders paint through their surface too (their owner draws parts of them).
  if (!w || (w->kind != K_GENERIC && w->kind != K_OBJECT && w->kind != K_SLIDER)) return NULLHANDLE;
  auto ps = std::make_shared<PresentationSpace>();
  ps->w = w;
  ps->fromBeginPaint = fromBeginPaint;
  {
    std::lock_guard<std::recursive_mutex> g(w->surfaceLock);
    // Off the GUI thread an existing surface is used at its present size, as the widget may not be
    // asked for its own there.
    if (w->surface.isNull() || (isGuiThread() && w->widget)) ensureSurface(*w);
    int height = w->surface.height();
    QRect area = (fromBeginPaint && w->inPaint) ? w->paintRect : w->surface.rect();
    if (prclPaint != nullptr) *prclPaint = toPm(area, height);
    // A space from WinGetPS keeps a null clip, which the drawing code reads as no clipping.
    if (fromBeginPaint) ps->clip = area;
    ps->font = w->font;
  }
  return gSpaces.add(std::move(ps));
}

BOOL closeSpace(HPS hps) { return gSpaces.erase(hps) ? TRUE : FALSE; }

}  // namespace

PresentationSpace* space(HPS hps) { return gSpaces.find(hps).get(); }

// Named CLR_ values are matched first, even in RGB mode. Then RGB mode takes a non-negative value
// as 0xRRGGBB, otherwise 0 to 15 index the table and larger values are RGB as well: 0x102030 gives
// red 16, green 32, blue 48. Other negative values give black.
QColor colorOf(LONG c, bool background, bool rgbMode) {
  static const QRgb table[16] = {
      qRgb(255, 255, 255), qRgb(0, 0, 255),   qRgb(255, 0, 0),   qRgb(255, 0, 255),
      qRgb(0, 255, 0),     qRgb(0, 255, 255), qRgb(255, 255, 0), qRgb(0, 0, 0),
      qRgb(128, 128, 128), qRgb(0, 0, 128),   qRgb(128, 0, 0),   qRgb(128, 0, 128),
      qRgb(0, 128, 0),     qRgb(0, 128, 128), qRgb(128, 128, 0), qRgb(204, 204, 204),
  };
  switch (c) {
    case CLR_WHITE: return QColor(255, 255, 255);
    case CLR_BLACK: return QColor(0, 0, 0);
    case CLR_DEFAULT: return background ? QColor(255, 255, 255) : QColor(0, 0, 0);
    case CLR_FALSE: return QColor(0, 0, 0);
    case CLR_TRUE: return QColor(255, 255, 255);
    default: break;
  }
  if (rgbMode && c >= 0) return QColor(QRgb(0xff000000u | ((ULONG)c & 0xffffffu)));
  if (c >= 0 && c < 16) return QColor(table[c]);
  if (c >= 16) return QColor(QRgb(0xff000000u | ((ULONG)c & 0xffffffu)));
  return QColor(0, 0, 0);
}

// A PM rectangle (origin bottom left, exclusive right and top) in the toolkit's coordinates.
QRect toQt(const RECTL& r, int height) {
  // With height 100, yBottom 10 and yTop 30 become row 70 with a height of 20.
  return QRect((int)r.xLeft, (int)(height - r.yTop), (int)(r.xRight - r.xLeft), (int)(r.yTop - r.yBottom));
}

// The inverse of toQt. Right and top are built from width and height because QRect's own right()
// and bottom() name the last pixel inside, one less than the exclusive edge.
RECTL toPm(const QRect& r, int height) {
  RECTL out;
  out.xLeft = r.x();
  out.xRight = r.x() + r.width();
  out.yTop = height - r.y();
  out.yBottom = height - r.y() - r.height();
  return out;
}

// On the GUI thread the widget is updated directly. Elsewhere areas gather in toPresent, and only
// the caller that finds presentPosted false posts, so many small drawings cost one queued call.
void presentArea(const WindowPtr& w, const QRect& r) {
  if (r.isEmpty()) return;
  if (isGuiThread()) {
    if (w->widget && !w->inPaint) w->widget->update(r);
    return;
  }
  bool post = false;
  {
    std::lock_guard<std::recursive_mutex> g(w->surfaceLock);
    w->toPresent |= r;
    post = !w->presentPosted;
    w->presentPosted = true;
  }
  if (post) requestPresent(w);
}

namespace {

// An indexed surface (a realized palette): the call draws on a clear true-colour sheet, and what
// it drew goes into the surface as the nearest display colours.
QRect drawIndexed(Window& w, PresentationSpace* ps, const std::function<QRect(QPainter&, int)>& draw) {
  // Alpha 0 marks pixels the callback left alone, which is how the copy below tells them from
  // drawn ones.
  QImage sheet(w.surface.size(), QImage::Format_ARGB32);
  sheet.fill(Qt::transparent);
  QRect changed;
  {
    QPainter p(&sheet);
    if (!ps->clip.isNull()) p.setClipRect(ps->clip);
    p.setFont(ps->font);
    changed = draw(p, w.surface.height());
  }
  // Only this area is copied to the surface, so a callback must return a rectangle that covers all
  // it drew.
  changed &= ps->clip.isNull() ? w.surface.rect() : ps->clip;
  QList<QRgb> table = w.surface.colorTable();
  QRgb lastRgb = 0;
  int lastIndex = -1;
  for (int y = changed.top(); y <= changed.bottom(); y++) {
    const QRgb* from = reinterpret_cast<const QRgb*>(sheet.constScanLine(y));
    uchar* to = w.surface.scanLine(y);
    for (int x = changed.left(); x <= changed.right(); x++) {
      if (qAlpha(from[x]) == 0) continue;
      // Neighbouring pixels often share a colour, so the last palette search is reused; lastIndex
      // -1 means none was made yet.
      if (lastIndex < 0 || from[x] != lastRgb) {
        lastRgb = from[x];
        // Partly transparent edge pixels are matched as if opaque, without blending with what lies
        // below.
        lastIndex = nearestIndex(table, lastRgb | 0xff000000u);
      }
      to[x] = (uchar)lastIndex;
    }
  }
  return changed;
}

}  // namespace

// The callback gets the painter and the surface height and returns the area it touched. It runs
// before this returns, so it may capture locals by reference. False means no space or no surface,
// and nothing was drawn.
bool drawOnSurface(PresentationSpace* ps, const std::function<QRect(QPainter&, int)>& draw) {
  if (ps == nullptr) return false;
  Window& w = *ps->w;
  QRect changed;
  {
    std::lock_guard<std::recursive_mutex> g(w.surfaceLock);
    if (w.surface.isNull()) return false;
    if (w.surface.format() == QImage::Format_Indexed8) {
      changed = drawIndexed(w, ps, draw);
    } else {
      QPainter p(&w.surface);
      if (!ps->clip.isNull()) p.setClipRect(ps->clip);
      p.setFont(ps->font);
      changed = draw(p, w.surface.height());
      changed &= ps->clip.isNull() ? w.surface.rect() : ps->clip;
    }
  }
  // Done after the lock is released; the area was already cut to the clip or the surface.
  presentArea(ps->w, changed);
  return true;
}

// While the message is handled, WinBeginPaint clips to paintRect, WinInvalidateRect widens it, and
// presentArea asks for no further update on the GUI thread.
void sendPaint(const WindowPtr& w, const QRect& rect) {
  w->inPaint = true;
  w->paintRect = rect;
  WinSendMsg(w->hwnd, WM_PAINT, 0, 0);
  w->inPaint = false;
}

// The size argument is ignored: ensureSurface reads the widget itself. A real change of size marks
// the whole surface invalid, since kept pixels may no longer suit the new layout.
void surfaceResized(Window& w, const QSize&) {
  std::lock_guard<std::recursive_mutex> g(w.surfaceLock);
  QSize before = w.surface.size();
  ensureSurface(w);
  if (w.widget) w.font = w.widget->font();
  if (w.surface.size() != before) w.invalid |= QRegion(w.surface.rect());
}

// Only records the area; no repaint is requested here.
void invalidateAll(Window& w) {
  std::lock_guard<std::recursive_mutex> g(w.surfaceLock);
  if (w.widget) w.invalid = QRegion(w.widget->rect());
}

}  // namespace pmi

using namespace pmi;

// The space passed in is ignored; a new one is made, to be given back with WinEndPaint.
HPS WinBeginPaint(HWND hwnd, HPS, PRECTL prclPaint) { return openSpace(hwnd, true, prclPaint); }
BOOL WinEndPaint(HPS hps) { return closeSpace(hps); }
HPS WinGetPS(HWND hwnd) { return openSpace(hwnd, false, nullptr); }
BOOL WinReleasePS(HPS hps) { return closeSpace(hps); }

BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren) {
  WindowPtr w = find(hwnd);
  if (!w || !w->widget) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinInvalidateRect(hwnd, prcl, fIncludeChildren));
  int height = w->widget->height();
  QRect r = prcl != nullptr ? toQt(*prcl, height) : w->widget->rect();
  if (w->inPaint) {
    // Invalidated while its paint is in progress: the paint now covers that area as well.
    w->paintRect |= r;
    return TRUE;
  }
  {
    std::lock_guard<std::recursive_mutex> g(w->surfaceLock);
    w->invalid |= r;
  }
  // The record in w->invalid does not make the toolkit paint, so the widget is asked separately.
  w->widget->update(r);
  if (fIncludeChildren) {
    // The search is recursive, so descendants at any depth are updated, and in full rather than
    // just where they meet the rectangle.
    for (QWidget* c : w->widget->findChildren<QWidget*>()) c->update();
  }
  return TRUE;
}

BOOL WinValidateRect(HWND hwnd, PRECTL prcl, BOOL) {
  WindowPtr w = find(hwnd);
  if (!w || !w->widget) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinValidateRect(hwnd, prcl, FALSE));
  QRect r = prcl != nullptr ? toQt(*prcl, w->widget->height()) : w->widget->rect();
  std::lock_guard<std::recursive_mutex> g(w->surfaceLock);
  // Changes this layer's record only; an update already requested from the widget still comes.
  w->invalid -= r;
  return TRUE;
}

BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl) {
  WindowPtr w = find(hwnd);
  if (!w || !w->widget || prcl == nullptr) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinQueryUpdateRect(hwnd, prcl));
  QRect r;
  {
    std::lock_guard<std::recursive_mutex> g(w->surfaceLock);
    // Outside a paint this is the bounding box, so two invalid corners report the space between
    // them too.
    r = w->inPaint ? w->paintRect : w->invalid.boundingRect();
  }
  *prcl = toPm(r, w->widget->height());
  // Needed because an empty rectangle at height 100 would convert to yTop and yBottom of 100
  // rather than zeros.
  if (r.isEmpty()) *prcl = RECTL{0, 0, 0, 0};
  return r.isEmpty() ? FALSE : TRUE;
}

// The region is ignored and the whole window is invalidated.
BOOL WinInvalidateRegion(HWND hwnd, HRGN, BOOL fIncludeChildren) {
  return WinInvalidateRect(hwnd, nullptr, fIncludeChildren);
}

BOOL WinUpdateWindow(HWND hwnd) {
  WindowPtr w = find(hwnd);
  if (!w || !w->widget) return FALSE;
  PM_ON_WINDOW_THREAD(w, WinUpdateWindow(hwnd));
  // repaint() paints before it returns, whereas update() only schedules it.
  w->widget->repaint();
  return TRUE;
}

BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr || prcl == nullptr) return FALSE;
  RECTL rcl = *prcl;
  // Resolved as a background colour, so CLR_DEFAULT fills with white.
  QColor c = colorOf(lColor, true, ps->rgbMode);
  return drawOnSurface(ps,
                       [&](QPainter& p, int height) {
                         QRect r = toQt(rcl, height);
                         p.fillRect(r, c);
                         return r;
                       })
             ? TRUE
             : FALSE;
}

// A negative count means zero-terminated text. The result is the text's length, whether or not a
// surface was there to draw on.
LONG WinDrawText(HPS hps, LONG cchText, PCCH lpchText, PRECTL prcl, LONG clrFore, LONG clrBack, ULONG flCmd) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr || prcl == nullptr || lpchText == nullptr) return 0;
  QString text = cchText < 0 ? QString::fromLatin1(lpchText) : QString::fromLatin1(lpchText, (qsizetype)cchText);
  RECTL rcl = *prcl;
  // CLR_DEFAULT falls back to the space's own colour; if that is CLR_DEFAULT too, the background
  // is white and the text black.
  QColor back = colorOf(clrBack == CLR_DEFAULT ? ps->back : clrBack, true, ps->rgbMode);
  QColor fore = colorOf(clrFore == CLR_DEFAULT ? ps->color : clrFore, false, ps->rgbMode);
  int align = Qt::AlignLeft;
  // Centre wins when both horizontal flags are set, and likewise DT_VCENTER over DT_BOTTOM.
  if (flCmd & DT_CENTER)
    align = Qt::AlignHCenter;
  else if (flCmd & DT_RIGHT)
    align = Qt::AlignRight;
  if (flCmd & DT_VCENTER)
    align |= Qt::AlignVCenter;
  else if (flCmd & DT_BOTTOM)
    align |= Qt::AlignBottom;
  else
    align |= Qt::AlignTop;
  if (flCmd & DT_WORDBREAK) align |= Qt::TextWordWrap;
  drawOnSurface(ps, [&](QPainter& p, int height) {
    QRect r = toQt(rcl, height);
    if (flCmd & DT_ERASERECT) p.fillRect(r, back);
    p.setPen(fore);
    p.drawText(r, align, text);
    return r;
  });
  return (LONG)text.size();
}

BOOL GpiSetColor(HPS hps, LONG lColor) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr) return FALSE;
  // Kept as given and resolved at each drawing call, so the rgbMode in force then decides its
  // meaning.
  ps->color = lColor;
  return TRUE;
}

LONG GpiQueryColor(HPS hps) {
  PresentationSpace* ps = space(hps);
  // An unknown handle also answers CLR_DEFAULT, so the result alone does not show failure.
  return ps != nullptr ? ps->color : CLR_DEFAULT;
}

BOOL GpiSetBackColor(HPS hps, LONG lColor) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr) return FALSE;
  ps->back = lColor;
  return TRUE;
}

// Sets where the next GpiLine or GpiCharString starts.
BOOL GpiMove(HPS hps, PPOINTL pptl) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr || pptl == nullptr) return FALSE;
  ps->pos = *pptl;
  return TRUE;
}

LONG GpiLine(HPS hps, PPOINTL pptl) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr || pptl == nullptr) return GPI_ERROR;
  POINTL from = ps->pos, to = *pptl;
  QColor c = colorOf(ps->color, false, ps->rgbMode);
  drawOnSurface(ps, [&](QPainter& p, int h) {
    // A point names a pixel, not an edge, hence the extra 1: at height 100, y 0 is row 99.
    QPoint a((int)from.x, (int)(h - 1 - from.y)), b((int)to.x, (int)(h - 1 - to.y));
    p.setPen(c);
    p.drawLine(a, b);
    // The margin keeps the end pixels inside the area when the line runs leftwards or upwards.
    return QRect(a, b).normalized().adjusted(-1, -1, 1, 1);
  });
  // The end becomes the next start, so successive calls draw a connected path.
  ps->pos = to;
  return GPI_OK;
}

LONG GpiCharStringAt(HPS hps, PPOINTL pptl, LONG lCount, PCCH pchString) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr || pptl == nullptr) return GPI_ERROR;
  // The position stays moved even if GpiCharString then refuses the string.
  ps->pos = *pptl;
  return GpiCharString(hps, lCount, pchString);
}

// Unlike WinDrawText, a negative count is an error here.
LONG GpiCharString(HPS hps, LONG lCount, PCCH pchString) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr || pchString == nullptr || lCount < 0) return GPI_ERROR;
  QString text = QString::fromLatin1(pchString, (qsizetype)lCount);
  QColor c = colorOf(ps->color, false, ps->rgbMode);
  POINTL at = ps->pos;
  // Filled in by the callback; without a surface it stays 0 and the position does not move.
  int advance = 0;
  drawOnSurface(ps, [&](QPainter& p, int h) {
    p.setPen(c);
    // The point is the start of the baseline.
    QPoint base((int)at.x, (int)(h - at.y));
    p.drawText(base, text);
    QFontMetrics fm = p.fontMetrics();
    advance = fm.horizontalAdvance(text);
    // With the baseline at row 90, an ascent of 12 and a font height of 15, this covers rows 78 to
    // 92.
    return QRect(base.x(), base.y() - fm.ascent(), advance + 1, fm.height());
  });
  ps->pos.x += advance;
  return GPI_OK;
}

// Reads the surface, not the screen, and ignores the clip. The result is 0xRRGGBB, also for an
// indexed surface; a point outside, or a missing surface, gives -1.
LONG GpiQueryPel(HPS hps, PPOINTL pptl) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr || pptl == nullptr) return -1;
  std::lock_guard<std::recursive_mutex> g(ps->w->surfaceLock);
  const QImage& s = ps->w->surface;
  int x = (int)pptl->x, y = (int)(s.height() - 1 - pptl->y);
  if (x < 0 || y < 0 || x >= s.width() || y >= s.height()) return -1;
  return (LONG)(s.pixel(x, y) & 0xffffffu);
}

HDC WinOpenWindowDC(HWND hwnd) {
  WindowPtr w = find(hwnd);
  // A window's device context is the window itself.
  return w && (w->kind == K_GENERIC || w->kind == K_OBJECT) ? (HDC)hwnd : NULLHANDLE;
}

// There is nothing to release, as WinOpenWindowDC only hands back the window handle.
BOOL DevCloseDC(HDC hdc) { return hdc != NULLHANDLE ? TRUE : FALSE; }

// Turns the device context back into its window; the size and options are ignored.
HPS GpiCreatePS(HAB, HDC hdc, PSIZEL, ULONG) { return openSpace((HWND)hdc, false, nullptr); }

BOOL GpiDestroyPS(HPS hps) { return closeSpace(hps); }

namespace {

// Moves the pixels of `area` by (dx, dy) toolkit pixels within `clip`, row by row in the order
// that never reads a row already written.
void shiftPixels(QImage& img, const QRect& area, int dx, int dy, const QRect& clip) {
  // The target is cut first and the source derived from it, so both have the same size. The caller
  // must pass an area within the image, or the source could lie outside it.
  QRect to = area.translated(dx, dy) & clip & img.rect();
  if (to.isEmpty()) return;
  QRect from = to.translated(-dx, -dy);
  int bpp = img.depth() / 8;
  size_t bytes = (size_t)to.width() * bpp;
  // Moving down by 10 writes row 50 into row 60, so row 60 must have been read before: the bottom
  // row goes first.
  bool down = dy > 0;
  for (int i = 0; i < to.height(); i++) {
    int r = down ? to.height() - 1 - i : i;
    // memmove, because source and target overlap within one row when dy is 0.
    memmove(img.scanLine(to.top() + r) + (size_t)to.left() * bpp,
            img.constScanLine(from.top() + r) + (size_t)from.left() * bpp, bytes);
  }
}

}  // namespace

LONG WinScrollWindow(HWND hwnd, LONG dx, LONG dy, const RECTL* prclScroll, const RECTL* prclClip, HRGN,
                     PRECTL prclUpdate, ULONG fsScroll) {
  WindowPtr w = find(hwnd);
  if (!w || (w->kind != K_GENERIC && w->kind != K_OBJECT)) return 0;
  QRect area, clip, uncovered;
  int height = 0;
  {
    std::lock_guard<std::recursive_mutex> g(w->surfaceLock);
    if (w->surface.isNull()) return 0;
    height = w->surface.height();
    area = prclScroll != nullptr ? toQt(*prclScroll, height) & w->surface.rect() : w->surface.rect();
    clip = prclClip != nullptr ? toQt(*prclClip, height) & w->surface.rect() : w->surface.rect();
    int qdx = (int)dx, qdy = (int)-dy;  // upwards on the platform is towards row 0 here
    shiftPixels(w->surface, area, qdx, qdy, clip);
    QRect moved = area.translated(qdx, qdy) & clip;
    QRegion left = QRegion(area & clip) - QRegion(moved);
    // With a 100-row area scrolled up by 10, rows 90 to 99 are uncovered, yBottom 0 to yTop 10. A
    // diagonal scroll uncovers an L shape, whose bounding box is the whole area.
    uncovered = left.boundingRect();
  }
  presentArea(w, area & clip);
  if (prclUpdate != nullptr) *prclUpdate = uncovered.isEmpty() ? RECTL{0, 0, 0, 0} : toPm(uncovered, height);
  // Uncovered pixels keep their old content. Without this flag the caller must redraw them itself
  // from prclUpdate.
  if ((fsScroll & SW_INVALIDATERGN) && !uncovered.isEmpty()) {
    RECTL r = toPm(uncovered, height);
    WinInvalidateRect(hwnd, &r, FALSE);
  }
  // 0 means nothing was uncovered, but also that the window was refused or has no surface.
  return uncovered.isEmpty() ? 0 : 2;
}
