// ReadBMP: the reader of device-independent bitmaps: OS/2 1.x and 2.x and Windows files,
// OS/2 bitmap arrays (first element: bitmap, icon or pointer), uncompressed 1, 4, 8 and
// 24 bits per pixel, RLE4, RLE8, RLE24 and one-dimensional modified Huffman (T.4) data.
#include "viewer/image/imagerec.h"
#include "viewer/image/messages.h"

#include <cstdlib>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// Compression values of the information header.
enum : ULONG {
  BCA_UNCOMP = 0,
  BCA_RLE8 = 1,
  BCA_RLE4 = 2,
  BCA_HUFFMAN1D = 3,
  BCA_RLE24 = 4,
};

constexpr ULONG CB_FILEHEADER = 14;
constexpr ULONG CB_INFO_MAX = 64;     // bytes of the information header that are read
constexpr ULONG CB_INFO_1X = 12;      // the OS/2 1.x header, 16-bit sizes
constexpr ULONG CB_INFO_2X_MIN = 16;  // size, width, height, planes, bits of the 2.x layout
constexpr ULONG CB_READBUFFER_DEFAULT = 32768;

inline ULONG GetUShort(const BYTE* pb) { return (ULONG)pb[0] | ((ULONG)pb[1] << 8); }
inline ULONG GetULong(const BYTE* pb) {
  return (ULONG)pb[0] | ((ULONG)pb[1] << 8) | ((ULONG)pb[2] << 16) | ((ULONG)pb[3] << 24);
}

// The error id for a read of a fixed-size part that came back short.
ULONG ShortReadError(FILE* hf) { return ferror(hf) ? MSG_FILE_READ_ERROR : MSG_UNEXPECTED_EOF; }

// Reads exactly cb bytes; 0, 1006 (read error) or 1008 (short).
ULONG ReadFixed(FILE* hf, void* pv, size_t cb) {
  if (fread(pv, 1, cb, hf) == cb) return 0;
  return ShortReadError(hf);
}

// What the headers say about the bitmap to read.
struct BMPHEADER {
  ULONG cbInfo;   // information-header size as given
  ULONG offBits;  // pixel data offset from the file start
  ULONG cx, cy;
  ULONG cBits;  // bits per pixel
  ULONG ulCompression;
  ULONG cclrUsed;  // colours-used count of a 2.x header, 0 = all
};

// Buffered byte input over the file, cbReadBuffer bytes at a time. ulError is set to 1006
// or 1008 when the data runs out.
struct BMPINPUT {
  FILE* hf;
  PBYTE pbBuf;
  size_t cbBuf;
  size_t cbHave;
  size_t ib;
  ULONG ulError;
  RLELOOP loop;  // the run-length loops to use
};

bool FillInput(BMPINPUT* pin) {
  if (pin->ulError) return false;
  pin->cbHave = fread(pin->pbBuf, 1, pin->cbBuf, pin->hf);
  pin->ib = 0;
  if (pin->cbHave == 0) {
    pin->ulError = ShortReadError(pin->hf);
    return false;
  }
  return true;
}

// The next byte into *pb; false when the data has run out.
inline bool GetByte(BMPINPUT* pin, BYTE* pb) {
  if (pin->ib >= pin->cbHave && !FillInput(pin)) return false;
  *pb = pin->pbBuf[pin->ib++];
  return true;
}

// Reading the headers ---------------------------------------------------------------

// Steps over the array header and, for a colour icon or pointer, the monochrome mask in
// front of the colour image; leaves ab (32 bytes) holding the chosen file header at
// offset 14 and its information-header size at 28.
ULONG ReadArrayHeader(ImageRecord* pimg, BYTE* ab) {
  if (fseek(pimg->hf, 0, SEEK_SET) != 0) return MSG_FILE_READ_ERROR;
  ULONG ulError = ReadFixed(pimg->hf, ab, 32);
  if (ulError) return ulError;
  const BYTE* pbType = ab + CB_FILEHEADER;
  bool fColor = false;
  if (!memcmp(pbType, "BM", 2))
    pimg->ulFormat = FORMAT_BITMAP;
  else if (!memcmp(pbType, "IC", 2))
    pimg->ulFormat = FORMAT_ICON;
  else if (!memcmp(pbType, "PT", 2))
    pimg->ulFormat = FORMAT_POINTER;
  else if (!memcmp(pbType, "CI", 2))
    pimg->ulFormat = FORMAT_ICON, fColor = true;
  else if (!memcmp(pbType, "CP", 2))
    pimg->ulFormat = FORMAT_POINTER, fColor = true;
  else
    return MSG_UNRECOGNIZED_FORMAT;
  if (fColor) {
    // Mask: rest of its 12-byte header and two 3-byte colours, then the colour
    // image's file header and information-header size.
    BYTE abNext[32];
    ulError = ReadFixed(pimg->hf, abNext, sizeof abNext);
    if (ulError) return ulError;
    memcpy(ab + CB_FILEHEADER, abNext + 14, 18);
  }
  return 0;
}

// Reads the file header(s) and the information header into *ph; the file is left at the
// start of the colour table.
ULONG ReadHeaders(ImageRecord* pimg, BMPHEADER* ph) {
  BYTE ab[32];
  ULONG ulError = ReadFixed(pimg->hf, ab, 18);
  if (ulError) return ulError;
  pimg->ulFormat = FORMAT_BITMAP;
  const BYTE* pbFile = ab;  // the file header in use
  if (!memcmp(ab, "BA", 2)) {
    ulError = ReadArrayHeader(pimg, ab);
    if (ulError) return ulError;
    pbFile = ab + CB_FILEHEADER;
  } else if (memcmp(ab, "BM", 2)) {
    return MSG_UNRECOGNIZED_FORMAT;
  }
  ph->offBits = GetULong(pbFile + 10);
  ph->cbInfo = GetULong(pbFile + 14);

  // A header too small to hold the sizes and the bit count of its own layout.
  if (ph->cbInfo < CB_INFO_1X || (ph->cbInfo > CB_INFO_1X && ph->cbInfo < CB_INFO_2X_MIN)) return MSG_DATA_INTEGRITY;
  BYTE abInfo[CB_INFO_MAX] = {};
  ULONG cbRead = (ph->cbInfo < CB_INFO_MAX ? ph->cbInfo : CB_INFO_MAX) - 4;
  ulError = ReadFixed(pimg->hf, abInfo + 4, cbRead);
  if (ulError) return ulError;
  if (ph->cbInfo > CB_INFO_MAX && fseek(pimg->hf, (long)(ph->cbInfo - CB_INFO_MAX), SEEK_CUR) != 0)
    return MSG_FILE_READ_ERROR;
  if (ph->cbInfo <= CB_INFO_1X) {
    ph->cx = GetUShort(abInfo + 4);
    ph->cy = GetUShort(abInfo + 6);
    ph->cBits = GetUShort(abInfo + 10);
    ph->ulCompression = BCA_UNCOMP;
    ph->cclrUsed = 0;
  } else {
    ph->cx = GetULong(abInfo + 4);
    ph->cy = GetULong(abInfo + 8);
    ph->cBits = GetUShort(abInfo + 14);
    ph->ulCompression = GetULong(abInfo + 16);
    ph->cclrUsed = GetULong(abInfo + 32);
  }
  return 0;
}

