// bench_ogle_scale.cpp: drawing a 12-megapixel 8-bit picture fitted into 1920 x 1080 -- ogle's
// own scaler (the temporary bitmap of the fitted size, drawn unscaled) beside Qt's own scaled
// drawing of the same picture (QPainter::drawImage of an indexed image into a true-colour one),
// in alternating pairs, as frames per second; the window layer's stretch (DBM_STRETCH) beside.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench/pairs.h"
#include "viewer/layout.h"
#include "pm/pm.h"

#include <QImage>
#include <QPainter>

namespace {

using Clock = std::chrono::steady_clock;
constexpr LONG kW = 4000, kH = 3000, kDstW = 1440, kDstH = 1080;

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  HAB hab = WinInitialize(0);
  WinCreateMsgQueue(hab, 0);
  WinRegisterClass(hab, "bench.surface", WinDefWindowProc, 0, 0);
  HWND hwnd = WinCreateWindow(HWND_DESKTOP, "bench.surface", "", WS_VISIBLE, 0, 0, 1920, 1080, 0, HWND_TOP, 1, nullptr,
                              nullptr);
  PmProcessPending();
  ImageRecord* pimg = AllocImageRecord();
  pimg->bmi.hdr.cx = kW;
  pimg->bmi.hdr.cy = kH;
  pimg->bmi.hdr.cBitCount = 8;
  std::mt19937 rng(3);
  for (int i = 0; i < 256; i++) pimg->bmi.argbColor[i] = RGB2{(BYTE)rng(), (BYTE)rng(), (BYTE)rng(), 0};
  ULONG stride = ImageStride(kW, 8);
  pimg->pbBits = static_cast<PBYTE>(malloc((size_t)stride * kH));
  for (size_t i = 0; i < (size_t)stride * kH; i++) pimg->pbBits[i] = (BYTE)(i * 2654435761u >> 24);
  HPS hps = WinGetPS(hwnd);
  HBITMAP hbm = GpiCreateBitmap(hps, &pimg->bmi.hdr, CBM_INIT, pimg->pbBits, &pimg->bmi);
  RECTL src = {0, 0, kW, kH}, dst = {240, 0, 240 + kDstW, kDstH};
  auto ownScale = [&] {
    PBYTE pb = OwnScalePixels(pimg, &src, kDstW, kDstH);
    BITMAPINFO2 bmi = pimg->bmi;
    bmi.hdr.cx = kDstW, bmi.hdr.cy = kDstH;
    HBITMAP tmp = GpiCreateBitmap(hps, &bmi.hdr, CBM_INIT, pb, &bmi);
    free(pb);
    POINTL pt = {dst.xLeft, dst.yBottom};
    WinDrawBitmap(hps, tmp, nullptr, &pt, 0, 0, DBM_NORMAL);
    GpiDeleteBitmap(tmp);
  };
  auto stretch = [&] { WinDrawBitmap(hps, hbm, &src, reinterpret_cast<PPOINTL>(&dst), 0, 0, DBM_STRETCH); };
  // Qt's own: the same rows as an indexed image (top row first), drawn scaled into a screen-sized
  // true-colour image.
  QImage indexed(kW, kH, QImage::Format_Indexed8);
  QList<QRgb> colours;
  for (int i = 0; i < 256; i++)
    colours.push_back(qRgb(pimg->bmi.argbColor[i].bRed, pimg->bmi.argbColor[i].bGreen, pimg->bmi.argbColor[i].bBlue));
  indexed.setColorTable(colours);
  for (int y = 0; y < kH; y++) memcpy(indexed.scanLine(y), pimg->pbBits + (size_t)(kH - 1 - y) * stride, kW);
  QImage screen(1920, 1080, QImage::Format_RGB32);
  auto qtScale = [&] {
    QPainter p(&screen);
    p.drawImage(QRect(240, 0, kDstW, kDstH), indexed);
  };
  ownScale(), stretch(), qtScale();  // warm-up
  std::vector<double> ratios, own, qt, pm;
  for (int r = 0; r < 25; r++) {
    auto t0 = Clock::now();
    ownScale();
    double a = seconds(t0);
    t0 = Clock::now();
    qtScale();
    double b = seconds(t0);
    t0 = Clock::now();
    stretch();
    pm.push_back(1 / seconds(t0));
    ratios.push_back(b / a);  // own frames per second over Qt's
    own.push_back(1 / a), qt.push_back(1 / b);
  }
  for (auto* v : {&own, &qt, &pm}) std::sort(v->begin(), v->end());
  printf(
      "12-megapixel 8-bit picture fitted into %ldx%ld: own scaler %.1f frames/s, Qt's drawImage %.1f frames/s, "
      "the window layer's stretch %.1f frames/s (medians)\n",
      (long)kDstW, (long)kDstH, own[own.size() / 2], qt[qt.size() / 2], pm[pm.size() / 2]);
  bench_pairs::print("frames/s, own scaler / Qt's drawImage", ratios);
  WinReleasePS(hps);
  GpiDeleteBitmap(hbm);
  FreeImageRecord(pimg);
  WinDestroyWindow(hwnd);
  return 0;
}
