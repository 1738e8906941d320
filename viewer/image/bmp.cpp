// ReadBMP: the reader of device-independent bitmaps: OS/2 1.x and 2.x and Windows files,
// OS/2 bitmap arrays (first element: bitmap, icon or pointer), uncompressed 1, 4, 8 and
// 24 bits per pixel, RLE4, RLE8, RLE24 and one-dimensional modified Huffman (T.4) data.
#include "viewer/image/imagerec.h"
#include "viewer/image/messages.h"

#include <cstdlib>
#include <cstring>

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

// Reports a grown row count every 16th row; true when the callback asks to stop.
inline bool ReportRows(ImageRecord* pimg, ULONG cRowsBefore, ULONG cRows) {
  if (!pimg->pfnProgress || cRowsBefore / 16 == cRows / 16) return false;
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

// The write position of run-length decoding. Pixels beyond the row's width are dropped;
// x and y stop growing at cx and cy, so no count can wrap.
struct RLEPOS {
  ULONG x, y;
};

inline void Advance(ULONG* pul, ULONG ulBy, ULONG ulLimit) { *pul = ulLimit - *pul <= ulBy ? ulLimit : *pul + ulBy; }

// Writes one pixel (1 byte, or 3 for 24 bits) at the position and steps right.
inline void PutPixel(ImageRecord* pimg, RLEPOS* ppos, size_t cbRow, ULONG cbPixel, const BYTE* pb) {
  if (ppos->x < pimg->bmi.hdr.cx) {
    PBYTE pbOut = pimg->pbBits + (size_t)ppos->y * cbRow + (size_t)ppos->x * cbPixel;
    pbOut[0] = pb[0];
    if (cbPixel == 3) pbOut[1] = pb[1], pbOut[2] = pb[2];
    ppos->x++;
  }
}

// A run of n pixels: RLE8 one index, RLE4 two alternating nibbles, RLE24 one pixel.
ULONG DecodeRun(ImageRecord* pimg, BMPINPUT* pin, RLEPOS* ppos, ULONG ulComp, ULONG n, BYTE b) {
  size_t cbRow = ImageStride(pimg->bmi.hdr.cx, pimg->bmi.hdr.cBitCount);
  BYTE abPixel[3] = {b, 0, 0};
  if (ulComp == BCA_RLE24 && (!GetByte(pin, &abPixel[1]) || !GetByte(pin, &abPixel[2]))) return pin->ulError;
  if (ppos->x + (uint64_t)n > pimg->bmi.hdr.cx) n = pimg->bmi.hdr.cx - ppos->x;
  if (ulComp == BCA_RLE4) {
    BYTE abNibble[2] = {(BYTE)(b >> 4), (BYTE)(b & 15)};
    for (ULONG i = 0; i < n; i++) PutPixel(pimg, ppos, cbRow, 1, &abNibble[i & 1]);
  } else if (ulComp == BCA_RLE8) {
    memset(pimg->pbBits + (size_t)ppos->y * cbRow + ppos->x, b, n);
    ppos->x += n;
  } else {
    for (ULONG i = 0; i < n; i++) PutPixel(pimg, ppos, cbRow, 3, abPixel);
  }
  return 0;
}

// n literal pixels (bytes, nibbles high first, or 3-byte pixels), padded to 16 bits.
ULONG DecodeLiteral(ImageRecord* pimg, BMPINPUT* pin, RLEPOS* ppos, ULONG ulComp, ULONG n) {
  size_t cbRow = ImageStride(pimg->bmi.hdr.cx, pimg->bmi.hdr.cBitCount);
  ULONG cbData = ulComp == BCA_RLE8 ? n : ulComp == BCA_RLE4 ? (n + 1) / 2 : 3 * n;
  BYTE ab[3];
  if (ulComp == BCA_RLE24) {
    for (ULONG i = 0; i < n; i++) {
      if (!GetByte(pin, &ab[0]) || !GetByte(pin, &ab[1]) || !GetByte(pin, &ab[2])) return pin->ulError;
      PutPixel(pimg, ppos, cbRow, 3, ab);
    }
  } else if (ulComp == BCA_RLE8) {
    for (ULONG i = 0; i < n; i++) {
      if (!GetByte(pin, &ab[0])) return pin->ulError;
      PutPixel(pimg, ppos, cbRow, 1, ab);
    }
  } else {
    for (ULONG i = 0; i < n; i += 2) {
      if (!GetByte(pin, &ab[0])) return pin->ulError;
      BYTE abNibble[2] = {(BYTE)(ab[0] >> 4), (BYTE)(ab[0] & 15)};
      PutPixel(pimg, ppos, cbRow, 1, &abNibble[0]);
      if (i + 1 < n) PutPixel(pimg, ppos, cbRow, 1, &abNibble[1]);
    }
  }
  if ((cbData & 1) && !GetByte(pin, &ab[0])) return pin->ulError;
  return 0;
}

// Fast decoding of RLE8 and RLE4 runs and short literals, straight from the input
// buffer. It takes a unit only while the unit lies whole in the buffer (34 bytes in hand
// cover any unit it takes) and its pixels fit in 32 bytes before the end of the row's
// pixels; everything else (escapes, long literals, the row's last 32 pixels, units across
// a refill, rows past the last) is left to the general decoder, which does what the
// fast path does pixel by pixel. Short runs and literals are written as 32 bytes at
// once: the bytes beyond the unit lie ahead of the position, which DecodeRLE treats as
// not yet written (see there).
constexpr size_t CB_FAST = 32;

typedef BYTE V16 __attribute__((vector_size(16)));

// 32 bytes of b0, b1, b0, b1, ...
inline void Fill32(PBYTE pb, BYTE b0, BYTE b1) {
  V16 v = {b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1};
  memcpy(pb, &v, 16);
  memcpy(pb + 16, &v, 16);
}

// The nibbles of 16 bytes as 32 pixels, high nibble first.
inline void Unpack32(PBYTE pbOut, const BYTE* pbIn) {
  for (size_t i = 0; i < CB_FAST / 2; i++) {
    pbOut[2 * i] = (BYTE)(pbIn[i] >> 4);
    pbOut[2 * i + 1] = (BYTE)(pbIn[i] & 15);
  }
}

template <bool f4>
void DecodeRLEFastAs(PBYTE pbRow, ULONG cx, BMPINPUT* pin, RLEPOS* ppos) {
  const BYTE *pb = pin->pbBuf + pin->ib, *pbEnd = pin->pbBuf + pin->cbHave;
  ULONG x = ppos->x;
  while (pbEnd - pb >= (ptrdiff_t)(2 + CB_FAST) && x + CB_FAST <= cx) {
    ULONG n = pb[0];
    BYTE b = pb[1];
    if (n != 0) {
      BYTE b0 = f4 ? (BYTE)(b >> 4) : b, b1 = f4 ? (BYTE)(b & 15) : b;
      if (n <= CB_FAST) {
        Fill32(pbRow + x, b0, b1);
      } else {
        // A long run, exactly: 32-byte blocks, the last one ending where the run
        // ends (starting with the second nibble when it starts at an odd pixel).
        n = n < cx - x ? n : cx - x;
        for (ULONG i = 0; i + CB_FAST < n; i += CB_FAST) Fill32(pbRow + x + i, b0, b1);
        if (n & 1)
          Fill32(pbRow + x + n - CB_FAST, b1, b0);
        else
          Fill32(pbRow + x + n - CB_FAST, b0, b1);
      }
      x += n;
      pb += 2;
      continue;
    }
    if (b < 3 || b > CB_FAST) break;
    ULONG cbData = f4 ? (b + 1u) / 2 : b;
    if (f4)
      Unpack32(pbRow + x, pb + 2);
    else
      memcpy(pbRow + x, pb + 2, CB_FAST);
    x += b;
    pb += 2 + cbData + (cbData & 1);
  }
  ppos->x = x;
  pin->ib = (size_t)(pb - pin->pbBuf);
}

void DecodeRLEFast(ImageRecord* pimg, BMPINPUT* pin, RLEPOS* ppos, ULONG ulComp) {
  ULONG cx = pimg->bmi.hdr.cx;
  if (ppos->y >= pimg->bmi.hdr.cy) return;
  PBYTE pbRow = pimg->pbBits + (size_t)ppos->y * ImageStride(cx, 8);
  if (ulComp == BCA_RLE4)
    DecodeRLEFastAs<true>(pbRow, cx, pin, ppos);
  else
    DecodeRLEFastAs<false>(pbRow, cx, pin, ppos);
}

// The offset in pbBits of a position (the end of the buffer for a row past the last).
size_t RLEOffset(const ImageRecord* pimg, const RLEPOS* ppos) {
  ULONG cx = pimg->bmi.hdr.cx, cy = pimg->bmi.hdr.cy, cBits = pimg->bmi.hdr.cBitCount;
  size_t cbRow = ImageStride(cx, cBits);
  if (ppos->y >= cy) return (size_t)cy * cbRow;
  return (size_t)ppos->y * cbRow + (size_t)ppos->x * (cBits / 8);
}

// Clears pbBits from the offset ibFrom up to the position.
void ClearUpTo(ImageRecord* pimg, size_t ibFrom, const RLEPOS* ppos) {
  size_t ibTo = RLEOffset(pimg, ppos);
  if (ibTo > ibFrom) memset(pimg->pbBits + ibFrom, 0, ibTo - ibFrom);
}

// One unit of RLE4, RLE8 or RLE24 data: a count and a value, or 0 and an escape. Sets
// *pfEnd at the end of the bitmap. An end of line or a delta clears what it skips.
ULONG DecodeRLEUnit(ImageRecord* pimg, BMPINPUT* pin, RLEPOS* ppos, ULONG ulComp, bool* pfEnd) {
  ULONG cx = pimg->bmi.hdr.cx, cy = pimg->bmi.hdr.cy;
  BYTE abUnit[2];
  if (!GetByte(pin, &abUnit[0]) || !GetByte(pin, &abUnit[1])) return pin->ulError;
  ULONG yBefore = ppos->y;
  if (abUnit[0] != 0 || abUnit[1] >= 3) {
    if (ppos->y >= cy) return MSG_DATA_OVERRUN;
    return abUnit[0] != 0 ? DecodeRun(pimg, pin, ppos, ulComp, abUnit[0], abUnit[1])
                          : DecodeLiteral(pimg, pin, ppos, ulComp, abUnit[1]);
  }
  if (abUnit[1] == 1) {
    *pfEnd = true;
    return 0;
  }
  size_t ibBefore = RLEOffset(pimg, ppos);
  if (abUnit[1] == 0) {
    ppos->x = 0;
    Advance(&ppos->y, 1, cy);
  } else {
    BYTE abDelta[2];
    if (!GetByte(pin, &abDelta[0]) || !GetByte(pin, &abDelta[1])) return pin->ulError;
    Advance(&ppos->x, abDelta[0], cx);
    Advance(&ppos->y, abDelta[1], cy);
  }
  ClearUpTo(pimg, ibBefore, ppos);
  return ReportRows(pimg, yBefore, ppos->y) ? (ULONG)IMG_CANCELLED : 0u;
}

// RLE4, RLE8 and RLE24 data, unit by unit, runs and short literals of RLE4 and RLE8 by
// the fast path. pbBits is not cleared first: the position only moves forward in memory
// (right within a row, rows upwards), everything before it is written or cleared, and
// what lies from it onwards is cleared when decoding ends, however it ends.
ULONG DecodeRLE(ImageRecord* pimg, BMPINPUT* pin, ULONG ulComp) {
  RLEPOS pos = {0, 0};
  bool fFast = ulComp == BCA_RLE8 || ulComp == BCA_RLE4;
  ULONG ulError = 0;
  for (;;) {
    if (fFast) DecodeRLEFast(pimg, pin, &pos, ulComp);
    bool fEnd = false;
    ulError = DecodeRLEUnit(pimg, pin, &pos, ulComp, &fEnd);
    if (ulError || fEnd) break;
  }
  size_t ib = RLEOffset(pimg, &pos);
  size_t cb = (size_t)pimg->bmi.hdr.cy * ImageStride(pimg->bmi.hdr.cx, pimg->bmi.hdr.cBitCount);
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
    pin->pbBuf = (PBYTE)malloc(pin->cbBuf);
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

void ReadBMP(ImageRecord* pimg) {
  BMPINPUT in = {pimg->hf, NULL, 0, 0, 0, 0};
  pimg->ulError = ReadBitmap(pimg, &in);
  free(in.pbBuf);
}
