// ogle's colour arithmetic: the YCbCr conversions, the median-cut quantiser with
// serpentine Floyd-Steinberg dithering and its lazily filled inverse colour map, the
// colour-table analysis of 8-bit images and the distinct-colour count.
#include "viewer/image/color.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "viewer/image/messages.h"

namespace {

inline BYTE ClampByte(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : (BYTE)v; }

// ---- Quantiser work data ----------------------------------------------------------

constexpr int HIST_Y = 64, HIST_CB = 32, HIST_CR = 32;
constexpr size_t HIST_CELLS = (size_t)HIST_Y * HIST_CB * HIST_CR;
constexpr int MAX_BOXES = 256;

struct QBOX {
  int y0, y1, cb0, cb1, cr0, cr1;  // inclusive bounds in histogram index units
  ULONG cCells;                    // non-empty cells inside the box
};

struct QUANTWORK {
  uint16_t* pHist;  // histogram, then the inverse-map cache (1 + colour index)
  QBOX aBox[MAX_BOXES];
  int cBoxes;
  int32_t* plErrCur;           // (cx + 2) x 3 errors of the row being scanned, in sixteenths
  int32_t* plErrNext;          // the same for the row below it
  PBYTE pbOut;                 // the 8-bit output buffer
  BYTE abColor[MAX_BOXES][3];  // the chosen colours as Y, Cb, Cr
  int cColors;
};

inline size_t HistIndex(int y, int cb, int cr) { return ((size_t)y * HIST_CB + (size_t)cb) * HIST_CR + (size_t)cr; }

void FreeQuantWork(QUANTWORK* pq) {
  free(pq->pHist);
  free(pq->plErrCur);
  free(pq->plErrNext);
  free(pq->pbOut);
  free(pq);
}

// All work data and the output buffer, or NULL when any of it cannot be had.
QUANTWORK* MakeQuantWork(ULONG cx, ULONG cy) {
  uint64_t cbOut = ImageBufferBytes(cx, cy, 8);
  uint64_t cbErr = ((uint64_t)cx + 2) * 3 * sizeof(int32_t);
  if (cbOut > SIZE_MAX || cbErr > SIZE_MAX) return NULL;
  QUANTWORK* pq = (QUANTWORK*)calloc(1, sizeof(QUANTWORK));
  if (!pq) return NULL;
  pq->pHist = (uint16_t*)malloc(HIST_CELLS * sizeof(uint16_t));
  pq->plErrCur = (int32_t*)malloc((size_t)cbErr);
  pq->plErrNext = (int32_t*)malloc((size_t)cbErr);
  pq->pbOut = AllocPixelBuffer((size_t)cbOut, 0);
  if (!pq->pHist || !pq->plErrCur || !pq->plErrNext || !pq->pbOut) {
    FreeQuantWork(pq);
    return NULL;
  }
  return pq;
}

void BuildHistogram(QUANTWORK* pq, const BYTE* pbBits, ULONG cx, ULONG cy) {
  memset(pq->pHist, 0, HIST_CELLS * sizeof(uint16_t));
  size_t cbRow = ImageStride(cx, 24);
  for (ULONG row = 0; row < cy; row++) {
    const BYTE* pb = pbBits + row * cbRow;
    for (ULONG x = 0; x < cx; x++, pb += 3) {
      uint16_t* pc = &pq->pHist[HistIndex(pb[0] >> 2, pb[1] >> 3, pb[2] >> 3)];
      if (*pc != 0xFFFF) (*pc)++;
    }
  }
}

// ---- Median cut --------------------------------------------------------------------

bool PlaneYEmpty(const uint16_t* pHist, const QBOX& b, int y) {
  for (int cb = b.cb0; cb <= b.cb1; cb++)
    for (int cr = b.cr0; cr <= b.cr1; cr++)
      if (pHist[HistIndex(y, cb, cr)]) return false;
  return true;
}

bool PlaneCbEmpty(const uint16_t* pHist, const QBOX& b, int cb) {
  for (int y = b.y0; y <= b.y1; y++)
    for (int cr = b.cr0; cr <= b.cr1; cr++)
      if (pHist[HistIndex(y, cb, cr)]) return false;
  return true;
}

bool PlaneCrEmpty(const uint16_t* pHist, const QBOX& b, int cr) {
  for (int y = b.y0; y <= b.y1; y++)
    for (int cb = b.cb0; cb <= b.cb1; cb++)
      if (pHist[HistIndex(y, cb, cr)]) return false;
  return true;
}

// Moves each bound inwards to the first plane holding a non-empty cell, in the order
// Y-min, Y-max, Cb-min, Cb-max, Cr-min, Cr-max, then counts the non-empty cells. A box
// without any non-empty cell keeps its bounds and gets a count of 0.
void ShrinkBox(const uint16_t* pHist, QBOX* pb) {
  QBOX b = *pb;
  while (b.y0 < b.y1 && PlaneYEmpty(pHist, b, b.y0)) b.y0++;
  while (b.y1 > b.y0 && PlaneYEmpty(pHist, b, b.y1)) b.y1--;
  while (b.cb0 < b.cb1 && PlaneCbEmpty(pHist, b, b.cb0)) b.cb0++;
  while (b.cb1 > b.cb0 && PlaneCbEmpty(pHist, b, b.cb1)) b.cb1--;
  while (b.cr0 < b.cr1 && PlaneCrEmpty(pHist, b, b.cr0)) b.cr0++;
  while (b.cr1 > b.cr0 && PlaneCrEmpty(pHist, b, b.cr1)) b.cr1--;
  ULONG c = 0;
  for (int y = b.y0; y <= b.y1; y++)
    for (int cb = b.cb0; cb <= b.cb1; cb++)
      for (int cr = b.cr0; cr <= b.cr1; cr++)
        if (pHist[HistIndex(y, cb, cr)]) c++;
  b.cCells = c;
  *pb = b;
}

// The box to split next, or -1 when none can be.
int ChooseBox(const QUANTWORK* pq) {
  int iBest = -1;
  uint64_t best = 0;
  bool fByCount = 2 * pq->cBoxes <= MAX_BOXES;
  for (int i = 0; i < pq->cBoxes; i++) {
    const QBOX& b = pq->aBox[i];
    uint64_t v;
    if (fByCount) {
      if (b.y1 <= b.y0 && b.cb1 <= b.cb0 && b.cr1 <= b.cr0) continue;
      v = b.cCells;
    } else {
      uint64_t dy = 2 * (uint64_t)(b.y1 - b.y0);
      uint64_t dcb = 2 * (uint64_t)(b.cb1 - b.cb0);
      uint64_t dcr = 2 * (uint64_t)(b.cr1 - b.cr0);
      v = dy * dy + dcb * dcb + dcr * dcr;
    }
    if (v > best) {
      best = v;
      iBest = i;
    }
  }
  return iBest;
}

void SplitBox(QUANTWORK* pq, int i) {
  QBOX* pb = &pq->aBox[i];
  QBOX* pn = &pq->aBox[pq->cBoxes++];
  *pn = *pb;
  int dy = 2 * (pb->y1 - pb->y0), dcb = 2 * (pb->cb1 - pb->cb0), dcr = 2 * (pb->cr1 - pb->cr0);
  if (dy >= dcb && dy >= dcr) {
    int mid = (pb->y0 + pb->y1) / 2;
    pb->y1 = mid;
    pn->y0 = mid + 1;
  } else if (dcb >= dcr) {
    int mid = (pb->cb0 + pb->cb1) / 2;
    pb->cb1 = mid;
    pn->cb0 = mid + 1;
  } else {
    int mid = (pb->cr0 + pb->cr1) / 2;
    pb->cr1 = mid;
    pn->cr0 = mid + 1;
  }
  ShrinkBox(pq->pHist, pb);
  ShrinkBox(pq->pHist, pn);
}

void MedianCut(QUANTWORK* pq) {
  pq->cBoxes = 1;
  pq->aBox[0] = QBOX{0, HIST_Y - 1, 0, HIST_CB - 1, 0, HIST_CR - 1, 0};
  ShrinkBox(pq->pHist, &pq->aBox[0]);
  while (pq->cBoxes < MAX_BOXES) {
    int i = ChooseBox(pq);
    if (i < 0) break;
    SplitBox(pq, i);
  }
}

// The count-weighted mean of the cell centres of each box.
void ComputeColors(QUANTWORK* pq) {
  pq->cColors = 0;
  for (int i = 0; i < pq->cBoxes; i++) {
    const QBOX& b = pq->aBox[i];
    uint64_t t = 0, sy = 0, scb = 0, scr = 0;
    for (int y = b.y0; y <= b.y1; y++)
      for (int cb = b.cb0; cb <= b.cb1; cb++)
        for (int cr = b.cr0; cr <= b.cr1; cr++) {
          uint64_t c = pq->pHist[HistIndex(y, cb, cr)];
          t += c;
          sy += c * (uint64_t)(4 * y + 2);
          scb += c * (uint64_t)(8 * cb + 4);
          scr += c * (uint64_t)(8 * cr + 4);
        }
    if (t == 0)  // only a box of an image without pixels; not reached
      t = 1;
    pq->abColor[i][0] = (BYTE)((sy + t / 2) / t);
    pq->abColor[i][1] = (BYTE)((scb + t / 2) / t);
    pq->abColor[i][2] = (BYTE)((scr + t / 2) / t);
    pq->cColors++;
  }
}

// ---- Inverse colour map ------------------------------------------------------------

// Smallest and largest square distance on one axis between v and the centres
// lo..hi, the axis weighted by nWeight.
inline void AxisRange(int v, int lo, int hi, int nWeight, int64_t* plMin, int64_t* plMax) {
  int64_t dLo = (int64_t)nWeight * (v - lo), dHi = (int64_t)nWeight * (v - hi);
  if (v < lo) {
    *plMin = dLo * dLo;
    *plMax = dHi * dHi;
  } else if (v > hi) {
    *plMin = dHi * dHi;
    *plMax = dLo * dLo;
  } else {
    *plMin = 0;
    *plMax = v <= (lo + hi) / 2 ? dHi * dHi : dLo * dLo;
  }
}

// Fills the 8 x 4 x 4 block of cache cells around cell (a, b, c) with 1 + the index of
// the nearest colour, examining only the colours that can be nearest in the block.
void FillInverseBlock(QUANTWORK* pq, int a, int b, int c) {
  int a0 = a & ~7, b0 = b & ~3, c0 = c & ~3;
  int minY = 4 * a0 + 2, minCb = 8 * b0 + 4, minCr = 8 * c0 + 4;
  int maxY = minY + 28, maxCb = minCb + 24, maxCr = minCr + 24;

  int64_t alMin[MAX_BOXES];
  int64_t lLeastMax = INT64_MAX;
  for (int j = 0; j < pq->cColors; j++) {
    int64_t mn, mx, s0, s1;
    AxisRange(pq->abColor[j][0], minY, maxY, 2, &mn, &mx);
    s0 = mn;
    s1 = mx;
    AxisRange(pq->abColor[j][1], minCb, maxCb, 1, &mn, &mx);
    s0 += mn;
    s1 += mx;
    AxisRange(pq->abColor[j][2], minCr, maxCr, 1, &mn, &mx);
    s0 += mn;
    s1 += mx;
    alMin[j] = s0;
    if (s1 < lLeastMax) lLeastMax = s1;
  }
  int aiCand[MAX_BOXES];
  int cCand = 0;
  for (int j = 0; j < pq->cColors; j++)
    if (alMin[j] <= lLeastMax) aiCand[cCand++] = j;

  for (int y = a0; y < a0 + 8; y++)
    for (int cb = b0; cb < b0 + 4; cb++)
      for (int cr = c0; cr < c0 + 4; cr++) {
        int cy = 4 * y + 2, ccb = 8 * cb + 4, ccr = 8 * cr + 4;
        int64_t best = INT64_MAX;
        int iBest = 0;
        for (int k = 0; k < cCand; k++) {
          const BYTE* pc = pq->abColor[aiCand[k]];
          int64_t dy = 2 * (int64_t)(cy - pc[0]), dcb = ccb - pc[1], dcr = ccr - pc[2];
          int64_t d = dy * dy + dcb * dcb + dcr * dcr;
          if (d < best) {
            best = d;
            iBest = aiCand[k];
          }
        }
        pq->pHist[HistIndex(y, cb, cr)] = (uint16_t)(1 + iBest);
      }
}

// ---- Dithered mapping --------------------------------------------------------------

// Maps the pixels, top row first, in serpentine order with Floyd-Steinberg error
// diffusion, errors in sixteenths. Each pixel's error goes 7/16 to the next pixel of the
// row, 3/16, 5/16 and 1/16 to the positions below the previous pixel, this pixel and the
// next one. The share for the next pixel is carried in a register, and each position of
// the row below is written once, when its last share (from the pixel after it) is
// known; the sums are the same integers as when every share is added in place.
// Returns false when the progress callback asked to stop.
bool MapPixels(QUANTWORK* pq, ImageRecord* pimg) {
  ULONG cx = pimg->bmi.hdr.cx, cy = pimg->bmi.hdr.cy;
  size_t cbIn = ImageStride(cx, 24), cbOut = ImageStride(cx, 8);
  size_t cErr = ((size_t)cx + 2) * 3;
  memset(pq->plErrCur, 0, cErr * sizeof(int32_t));
  memset(pq->plErrNext, 0, cErr * sizeof(int32_t));
  uint16_t* pCache = pq->pHist;
  int d = 1;  // +1 left to right, -1 right to left
  for (ULONG done = 0; done < cy; done++) {
    ULONG row = cy - 1 - done;
    if (row % 16 == 0 && pimg->pfnProgress && pimg->pfnProgress(done, cy, MSG_PROGRESS_QUANTIZING)) return false;
    const BYTE* pbIn = pimg->pbBits + row * cbIn;
    BYTE* pbOut = pq->pbOut + row * cbOut;
    const int32_t* pCur = pq->plErrCur;
    int32_t* pNext = pq->plErrNext;
    ptrdiff_t x = d > 0 ? 0 : (ptrdiff_t)cx - 1;
    // Carried 7/16 shares, and the open sums of the positions below the previous
    // pixel (b0) and below this one (b1), per component.
    int32_t c0 = 0, c1 = 0, c2 = 0;
    int32_t b00 = 0, b01 = 0, b02 = 0, b10 = 0, b11 = 0, b12 = 0;
    for (ULONG i = 0; i < cx; i++, x += d) {
      const ptrdiff_t p = (x + 1) * 3;
      const BYTE* pb = pbIn + 3 * x;
      int32_t v0 = ClampByte(pb[0] + ((pCur[p] + c0 + 8) >> 4));
      int32_t v1 = ClampByte(pb[1] + ((pCur[p + 1] + c1 + 8) >> 4));
      int32_t v2 = ClampByte(pb[2] + ((pCur[p + 2] + c2 + 8) >> 4));
      size_t cell = HistIndex(v0 >> 2, v1 >> 3, v2 >> 3);
      if (pCache[cell] == 0) FillInverseBlock(pq, v0 >> 2, v1 >> 3, v2 >> 3);
      int idx = pCache[cell] - 1;
      pbOut[x] = (BYTE)idx;
      const BYTE* pc = pq->abColor[idx];
      int32_t e0 = v0 - pc[0], e1 = v1 - pc[1], e2 = v2 - pc[2];
      c0 = 7 * e0;
      c1 = 7 * e1;
      c2 = 7 * e2;
      const ptrdiff_t pp = p - 3 * d;  // below the previous pixel: now complete
      pNext[pp] = b00 + 3 * e0;
      pNext[pp + 1] = b01 + 3 * e1;
      pNext[pp + 2] = b02 + 3 * e2;
      b00 = b10 + 5 * e0;
      b01 = b11 + 5 * e1;
      b02 = b12 + 5 * e2;
      b10 = e0;
      b11 = e1;
      b12 = e2;
    }
    // Below the last pixel; the position after it is outside the image.
    const ptrdiff_t pl = (x - d + 1) * 3;
    pNext[pl] = b00;
    pNext[pl + 1] = b01;
    pNext[pl + 2] = b02;
    int32_t* t = pq->plErrCur;
    pq->plErrCur = pq->plErrNext;
    pq->plErrNext = t;
    d = -d;
  }
  return true;
}

void Report(const ImageRecord* pimg, ULONG ulMsg) {
  if (pimg->pfnProgress) pimg->pfnProgress(0, 0, ulMsg);
}

// ---- Sorting helpers -----------------------------------------------------------------

struct COLORSLOT {
  ULONG cUse;
  RGB2 rgb;
  int iOld;
};

// Sifts slot p down the min-heap a[0..n) on the use count.
void SiftDownSlots(COLORSLOT* a, int p, int n) {
  COLORSLOT t = a[p];
  for (;;) {
    int c = 2 * p + 1;
    if (c >= n) break;
    if (c + 1 < n && a[c].cUse > a[c + 1].cUse) c++;
    if (t.cUse <= a[c].cUse) break;
    a[p] = a[c];
    p = c;
  }
  a[p] = t;
}

inline uint32_t Key24(const BYTE* pb) { return (uint32_t)pb[2] << 16 | (uint32_t)pb[1] << 8 | pb[0]; }

inline void Swap3(BYTE* a, BYTE* b) {
  BYTE t0 = a[0], t1 = a[1], t2 = a[2];
  a[0] = b[0];
  a[1] = b[1];
  a[2] = b[2];
  b[0] = t0;
  b[1] = t1;
  b[2] = t2;
}

// Sorts n 3-byte values into decreasing order of their 24-bit keys, in place: a
// most-significant-byte-first radix sort (byte 2, then byte 1, then byte 0) that
// permutes within the buffer, with insertion sort for short runs. Values with equal
// keys are identical, so the result is the one any correct sort gives.
void SortValuesDescending(BYTE* pb, size_t n, int iByte) {
  if (n < 32) {
    for (size_t i = 1; i < n; i++) {
      uint32_t k = Key24(pb + 3 * i);
      size_t j = i;
      while (j > 0 && Key24(pb + 3 * (j - 1)) < k) {
        Swap3(pb + 3 * j, pb + 3 * (j - 1));
        j--;
      }
    }
    return;
  }
  size_t acCount[256] = {0};
  for (size_t i = 0; i < n; i++) acCount[pb[3 * i + iByte]]++;
  // Buckets in decreasing byte order: bucket of value v starts at aStart[v].
  size_t aStart[256], aNext[256];
  size_t pos = 0;
  for (int v = 255; v >= 0; v--) {
    aStart[v] = pos;
    aNext[v] = pos;
    pos += acCount[v];
  }
  for (int v = 255; v >= 0; v--) {
    size_t end = aStart[v] + acCount[v];
    while (aNext[v] < end) {
      BYTE* p = pb + 3 * aNext[v];
      int b = p[iByte];
      if (b == v) {
        aNext[v]++;
        continue;
      }
      Swap3(p, pb + 3 * aNext[b]);
      aNext[b]++;
    }
  }
  if (iByte == 0) return;
  for (int v = 255; v >= 0; v--)
    if (acCount[v] > 1) SortValuesDescending(pb + 3 * aStart[v], acCount[v], iByte - 1);
}

// ---- YCbCr to blue, green, red ------------------------------------------------------

// The per-byte terms of the conversion, x(i) = 2i - 255 (the scale centred on 127.5):
// blue = Y + aCbB[Cb], green = Y + ((aCbG[Cb] + aCrG[Cr]) >> 16), red = Y + aCrR[Cr].
struct YCBCRTABLES {
  int32_t aCrR[256], aCbB[256], aCbG[256], aCrG[256];
};

constexpr YCBCRTABLES MakeYCbCrTables() {
  YCBCRTABLES t = {};
  for (int32_t i = 0; i < 256; i++) {
    int32_t x = 2 * i - 255;
    t.aCrR[i] = (45941 * x + 32768) >> 16;
    t.aCbB[i] = (58065 * x + 32768) >> 16;
    t.aCbG[i] = -11277 * x;
    t.aCrG[i] = -23401 * x + 32768;
  }
  return t;
}

constexpr YCBCRTABLES g_ycctables = MakeYCbCrTables();

#if defined(__x86_64__) && defined(__GNUC__)
#define OGLE_YCC_AVX2 1

// The same arithmetic on 32 pixels at a time, in 16-bit lanes. Each 128-bit half of a
// register holds 16 pixels (48 bytes), so the byte shuffles stay within their half.
// The products with 58065 and 45941 do not fit 16 bits; with 58065 = 65536 - 7471,
// (58065 x + 32768) >> 16 = x + ((-7471 x + 32768) >> 16), and the rounded high half of
// a product p is mulhi(p) + (bit 15 of mullo(p)). The green sum is made in 32 bits.

// Masks gathering component c (0 = Y, 1 = Cb, 2 = Cr) of 16 pixels from the k-th 16
// bytes of their 48, and scattering them back.
struct YCCMASKS {
  alignas(16) BYTE abGather[3][3][16];   // [component][input block]
  alignas(16) BYTE abScatter[3][3][16];  // [output block][component]
};

constexpr YCCMASKS MakeYCCMasks() {
  YCCMASKS m = {};
  for (int c = 0; c < 3; c++)
    for (int k = 0; k < 3; k++)
      for (int i = 0; i < 16; i++) {
        int ib = 3 * i + c;
        m.abGather[c][k][i] = ib / 16 == k ? (BYTE)(ib % 16) : 0x80;
        int jb = 16 * k + i;  // output byte jb holds component jb % 3 of pixel jb / 3
        m.abScatter[k][c][i] = jb % 3 == c ? (BYTE)(jb / 3) : 0x80;
      }
  return m;
}

constexpr YCCMASKS g_yccmasks = MakeYCCMasks();

__attribute__((target("avx2"))) inline __m256i LoadHalves(const BYTE* pb) {
  __m128i lo = _mm_loadu_si128((const __m128i*)pb);
  __m128i hi = _mm_loadu_si128((const __m128i*)(pb + 48));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

__attribute__((target("avx2"))) inline void StoreHalves(BYTE* pb, __m256i v) {
  _mm_storeu_si128((__m128i*)pb, _mm256_castsi256_si128(v));
  _mm_storeu_si128((__m128i*)(pb + 48), _mm256_extracti128_si256(v, 1));
}

__attribute__((target("avx2"))) inline __m256i Mask(const BYTE* pbMask) {
  return _mm256_broadcastsi128_si256(_mm_load_si128((const __m128i*)pbMask));
}

// x + round(x * k / 65536) for the 16-bit x and the factor k - 65536 in nk.
__attribute__((target("avx2"))) inline __m256i PlusRoundedProduct(__m256i x, __m256i nk) {
  __m256i hi = _mm256_mulhi_epi16(x, nk);
  __m256i carry = _mm256_srli_epi16(_mm256_mullo_epi16(x, nk), 15);
  return _mm256_add_epi16(x, _mm256_add_epi16(hi, carry));
}

// Blue, green and red of 8 pixels per half in 16-bit lanes, from Y, Cb, Cr widened.
__attribute__((target("avx2"))) inline void ConvertLanes(__m256i y, __m256i cb, __m256i cr, __m256i* pb, __m256i* pg,
                                                         __m256i* pr) {
  const __m256i c255 = _mm256_set1_epi16(255);
  __m256i xb = _mm256_sub_epi16(_mm256_add_epi16(cb, cb), c255);
  __m256i xr = _mm256_sub_epi16(_mm256_add_epi16(cr, cr), c255);
  *pb = _mm256_add_epi16(y, PlusRoundedProduct(xb, _mm256_set1_epi16(58065 - 65536)));
  *pr = _mm256_add_epi16(y, PlusRoundedProduct(xr, _mm256_set1_epi16(45941 - 65536)));
  const __m256i kg = _mm256_set1_epi32((int32_t)((uint32_t)(uint16_t)-23401 << 16 | (uint16_t)-11277));
  const __m256i round = _mm256_set1_epi32(32768);
  __m256i glo = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(xb, xr), kg), round), 16);
  __m256i ghi = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(xb, xr), kg), round), 16);
  *pg = _mm256_add_epi16(y, _mm256_packs_epi32(glo, ghi));
}

