// gpibitmap.cpp: bitmaps made from a bitmap-info header, colour table and pixel rows, drawn
// unscaled or stretched (nearest pixel) into a presentation space, converting only the pixels
// drawn; on a surface with a realized palette an 8-bit bitmap's indices go through that palette.
#include <QImage>

#include <cstring>

#include <atomic>

#include "pm/pmint.h"

namespace pmi {
namespace {

// A bitmap keeps its rows as they were given (bottom row first, padded to 4 bytes); drawing
// converts only the pixels it puts on the surface, nearest pixel when stretched.
struct Bitmap {
  int cx = 0, cy = 0, bits = 24;
  size_t stride = 0;
  std::vector<uchar> rows;
  const uchar* borrowed = nullptr;  // CBM_BORROW: the caller's rows, used in place
  QList<QRgb> table;                // 8-bit: the colour table
  const uchar* base() const { return borrowed != nullptr ? borrowed : rows.data(); }
};

HandleTable<HBITMAP, Bitmap> gBitmaps{0x400000};
std::atomic<ULONG> gDraws{0};

std::shared_ptr<Bitmap> findBitmap(HBITMAP h) { return gBitmaps.find(h); }

size_t strideOf(int cx, int bits) {
  return bits == 24 ? ((size_t)cx * 3 + 3) & ~(size_t)3 : ((size_t)cx + 3) & ~(size_t)3;
}

// Row `y` counted from the top, as the surface counts.
const uchar* rowFromTop(const Bitmap& b, int y) { return b.base() + (size_t)(b.cy - 1 - y) * b.stride; }

// The source column for each destination column of `area`, and the source row for a
// destination row: destination pixel i of d takes source pixel s.left + i * s.width / d.width.
std::vector<int> columnTable(const QRect& src, const QRect& dst, const QRect& area) {
  std::vector<int> cols((size_t)std::max(area.width(), 0));
  for (int x = area.left(); x <= area.right(); x++)
    cols[(size_t)(x - area.left())] = src.left() + (int)((int64_t)(x - dst.left()) * src.width() / dst.width());
  return cols;
}
int sourceRow(const QRect& src, const QRect& dst, int y) {
  return src.top() + (int)((int64_t)(y - dst.top()) * src.height() / dst.height());
}

void blitRgb(const Bitmap& b, QImage& surface, const QRect& src, const QRect& dst, const QRect& area) {
  std::vector<int> cols = columnTable(src, dst, area);
  for (int y = area.top(); y <= area.bottom(); y++) {
    const uchar* from = rowFromTop(b, sourceRow(src, dst, y));
    QRgb* to = reinterpret_cast<QRgb*>(surface.scanLine(y)) + area.left();
    if (b.bits == 24) {
      for (size_t i = 0; i < cols.size(); i++) {
        const uchar* p = from + 3 * (size_t)cols[i];
        to[i] = 0xff000000u | ((QRgb)p[2] << 16) | ((QRgb)p[1] << 8) | p[0];
      }
    } else {
      for (size_t i = 0; i < cols.size(); i++) to[i] = b.table[from[cols[i]]];
    }
  }
}

// The display slot for each of an 8-bit bitmap's colour indices on an indexed surface: through
// the space's palette when it is the one realized there (index i is palette entry i), else the
// nearest display colour.
std::vector<uchar> slotMap(const Bitmap& b, const Window& w, const PresentationSpace& ps) {
  QList<QRgb> display = w.surface.colorTable();
  std::vector<uchar> map(256);
  if (b.bits != 8) return map;
  bool through = ps.hpal != 0 && ps.hpal == w.realized;
  QList<QRgb> realized = display.mid(0, (int)w.realizedCount);
  for (int i = 0; i < 256; i++) {
    if (through && (ULONG)i < w.realizedCount)
      map[i] = (uchar)i;
    else
      map[i] = (uchar)nearestIndex(through && !realized.isEmpty() ? realized : display, b.table[i]);
  }
  return map;
}

void blitIndexed(const Bitmap& b, Window& w, const PresentationSpace& ps, const QRect& src, const QRect& dst,
                 const QRect& area) {
  std::vector<uchar> map = slotMap(b, w, ps);
  QList<QRgb> display = w.surface.colorTable();
  std::vector<int> cols = columnTable(src, dst, area);
  for (int y = area.top(); y <= area.bottom(); y++) {
    const uchar* from = rowFromTop(b, sourceRow(src, dst, y));
    uchar* to = w.surface.scanLine(y) + area.left();
    for (size_t i = 0; i < cols.size(); i++) {
      if (b.bits == 8) {
        to[i] = map[from[cols[i]]];
      } else {
        const uchar* p = from + 3 * (size_t)cols[i];
        to[i] = (uchar)nearestIndex(display, qRgb(p[2], p[1], p[0]));
      }
    }
  }
}

}  // namespace
}  // namespace pmi

