// DecodeGIF: the first image of a GIF87a or GIF89a file as an 8-bit palette record,
// rows written straight into pbBits (bottom row first), with the LZW decompression of
// the GIF standard, progress per 16 rows and the viewer's message ids.
#include "viewer/image/imagerec.h"
#include "viewer/image/messages.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr ULONG LZW_CODES = 4096;
constexpr ULONG STATUS_INCOMPLETE = MSG_DATA_INCOMPLETE;

// Result of reading one code besides the code itself.
constexpr int CODE_END_OF_DATA = -1;  // a zero-length sub-block ended the image data
constexpr int CODE_FAILED = -2;       // the read failed; the id is in ulFail

struct GIFSTATE {
  ImageRecord* pimg;
  FILE* hf;
  ULONG ulFail;  // id of the failed step (read error, end of file, ...)

  // Read buffer: bytes ibPos..ibEnd are unread.
  BYTE* pbBuf;
  ULONG cbBuf;
  ULONG ibPos;
  ULONG ibEnd;

  RGB2 argbGlobal[256];
  ULONG cGlobal;  // entries of the global table, 0 when the file has none
  RGB2 argbLocal[256];
  ULONG cLocal;

  // LZW tables. ausLength holds the string length of a code of the current table
  // generation whose whole chain is known, 0 when it is not (then it is unwound).
  USHORT ausPrefix[LZW_CODES];
  BYTE abSuffix[LZW_CODES];
  USHORT ausLength[LZW_CODES];
  BYTE abStack[LZW_CODES];

  // Bits of the data sub-blocks: ibIn..ibInEnd of the read buffer is the unread part
  // of the current sub-block.
  uint64_t ullBits;
  ULONG cBits;
  ULONG ibIn;
  ULONG ibInEnd;

  // Output.
  ULONG cx, cy;
  size_t cbStride;
  size_t ibRow;    // start of the current row in pbBits
  size_t ibPixel;  // next pixel
  ULONG cLeftInRow;
  ULONG cRowsLeftInPass;
  ULONG iPass;  // current pass (0..3 interlaced, 0 plain)
  BOOL fInterlaced;
  ULONG cRowsDone;
  BOOL fComplete;
  ULONG ulStatus;  // starts at 1011, 0 once complete, 1007 after superfluous pixels
};

// Makes sure that cb bytes are unread in the buffer; 0 or the id of the failure.
ULONG EnsureBytes(GIFSTATE* st, ULONG cb) {
  if (st->ibEnd - st->ibPos >= cb) return 0;
  if (cb > st->cbBuf) return MSG_DATA_INTEGRITY;
  ULONG cbRest = st->ibEnd - st->ibPos;
  memmove(st->pbBuf, st->pbBuf + st->ibPos, cbRest);
  st->ibPos = 0;
  st->ibEnd = cbRest;
  size_t cbRead = fread(st->pbBuf + cbRest, 1, st->cbBuf - cbRest, st->hf);
  st->ibEnd += (ULONG)cbRead;
  if (st->ibEnd - st->ibPos >= cb) return 0;
  return ferror(st->hf) ? MSG_FILE_READ_ERROR : MSG_UNEXPECTED_EOF;
}

// Reads a colour table of cEntries red, green, blue triples into RGB2 entries.
ULONG ReadColorTable(GIFSTATE* st, RGB2* argb, ULONG cEntries) {
  ULONG ulErr = EnsureBytes(st, cEntries * 3);
  if (ulErr) return ulErr;
  const BYTE* pb = st->pbBuf + st->ibPos;
  for (ULONG i = 0; i < cEntries; i++, pb += 3) {
    argb[i].bBlue = pb[2];
    argb[i].bGreen = pb[1];
    argb[i].bRed = pb[0];
    argb[i].fcOptions = 0;
  }
  st->ibPos += cEntries * 3;
  return 0;
}

// Skips sub-blocks up to and including the zero-length terminator.
ULONG SkipSubBlocks(GIFSTATE* st) {
  for (;;) {
    ULONG ulErr = EnsureBytes(st, 1);
    if (ulErr) return ulErr;
    ULONG cb = st->pbBuf[st->ibPos++];
    if (cb == 0) return 0;
    ulErr = EnsureBytes(st, cb);
    if (ulErr) return ulErr;
    st->ibPos += cb;
  }
}

// Output: rows of the pass k and the image row they start at.
ULONG PassRows(ULONG cy, ULONG k) {
  static const ULONG aulAdd[4] = {7, 3, 1, 0};
  static const ULONG aulDiv[4] = {8, 8, 4, 2};
  return (cy + aulAdd[k]) / aulDiv[k];
}
const ULONG aulPassStart[4] = {0, 4, 2, 1};
const ULONG aulPassStep[4] = {8, 8, 4, 2};