// Converts the row's pixels in blocks of 32 and returns how many it converted.
__attribute__((target("avx2"))) ULONG YCbCrRowToBGRAvx2(const BYTE* pbIn, PBYTE pbOut, ULONG cx) {
  const YCCMASKS& m = g_yccmasks;
  const __m256i zero = _mm256_setzero_si256();
  ULONG x = 0;
  for (; x + 32 <= cx; x += 32, pbIn += 96, pbOut += 96) {
    __m256i in[3] = {LoadHalves(pbIn), LoadHalves(pbIn + 16), LoadHalves(pbIn + 32)};
    __m256i comp[3];
    for (int c = 0; c < 3; c++)
      comp[c] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(in[0], Mask(m.abGather[c][0])),
                                                _mm256_shuffle_epi8(in[1], Mask(m.abGather[c][1]))),
                                _mm256_shuffle_epi8(in[2], Mask(m.abGather[c][2])));
    __m256i blo, glo, rlo, bhi, ghi, rhi;
    ConvertLanes(_mm256_unpacklo_epi8(comp[0], zero), _mm256_unpacklo_epi8(comp[1], zero),
                 _mm256_unpacklo_epi8(comp[2], zero), &blo, &glo, &rlo);
    ConvertLanes(_mm256_unpackhi_epi8(comp[0], zero), _mm256_unpackhi_epi8(comp[1], zero),
                 _mm256_unpackhi_epi8(comp[2], zero), &bhi, &ghi, &rhi);
    __m256i out[3] = {_mm256_packus_epi16(blo, bhi), _mm256_packus_epi16(glo, ghi), _mm256_packus_epi16(rlo, rhi)};
    for (int k = 0; k < 3; k++)
      StoreHalves(pbOut + 16 * k, _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(out[0], Mask(m.abScatter[k][0])),
                                                                  _mm256_shuffle_epi8(out[1], Mask(m.abScatter[k][1]))),
                                                  _mm256_shuffle_epi8(out[2], Mask(m.abScatter[k][2]))));
  }
  return x;
}
#else
#define OGLE_YCC_AVX2 0
#endif

}  // namespace