// Bit depth and compression must fit together: 1010 or 1009 otherwise.
ULONG CheckEncoding(const BMPHEADER* ph) {
  if (ph->cBits != 1 && ph->cBits != 4 && ph->cBits != 8 && ph->cBits != 24) return MSG_DATA_INTEGRITY;
  switch (ph->ulCompression) {
    case BCA_UNCOMP: return 0;
    case BCA_RLE8: return ph->cBits == 8 ? 0u : (ULONG)MSG_DATA_INTEGRITY;
    case BCA_RLE4: return ph->cBits == 4 ? 0u : (ULONG)MSG_DATA_INTEGRITY;
    case BCA_HUFFMAN1D: return ph->cBits == 1 ? 0u : (ULONG)MSG_DATA_INTEGRITY;
    case BCA_RLE24: return ph->cBits == 24 ? 0u : (ULONG)MSG_DATA_INTEGRITY;
    default: return MSG_UNKNOWN_COMPRESSION;
  }
}

// Reads the colour table into the record. The table has 2^bits entries, fewer when a 2.x
// header gives a smaller colours-used count or when the pixel data starts earlier; the
// entries not in the file stay black. Fax data gets white for index 0 (white runs) and
// black for index 1.
ULONG ReadColorTable(ImageRecord* pimg, const BMPHEADER* ph) {
  RGB2* argb = pimg->bmi.argbColor;
  if (ph->ulCompression == BCA_HUFFMAN1D) {
    argb[0] = RGB2{255, 255, 255, 0};
    argb[1] = RGB2{0, 0, 0, 0};
    return 0;
  }
  if (ph->cBits > 8) return 0;
  ULONG cbEntry = ph->cbInfo <= CB_INFO_1X ? 3 : 4;
  ULONG cEntries = 1u << ph->cBits;
  if (ph->cclrUsed != 0 && ph->cclrUsed < cEntries) cEntries = ph->cclrUsed;
  long offTable = ftell(pimg->hf);
  if (offTable >= 0 && (uint64_t)ph->offBits >= (uint64_t)offTable) {
    uint64_t cRoom = ((uint64_t)ph->offBits - (uint64_t)offTable) / cbEntry;
    if (cRoom < cEntries) cEntries = (ULONG)cRoom;
  }
  BYTE ab[256 * 4];
  ULONG ulError = ReadFixed(pimg->hf, ab, (size_t)cEntries * cbEntry);
  if (ulError) return ulError;
  for (ULONG i = 0; i < cEntries; i++) {
    const BYTE* pb = ab + i * cbEntry;
    argb[i].bBlue = pb[0];
    argb[i].bGreen = pb[1];
    argb[i].bRed = pb[2];
    argb[i].fcOptions = cbEntry == 4 ? pb[3] : 0;
  }
  return 0;
}

// Uncompressed data -----------------------------------------------------------------

// 8 and 24 bits: the file rows are the record's rows; read straight into pbBits, in
// sixteenths rounded up to 4096 bytes when progress is reported.
// Reads up to cb bytes into pbBits at ib; what is not read is cleared. Returns the bytes
// read.
size_t ReadOrClear(ImageRecord* pimg, size_t ib, size_t cb, size_t cbTotal) {
  size_t cbRead = fread(pimg->pbBits + ib, 1, cb, pimg->hf);
  if (cbRead != cb) memset(pimg->pbBits + ib + cbRead, 0, cbTotal - ib - cbRead);
  return cbRead;
}

// pbBits is not cleared first: every byte comes from the file, and when the reading
// stops early (a short read, a cancellation) the rest is cleared.
ULONG ReadDirect(ImageRecord* pimg, size_t cbTotal) {
  if (!pimg->pfnProgress) return ReadOrClear(pimg, 0, cbTotal, cbTotal) == cbTotal ? 0 : ShortReadError(pimg->hf);
  size_t cbChunk = ((cbTotal + 15) / 16 + 4095) & ~(size_t)4095;
  size_t cbDone = 0;
  while (cbDone < cbTotal) {
    size_t cb = cbTotal - cbDone < cbChunk ? cbTotal - cbDone : cbChunk;
    if (ReadOrClear(pimg, cbDone, cb, cbTotal) != cb) return ShortReadError(pimg->hf);
    cbDone += cb;
    if (pimg->pfnProgress((ULONG)cbDone, (ULONG)cbTotal, MSG_PROGRESS_READING)) {
      memset(pimg->pbBits + cbDone, 0, cbTotal - cbDone);
      return IMG_CANCELLED;
    }
  }
  return 0;
}

// Whether the row count growing from cRowsBefore to cRows is reported: every 16th row, when
// there is a progress callback.
inline bool RowReportDue(const ImageRecord* pimg, ULONG cRowsBefore, ULONG cRows) {
  return pimg->pfnProgress && cRowsBefore / 16 != cRows / 16;
}

// Reports a grown row count when it is due; true when the callback asks to stop.
inline bool ReportRows(ImageRecord* pimg, ULONG cRowsBefore, ULONG cRows) {
  if (!RowReportDue(pimg, cRowsBefore, cRows)) return false;
  return pimg->pfnProgress(cRows, pimg->bmi.hdr.cy, MSG_PROGRESS_DECODING) != 0;
}

// 1 and 4 bits: every output byte of a row (padding included) gets one pixel, taken from
// the most significant bits of the file's row downward.
ULONG UnpackRows(ImageRecord* pimg, BMPINPUT* pin, ULONG cBits) {
  ULONG cx = pimg->bmi.hdr.cx, cy = pimg->bmi.hdr.cy;
  size_t cbOutRow = ImageStride(cx, 8);
  size_t cbInRow = (size_t)((((uint64_t)cx * cBits + 31) / 8) & ~(uint64_t)3);
  ULONG cPerByte = 8 / cBits;
  BYTE bMask = (BYTE)((1u << cBits) - 1);
  for (ULONG y = 0; y < cy; y++) {
    PBYTE pbOut = pimg->pbBits + (size_t)y * cbOutRow;
    size_t ibOut = 0;
    for (size_t ibIn = 0; ibIn < cbInRow; ibIn++) {
      BYTE b;
      if (!GetByte(pin, &b)) return pin->ulError;
      for (ULONG k = 0; k < cPerByte && ibOut < cbOutRow; k++)
        pbOut[ibOut++] = (BYTE)((b >> (8 - cBits * (k + 1))) & bMask);
    }
    if (ReportRows(pimg, y, y + 1)) return IMG_CANCELLED;
  }
  return 0;
}

// Run-length data -------------------------------------------------------------------

// The input of run-length decoding is the read buffer seen as a cursor: before each unit
// that is not decoded by the fast loop the buffer is topped up so that it holds at least
// CB_UNIT_MAX bytes (the largest unit: a count, an escape, 255 literal pixels of RLE24
// and the padding), or everything the file has left. Every unit therefore lies whole in
// the buffer, and one comparison per unit decides whether its data is there.
constexpr size_t CB_UNIT_MAX = 2 + 3 * 255 + 1;

// Bytes of the read buffer from the cursor on. Moves what is left to the front of the
// buffer and reads behind it while fewer than CB_UNIT_MAX bytes are in hand and the file
// has more; pin->ulError tells once it has none.
size_t TopUpInput(BMPINPUT* pin) {
  size_t cbLeft = pin->cbHave - pin->ib;
  if (cbLeft >= CB_UNIT_MAX || pin->ulError) return cbLeft;
  memmove(pin->pbBuf, pin->pbBuf + pin->ib, cbLeft);
  pin->ib = 0;
  while (cbLeft < CB_UNIT_MAX) {
    size_t cbRead = fread(pin->pbBuf + cbLeft, 1, pin->cbBuf, pin->hf);
    if (cbRead == 0) {
      pin->ulError = ShortReadError(pin->hf);
      break;
    }
    cbLeft += cbRead;
  }
  pin->cbHave = cbLeft;
  return cbLeft;
}

