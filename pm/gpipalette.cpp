// gpipalette.cpp: palettes and the display's capabilities -- on a palette display
// (PM_PALETTE_DISPLAY=1) a realized palette turns a window's surface into colour-table indices
// shown through the palette, and animating entries changes what is shown without redrawing;
// on a true-colour display palettes are kept but never realized.
#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "pm/pmint.h"

namespace pmi {
namespace {

// Palettes live in a handle table as lists of entries, and a window shows one only through its
// surface's 256-slot colour table. Selecting a palette just records its handle in a presentation
// space; WinRealizePalette then turns the window's surface into 8-bit indices and loads the slots,
// noting the handle and slot count in the window. Slot i holds entry i, which lets
// GpiAnimatePalette recolour a realized window without touching its pixels. Without a palette
// display, the stored entries still change but no surface does.
struct Palette {
  std::vector<ULONG> entries;  // 0x00RRGGBB with the PC_* options in the high byte
  ULONG options = 0;
};

HandleTable<HPAL, Palette> gPalettes{0x300000};
std::mutex gEntriesLock;  // the entries of every palette

std::shared_ptr<Palette> findPalette(HPAL hpal) { return gPalettes.find(hpal); }

// Drops the option byte and makes the colour opaque: 0x04112233 becomes 0xff112233.
QRgb rgbOf(ULONG entry) { return 0xff000000u | (entry & 0xffffffu); }

// The display slots a palette gets: every entry (at most 256), but at most the animation slots
// when it has entries marked for animation. The rest of the 256 slots stay black.
QList<QRgb> slotsOf(const Palette& p, ULONG* pcUsed) {
  bool animated = false;
  for (ULONG e : p.entries)
    if ((e >> 24) & PC_RESERVED) animated = true;
  // One marked entry is enough to limit the whole palette. Entries past the limit get no slot, and
  // the caller learns the limit through pcUsed.
  ULONG n = std::min<ULONG>((ULONG)p.entries.size(), animated ? PM_ANIMATION_SLOTS : 256);
  QList<QRgb> t(256, qRgb(0, 0, 0));
  for (ULONG i = 0; i < n; i++) t[(int)i] = rgbOf(p.entries[i]);
  *pcUsed = n;
  return t;
}

// Copying stops at the palette's end: with 16 entries, start 14 and count 4, only entries 14 and
// 15 change. With reservedOnly, the flag tested is the old entry's; the new value then replaces
// the entry whole, option byte included.
void copyEntries(Palette& p, ULONG ulStart, ULONG ulCount, const ULONG* aulTable, bool reservedOnly) {
  for (ULONG i = 0; i < ulCount && ulStart + i < p.entries.size(); i++) {
    ULONG& e = p.entries[ulStart + i];
    if (reservedOnly && !((e >> 24) & PC_RESERVED)) continue;
    e = aulTable[i];
  }
}

}  // namespace

bool paletteDisplay() {
  // The environment is read once, at the first call, so the display kind cannot change while
  // surfaces exist in one form or the other.
  static const bool on = [] {
    const char* v = getenv("PM_PALETTE_DISPLAY");
    return v != nullptr && strcmp(v, "1") == 0;
  }();
  return on;
}

// Smallest squared RGB distance wins, and on a tie the lower index. An empty table gives 0, so a
// caller that indexes with the result needs a non-empty one.
int nearestIndex(const QList<QRgb>& table, QRgb rgb) {
  int best = 0;
  long bestD = -1;
  for (int i = 0; i < table.size(); i++) {
    long dr = qRed(table[i]) - qRed(rgb), dg = qGreen(table[i]) - qGreen(rgb), db = qBlue(table[i]) - qBlue(rgb);
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

void ensureRgbSurface(Window& w) {
  std::lock_guard<std::recursive_mutex> g(w.surfaceLock);
  if (w.surface.format() == QImage::Format_Indexed8) w.surface = w.surface.convertToFormat(QImage::Format_RGB32);
  // Clearing these with the conversion keeps later animation from picking this window.
  w.realized = 0;
  w.realizedCount = 0;
}

}  // namespace pmi

using namespace pmi;

BOOL DevQueryCaps(HDC, LONG lStart, LONG lCount, PLONG alArray) {
  if (alArray == nullptr || lStart < 0 || lCount < 0) return FALSE;
  PM_ON_GUI_THREAD(DevQueryCaps(0, lStart, lCount, alArray));
  QScreen* s = QGuiApplication::primaryScreen();
  QRect g = s != nullptr ? s->geometry() : QRect(0, 0, 0, 0);
  bool pal = paletteDisplay();
  for (LONG i = 0; i < lCount; i++) {
    LONG v = 0;
    switch (lStart + i) {
      case CAPS_FAMILY: v = 5; break;
      case CAPS_WIDTH: v = g.width(); break;
      case CAPS_HEIGHT: v = g.height(); break;
      case CAPS_COLORS: v = pal ? 256 : 16777216; break;
      case CAPS_PHYS_COLORS: v = pal ? 262144 : 16777216; break;
      case CAPS_ADDITIONAL_GRAPHICS: v = pal ? CAPS_PALETTE_MANAGER : 0; break;
      case CAPS_COLOR_BITCOUNT: v = pal ? 8 : 24; break;
      default: v = 0; break;
    }
    // Results are relative to lStart: starting at CAPS_WIDTH, alArray[0] is the width.
    // Capabilities not listed above read as 0.
    alArray[i] = v;
  }
  return TRUE;
}

BOOL PmQueryPaletteManager() { return paletteDisplay() ? TRUE : FALSE; }

HPAL GpiCreatePalette(HAB, ULONG flOptions, ULONG ulFormat, ULONG ulCount, const ULONG* aulTable) {
  // A surface pixel is one byte, so more than 256 entries could not be addressed.
  if (ulFormat != LCOLF_CONSECRGB || ulCount == 0 || ulCount > 256 || aulTable == nullptr) return NULLHANDLE;
  auto p = std::make_shared<Palette>();
  p->entries.assign(aulTable, aulTable + ulCount);
  p->options = flOptions;
  return gPalettes.add(p);
}

// Windows that realized the palette keep their colours, because the surface has its own colour
// table.
BOOL GpiDeletePalette(HPAL hpal) {
  return gPalettes.erase(hpal) ? TRUE : FALSE;
}

HPAL GpiSelectPalette(HPS hps, HPAL hpal) {
  PresentationSpace* ps = space(hps);
  // Handle 0 is accepted and deselects. The surface stays as it is until the next
  // WinRealizePalette.
  if (ps == nullptr || (hpal != 0 && !findPalette(hpal))) return PAL_ERROR;
  HPAL old = ps->hpal;
  ps->hpal = hpal;
  if (hpal != 0) ps->rgbMode = false;
  return old;
}

HPAL GpiQueryPalette(HPS hps) {
  PresentationSpace* ps = space(hps);
  return ps != nullptr ? ps->hpal : PAL_ERROR;
}

LONG WinRealizePalette(HWND hwnd, HPS hps, PULONG pcclr) {
  if (pcclr != nullptr) *pcclr = 0;
  WindowPtr w = find(hwnd);
  PresentationSpace* ps = space(hps);
  if (!w || ps == nullptr) return GPI_ALTERROR;
  if (!paletteDisplay()) return 0;
  std::shared_ptr<Palette> p = findPalette(ps->hpal);
  // With no palette selected, realizing takes the window back to RGB.
  if (!p) {
    ensureRgbSurface(*w);
    return 0;
  }
  ULONG used = 0;
  QList<QRgb> colours = slotsOf(*p, &used);
  LONG changed = 0;
  {
    std::lock_guard<std::recursive_mutex> g(w->surfaceLock);
    if (w->surface.format() != QImage::Format_Indexed8) {
      // What is on the display now is matched to the new colours.
      w->surface = w->surface.convertToFormat(QImage::Format_Indexed8, colours, Qt::ThresholdDither);
      // A first realization reports the slots in use; later ones count the slots whose colour
      // differs. Going from 20 non-black entries to the first 16 of them blackens slots 16 to 19
      // and reports 4.
      changed = (LONG)used;
    } else {
      QList<QRgb> old = w->surface.colorTable();
      for (int i = 0; i < 256; i++)
        if (i >= old.size() || old[i] != colours[i]) changed++;
      // Pixels keep their indices, so what is already drawn takes the new colours.
      w->surface.setColorTable(colours);
    }
    w->realized = ps->hpal;
    w->realizedCount = used;
  }
  if (pcclr != nullptr) *pcclr = (ULONG)changed;
  if (changed > 0 && w->widget) presentArea(w, w->surface.rect());
  return changed;
}

LONG GpiAnimatePalette(HPAL hpal, ULONG ulFormat, ULONG ulStart, ULONG ulCount, const ULONG* aulTable) {
  std::shared_ptr<Palette> p = findPalette(hpal);
  if (!p || ulFormat != LCOLF_CONSECRGB || aulTable == nullptr) return GPI_ALTERROR;
  {
    // This lock is released before any surface lock is taken, so the two are not nested here.
    std::lock_guard<std::mutex> g(gEntriesLock);
    copyEntries(*p, ulStart, ulCount, aulTable, true);
  }
  if (!paletteDisplay()) return (LONG)ulCount;
  // Every window the palette is realized in shows the new colours at once.
  for (const WindowPtr& w : allWindows()) {
    if (w->realized != hpal) continue;
    {
      std::lock_guard<std::recursive_mutex> g(w->surfaceLock);
      if (w->surface.format() != QImage::Format_Indexed8) continue;
      // Slots past the realized count stay black: with start 10, count 4 and 12 realized slots,
      // only 10 and 11 are set.
      for (ULONG i = 0; i < ulCount && ulStart + i < w->realizedCount; i++) {
        ULONG e = p->entries[ulStart + i];
        if ((e >> 24) & PC_RESERVED) w->surface.setColor((int)(ulStart + i), rgbOf(e));
      }
    }
    presentArea(w, w->surface.rect());
  }
  return (LONG)ulCount;
}

BOOL GpiSetPaletteEntries(HPAL hpal, ULONG ulFormat, ULONG ulStart, ULONG ulCount, const ULONG* aulTable) {
  std::shared_ptr<Palette> p = findPalette(hpal);
  if (!p || ulFormat != LCOLF_CONSECRGB || aulTable == nullptr) return FALSE;
  std::lock_guard<std::mutex> g(gEntriesLock);
  // Every entry in range is replaced, marked or not. Windows show the change only at their next
  // WinRealizePalette.
  copyEntries(*p, ulStart, ulCount, aulTable, false);
  return TRUE;
}

BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG, LONG, const LONG*) {
  PresentationSpace* ps = space(hps);
  if (ps == nullptr) return FALSE;
  // Switching to direct RGB also deselects the palette, matching GpiSelectPalette, which ends RGB
  // mode when it selects one.
  if ((flOptions & LCOL_RESET) || lFormat == (LONG)LCOLF_RGB) ps->hpal = 0;
  ps->rgbMode = lFormat == (LONG)LCOLF_RGB;
  return TRUE;
}