// ---- Conversions -----------------------------------------------------------------------

void BGRToYCbCr(PBYTE pbPixels, ULONG cx, ULONG cy) {
  // Per-byte products of the JFIF factors, rounding constants folded into the blue ones.
  int32_t aYR[256], aYG[256], aYB[256], aCbR[256], aCbG[256], aCbB[256], aCrR[256], aCrG[256], aCrB[256];
  for (int32_t i = 0; i < 256; i++) {
    aYR[i] = 19595 * i;
    aYG[i] = 38470 * i;
    aYB[i] = 7471 * i + 32768;
    aCbR[i] = -11059 * i;
    aCbG[i] = -21709 * i;
    aCbB[i] = 32768 * i + 8421376;
    aCrR[i] = 32768 * i + 8421376;
    aCrG[i] = -27439 * i;
    aCrB[i] = -5329 * i;
  }
  size_t cbRow = ImageStride(cx, 24);
  for (ULONG row = 0; row < cy; row++) {
    BYTE* pb = pbPixels + row * cbRow;
    for (ULONG x = 0; x < cx; x++, pb += 3) {
      int b = pb[0], g = pb[1], r = pb[2];
      pb[0] = (BYTE)((aYR[r] + aYG[g] + aYB[b]) >> 16);
      // Pure blue (Cb) and pure red (Cr) reach 256 with these factors: held at 255.
      int32_t cb = (aCbR[r] + aCbG[g] + aCbB[b]) >> 16;
      int32_t cr = (aCrR[r] + aCrG[g] + aCrB[b]) >> 16;
      pb[1] = (BYTE)(cb > 255 ? 255 : cb);
      pb[2] = (BYTE)(cr > 255 ? 255 : cr);
    }
  }
}