// Starts the first pass with rows from iPass on; the image is complete when none is left.
void StartPass(GIFSTATE* st, ULONG iPass) {
  ULONG cPasses = st->fInterlaced ? 4 : 1;
  for (; iPass < cPasses; iPass++) {
    ULONG cRows = st->fInterlaced ? PassRows(st->cy, iPass) : st->cy;
    if (cRows == 0) continue;
    ULONG iRow = st->fInterlaced ? aulPassStart[iPass] : 0;
    st->iPass = iPass;
    st->cRowsLeftInPass = cRows;
    st->ibRow = (size_t)(st->cy - 1 - iRow) * st->cbStride;
    st->ibPixel = st->ibRow;
    st->cLeftInRow = st->cx;
    return;
  }
  st->fComplete = 1;
  st->cLeftInRow = 0;
  if (st->ulStatus == STATUS_INCOMPLETE) st->ulStatus = 0;
}

void StartOutput(GIFSTATE* st) {
  st->cRowsDone = 0;
  st->fComplete = 0;
  if (st->cx == 0 || st->cy == 0) {
    // A picture without pixels is complete at once; any pixel is superfluous.
    st->fComplete = 1;
    st->cLeftInRow = 0;
    if (st->ulStatus == STATUS_INCOMPLETE) st->ulStatus = 0;
    return;
  }
  StartPass(st, 0);
}

// A row is complete: count it, report progress, move to the next row of the pass or the
// next pass. Returns nonzero when the progress callback asks to stop.
BOOL NextRow(GIFSTATE* st) {
  st->cRowsDone++;
  PFNPROGRESS pfn = st->pimg->pfnProgress;
  if (pfn && st->cRowsDone % 16 == 0 && pfn(st->cRowsDone, st->cy, MSG_PROGRESS_DECOMPRESSING)) return 1;
  if (--st->cRowsLeftInPass > 0) {
    ULONG ulStep = st->fInterlaced ? aulPassStep[st->iPass] : 1;
    st->ibRow -= (size_t)ulStep * st->cbStride;
    st->ibPixel = st->ibRow;
    st->cLeftInRow = st->cx;
  } else {
    StartPass(st, st->iPass + 1);
  }
  return 0;
}

// Writes cb pixels; superfluous ones are discarded. Returns nonzero on cancel.
BOOL PutPixels(GIFSTATE* st, const BYTE* pb, ULONG cb) {
  while (cb > 0) {
    if (st->fComplete) {
      st->ulStatus = MSG_DATA_OVERRUN;
      return 0;
    }
    ULONG c = cb < st->cLeftInRow ? cb : st->cLeftInRow;
    memcpy(st->pimg->pbBits + st->ibPixel, pb, c);
    st->ibPixel += c;
    st->cLeftInRow -= c;
    pb += c;
    cb -= c;
    if (st->cLeftInRow == 0 && NextRow(st)) return 1;
  }
  return 0;
}

// Next data sub-block into ibIn..ibInEnd; CODE_END_OF_DATA for a zero length.
int NextSubBlock(GIFSTATE* st) {
  ULONG ulErr = EnsureBytes(st, 1);
  if (ulErr) {
    st->ulFail = ulErr;
    return CODE_FAILED;
  }
  ULONG cb = st->pbBuf[st->ibPos++];
  if (cb == 0) return CODE_END_OF_DATA;
  ulErr = EnsureBytes(st, cb);
  if (ulErr) {
    st->ulFail = ulErr;
    return CODE_FAILED;
  }
  st->ibIn = st->ibPos;
  st->ibInEnd = st->ibPos + cb;
  st->ibPos += cb;
  return 0;
}

// Reads one code of cWidth bits, least significant bit first.
inline int GetCode(GIFSTATE* st, ULONG cWidth) {
  while (st->cBits < cWidth) {
    if (st->ibIn == st->ibInEnd) {
      int r = NextSubBlock(st);
      if (r < 0) return r;
    }
    st->ullBits |= (uint64_t)st->pbBuf[st->ibIn++] << st->cBits;
    st->cBits += 8;
  }
  int code = (int)(st->ullBits & ((1u << cWidth) - 1));
  st->ullBits >>= cWidth;
  st->cBits -= cWidth;
  return code;
}

// Unwinds the string of code into the stack below ibTop; returns the new top, or -1
// when the string would be longer than the stack.
inline int UnwindCode(GIFSTATE* st, ULONG code, ULONG ulEnd, int ibTop) {
  while (code > ulEnd) {
    if (ibTop == 0) return -1;
    st->abStack[--ibTop] = st->abSuffix[code];
    code = st->ausPrefix[code];
  }
  if (ibTop == 0) return -1;
  st->abStack[--ibTop] = (BYTE)code;
  return ibTop;
}

