// ogle-decode: decodes one image file headlessly exactly as the viewer's loader does
// and writes it as an RGB PAM, printing the record's figures on one line.
// Usage: ogle-decode [--palette-manager] FILE OUT.pam
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "viewer/image/imagerec.h"
#include "viewer/image/loader.h"
#include "viewer/image/messages.h"

namespace {

// One image row as red, green, blue: a 24-bit row from blue, green, red, an 8-bit row
// through the colour table.
void RowToRGB(const ImageRecord* pimg, const BYTE* pbIn, BYTE* pbOut) {
  ULONG cx = pimg->bmi.hdr.cx;
  if (pimg->bmi.hdr.cBitCount == 24) {
    for (ULONG x = 0; x < cx; x++, pbIn += 3, pbOut += 3) {
      BYTE b = pbIn[0], g = pbIn[1], r = pbIn[2];
      pbOut[0] = r;
      pbOut[1] = g;
      pbOut[2] = b;
    }
    return;
  }
  const RGB2* argb = pimg->bmi.argbColor;
  for (ULONG x = 0; x < cx; x++, pbOut += 3) {
    const RGB2& rgb = argb[pbIn[x]];
    pbOut[0] = rgb.bRed;
    pbOut[1] = rgb.bGreen;
    pbOut[2] = rgb.bBlue;
  }
}

// Writes the record as an RGB PAM, top row first, the rows gathered into blocks of
// about 1 MiB that are written with one call each. Returns 0 or a message id.
ULONG WritePAM(const ImageRecord* pimg, const char* pszOut) {
  FILE* hf = fopen(pszOut, "wb");
  if (!hf) return MSG_CANNOT_OPEN_OUTPUT;
  ULONG cx = pimg->bmi.hdr.cx, cy = pimg->bmi.hdr.cy;
  size_t cbStride = ImageStride(cx, pimg->bmi.hdr.cBitCount == 24 ? 24 : 8);
  size_t cbRow = (size_t)cx * 3;
  fprintf(hf, "P7\nWIDTH %u\nHEIGHT %u\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n", (unsigned)cx, (unsigned)cy);
  size_t cRowsPerBlock = cbRow ? ((size_t)1 << 20) / cbRow + 1 : 1;
  BYTE* pbBlock = (BYTE*)malloc(cRowsPerBlock * cbRow + 1);
  if (!pbBlock) {
    fclose(hf);
    return MSG_NOT_ENOUGH_MEMORY;
  }
  BOOL fOk = 1;
  for (ULONG y = 0; y < cy && fOk;) {
    size_t cRows = 0;
    for (; cRows < cRowsPerBlock && y < cy; cRows++, y++)
      RowToRGB(pimg, pimg->pbBits + (size_t)(cy - 1 - y) * cbStride, pbBlock + cRows * cbRow);
    fOk = fwrite(pbBlock, cbRow, cRows, hf) == cRows;
  }
  free(pbBlock);
  if (fclose(hf) != 0) fOk = 0;
  return fOk ? 0u : (ULONG)MSG_FILE_WRITE_ERROR;
}

int Usage() {
  fprintf(stderr, "usage: ogle-decode [--palette-manager] FILE OUT.pam\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  BOOL fPaletteManager = 0;
  int iArg = 1;
  if (iArg < argc && strcmp(argv[iArg], "--palette-manager") == 0) {
    fPaletteManager = 1;
    iArg++;
  }
  if (argc - iArg != 2) return Usage();
  const char* pszIn = argv[iArg];
  const char* pszOut = argv[iArg + 1];

  LOADOPTIONS opt = {};
  opt.fPaletteManager = fPaletteManager;
  ImageRecord* pimg = NULL;
  ULONG ulId = LoadImageFile(&pimg, pszIn, &opt);
  char szText[256];
  if (!pimg) {
    printf("cx=0 cy=0 cBitCount=0 ulFormat=0 ulError=%u cColors=0 ulColorSpace=0\n", (unsigned)ulId);
    fprintf(stderr, "%s\n", FormatImageMessage(ulId, szText, sizeof(szText)));
    return 1;
  }
  printf("cx=%u cy=%u cBitCount=%u ulFormat=%u ulError=%u cColors=%u ulColorSpace=%u\n", (unsigned)pimg->bmi.hdr.cx,
         (unsigned)pimg->bmi.hdr.cy, (unsigned)pimg->bmi.hdr.cBitCount, (unsigned)pimg->ulFormat, (unsigned)ulId,
         (unsigned)pimg->cColors, (unsigned)pimg->ulColorSpace);
  fflush(stdout);
  ULONG ulWrite = WritePAM(pimg, pszOut);
  FreeImageRecord(pimg);
  if (ulWrite) {
    fprintf(stderr, "%s\n", FormatImageMessage(ulWrite, szText, sizeof(szText)));
    return 1;
  }
  return 0;
}