void YCbCrRowToBGRScalar(const BYTE* pbIn, PBYTE pbOut, ULONG cx) {
  const YCBCRTABLES& t = g_ycctables;
  for (ULONG x = 0; x < cx; x++, pbIn += 3, pbOut += 3) {
    int32_t y = pbIn[0], cb = pbIn[1], cr = pbIn[2];
    pbOut[0] = ClampByte(y + t.aCbB[cb]);
    pbOut[1] = ClampByte(y + ((t.aCbG[cb] + t.aCrG[cr]) >> 16));
    pbOut[2] = ClampByte(y + t.aCrR[cr]);
  }
}

void YCbCrRowToBGR(const BYTE* pbIn, PBYTE pbOut, ULONG cx) {
  ULONG cDone = 0;
#if OGLE_YCC_AVX2
  static const bool fAvx2 = __builtin_cpu_supports("avx2");
  if (fAvx2) cDone = YCbCrRowToBGRAvx2(pbIn, pbOut, cx);
#endif
  YCbCrRowToBGRScalar(pbIn + 3 * (size_t)cDone, pbOut + 3 * (size_t)cDone, cx - cDone);
}

void YCbCrToBGR(PBYTE pbPixels, ULONG cx, ULONG cy) {
  size_t cbRow = ImageStride(cx, 24);
  for (ULONG row = 0; row < cy; row++) {
    PBYTE pb = pbPixels + row * cbRow;
    YCbCrRowToBGR(pb, pb, cx);
  }
}

