// The true-colour adjustment in 64-byte vectors: 64 pixels are split into their blue,
// green and red bytes, moved by the saturation step in 16-bit lanes, looked up in the
// channel tables by byte permutes and put back together.
#include "viewer/image/adjustvec.h"

// GCC 12's intrinsics start some results from a self-initialised "undefined" vector,
// which its uninitialised-use warnings report wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#define OGLE_VECTOR __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace {

// Permute indices: the split of 192 interleaved bytes into channel c (two steps), and
// their joining back into output vector k (a two-source step and a masked third).
struct VECINDEX {
  BYTE abSplit1[3][64], abSplit2[3][64];
  BYTE abJoin[3][64], abJoinThird[3][64];
  unsigned long long aullThird[3];
};

VECINDEX MakeIndex() {
  VECINDEX vi = {};
  for (int c = 0; c < 3; c++) {
    for (int i = 0; i < 64; i++) {
      int iSrc = 3 * i + c;
      vi.abSplit1[c][i] = (BYTE)(iSrc < 128 ? iSrc : 0);
      vi.abSplit2[c][i] = (BYTE)(iSrc < 128 ? i : 64 + iSrc - 128);
    }
  }
  for (int k = 0; k < 3; k++) {
    for (int j = 0; j < 64; j++) {
      int p = 64 * k + j, iPixel = p / 3, iChannel = p % 3;
      vi.abJoin[k][j] = (BYTE)(iChannel == 1 ? 64 + iPixel : iPixel);
      vi.abJoinThird[k][j] = (BYTE)iPixel;
      if (iChannel == 2) vi.aullThird[k] |= 1ull << j;
    }
  }
  return vi;
}

const VECINDEX vecindex = MakeIndex();

OGLE_VECTOR __m512i Load(const BYTE* pb) { return _mm512_loadu_si512((const void*)pb); }

// Channel c of 64 pixels from their three vectors.
OGLE_VECTOR __m512i SplitChannel(__m512i v0, __m512i v1, __m512i v2, int c) {
  __m512i t = _mm512_permutex2var_epi8(v0, Load(vecindex.abSplit1[c]), v1);
  return _mm512_permutex2var_epi8(t, Load(vecindex.abSplit2[c]), v2);
}

// Output vector k of the interleaved bytes from the three channels.
OGLE_VECTOR __m512i JoinChannels(__m512i b, __m512i g, __m512i r, int k) {
  __m512i t = _mm512_permutex2var_epi8(b, Load(vecindex.abJoin[k]), g);
  return _mm512_mask_permutexvar_epi8(t, vecindex.aullThird[k], Load(vecindex.abJoinThird[k]), r);
}

// The 256-byte table's entry for each byte.
OGLE_VECTOR __m512i LookUp(__m512i x, const BYTE* pbTable) {
  __m512i lo = _mm512_permutex2var_epi8(Load(pbTable), x, Load(pbTable + 64));
  __m512i hi = _mm512_permutex2var_epi8(Load(pbTable + 128), x, Load(pbTable + 192));
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), lo, hi);
}

// The luminance of 32 pixels in 16-bit lanes from their channels in 16-bit lanes:
// (22938 r + 36045 g + 6554 b + 32768) >> 16, computed as
// ((22938 r - 29491 g + 6554 b + 128 * 256) >> 16) + g with signed 16-bit pair products.
OGLE_VECTOR __m512i Luminance16(__m512i b, __m512i g, __m512i r) {
  const __m512i mRedGreen = _mm512_set1_epi32((int)((ULONG)(USHORT)-29491 << 16 | 22938));
  const __m512i mBlueRound = _mm512_set1_epi32((int)(256u << 16 | 6554));
  const __m512i w128 = _mm512_set1_epi16(128);
  __m512i lo = _mm512_add_epi32(_mm512_madd_epi16(_mm512_unpacklo_epi16(r, g), mRedGreen),
                                _mm512_madd_epi16(_mm512_unpacklo_epi16(b, w128), mBlueRound));
  __m512i hi = _mm512_add_epi32(_mm512_madd_epi16(_mm512_unpackhi_epi16(r, g), mRedGreen),
                                _mm512_madd_epi16(_mm512_unpackhi_epi16(b, w128), mBlueRound));
  return _mm512_add_epi16(_mm512_packs_epi32(_mm512_srai_epi32(lo, 16), _mm512_srai_epi32(hi, 16)), g);
}

// x + (x - y) * s / 100, truncating towards zero, in 16-bit lanes: |(x - y) * s| <= 25500,
// where ((n * 5243) >> 19) - (n >> 15) is n / 100 exactly. Not yet clamped.
OGLE_VECTOR __m512i Saturate16(__m512i x, __m512i y, __m512i s) {
  __m512i n = _mm512_mullo_epi16(_mm512_sub_epi16(x, y), s);
  __m512i q = _mm512_srai_epi16(_mm512_mulhi_epi16(n, _mm512_set1_epi16(5243)), 3);
  return _mm512_add_epi16(x, _mm512_sub_epi16(q, _mm512_srai_epi16(n, 15)));
}

// The saturation step of 64 pixels. The channels are widened to 16-bit lanes within each
// 128-bit lane (low and high eight bytes), so that the saturating pack that clamps the
// results to 0..255 also puts them back in order.
OGLE_VECTOR void SaturateBlock(__m512i* pb, __m512i* pg, __m512i* pr, __m512i s) {
  const __m512i zero = _mm512_setzero_si512();
  __m512i bLo = _mm512_unpacklo_epi8(*pb, zero), bHi = _mm512_unpackhi_epi8(*pb, zero);
  __m512i gLo = _mm512_unpacklo_epi8(*pg, zero), gHi = _mm512_unpackhi_epi8(*pg, zero);
  __m512i rLo = _mm512_unpacklo_epi8(*pr, zero), rHi = _mm512_unpackhi_epi8(*pr, zero);
  __m512i yLo = Luminance16(bLo, gLo, rLo), yHi = Luminance16(bHi, gHi, rHi);
  *pb = _mm512_packus_epi16(Saturate16(bLo, yLo, s), Saturate16(bHi, yHi, s));
  *pg = _mm512_packus_epi16(Saturate16(gLo, yLo, s), Saturate16(gHi, yHi, s));
  *pr = _mm512_packus_epi16(Saturate16(rLo, yLo, s), Saturate16(rHi, yHi, s));
}

}  // namespace

BOOL AdjustVectorAvailable() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi");
}

OGLE_VECTOR void AdjustBlocksVector(const BYTE* pbSrc, PBYTE pbDst, ULONG cBlocks, const BYTE* const* apbTable,
                                    LONG lSaturation) {
  __m512i s = _mm512_set1_epi16((short)lSaturation);
  for (ULONG i = 0; i < cBlocks; i++, pbSrc += 192, pbDst += 192) {
    __m512i v0 = Load(pbSrc), v1 = Load(pbSrc + 64), v2 = Load(pbSrc + 128);
    __m512i b = SplitChannel(v0, v1, v2, 0), g = SplitChannel(v0, v1, v2, 1), r = SplitChannel(v0, v1, v2, 2);
    if (lSaturation) SaturateBlock(&b, &g, &r, s);
    b = LookUp(b, apbTable[0]);
    g = LookUp(g, apbTable[1]);
    r = LookUp(r, apbTable[2]);
    _mm512_storeu_si512((void*)pbDst, JoinChannels(b, g, r, 0));
    _mm512_storeu_si512((void*)(pbDst + 64), JoinChannels(b, g, r, 1));
    _mm512_storeu_si512((void*)(pbDst + 128), JoinChannels(b, g, r, 2));
  }
}
