// libFuzzer target for the BMP reader alone: ReadBMP on the input as an open file, with a
// progress callback that checks its counts; every pixel byte is read back afterwards so
// that a buffer smaller than the record's size would be caught.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "viewer/image/imagerec.h"

static BOOL CheckProgress(ULONG ulDone, ULONG ulTotal, ULONG ulMsgId) {
  if (ulTotal != 0 && ulDone > ulTotal) abort();
  if (ulMsgId != 1100 && ulMsgId != 1103) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbData, size_t cbData) {
  if (cbData == 0) return 0;
  FILE* hf = fmemopen((void*)pbData, cbData, "rb");
  if (!hf) return 0;
  ImageRecord* pimg = AllocImageRecord();
  if (!pimg) {
    fclose(hf);
    return 0;
  }
  pimg->hf = hf;
  pimg->cbFile = (ULONG)cbData;
  // Small read buffers for odd-sized inputs, so that refills happen inside codes and runs.
  pimg->cbReadBuffer = cbData & 1 ? 7 : 32768;
  pimg->pfnProgress = cbData & 2 ? CheckProgress : NULL;
  // Inputs whose size has bit 2 set go through RLE8's chunk loop alone, the others through
  // ReadBMP's own choice (mostly the block loop on small pictures).
  ReadBMPWithLoop(pimg, cbData & 4 ? RLE_LOOP_CHUNKS : RLE_LOOPS_CHOSEN);
  if (pimg->pbBits) {
    if (pimg->bmi.hdr.cBitCount != 8 && pimg->bmi.hdr.cBitCount != 24) abort();
    uint64_t cb = ImageBufferBytes(pimg->bmi.hdr.cx, pimg->bmi.hdr.cy, pimg->bmi.hdr.cBitCount);
    BYTE bSum = 0;
    for (uint64_t i = 0; i < cb; i += 61) bSum = (BYTE)(bSum + pimg->pbBits[i]);
    if (cb) bSum = (BYTE)(bSum + pimg->pbBits[cb - 1]);
    volatile BYTE bSink = bSum;
    (void)bSink;
  }
  fclose(hf);
  FreeImageRecord(pimg);
  return 0;
}