// ---- Quantiser -------------------------------------------------------------------------

PBYTE QuantizeImage(ImageRecord* pimg) {
  ULONG cx = pimg->bmi.hdr.cx, cy = pimg->bmi.hdr.cy;
  if (!pimg->pbBits || pimg->bmi.hdr.cBitCount != 24 || cx == 0 || cy == 0) return NULL;
  QUANTWORK* pq = MakeQuantWork(cx, cy);
  if (!pq) return NULL;
  if (pimg->ulColorSpace == COLORSPACE_RGB) {
    Report(pimg, MSG_PROGRESS_CONVERTING);
    BGRToYCbCr(pimg->pbBits, cx, cy);
  }
  Report(pimg, MSG_PROGRESS_ANALYZING);
  BuildHistogram(pq, pimg->pbBits, cx, cy);
  MedianCut(pq);
  ComputeColors(pq);
  memset(pq->pHist, 0, HIST_CELLS * sizeof(uint16_t));

  Report(pimg, MSG_PROGRESS_QUANTIZING);
  if (!MapPixels(pq, pimg)) {
    FreeQuantWork(pq);
    return NULL;
  }

  Report(pimg, MSG_PROGRESS_CONVERTING);
  RGB2* argb = pimg->bmi.argbColor;
  for (int i = 0; i < pq->cColors; i++) {
    argb[i].bBlue = pq->abColor[i][0];
    argb[i].bGreen = pq->abColor[i][1];
    argb[i].bRed = pq->abColor[i][2];
  }
  // Only the chosen entries are converted; the later ones keep what they held.
  YCbCrToBGR((PBYTE)argb, 1, (ULONG)pq->cColors);

  PBYTE pbOld = pimg->pbBits;
  pimg->pbBits = pq->pbOut;
  pimg->bmi.hdr.cBitCount = 8;
  pq->pbOut = NULL;
  FreeQuantWork(pq);
  return pbOld;
}