// Where run-length decoding writes: column x of row y, pbRow pointing at that row (at the
// end of pbBits once y has reached cy). Pixels beyond the row's width are dropped; x and
// y stop growing at cx and cy, so no count can wrap.
struct RLESTATE {
  ImageRecord* pimg;
  BMPINPUT* pin;
  ULONG ulComp;
  ULONG cx, cy;
  size_t cbRow;
  ULONG cbPixel;  // 1, or 3 for RLE24
  PBYTE pbRow;
  ULONG x, y;
  ULONG yPause;     // the fast loops leave at the end of line that would enter this row
  ULONG cLongRuns;  // runs of more than 64 pixels the block loop has written,
  ULONG cLiterals;  // and literals
  PBYTE pbMarks;    // the chunk loop's start marks by column, and the values of the runs
  PBYTE pbValues;   // that start (DecodeRLE8Chunks)
};

inline void Advance(ULONG* pul, ULONG ulBy, ULONG ulLimit) { *pul = ulLimit - *pul <= ulBy ? ulLimit : *pul + ulBy; }

// The offset in pbBits of the write position.
size_t RLEOffset(const RLESTATE* ps) {
  size_t ibRow = (size_t)(ps->pbRow - ps->pimg->pbBits);
  return ps->y >= ps->cy ? ibRow : ibRow + (size_t)ps->x * ps->cbPixel;
}

// An end of line or a delta: moves the position to column x of row y (x <= cx, y <= cy,
// not before the position), clears what it skips and reports the rows.
ULONG MoveRLE(RLESTATE* ps, ULONG x, ULONG y) {
  size_t ibFrom = RLEOffset(ps);
  ULONG yBefore = ps->y;
  ps->pbRow += (size_t)(y - yBefore) * ps->cbRow;
  ps->x = x;
  ps->y = y;
  size_t ibTo = RLEOffset(ps);
  if (ibTo > ibFrom) memset(ps->pimg->pbBits + ibFrom, 0, ibTo - ibFrom);
  return ReportRows(ps->pimg, yBefore, y) ? (ULONG)IMG_CANCELLED : 0u;
}

// A run of n pixels with the value bytes pb (RLE8 one index, RLE4 two alternating
// nibbles, RLE24 one 3-byte pixel), clipped at the row's end.
void PutRun(RLESTATE* ps, ULONG n, const BYTE* pb) {
  ULONG c = n < ps->cx - ps->x ? n : ps->cx - ps->x;
  PBYTE pbOut = ps->pbRow + (size_t)ps->x * ps->cbPixel;
  if (ps->ulComp == BCA_RLE8) {
    memset(pbOut, pb[0], c);
  } else if (ps->ulComp == BCA_RLE4) {
    for (ULONG i = 0; i < c; i++) pbOut[i] = (BYTE)(i & 1 ? pb[0] & 15 : pb[0] >> 4);
  } else {
    for (ULONG i = 0; i < c; i++) memcpy(pbOut + 3 * i, pb, 3);
  }
  ps->x += c;
}

// The first n literal pixels of the data pb, clipped at the row's end.
void PutLiteral(RLESTATE* ps, ULONG n, const BYTE* pb) {
  ULONG c = n < ps->cx - ps->x ? n : ps->cx - ps->x;
  PBYTE pbOut = ps->pbRow + (size_t)ps->x * ps->cbPixel;
  if (ps->ulComp == BCA_RLE4)
    for (ULONG i = 0; i < c; i++) pbOut[i] = (BYTE)(i & 1 ? pb[i / 2] & 15 : pb[i / 2] >> 4);
  else
    memcpy(pbOut, pb, (size_t)c * ps->cbPixel);
  ps->x += c;
}

// Pixels in cb bytes of literal data.
inline ULONG LiteralPixels(ULONG ulComp, size_t cb) {
  return (ULONG)(ulComp == BCA_RLE8 ? cb : ulComp == BCA_RLE4 ? 2 * cb : cb / 3);
}

// One unit of RLE4, RLE8 or RLE24 data: a count and a value, or 0 and an escape. Sets
// *pfEnd at the end of the bitmap. When the data ends inside a unit, the literal pixels
// that are there are written and the reason the data ended is returned.
ULONG DecodeRLEUnit(RLESTATE* ps, bool* pfEnd) {
  BMPINPUT* pin = ps->pin;
  size_t cbLeft = TopUpInput(pin);
  const BYTE* pb = pin->pbBuf + pin->ib;
  if (cbLeft < 2) return pin->ulError;
  ULONG n = pb[0], b = pb[1];
  size_t cbUnit = 2;
  if (n != 0 || b >= 3) {
    if (ps->y >= ps->cy) return MSG_DATA_OVERRUN;
    if (n != 0) {
      if (ps->ulComp == BCA_RLE24) cbUnit = 4;
      if (cbLeft < cbUnit) return pin->ulError;
      PutRun(ps, n, pb + 1);
    } else {
      size_t cbData = ps->ulComp == BCA_RLE8 ? b : ps->ulComp == BCA_RLE4 ? (b + 1) / 2 : 3 * b;
      cbUnit = 2 + cbData + (cbData & 1);
      if (cbLeft < cbUnit) {
        ULONG cAvail = LiteralPixels(ps->ulComp, cbLeft - 2);
        PutLiteral(ps, cAvail < b ? cAvail : b, pb + 2);
        return pin->ulError;
      }
      PutLiteral(ps, b, pb + 2);
    }
    pin->ib += cbUnit;
    return 0;
  }
  if (b == 1) {
    pin->ib += 2;
    *pfEnd = true;
    return 0;
  }
  ULONG x = ps->x, y = ps->y;
  if (b == 0) {
    pin->ib += 2;
    Advance(&y, 1, ps->cy);
    return MoveRLE(ps, 0, y);
  }
  if (cbLeft < 4) return pin->ulError;
  pin->ib += 4;
  Advance(&x, pb[2], ps->cx);
  Advance(&y, pb[3], ps->cy);
  return MoveRLE(ps, x, y);
}

// The fast loop of RLE8 and RLE4: runs, literals and ends of line straight from the read
// buffer, written in blocks of 64 pixels. A unit shorter than its blocks writes them
// whole; the bytes beyond its pixels lie ahead of the position (in the row, its padding
// or the rows above), which DecodeRLE treats as not yet written. Blocks stay inside
// pbBits: within 64 bytes of its end a unit is taken only when its blocks end before the
// end of the row, and a long run only where its four blocks fit. The loop runs while the
// buffer holds CB_FAST_READ bytes from the cursor on; deltas, the end of the bitmap,
// runs and literals that pass the row's end and the ends of line named below go to
// DecodeRLEUnit. The loop is built twice, for the base instruction set (16-byte stores)
// and for AVX2 (32-byte stores).
constexpr ULONG CX_BLOCK = 64;
// What the loop reads of one unit at most: the count, the escape and 256 bytes (four
// blocks of RLE8 literal data).
constexpr size_t CB_FAST_READ = 2 + 4 * CX_BLOCK;

typedef BYTE V16 __attribute__((vector_size(16)));
typedef BYTE V32 __attribute__((vector_size(32)));

#define RLE_INLINE inline __attribute__((always_inline))

// The 32-byte patterns of runs, by the byte of the run: RLE4 its high and low nibble
// alternately; RLE8 the byte repeated, read only where the stores are 16 bytes (with 32-byte
// stores RLE8 broadcasts the byte, StoreRunBlock).
struct RUNPATTERNS {
  BYTE ab8[256][32];
  BYTE ab4[256][32];
};

