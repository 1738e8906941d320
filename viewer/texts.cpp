// ogle's texts: the frame title, thousands separators, the image information fields,
// the adjustment entry fields and the directory part of a file name.
#include "viewer/texts.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Appends formatted text to psz (cb bytes in all), cut to fit.
void AppendFormat(char* psz, size_t cb, const char* pszFormat, ...) {
  size_t cch = strnlen(psz, cb);
  if (cch + 1 >= cb) return;
  va_list args;
  va_start(args, pszFormat);
  vsnprintf(psz + cch, cb - cch, pszFormat, args);
  va_end(args);
}

// "N bytes (K kb)" with separators in N, and in K when fKbSeparators.
void FormatBytesAndKb(unsigned long long cb, BOOL fKbSeparators, char* psz, size_t cbOut) {
  char szBytes[32], szKb[32];
  FormatThousands(cb, szBytes, sizeof(szBytes));
  unsigned long long cKb = (cb + 1023) / 1024;
  if (fKbSeparators)
    FormatThousands(cKb, szKb, sizeof(szKb));
  else
    snprintf(szKb, sizeof(szKb), "%llu", cKb);
  psz[0] = '\0';
  AppendFormat(psz, cbOut, "%s bytes (%s kb)", szBytes, szKb);
}

// Field 176: shades of a palette image; true colours, or "Counting..." until they are
// counted, and the palette size of a quantised image.
void FormatColorCount(const ImageRecord* pimg, char* psz, size_t cb) {
  if (pimg->ulColorSpace == COLORSPACE_PALETTE) {
    snprintf(psz, cb, "%u", pimg->cShades);
    return;
  }
  if (pimg->cTrueColors == 0)
    snprintf(psz, cb, "Counting...");
  else
    FormatThousands(pimg->cTrueColors, psz, cb);
  if (pimg->bmi.hdr.cBitCount == 8) AppendFormat(psz, cb, " (Quantized to %u)", pimg->cShades);
}

}  // namespace

const char* NameWithoutDirectory(const char* pszName) { return pszName + DirectoryPartLength(pszName); }

size_t DirectoryPartLength(const char* pszName) {
  size_t cch = 0;
  for (size_t i = 0; pszName[i]; i++)
    if (pszName[i] == ':' || pszName[i] == '\\' || pszName[i] == '/') cch = i + 1;
  return cch;
}

char* FormatTitle(const ImageRecord* pimg, char* psz, size_t cb) {
  if (cb == 0) return psz;
  psz[0] = '\0';
  if (!pimg) {
    AppendFormat(psz, cb, "%s", OGLE_TITLE);
    return psz;
  }
  AppendFormat(psz, cb, "%s - %s ", "Ogle", NameWithoutDirectory(pimg->szFileName));
  double dScale = fabs((double)pimg->flScale);
  if (pimg->flScale != 0) AppendFormat(psz, cb, "%.*f%% ", dScale < 1 ? 1 : 0, dScale * 100);
  AppendFormat(psz, cb, "(%ux%u", pimg->bmi.hdr.cx, pimg->bmi.hdr.cy);
  if (pimg->ulColorSpace == COLORSPACE_PALETTE) {
    AppendFormat(psz, cb, "x%u)", pimg->cShades);
    return psz;
  }
  if (pimg->cTrueColors)
    AppendFormat(psz, cb, "x%u", pimg->cTrueColors);
  else
    AppendFormat(psz, cb, pimg->ulColorSpace == COLORSPACE_YCBCR ? " YCbCr" : " RGB");
  if (pimg->cShades)
    AppendFormat(psz, cb, ", %u Shades Displayed)", pimg->cShades);
  else
    AppendFormat(psz, cb, ")");
  return psz;
}

char* FormatThousands(unsigned long long ull, char* psz, size_t cb) {
  char szDigits[32];
  int cDigits = snprintf(szDigits, sizeof(szDigits), "%llu", ull);
  char szOut[48];
  size_t j = 0;
  for (int i = 0; i < cDigits; i++) {
    if (i > 0 && (cDigits - i) % 3 == 0) szOut[j++] = ',';
    szOut[j++] = szDigits[i];
  }
  // Copied, not formatted: at -O3 GCC 12 takes the cut a small buffer may make for an error
  // (-Wformat-truncation).
  size_t n = j < cb ? j : cb - 1;
  memcpy(psz, szOut, n);
  psz[n] = '\0';
  return psz;
}

void FormatImageInfo(const ImageRecord* pimg, IMAGEINFOTEXTS* pinfo) {
  memset(pinfo, 0, sizeof(*pinfo));
  if (!pimg) return;
  snprintf(pinfo->szFileName, sizeof(pinfo->szFileName), "%s", NameWithoutDirectory(pimg->szFileName));
  FormatBytesAndKb(pimg->cbFile, TRUE, pinfo->szFileSize, sizeof(pinfo->szFileSize));
  snprintf(pinfo->szFormat, sizeof(pinfo->szFormat), "%s", ImageFormatName(pimg->ulFormat));
  char szCx[16], szCy[16];
  snprintf(pinfo->szImageSize, sizeof(pinfo->szImageSize), "%s x %s pixels",
           FormatThousands(pimg->bmi.hdr.cx, szCx, sizeof(szCx)),
           FormatThousands(pimg->bmi.hdr.cy, szCy, sizeof(szCy)));
  ULONG cBits = pimg->bmi.hdr.cBitCount == 24 ? 24 : 8;
  FormatBytesAndKb(ImageBufferBytes(pimg->bmi.hdr.cx, pimg->bmi.hdr.cy, cBits), FALSE, pinfo->szDataSize,
                   sizeof(pinfo->szDataSize));
  snprintf(pinfo->szColorSpace, sizeof(pinfo->szColorSpace), "%s",
           pimg->ulColorSpace == COLORSPACE_YCBCR ? "YCbCr" : "RGB");
  FormatColorCount(pimg, pinfo->szColors, sizeof(pinfo->szColors));
}

char* FormatAdjustValue(LONG lValue, BOOL fFocused, char* psz, size_t cb) {
  if (lValue == 0)
    snprintf(psz, cb, "%s", fFocused ? "" : "0%");
  else
    snprintf(psz, cb, fFocused ? "%+ld" : "%+ld%%", (long)lValue);
  return psz;
}

LONG EntryFieldValue(const char* pszText) {
  char sz[6];
  snprintf(sz, sizeof(sz), "%s", pszText);
  long l = strtol(sz, NULL, 10);
  return (LONG)l;
}

LONG ArmPositionForValue(LONG lValue) {
  LONG lArm = lValue + 100;
  return lArm < 0 ? 0 : lArm > 200 ? 200 : lArm;
}
