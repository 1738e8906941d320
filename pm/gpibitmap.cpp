// gpibitmap.cpp: bitmaps made from a bitmap-info header, colour table and pixel rows, drawn
// unscaled or stretched (nearest pixel) into a presentation space; on a surface with a realized
// palette an 8-bit bitmap's indices go through that palette.
#include <QImage>

#include <atomic>
#include <map>

#include "pm/pmint.h"

namespace pmi {
namespace {

struct Bitmap {
  int cx = 0, cy = 0, bits = 24;
  std::vector<uchar> index;  // 8-bit: the indices, top row first, cx per row
  QList<QRgb> table;         // 8-bit: the colour table
  std::mutex lock;
  QImage rgb;                // the bitmap in true colour (made at once for 24-bit, when needed for 8-bit)
};

std::mutex gBmLock;
std::map<HBITMAP, std::shared_ptr<Bitmap>> gBitmaps;
std::atomic<HBITMAP> gNextBm{0x400000};
std::atomic<ULONG> gDraws{0};

std::shared_ptr<Bitmap> findBitmap(HBITMAP h) {
  std::lock_guard<std::mutex> g(gBmLock);
  auto it = gBitmaps.find(h);
  return it == gBitmaps.end() ? nullptr : it->second;
}

ULONG strideOf(int cx, int bits) { return bits == 24 ? ((ULONG)cx * 3 + 3) & ~3u : ((ULONG)cx + 3) & ~3u; }

void fillFrom24(Bitmap& b, const BYTE* data) {
  b.rgb = QImage(b.cx, b.cy, QImage::Format_RGB32);
  ULONG stride = strideOf(b.cx, 24);
  for (int y = 0; y < b.cy; y++) {
    const BYTE* src = data + (size_t)(b.cy - 1 - y) * stride;  // rows are stored bottom first
    QRgb* dst = reinterpret_cast<QRgb*>(b.rgb.scanLine(y));
    for (int x = 0; x < b.cx; x++) dst[x] = 0xff000000u | (src[3 * x + 2] << 16) | (src[3 * x + 1] << 8) | src[3 * x];
  }
}

void fillFrom8(Bitmap& b, const BYTE* data, const BITMAPINFO2* pbmi) {
  b.table.resize(256);
  for (int i = 0; i < 256; i++) {
    const RGB2& c = pbmi->argbColor[i];
    b.table[i] = qRgb(c.bRed, c.bGreen, c.bBlue);
  }
  ULONG stride = strideOf(b.cx, 8);
  b.index.resize((size_t)b.cx * b.cy);
  for (int y = 0; y < b.cy; y++) memcpy(&b.index[(size_t)y * b.cx], data + (size_t)(b.cy - 1 - y) * stride, b.cx);
}

const QImage& rgbOf(Bitmap& b) {
  std::lock_guard<std::mutex> g(b.lock);
  if (b.rgb.isNull() && b.bits == 8) {
    b.rgb = QImage(b.cx, b.cy, QImage::Format_RGB32);
    for (int y = 0; y < b.cy; y++) {
      const uchar* src = &b.index[(size_t)y * b.cx];
      QRgb* dst = reinterpret_cast<QRgb*>(b.rgb.scanLine(y));
      for (int x = 0; x < b.cx; x++) dst[x] = b.table[src[x]];
    }
  }
  return b.rgb;
}

// The display slot for each of the bitmap's colour indices on an indexed surface: through the
// space's palette when it is the one realized there (index i is palette entry i), else the
// nearest display colour.
std::vector<uchar> slotMap(const Bitmap& b, const Window& w, const PresentationSpace& ps) {
  QList<QRgb> display = w.surface.colorTable();
  std::vector<uchar> map(256);
  bool through = ps.hpal != 0 && ps.hpal == w.realized;
  QList<QRgb> realized = display.mid(0, (int)w.realizedCount);
  for (int i = 0; i < 256; i++) {
    if (b.bits == 8 && through && (ULONG)i < w.realizedCount) map[i] = (uchar)i;
    else if (b.bits == 8) map[i] = (uchar)nearestIndex(through && !realized.isEmpty() ? realized : display, b.table[i]);
  }
  return map;
}

// Copies a stretched or unscaled part into an indexed surface, nearest pixel.
void blitIndexed(Bitmap& b, Window& w, const PresentationSpace& ps, const QRect& src, const QRect& dst,
                 const QRect& clip) {
  std::vector<uchar> map = slotMap(b, w, ps);
  QList<QRgb> display = w.surface.colorTable();
  const QImage* rgb = b.bits == 24 ? &b.rgb : nullptr;
  QRect area = dst & clip;
  std::vector<int> cols((size_t)std::max(area.width(), 0));
  for (int x = area.left(); x <= area.right(); x++)
    cols[x - area.left()] = src.left() + (int)((long long)(x - dst.left()) * src.width() / dst.width());
  for (int y = area.top(); y <= area.bottom(); y++) {
    int sy = src.top() + (int)((long long)(y - dst.top()) * src.height() / dst.height());
    uchar* to = w.surface.scanLine(y);
    if (rgb == nullptr) {
      const uchar* from = &b.index[(size_t)sy * b.cx];
      for (int x = area.left(); x <= area.right(); x++) to[x] = map[from[cols[x - area.left()]]];
    } else {
      const QRgb* from = reinterpret_cast<const QRgb*>(rgb->constScanLine(sy));
      for (int x = area.left(); x <= area.right(); x++) to[x] = (uchar)nearestIndex(display, from[cols[x - area.left()]]);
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
  const BITMAPINFO2* table = pbmiInfoTable != nullptr ? pbmiInfoTable : reinterpret_cast<const BITMAPINFO2*>(pbmpNew);
  std::vector<BYTE> blank;
  if (!(flOptions & CBM_INIT) || pbInitData == nullptr) {
    blank.assign((size_t)strideOf(b->cx, b->bits) * b->cy, 0);
    pbInitData = blank.data();
  }
  if (b->bits == 24) fillFrom24(*b, pbInitData);
  else fillFrom8(*b, pbInitData, table);
  if ((b->bits == 24 && b->rgb.isNull()) || (b->bits == 8 && b->index.empty())) return NULLHANDLE;
  HBITMAP h = gNextBm++;
  std::lock_guard<std::mutex> g(gBmLock);
  gBitmaps[h] = b;
  return h;
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
  std::lock_guard<std::mutex> g(gBmLock);
  return gBitmaps.erase(hbm) > 0 ? TRUE : FALSE;
}

ULONG PmQueryBitmapStats(PULONG pcDraws) {
  if (pcDraws != nullptr) *pcDraws = gDraws;
  std::lock_guard<std::mutex> g(gBmLock);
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
    if (w.surface.format() == QImage::Format_Indexed8) {
      blitIndexed(*b, w, *ps, src, dst, clip);
    } else {
      QPainter p(&w.surface);
      p.setClipRect(clip);
      p.drawImage(dst, rgbOf(*b), src);
    }
    changed = dst & clip;
  }
  presentArea(ps->w, changed);
  return TRUE;
}