constexpr RUNPATTERNS MakeRunPatterns() {
  RUNPATTERNS t = {};
  for (int b = 0; b < 256; b++)
    for (int i = 0; i < 32; i++) {
      t.ab8[b][i] = (BYTE)b;
      t.ab4[b][i] = (BYTE)(i & 1 ? b & 15 : b >> 4);
    }
  return t;
}

alignas(32) constexpr RUNPATTERNS g_runpatterns = MakeRunPatterns();

// The loop's stores and copies go through the vector type V: V16 for the base
// instruction set, V32 for AVX2.

// 64 bytes of the run of byte b. RLE8 with 32-byte stores broadcasts the byte (one
// instruction where the pattern takes three: 5-8% less time on run-dominated files);
// RLE4, and RLE8 with 16-byte stores, where building the vector from the byte is slower,
// copy the byte's pattern.
template <bool f4, class V>
RLE_INLINE void StoreRunBlock(PBYTE pbOut, BYTE b) {
  V v;
  if constexpr (!f4 && sizeof(V) == 32)
    v = V{} + b;
  else
    memcpy(&v, (f4 ? g_runpatterns.ab4 : g_runpatterns.ab8)[b], sizeof v);
  for (size_t i = 0; i < CX_BLOCK; i += sizeof v) memcpy(pbOut + i, &v, sizeof v);
}