// ---- Colour-table analysis -----------------------------------------------------------

ULONG AnalyzeColorTable(RGB2* argbColor, ULONG* aulColorUse, PBYTE pbPixels, ULONG cx, ULONG cy) {
  size_t cbRow = ImageStride(cx, 8);
  for (int i = 0; i < 256; i++) aulColorUse[i] = 0;
  for (ULONG row = 0; row < cy; row++) {
    const BYTE* pb = pbPixels + row * cbRow;
    for (ULONG x = 0; x < cx; x++) aulColorUse[pb[x]]++;
  }

  // Entries equal in all four bytes are merged into the highest-numbered one in use.
  int aiMerged[256];
  for (int i = 0; i < 256; i++) aiMerged[i] = i;
  for (int i = 255; i >= 1; i--) {
    if (aulColorUse[i] == 0) continue;
    for (int j = i - 1; j >= 0; j--)
      if (memcmp(&argbColor[j], &argbColor[i], sizeof(RGB2)) == 0) {
        aulColorUse[i] += aulColorUse[j];
        aulColorUse[j] = 0;
        aiMerged[j] = i;
      }
  }

  // Heap sort on a min-heap of the counts: decreasing use.
  COLORSLOT a[256];
  for (int i = 0; i < 256; i++) a[i] = COLORSLOT{aulColorUse[i], argbColor[i], i};
  for (int p = 127; p >= 0; p--) SiftDownSlots(a, p, 256);
  for (int end = 255; end >= 1; end--) {
    COLORSLOT t = a[0];
    a[0] = a[end];
    a[end] = t;
    SiftDownSlots(a, 0, end);
  }

  BYTE abNew[256];
  ULONG cUsed = 0;
  int aiPos[256];
  for (int s = 0; s < 256; s++) {
    argbColor[s] = a[s].rgb;
    aulColorUse[s] = a[s].cUse;
    aiPos[a[s].iOld] = s;
    if (a[s].cUse) cUsed++;
  }
  for (int o = 0; o < 256; o++) abNew[o] = (BYTE)aiPos[aiMerged[o]];
  for (ULONG row = 0; row < cy; row++) {
    BYTE* pb = pbPixels + row * cbRow;
    for (ULONG x = 0; x < cx; x++) pb[x] = abNew[pb[x]];
  }
  return cUsed;
}

ULONG AnalyzeColors(RGB2* argbColor, PBYTE pbPixels, ULONG cx, ULONG cy) {
  // The use counts follow the colour table in the record.
  constexpr size_t cbFromTable = offsetof(ImageRecord, aulColorUse) - offsetof(ImageRecord, bmi.argbColor);
  ULONG* aulColorUse = (ULONG*)((char*)argbColor + cbFromTable);
  return AnalyzeColorTable(argbColor, aulColorUse, pbPixels, cx, cy);
}

// ---- Distinct colours ------------------------------------------------------------------

ULONG CountTrueColors(PBYTE pbValues, ULONG n) {
  if (n <= 1) return n;
  SortValuesDescending(pbValues, n, 2);
  ULONG c = 1;
  for (ULONG i = 1; i < n; i++)
    if (memcmp(pbValues + 3 * (size_t)(i - 1), pbValues + 3 * (size_t)i, 3) != 0) c++;
  return c;
}