// The image data of one image: LZW set-up and the codes up to the end code or a
// zero-length sub-block. Returns 0 to go back to the block loop, or an id (9000 cancel).
ULONG DecodeRaster(GIFSTATE* st) {
  ULONG ulErr = EnsureBytes(st, 1);
  if (ulErr) return ulErr;
  ULONG cMinBits = st->pbBuf[st->ibPos++];
  if (cMinBits >= 12) return MSG_DATA_INTEGRITY;
  const ULONG ulClear = 1u << cMinBits;
  const ULONG ulEnd = ulClear + 1;
  for (ULONG i = 0; i < ulClear; i++) st->ausLength[i] = 1;
  ULONG ulNextFree = ulClear + 2;
  ULONG cWidth = cMinBits + 1;
  ULONG ulPrev = 0;
  ULONG cbPrev = 0;  // length of the previous code's string, 0 when not known
  BYTE bPrevFirst = 0;
  BOOL fAfterClear = 1;
  st->ullBits = 0;
  st->cBits = 0;
  st->ibIn = st->ibInEnd = 0;
  BYTE* const pbBits = st->pimg->pbBits;

  for (;;) {
    int code = GetCode(st, cWidth);
    if (code == CODE_END_OF_DATA) return 0;
    if (code == CODE_FAILED) return st->ulFail;
    ULONG ulCode = (ULONG)code;
    if (ulCode == ulClear) {
      // Also a clear code that follows a clear code or opens the image: it only
      // resets the table and is never a pixel.
      ulNextFree = ulClear + 2;
      cWidth = cMinBits + 1;
      fAfterClear = 1;
      continue;
    }
    if (ulCode == ulEnd) {
      st->ibIn = st->ibInEnd;
      ulErr = EnsureBytes(st, 1);
      if (ulErr) return ulErr;
      if (st->pbBuf[st->ibPos++] != 0) return MSG_DATA_INTEGRITY;
      return 0;
    }
    if (fAfterClear) {
      // The first code of a table: one pixel of its low 8 bits, no new entry.
      fAfterClear = 0;
      BYTE b = (BYTE)ulCode;
      if (PutPixels(st, &b, 1)) return IMG_CANCELLED;
      ulPrev = ulCode;
      cbPrev = ulCode < ulClear ? 1 : 0;
      bPrevFirst = b;
      continue;
    }

    BYTE bFirst;
    ULONG cbString;
    if (ulCode < ulNextFree) {
      cbString = st->ausLength[ulCode];
      if (cbString != 0 && cbString <= st->cLeftInRow && !st->fComplete) {
        // The whole string fits in the row: write it backwards straight from the table.
        BYTE* pb = pbBits + st->ibPixel;
        ULONG c = ulCode;
        for (ULONG i = cbString - 1; i > 0; i--) {
          pb[i] = st->abSuffix[c];
          c = st->ausPrefix[c];
        }
        pb[0] = (BYTE)c;
        bFirst = pb[0];
        st->ibPixel += cbString;
        st->cLeftInRow -= cbString;
        if (st->cLeftInRow == 0 && NextRow(st)) return IMG_CANCELLED;
      } else {
        int ibTop = UnwindCode(st, ulCode, ulEnd, (int)LZW_CODES);
        if (ibTop < 0) return MSG_DATA_INTEGRITY;
        bFirst = st->abStack[ibTop];
        if (PutPixels(st, st->abStack + ibTop, LZW_CODES - (ULONG)ibTop)) return IMG_CANCELLED;
      }
    } else {
      // At or beyond the next free code: the previous string plus its first byte.
      st->abStack[LZW_CODES - 1] = bPrevFirst;
      int ibTop = UnwindCode(st, ulPrev, ulEnd, (int)LZW_CODES - 1);
      if (ibTop < 0) return MSG_DATA_INTEGRITY;
      bFirst = st->abStack[ibTop];
      if (PutPixels(st, st->abStack + ibTop, LZW_CODES - (ULONG)ibTop)) return IMG_CANCELLED;
      cbString = (ulCode == ulNextFree && cbPrev != 0) ? cbPrev + 1 : 0;
    }

    if (ulNextFree < LZW_CODES) {
      st->ausPrefix[ulNextFree] = (USHORT)ulPrev;
      st->abSuffix[ulNextFree] = bFirst;
      st->ausLength[ulNextFree] = (USHORT)(cbPrev != 0 && cbPrev < LZW_CODES ? cbPrev + 1 : 0);
      ulNextFree++;
      if (ulNextFree > (1u << cWidth) - 1 && cWidth < 12) cWidth++;
    }
    ulPrev = ulCode;
    cbPrev = cbString;
    bPrevFirst = bFirst;
  }
}