// A block of 64 literal pixels: 64 bytes, or the nibbles of 32 bytes, high nibble first.
template <bool f4, class V>
RLE_INLINE void CopyLiteralBlock(PBYTE pbOut, const BYTE* pbIn) {
  if (!f4) {
    for (size_t i = 0; i < CX_BLOCK; i += sizeof(V)) {
      V v;
      memcpy(&v, pbIn + i, sizeof v);
      memcpy(pbOut + i, &v, sizeof v);
    }
    return;
  }
  for (size_t k = 0; k < 2; k++, pbIn += 16, pbOut += 32) {
    V16 v;
    memcpy(&v, pbIn, sizeof v);
    V16 vHigh = v >> 4, vLow = v & 15;
    if constexpr (sizeof(V) == 32) {
      V32 vOut = __builtin_shufflevector(vHigh, vLow, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23, 8, 24, 9,
                                         25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
      memcpy(pbOut, &vOut, sizeof vOut);
    } else {
      V16 vOut0 = __builtin_shufflevector(vHigh, vLow, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
      V16 vOut1 = __builtin_shufflevector(vHigh, vLow, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
      memcpy(pbOut, &vOut0, sizeof vOut0);
      memcpy(pbOut + 16, &vOut1, sizeof vOut1);
    }
  }
}

// Whether the fast loops leave an end of line that moves to row y to DecodeRLEUnit: at the
// last row, where progress is reported and at the pause row.
inline bool EndOfLineLeftToUnits(const RLESTATE* ps, ULONG y) {
  return y >= ps->cy || y == ps->yPause || RowReportDue(ps->pimg, ps->y, y);
}

template <bool f4, class V>
RLE_INLINE void DecodeRLEFastAs(RLESTATE* ps) {
  BMPINPUT* pin = ps->pin;
  if (ps->y >= ps->cy || pin->cbHave - pin->ib < CB_FAST_READ) return;
  const BYTE *pb = pin->pbBuf + pin->ib, *pbStop = pin->pbBuf + (pin->cbHave - CB_FAST_READ);
  const PBYTE pbBitsEnd = ps->pimg->pbBits + (size_t)ps->cy * ps->cbRow;
  // A long run writes four blocks up to here.
  const BYTE* pbAnyLong = pbBitsEnd - 4 * CX_BLOCK;
  PBYTE pbOut = ps->pbRow + ps->x;
  // How far a unit's pixels may reach in the row: its end, or a block before it near the
  // end of pbBits; and up to where any run of 1 to 64 pixels, or two of them, fit (one
  // comparison of the position instead of the room left against the count).
  const BYTE *pbLimit, *pbAnyRun, *pbAnyTwoRuns;
  auto fEnterRow = [&] {
    PBYTE pbOutEnd = ps->pbRow + ps->cx;
    size_t cbAfter = (size_t)(pbBitsEnd - pbOutEnd);
    if (cbAfter < CX_BLOCK && ps->cx < CX_BLOCK) return false;
    pbLimit = cbAfter >= CX_BLOCK ? pbOutEnd : pbOutEnd - CX_BLOCK;
    pbAnyRun = pbLimit - CX_BLOCK;
    pbAnyTwoRuns = pbLimit - 2 * CX_BLOCK;
    return true;
  };
  bool fRow = fEnterRow();
  while (fRow && pb <= pbStop) {
    ULONG n = pb[0];
    BYTE b = pb[1];
    // Two short runs in a row, the commonest case, with one check of the room for both
    // (the second unit's two bytes are inside the CB_FAST_READ bytes read ahead).
    ULONG n2 = pb[2];
    if (__builtin_expect(n - 1 < CX_BLOCK && n2 - 1 < CX_BLOCK && pbOut <= pbAnyTwoRuns, 1)) {
      StoreRunBlock<f4, V>(pbOut, b);
      pbOut += n;
      StoreRunBlock<f4, V>(pbOut, pb[3]);
      pbOut += n2;
      pb += 4;
      continue;
    }
    // A run of 1 to 64 pixels.
    if (__builtin_expect(n - 1 < CX_BLOCK && (pbOut <= pbAnyRun || (ptrdiff_t)n <= pbLimit - pbOut), 1)) {
      StoreRunBlock<f4, V>(pbOut, b);
      pbOut += n;
      pb += 2;
      continue;
    }
    if (n == 0 && b >= 3 && (ptrdiff_t)b <= pbLimit - pbOut) {
      for (ULONG i = 0; i < b; i += CX_BLOCK) CopyLiteralBlock<f4, V>(pbOut + i, pb + 2 + (f4 ? i / 2 : i));
      ULONG cbData = f4 ? (b + 1u) / 2 : b;
      pbOut += b;
      pb += 2 + cbData + (cbData & 1);
      ps->cLiterals++;
      continue;
    }
    if (n != 0) {
      // A long run: four blocks whatever its length (up to 255 pixels), so that how
      // long it is is not branched on. Every block starts an even number of pixels in,
      // with the high nibble for RLE4.
      if (n <= CX_BLOCK || (ptrdiff_t)n > pbLimit - pbOut || pbOut > pbAnyLong) break;
      for (ULONG i = 0; i < 4 * CX_BLOCK; i += CX_BLOCK) StoreRunBlock<f4, V>(pbOut + i, b);
      pbOut += n;
      pb += 2;
      ps->cLongRuns++;
      continue;
    }
    if (b == 0) {
      // An end of line: the rest of the row and its padding (at most a block) are
      // cleared and the position moves to the start of the next row. The last row, a
      // row that progress is reported for, the pause row and anything longer to clear
      // are left to DecodeRLEUnit.
      PBYTE pbNext = ps->pbRow + ps->cbRow;
      ULONG y = ps->y + 1;
      if (EndOfLineLeftToUnits(ps, y) || pbNext - pbOut > (ptrdiff_t)CX_BLOCK || pbOut + CX_BLOCK > pbBitsEnd) break;
      StoreRunBlock<f4, V>(pbOut, 0);
      ps->pbRow = pbOut = pbNext;
      ps->y = y;
      pb += 2;
      fRow = fEnterRow();
      continue;
    }
    break;
  }
  ps->x = (ULONG)(pbOut - ps->pbRow);
  pin->ib = (size_t)(pb - pin->pbBuf);
}

void DecodeRLEFastBase(RLESTATE* ps) {
  if (ps->ulComp == BCA_RLE4)
    DecodeRLEFastAs<true, V16>(ps);
  else
    DecodeRLEFastAs<false, V16>(ps);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void DecodeRLEFastAvx2(RLESTATE* ps) {
  if (ps->ulComp == BCA_RLE4)
    DecodeRLEFastAs<true, V32>(ps);
  else
    DecodeRLEFastAs<false, V32>(ps);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The chunk loop of RLE8, for processors with AVX-512 (byte permutes, counts, 64-bit
// multiplies). The block loop pays for long runs among short ones in mispredicted branches
// (how long a run is decides what it writes); this loop reads a row in two passes instead:
// - the units: each run marks the column it starts in (a 1 in pbMarks) and appends its value
//   to pbValues; a literal marks each of its pixels and appends them;
// - the chunks (WriteChunks): 64 columns at a time, each column takes the value of the last
//   run started at or before it, found by counting the marks up to it. Every chunk takes the
//   same instructions, whatever the lengths of the runs in it.
// A row's marks start at pbMarks[a], a being the row's offset from a 64-byte boundary, so
// that chunks are written at whole cache lines; the marks are cleared as they are read. The
// scratch rows are made by DecodeRLE (CbChunkScratch).
#define RLE_CHUNKS_TARGET __attribute__((target("avx512f,avx512dq,avx512bw,avx512vbmi,avx512vpopcntdq,bmi2")))

// The bytes of each scratch row for rows of cx pixels: the marks reach 1084 columns past the
// row's end at most (four runs started from the last column on, and the 64-byte clear after
// them), plus the 63 of the offset; the values, and what WriteChunks reads ahead of them, less.
inline size_t CbChunkScratch(ULONG cx) { return ((size_t)cx + 1216) & ~(size_t)63; }

typedef BYTE V64B __attribute__((vector_size(64)));
typedef uint64_t V64Q __attribute__((vector_size(64)));

// Columns xa to xb (offsets in chunk space, where chunk c is pbMarks[64c...] and
// pbOut[64c...]) from the marks and the values of the runs started from xa on.
RLE_CHUNKS_TARGET RLE_INLINE void WriteChunks(PBYTE pbMarks, const BYTE* pbValues, PBYTE pbOut, size_t xa, size_t xb) {
  // For each group of 8 columns (a 64-bit lane): vGroupsBefore, the bits of the groups before
  // it in the word of marks, and vCountByte, the lane's low byte, where their count lies, for
  // each of its columns.
  static const V64Q vGroupsBefore = {0,          0xFF,         0xFFFF,         0xFFFFFF,
                                     0xFFFFFFFF, 0xFFFFFFFFFF, 0xFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF};
  static const V64B vCountByte = {0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0,
                                  0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8,
                                  8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8};
  size_t c = xa / 64, cEnd = (xb + 63) / 64;
  uint64_t mFirst = ~0ull << (xa & 63), mLast = xb & 63 ? (1ull << (xb & 63)) - 1 : ~0ull;
  // pbRun[i] is the value of the run that column i of the chunk is in when i marks are at
  // or before it: pbRun[0] the run the chunk starts in (before xa: not written).
  const BYTE* pbRun = pbValues - 1;
  for (; c < cEnd; c++) {
    __m512i vMarks = _mm512_load_si512(pbMarks + 64 * c);
    _mm512_store_si512(pbMarks + 64 * c, _mm512_setzero_si512());
    uint64_t m = _cvtmask64_u64(_mm512_test_epi8_mask(vMarks, vMarks));
    // The marks (a 0 or 1 a byte) counted up to each column of its group by one multiply,
    // plus the marks of the groups before it.
    __m512i vInGroup = _mm512_mullo_epi64(vMarks, _mm512_set1_epi64(0x0101010101010101ll));
    __m512i vBefore = _mm512_popcnt_epi64(_mm512_and_si512(_mm512_set1_epi64((long long)m), (__m512i)vGroupsBefore));
    __m512i vIndex = _mm512_add_epi8(vInGroup, _mm512_shuffle_epi8(vBefore, (__m512i)vCountByte));
    // Up to 64 marks: indexes 0 to 64, from 128 bytes of values.
    __m512i vOut = _mm512_permutex2var_epi8(_mm512_loadu_si512(pbRun), vIndex, _mm512_loadu_si512(pbRun + 64));
    uint64_t mStore = c + 1 == cEnd ? mFirst & mLast : mFirst;
    mFirst = ~0ull;
    if (__builtin_expect(mStore == ~0ull, 1))
      _mm512_storeu_si512(pbOut + 64 * c, vOut);
    else
      _mm512_mask_storeu_epi8(pbOut + 64 * c, _cvtu64_mask64(mStore), vOut);
    pbRun += __builtin_popcountll(m);
  }
}

// The chunk loop, for as many rows as the read buffer holds; its ends are the block loop's.
RLE_CHUNKS_TARGET void DecodeRLE8Chunks(RLESTATE* ps) {
  BMPINPUT* pin = ps->pin;
  if (ps->y >= ps->cy || pin->cbHave - pin->ib < CB_FAST_READ) return;
  const BYTE *pb = pin->pbBuf + pin->ib, *pbStop = pin->pbBuf + (pin->cbHave - CB_FAST_READ);
  const ULONG cx = ps->cx, cbRow = (ULONG)ps->cbRow;
  PBYTE pbValues = ps->pbValues;
  // The row's offset from a 64-byte boundary, where the bytes before the boundary are in
  // pbBits (the first row of a small buffer may start off a boundary).
  auto fnOffset = [ps] {
    size_t a = (uintptr_t)ps->pbRow & 63;
    return (size_t)(ps->pbRow - ps->pimg->pbBits) >= a ? a : 0;
  };
  size_t a = fnOffset();
  PBYTE pbMarks = ps->pbMarks + a;
  ULONG xa = ps->x, x = xa;
  size_t k = 0;
  for (;;) {
    bool fEndOfLine = false;
    while (pb <= pbStop) {
      if (x >= cx) {
        fEndOfLine = pb[0] == 0 && pb[1] == 0;
        break;
      }
      // Four runs, the commonest case, when no count among the next four units is 0 (the
      // later runs may start past the row's end; their marks are cleared below).
      uint64_t u;
      memcpy(&u, pb, 8);
      if (__builtin_expect((((u | 0xFF00FF00FF00FF00ull) - 0x0001000100010001ull) & ~u & 0x0080008000800080ull) == 0,
                           1)) {
        uint32_t ulValues = (uint32_t)_pext_u64(u, 0xFF00FF00FF00FF00ull);
        memcpy(pbValues + k, &ulValues, 4);
        pbMarks[x] = 1;
        x += (ULONG)(u & 255);
        pbMarks[x] = 1;
        x += (ULONG)(u >> 16 & 255);
        pbMarks[x] = 1;
        x += (ULONG)(u >> 32 & 255);
        pbMarks[x] = 1;
        x += (ULONG)(u >> 48 & 255);
        k += 4;
        pb += 8;
        continue;
      }
      ULONG n = pb[0], n2 = pb[2];
      // Two runs (the second may start past the row's end).
      if (__builtin_expect(n != 0 && n2 != 0, 1)) {
        pbMarks[x] = 1;
        pbValues[k] = pb[1];
        x += n;
        pbMarks[x] = 1;
        pbValues[k + 1] = pb[3];
        x += n2;
        k += 2;
        pb += 4;
        continue;
      }
      if (n != 0) {
        pbMarks[x] = 1;
        pbValues[k++] = pb[1];
        x += n;
        pb += 2;
        continue;
      }
      ULONG b = pb[1];
      if (b >= 3 && b <= cx - x) {
        // A literal inside the row: b marks, then none (64 bytes of abOnes from 64 - b on,
        // for the last 1 to 64), and its b pixels.
        static const BYTE abOnes[128] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                         1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                         1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        ULONG i = 0;
        for (; b - i > 64; i += 64) {
          _mm512_storeu_si512(pbMarks + x + i, _mm512_set1_epi8(1));
          _mm512_storeu_si512(pbValues + k + i, _mm512_loadu_si512(pb + 2 + i));
        }
        _mm512_storeu_si512(pbMarks + x + i, _mm512_loadu_si512(abOnes + 64 - (b - i)));
        _mm512_storeu_si512(pbValues + k + i, _mm512_loadu_si512(pb + 2 + i));
        x += b;
        k += b;
        pb += 2 + b + (b & 1);
        continue;
      }
      // Deltas, the end of the bitmap and literals past the row's end go to DecodeRLEUnit.
      fEndOfLine = b == 0;
      break;
    }
    ULONG xEnd = x < cx ? x : cx;
    WriteChunks(ps->pbMarks, pbValues, ps->pbRow - a, a + xa, a + xEnd);
    // Marks of runs started past the row's end.
    if (x > cx) {
      size_t ib = (a + cx) & ~(size_t)63;
      memset(ps->pbMarks + ib, 0, a + x + 64 - ib);
    }
    ps->x = xEnd;
    if (!fEndOfLine) break;
    // An end of line, as in the block loop: the rest of the row and its padding (at most a
    // block) are cleared and the next row begins; the rest is left to DecodeRLEUnit.
    ULONG y = ps->y + 1;
    if (EndOfLineLeftToUnits(ps, y) || cbRow - xEnd > CX_BLOCK) break;
    _mm512_mask_storeu_epi8(ps->pbRow + xEnd, _cvtu64_mask64(_bzhi_u64(~0ull, cbRow - xEnd)), _mm512_setzero_si512());
    ps->pbRow += cbRow;
    ps->y = y;
    ps->x = xa = x = 0;
    k = 0;
    a = fnOffset();
    pbMarks = ps->pbMarks + a;
    pb += 2;
  }
  pin->ib = (size_t)(pb - pin->pbBuf);
}
#endif

// The block loop for the processor at hand.
typedef void (*PFNRLEFAST)(RLESTATE* ps);
PFNRLEFAST RLEBlockLoop() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool fAvx2 = __builtin_cpu_supports("avx2");
  if (fAvx2) return DecodeRLEFastAvx2;
#endif
  return DecodeRLEFastBase;
}

bool ChunkLoopAvailable() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool fAvx512 = __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
                              __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vpopcntdq") &&
                              __builtin_cpu_supports("bmi2");
  return fAvx512;
#else
  return false;
#endif
}

// How ReadBMP picks the loop of RLE8 where the chunk loop is at hand: each band of 256 rows
// begins with 16 rows through the block loop, which counts the runs of more than 64 pixels and
// the literals it writes; the rest of the band goes through the chunk loop when there was at
// least one long run in 1000 pixels and no more literals than long runs, and through the block
// loop otherwise. (Measured on this reader: where long runs are that frequent among short ones,
// as in drawings and screen shots, the chunk loop takes 20-35% less time on a quiet processor;
// where they are rare, or literals many, the block loop is up to 25% faster.)
constexpr ULONG CY_BAND = 256, CY_PROBE = 16, CX_PER_LONG_RUN = 1000;

// RLE4, RLE8 and RLE24 data, unit by unit, runs and literals of RLE4 and RLE8 mostly by
// the fast loops. pbBits is not cleared first: the position only moves forward in memory
// (right within a row, rows upwards), everything before it is written or cleared, and
// what lies from it onwards is cleared when decoding ends, however it ends.
ULONG DecodeRLE(ImageRecord* pimg, BMPINPUT* pin, ULONG ulComp) {
  ULONG cx = pimg->bmi.hdr.cx, cy = pimg->bmi.hdr.cy, cBits = pimg->bmi.hdr.cBitCount;
  RLESTATE s = {pimg, pin, ulComp, cx, cy, ImageStride(cx, cBits), cBits / 8, pimg->pbBits, 0, 0, cy, 0, 0, NULL, NULL};
  PFNRLEFAST pfnBlocks = pin->loop == RLE_LOOP_BASE ? DecodeRLEFastBase : RLEBlockLoop();
  PFNRLEFAST pfnFast = ulComp == BCA_RLE24 ? NULL : pfnBlocks;
  // Where the chunk loop is at hand: that loop, and whether ReadBMP picks it band by band.
  PFNRLEFAST pfnChunks = NULL;
  bool fChoose = false;
  PBYTE pbScratch = NULL;
#if defined(__x86_64__) && defined(__GNUC__)
  if (ulComp == BCA_RLE8 && (pin->loop == RLE_LOOPS_CHOSEN || pin->loop == RLE_LOOP_CHUNKS) && ChunkLoopAvailable()) {
    // The scratch rows; without them the block loop does it all.
    size_t cbScratch = CbChunkScratch(cx);
    pbScratch = (PBYTE)aligned_alloc(64, 2 * cbScratch);
    if (pbScratch) {
      memset(pbScratch, 0, cbScratch);
      s.pbMarks = pbScratch;
      s.pbValues = pbScratch + cbScratch + 64;
      pfnChunks = DecodeRLE8Chunks;
      if (pin->loop == RLE_LOOP_CHUNKS) {
        pfnFast = pfnChunks;
      } else {
        fChoose = true;
        s.yPause = 0;  // the first band begins at once
      }
    }
  }
#endif
  ULONG yBandEnd = 0, yProbe = 0;
  ULONG ulError = 0;
  for (;;) {
    if (fChoose && s.y >= s.yPause) {
      if (s.y >= yBandEnd) {
        // A band begins: its first rows through the block loop.
        yBandEnd = (s.y / CY_BAND + 1) * CY_BAND;
        yProbe = s.y;
        s.cLongRuns = s.cLiterals = 0;
        pfnFast = pfnBlocks;
        s.yPause = s.y + CY_PROBE < yBandEnd ? s.y + CY_PROBE : yBandEnd;
      } else {
        bool fChunks =
            (uint64_t)s.cLongRuns * CX_PER_LONG_RUN >= (uint64_t)(s.y - yProbe) * cx && s.cLiterals <= s.cLongRuns;
        pfnFast = fChunks ? pfnChunks : pfnBlocks;
        s.yPause = yBandEnd;
      }
    }
    if (pfnFast) pfnFast(&s);
    bool fEnd = false;
    ulError = DecodeRLEUnit(&s, &fEnd);
    if (ulError || fEnd) break;
  }
  free(pbScratch);
  size_t ib = RLEOffset(&s), cb = (size_t)s.cy * s.cbRow;
  memset(pimg->pbBits + ib, 0, cb - ib);
  return ulError;
}

// Modified Huffman (T.4 one-dimensional) data ---------------------------------------

enum : BYTE { HC_NONE = 0, HC_TERM, HC_MAKEUP, HC_EOL };

struct HUFFCODE {
  USHORT usRun;
  const char* pszBits;
};

const HUFFCODE aWhiteCodes[] = {
    {0, "00110101"},     {1, "000111"},       {2, "0111"},         {3, "1000"},         {4, "1011"},
    {5, "1100"},         {6, "1110"},         {7, "1111"},         {8, "10011"},        {9, "10100"},
    {10, "00111"},       {11, "01000"},       {12, "001000"},      {13, "000011"},      {14, "110100"},
    {15, "110101"},      {16, "101010"},      {17, "101011"},      {18, "0100111"},     {19, "0001100"},
    {20, "0001000"},     {21, "0010111"},     {22, "0000011"},     {23, "0000100"},     {24, "0101000"},
    {25, "0101011"},     {26, "0010011"},     {27, "0100100"},     {28, "0011000"},     {29, "00000010"},
    {30, "00000011"},    {31, "00011010"},    {32, "00011011"},    {33, "00010010"},    {34, "00010011"},
    {35, "00010100"},    {36, "00010101"},    {37, "00010110"},    {38, "00010111"},    {39, "00101000"},
    {40, "00101001"},    {41, "00101010"},    {42, "00101011"},    {43, "00101100"},    {44, "00101101"},
    {45, "00000100"},    {46, "00000101"},    {47, "00001010"},    {48, "00001011"},    {49, "01010010"},
    {50, "01010011"},    {51, "01010100"},    {52, "01010101"},    {53, "00100100"},    {54, "00100101"},
    {55, "01011000"},    {56, "01011001"},    {57, "01011010"},    {58, "01011011"},    {59, "01001010"},
    {60, "01001011"},    {61, "00110010"},    {62, "00110011"},    {63, "00110100"},    {64, "11011"},
    {128, "10010"},      {192, "010111"},     {256, "0110111"},    {320, "00110110"},   {384, "00110111"},
    {448, "01100100"},   {512, "01100101"},   {576, "01101000"},   {640, "01100111"},   {704, "011001100"},
    {768, "011001101"},  {832, "011010010"},  {896, "011010011"},  {960, "011010100"},  {1024, "011010101"},
    {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"}, {1344, "011011010"},
    {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"}, {1600, "010011010"}, {1664, "011000"},
    {1728, "010011011"},
};

const HUFFCODE aBlackCodes[] = {
    {0, "0000110111"},
    {1, "010"},
    {2, "11"},
    {3, "10"},
    {4, "011"},
    {5, "0011"},
    {6, "0010"},
    {7, "00011"},
    {8, "000101"},
    {9, "000100"},
    {10, "0000100"},
    {11, "0000101"},
    {12, "0000111"},
    {13, "00000100"},
    {14, "00000111"},
    {15, "000011000"},
    {16, "0000010111"},
    {17, "0000011000"},
    {18, "0000001000"},
    {19, "00001100111"},
    {20, "00001101000"},
    {21, "00001101100"},
    {22, "00000110111"},
    {23, "00000101000"},
    {24, "00000010111"},
    {25, "00000011000"},
    {26, "000011001010"},
    {27, "000011001011"},
    {28, "000011001100"},
    {29, "000011001101"},
    {30, "000001101000"},
    {31, "000001101001"},
    {32, "000001101010"},
    {33, "000001101011"},
    {34, "000011010010"},
    {35, "000011010011"},
    {36, "000011010100"},
    {37, "000011010101"},
    {38, "000011010110"},
    {39, "000011010111"},
    {40, "000001101100"},
    {41, "000001101101"},
    {42, "000011011010"},
    {43, "000011011011"},
    {44, "000001010100"},
    {45, "000001010101"},
    {46, "000001010110"},
    {47, "000001010111"},
    {48, "000001100100"},
    {49, "000001100101"},
    {50, "000001010010"},
    {51, "000001010011"},
    {52, "000000100100"},
    {53, "000000110111"},
    {54, "000000111000"},
    {55, "000000100111"},
    {56, "000000101000"},
    {57, "000001011000"},
    {58, "000001011001"},
    {59, "000000101011"},
    {60, "000000101100"},
    {61, "000001011010"},
    {62, "000001100110"},
    {63, "000001100111"},
    {64, "0000001111"},
    {128, "000011001000"},
    {192, "000011001001"},
    {256, "000001011011"},
    {320, "000000110011"},
    {384, "000000110100"},
    {448, "000000110101"},
    {512, "0000001101100"},
    {576, "0000001101101"},
    {640, "0000001001010"},
    {704, "0000001001011"},
    {768, "0000001001100"},
    {832, "0000001001101"},
    {896, "0000001110010"},
    {960, "0000001110011"},
    {1024, "0000001110100"},
    {1088, "0000001110101"},
    {1152, "0000001110110"},
    {1216, "0000001110111"},
    {1280, "0000001010010"},
    {1344, "0000001010011"},
    {1408, "0000001010100"},
    {1472, "0000001010101"},
    {1536, "0000001011010"},
    {1600, "0000001011011"},
    {1664, "0000001100100"},
    {1728, "0000001100101"},
};

// Make-up codes both colours share.
const HUFFCODE aSharedCodes[] = {
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},  {1984, "000000010010"},
    {2048, "000000010011"}, {2112, "000000010100"}, {2176, "000000010101"}, {2240, "000000010110"},
    {2304, "000000010111"}, {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};

constexpr ULONG HUFF_LOOKUP_BITS = 13;  // the longest code

struct HUFFENTRY {
  BYTE cBits;  // code length, 0 = no code starts with these bits
  BYTE bKind;  // HC_TERM, HC_MAKEUP or HC_EOL
  USHORT usRun;
};

// Lookup tables indexed by the next 13 bits, one per colour.
struct HUFFTABLES {
  HUFFENTRY aWhite[1u << HUFF_LOOKUP_BITS];
  HUFFENTRY aBlack[1u << HUFF_LOOKUP_BITS];
};

void AddCode(HUFFENTRY* aTable, const char* pszBits, BYTE bKind, USHORT usRun) {
  ULONG cBits = (ULONG)strlen(pszBits), ulCode = 0;
  for (ULONG i = 0; i < cBits; i++) ulCode = (ulCode << 1) | (ULONG)(pszBits[i] == '1');
  ULONG cFree = HUFF_LOOKUP_BITS - cBits;
  for (ULONG ulLow = 0; ulLow < (1u << cFree); ulLow++)
    aTable[(ulCode << cFree) | ulLow] = HUFFENTRY{(BYTE)cBits, bKind, usRun};
}

void AddCodes(HUFFENTRY* aTable, const HUFFCODE* aCodes, size_t cCodes) {
  for (size_t i = 0; i < cCodes; i++)
    AddCode(aTable, aCodes[i].pszBits, aCodes[i].usRun < 64 ? HC_TERM : HC_MAKEUP, aCodes[i].usRun);
}

const HUFFTABLES* BuildHuffTables() {
  static HUFFTABLES tables;
  static const bool fBuilt = [] {
    HUFFENTRY* apTables[2] = {tables.aWhite, tables.aBlack};
    for (HUFFENTRY* aTable : apTables) {
      AddCodes(aTable, aSharedCodes, sizeof aSharedCodes / sizeof aSharedCodes[0]);
      AddCode(aTable, "000000000001", HC_EOL, 0);
    }
    AddCodes(tables.aWhite, aWhiteCodes, sizeof aWhiteCodes / sizeof aWhiteCodes[0]);
    AddCodes(tables.aBlack, aBlackCodes, sizeof aBlackCodes / sizeof aBlackCodes[0]);
    return true;
  }();
  (void)fBuilt;
  return &tables;
}

// Bits of the data, most significant first (the 16-bit big-endian units are the bytes in
// file order).
struct BITINPUT {
  BMPINPUT* pin;
  uint64_t ullBits;  // the next cBits bits in the low end
  ULONG cBits;
  bool fEnd;  // the data has run out
};

// Zero bits in front of an end of line are fill (T.4 lets an encoder align its ends of
// line that way): twelve or more zeros and a one are an end of line; zeros up to the end
// of the data are no code.
HUFFENTRY SkipFill(BITINPUT* pbi, bool* pfOut) {
  for (;;) {
    if (pbi->cBits == 0) {
      BYTE b;
      if (!GetByte(pbi->pin, &b)) {
        pbi->fEnd = true;
        *pfOut = false;
        return HUFFENTRY{0, HC_NONE, 0};
      }
      pbi->ullBits = b;
      pbi->cBits = 8;
    }
    if (pbi->ullBits >> (pbi->cBits - 1)) {
      pbi->cBits--;
      pbi->ullBits &= ((uint64_t)1 << pbi->cBits) - 1;
      return HUFFENTRY{12, HC_EOL, 0};
    }
    pbi->cBits--;
  }
}

// The next code in the table; HC_NONE with *pfOut set when the data ran out first.
HUFFENTRY NextCode(BITINPUT* pbi, const HUFFENTRY* aTable, bool* pfOut) {
  while (pbi->cBits < HUFF_LOOKUP_BITS && !pbi->fEnd) {
    BYTE b;
    if (GetByte(pbi->pin, &b)) {
      pbi->ullBits = (pbi->ullBits << 8) | b;
      pbi->cBits += 8;
    } else {
      pbi->fEnd = true;
    }
  }
  ULONG ulPeek = pbi->cBits >= HUFF_LOOKUP_BITS ? (ULONG)(pbi->ullBits >> (pbi->cBits - HUFF_LOOKUP_BITS))
                                                : (ULONG)(pbi->ullBits << (HUFF_LOOKUP_BITS - pbi->cBits));
  HUFFENTRY e = aTable[ulPeek & ((1u << HUFF_LOOKUP_BITS) - 1)];
  if (e.cBits == 0 && pbi->cBits >= HUFF_LOOKUP_BITS && (ulPeek & ((1u << HUFF_LOOKUP_BITS) - 1)) <= 1)
    return SkipFill(pbi, pfOut);  // twelve zeros or more
  if (e.cBits == 0 || e.cBits > pbi->cBits) {
    // Too few bits left to tell: out of data; otherwise a pattern that is no code.
    *pfOut = pbi->cBits < HUFF_LOOKUP_BITS;
    return HUFFENTRY{0, HC_NONE, 0};
  }
  pbi->cBits -= e.cBits;
  pbi->ullBits &= ((uint64_t)1 << pbi->cBits) - 1;
  return e;
}

// Rows from the first in memory upwards, each starting white; white runs write index 0,
// black runs index 1. Progress is reported every 16th run with the rows done so far.
ULONG DecodeHuffman(ImageRecord* pimg, BMPINPUT* pin) {
  const HUFFTABLES* ptables = BuildHuffTables();
  ULONG cx = pimg->bmi.hdr.cx, cy = pimg->bmi.hdr.cy;
  size_t cbRow = ImageStride(cx, 8);
  BITINPUT bi = {pin, 0, 0, false};
  ULONG x = 0, y = 0, cRuns = 0;
  BYTE bColor = 0;
  for (;;) {
    bool fOut = false;
    HUFFENTRY e = NextCode(&bi, bColor ? ptables->aBlack : ptables->aWhite, &fOut);
    if (e.bKind == HC_NONE) return fOut ? (pin->ulError ? pin->ulError : MSG_UNEXPECTED_EOF) : 0;
    if (e.bKind == HC_EOL) {
      if (++y >= cy) return 0;
      x = 0;
      bColor = 0;
      continue;
    }
    ULONG n = cx - x < e.usRun ? cx - x : e.usRun;
    if (n) {
      memset(pimg->pbBits + (size_t)y * cbRow + x, bColor, n);
      x += n;
    }
    if (e.bKind == HC_TERM) {
      bColor ^= 1;
      if (pimg->pfnProgress && ++cRuns % 16 == 0 && pimg->pfnProgress(y, cy, MSG_PROGRESS_DECODING))
        return IMG_CANCELLED;
    }
  }
}

// Pixel data ------------------------------------------------------------------------

ULONG DecodePixels(ImageRecord* pimg, const BMPHEADER* ph, BMPINPUT* pin) {
  size_t cbTotal = (size_t)ImageBufferBytes(pimg->bmi.hdr.cx, pimg->bmi.hdr.cy, pimg->bmi.hdr.cBitCount);
  switch (ph->ulCompression) {
    case BCA_UNCOMP:
      if (ph->cBits >= 8) return ReadDirect(pimg, cbTotal);
      return UnpackRows(pimg, pin, ph->cBits);
    case BCA_HUFFMAN1D: return DecodeHuffman(pimg, pin);
    default: return DecodeRLE(pimg, pin, ph->ulCompression);
  }
}

// Everything up to and including the pixel data; the error id or 0.
ULONG ReadBitmap(ImageRecord* pimg, BMPINPUT* pin) {
  BMPHEADER h;
  ULONG ulError = ReadHeaders(pimg, &h);
  if (!ulError) ulError = CheckEncoding(&h);
  if (!ulError) ulError = ReadColorTable(pimg, &h);
  if (ulError) return ulError;
  pimg->bmi.hdr.cx = h.cx;
  pimg->bmi.hdr.cy = h.cy;
  if (h.cBits == 24) pimg->bmi.hdr.cBitCount = 24;
  // A picture without pixels has nothing to show.
  if (h.cx == 0 || h.cy == 0) return MSG_DATA_INTEGRITY;
  if (!ImageSizeAcceptable(h.cx, h.cy, pimg->bmi.hdr.cBitCount, pimg->cbFile, 0)) return MSG_NOT_ENOUGH_MEMORY;
  if (fseek(pimg->hf, (long)h.offBits, SEEK_SET) != 0) return MSG_FILE_READ_ERROR;
  bool fBuffered = h.ulCompression != BCA_UNCOMP || h.cBits < 8;
  if (fBuffered) {
    pin->cbBuf = pimg->cbReadBuffer ? pimg->cbReadBuffer : CB_READBUFFER_DEFAULT;
    // Run-length decoding keeps up to CB_UNIT_MAX bytes in front of each read.
    pin->pbBuf = (PBYTE)malloc(pin->cbBuf + CB_UNIT_MAX);
    if (!pin->pbBuf) return MSG_NOT_ENOUGH_MEMORY;
  }
  size_t cbBits = (size_t)ImageBufferBytes(h.cx, h.cy, pimg->bmi.hdr.cBitCount);
  // Run-length decoding clears what its data does not write itself (DecodeRLE).
  bool fRunLength = h.ulCompression == BCA_RLE8 || h.ulCompression == BCA_RLE4 || h.ulCompression == BCA_RLE24;
  pimg->pbBits = AllocPixelBuffer(cbBits, fBuffered && !fRunLength);
  if (!pimg->pbBits) return MSG_NOT_ENOUGH_MEMORY;
  return DecodePixels(pimg, &h, pin);
}

}  // namespace

void ReadBMP(ImageRecord* pimg) { ReadBMPWithLoop(pimg, RLE_LOOPS_CHOSEN); }

bool RLELoopAvailable(RLELOOP loop) {
  if (loop == RLE_LOOP_CHUNKS) return ChunkLoopAvailable();
  if (loop == RLE_LOOP_BLOCKS) return RLEBlockLoop() != DecodeRLEFastBase;
  return true;
}

// A loop the processor does not have is replaced by ReadBMP's choice.
void ReadBMPWithLoop(ImageRecord* pimg, RLELOOP loop) {
  BMPINPUT in = {pimg->hf, NULL, 0, 0, 0, 0, RLELoopAvailable(loop) ? loop : RLE_LOOPS_CHOSEN};
  pimg->ulError = ReadBitmap(pimg, &in);
  free(in.pbBuf);
}