using namespace pmi;

HBITMAP GpiCreateBitmap(HPS, const BITMAPINFOHEADER2* pbmpNew, ULONG flOptions, const BYTE* pbInitData,
                        const BITMAPINFO2* pbmiInfoTable) {
  if (pbmpNew == nullptr || (pbmpNew->cBitCount != 8 && pbmpNew->cBitCount != 24)) return NULLHANDLE;
  if (pbmpNew->cx == 0 || pbmpNew->cy == 0 || pbmpNew->cx > 65535 || pbmpNew->cy > 65535) return NULLHANDLE;
  auto b = std::make_shared<Bitmap>();
  b->cx = (int)pbmpNew->cx;
  b->cy = (int)pbmpNew->cy;
  b->bits = pbmpNew->cBitCount;
  b->stride = strideOf(b->cx, b->bits);
  const BITMAPINFO2* table = pbmiInfoTable != nullptr ? pbmiInfoTable : reinterpret_cast<const BITMAPINFO2*>(pbmpNew);
  size_t cb = b->stride * (size_t)b->cy;
  if ((flOptions & CBM_INIT) && pbInitData != nullptr && (flOptions & CBM_BORROW))
    b->borrowed = pbInitData;
  else if ((flOptions & CBM_INIT) && pbInitData != nullptr)
    b->rows.assign(pbInitData, pbInitData + cb);
  else
    b->rows.assign(cb, 0);
  if (b->bits == 8) {
    b->table.resize(256);
    for (int i = 0; i < 256; i++) {
      const RGB2& c = table->argbColor[i];
      b->table[i] = qRgb(c.bRed, c.bGreen, c.bBlue);
    }
  }
  return gBitmaps.add(b);
}

BOOL GpiDeleteBitmap(HBITMAP hbm) { return gBitmaps.erase(hbm) ? TRUE : FALSE; }

ULONG PmQueryBitmapStats(PULONG pcDraws) {
  if (pcDraws != nullptr) *pcDraws = gDraws;
  return (ULONG)gBitmaps.size();
}

BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, const RECTL* pwrcSrc, const POINTL* pptlDst, LONG, LONG, ULONG fl) {
  PresentationSpace* ps = space(hpsDst);
  std::shared_ptr<Bitmap> b = findBitmap(hbm);
  if (ps == nullptr || !b || pptlDst == nullptr) return FALSE;
  gDraws++;
  RECTL s = pwrcSrc != nullptr ? *pwrcSrc : RECTL{0, 0, b->cx, b->cy};
  s.xLeft = std::clamp<LONG>(s.xLeft, 0, b->cx);
  s.xRight = std::clamp<LONG>(s.xRight, 0, b->cx);
  s.yBottom = std::clamp<LONG>(s.yBottom, 0, b->cy);
  s.yTop = std::clamp<LONG>(s.yTop, 0, b->cy);
  if (s.xRight <= s.xLeft || s.yTop <= s.yBottom) return TRUE;
  QRect src((int)s.xLeft, (int)(b->cy - s.yTop), (int)(s.xRight - s.xLeft), (int)(s.yTop - s.yBottom));
  RECTL d;
  if (fl & DBM_STRETCH) {
    d = *reinterpret_cast<const RECTL*>(pptlDst);
  } else {
    d = RECTL{pptlDst->x, pptlDst->y, pptlDst->x + (s.xRight - s.xLeft), pptlDst->y + (s.yTop - s.yBottom)};
  }
  if (d.xRight <= d.xLeft || d.yTop <= d.yBottom) return TRUE;
  Window& w = *ps->w;
  QRect changed;
  {
    std::lock_guard<std::recursive_mutex> g(w.surfaceLock);
    if (w.surface.isNull()) return FALSE;
    QRect dst = toQt(d, w.surface.height());
    QRect clip = ps->clip.isNull() ? w.surface.rect() : (ps->clip & w.surface.rect());
    changed = dst & clip;
    if (changed.isEmpty()) return TRUE;
    if (w.surface.format() == QImage::Format_Indexed8)
      blitIndexed(*b, w, *ps, src, dst, changed);
    else
      blitRgb(*b, w.surface, src, dst, changed);
  }
  presentArea(ps->w, changed);
  return TRUE;
}