// An image descriptor: size, interlacing, local table, pixel buffer, colour table and
// the image data. Returns 0 to go back to the block loop, or the id that ends the decoder.
ULONG DecodeImage(GIFSTATE* st) {
  ImageRecord* pimg = st->pimg;
  ULONG ulErr = EnsureBytes(st, 9);
  if (ulErr) return ulErr;
  const BYTE* pb = st->pbBuf + st->ibPos;
  ULONG cx = pb[4] | (ULONG)pb[5] << 8;
  ULONG cy = pb[6] | (ULONG)pb[7] << 8;
  BYTE bPacked = pb[8];
  st->ibPos += 9;
  st->fInterlaced = (bPacked & 0x40) != 0;
  st->cLocal = 0;
  if (bPacked & 0x80) {
    st->cLocal = 2u << (bPacked & 7);
    ulErr = ReadColorTable(st, st->argbLocal, st->cLocal);
    if (ulErr) return ulErr;
  }

  // An earlier image that ended incomplete is replaced by this one; the size and the
  // buffer change together, so the record never describes a buffer it does not hold.
  free(pimg->pbBits);
  pimg->pbBits = NULL;
  pimg->bmi.hdr.cx = cx;
  pimg->bmi.hdr.cy = cy;
  if (!ImageSizeAcceptable(cx, cy, 8, pimg->cbFile, 0)) return MSG_NOT_ENOUGH_MEMORY;
  uint64_t cbBits = ImageBufferBytes(cx, cy, 8);
  pimg->pbBits = AllocPixelBuffer(cbBits ? (size_t)cbBits : 4, 1);
  if (!pimg->pbBits) return MSG_NOT_ENOUGH_MEMORY;
  pimg->bmi.hdr.cBitCount = 8;
  if (st->cLocal)
    memcpy(pimg->bmi.argbColor, st->argbLocal, st->cLocal * sizeof(RGB2));
  else if (st->cGlobal)
    memcpy(pimg->bmi.argbColor, st->argbGlobal, st->cGlobal * sizeof(RGB2));

  st->cx = cx;
  st->cy = cy;
  st->cbStride = ImageStride(cx, 8);
  StartOutput(st);
  return DecodeRaster(st);
}

// Header and block loop; returns the final id for ulError.
ULONG DecodeStream(GIFSTATE* st) {
  ImageRecord* pimg = st->pimg;
  ULONG ulErr = EnsureBytes(st, 13);
  if (ulErr) return ulErr;
  const BYTE* pb = st->pbBuf + st->ibPos;
  if (memcmp(pb, "GIF", 3) != 0) return MSG_UNRECOGNIZED_FORMAT;
  if (memcmp(pb + 3, "87a", 3) == 0)
    pimg->ulFormat = FORMAT_GIF87A;
  else if (memcmp(pb + 3, "89a", 3) == 0)
    pimg->ulFormat = FORMAT_GIF89A;
  else
    st->ulStatus = MSG_UNRECOGNIZED_FORMAT;
  BYTE bPacked = pb[10];
  st->ibPos += 13;
  if (bPacked & 0x80) {
    st->cGlobal = 2u << (bPacked & 7);
    ulErr = ReadColorTable(st, st->argbGlobal, st->cGlobal);
    if (ulErr) return ulErr;
  }

  for (;;) {
    ulErr = EnsureBytes(st, 1);
    if (ulErr) return ulErr;
    BYTE bBlock = st->pbBuf[st->ibPos++];
    if (bBlock == 0x3B) return st->ulStatus;
    if (bBlock == 0x2C) {
      if (st->ulStatus != STATUS_INCOMPLETE) return st->ulStatus;
      ulErr = DecodeImage(st);
      if (ulErr) return ulErr;
    } else if (bBlock == 0x21) {
      ulErr = EnsureBytes(st, 1);
      if (ulErr) return ulErr;
      st->ibPos++;
      ulErr = SkipSubBlocks(st);
      if (ulErr) return ulErr;
    } else {
      return MSG_DATA_INTEGRITY;
    }
  }
}

}  // namespace

void DecodeGIF(ImageRecord* pimg) {
  // The buffer must hold the largest unit read at once (a 768-byte colour table).
  ULONG cbBuf = pimg->cbReadBuffer < 1024 ? 1024 : pimg->cbReadBuffer;
  GIFSTATE* st = (GIFSTATE*)calloc(1, sizeof(GIFSTATE) + cbBuf);
  if (!st) {
    pimg->ulError = MSG_NOT_ENOUGH_MEMORY;
    return;
  }
  st->pimg = pimg;
  st->hf = pimg->hf;
  st->pbBuf = (BYTE*)(st + 1);
  st->cbBuf = cbBuf;
  st->ulStatus = STATUS_INCOMPLETE;
  pimg->ulError = DecodeStream(st);
  free(st);
}
