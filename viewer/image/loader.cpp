// LoadImageFile: opening the file (a name without a dot retried with .BMP, .GIF, .JPG),
// dispatch on the first two bytes to DecodeGIF, ReadBMP or LoadJPEG, then the colour
// steps: quantising or YCbCr conversion of true colour, colour analysis of palette images.
#include "viewer/image/loader.h"

#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "viewer/image/color.h"
#include "viewer/image/jpeg.h"
#include "viewer/image/messages.h"

namespace {

const IMAGETYPE typeBitmap = {"Bitmap", "*.BMP"};
const IMAGETYPE typeGIF = {"Graphics Interchange Format", "*.GIF"};
const IMAGETYPE typeJPEG = {"JPEG File Interchange Format", "*.JPG"};

constexpr size_t CCHMAXPATH = 260;

// Copies pszSrc into a field of cb bytes, cut to fit and terminated.
void CopyField(char* pszDst, const char* pszSrc, size_t cb) {
  size_t cch = strlen(pszSrc);
  if (cch >= cb) cch = cb - 1;
  memcpy(pszDst, pszSrc, cch);
  pszDst[cch] = '\0';
}

// Opens a regular file for reading; NULL when it does not exist or is no regular file
// (a directory, a pipe or a device would fail or block the loader).
FILE* OpenInputFile(const char* pszName) {
  int fd = open(pszName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return NULL;
  struct stat sb;
  if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
    close(fd);
    return NULL;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  FILE* hf = fdopen(fd, "rb");
  if (!hf) close(fd);
  return hf;
}

// Opens pszName, or for a name without a dot the name with each extension of the type
// list; the name that opened goes into szName (CCHMAXPATH bytes).
FILE* OpenWithRetries(const char* pszName, char* szName) {
  CopyField(szName, pszName, CCHMAXPATH);
  FILE* hf = OpenInputFile(szName);
  if (hf || strchr(szName, '.')) return hf;
  BOOL fFirst = 1;
  for (const IMAGETYPE* const* ppt = apImageTypes; *ppt; ppt++) {
    const char* pszExt = strrchr((*ppt)->szPattern, '.');
    pszExt = pszExt ? pszExt + 1 : "";
    size_t cch = strlen(szName);
    if (fFirst) {
      if (cch < CCHMAXPATH - 1) szName[cch++] = '.';
      szName[cch] = '\0';
      fFirst = 0;
    } else {
      char* pszDot = strrchr(szName, '.');
      if (pszDot) cch = (size_t)(pszDot - szName) + 1;
      szName[cch] = '\0';
    }
    CopyField(szName + cch, pszExt, CCHMAXPATH - cch);
    hf = OpenInputFile(szName);
    if (hf) return hf;
  }
  return NULL;
}

// The part of a name after its directory (after the last ':', '\' or '/').
const char* NameWithoutDirectory(const char* pszName) {
  const char* psz = pszName;
  for (const char* p = pszName; *p; p++)
    if (*p == ':' || *p == '\\' || *p == '/') psz = p + 1;
  return psz;
}

void ReportPercent(const LOADOPTIONS* popt, ULONG ulPercent) {
  if (popt->pfnPercent) popt->pfnPercent(ulPercent);
}

BOOL Cancelled(const LOADOPTIONS* popt) { return popt->pfCancelLoad && popt->pfCancelLoad->load(); }

// Hands the open file to the decoder its first two bytes name. Without the palette
// manager a JPEG picture is converted to blue, green, red while its rows arrive: *ppbBGR
// receives the converted rows beside the decoded ones (see ProcessTrueColor).
void DispatchDecoder(ImageRecord* pimg, const BYTE* pbStart, size_t cbStart, BOOL fPaletteManager, PBYTE* ppbBGR) {
  if (cbStart >= 2 && pbStart[0] == 'G' && pbStart[1] == 'I') {
    DecodeGIF(pimg);
  } else if (cbStart >= 2 && pbStart[0] == 'B' && (pbStart[1] == 'M' || pbStart[1] == 'A')) {
    ReadBMP(pimg);
    if (pimg->bmi.hdr.cBitCount == 24) pimg->ulColorSpace = COLORSPACE_RGB;
  } else if (cbStart >= 2 && pbStart[0] == 0xFF && pbStart[1] == 0xD8) {
    if (fPaletteManager)
      LoadJPEG(pimg);
    else
      LoadJPEGToBGR(pimg, ppbBGR);
    if (pimg->bmi.hdr.cBitCount == 24) pimg->ulColorSpace = COLORSPACE_YCBCR;
  } else {
    pimg->ulError = MSG_UNRECOGNIZED_FORMAT;
  }
}

// Converts a YCbCr record's pixels to blue, green, red in place.
void ConvertToBGR(ImageRecord* pimg) {
  if (pimg->pfnProgress) pimg->pfnProgress(0, 0, MSG_PROGRESS_CONVERTING);
  YCbCrToBGR(pimg->pbBits, pimg->bmi.hdr.cx, pimg->bmi.hdr.cy);
}

// The colour steps for a true-colour record: with the palette manager the record is
// quantised, otherwise a YCbCr record is converted; pbFullColor keeps the decoded values
// (for an RGB record a copy of them). A JPEG record without the palette manager was converted while it was decoded:
// pbBGR holds its rows converted, and pbBits, with the decoded values, becomes pbFullColor (with pbBGR NULL there was
// no room for it, and pbBits was converted in place), so that the record ends as a copy and an in-place conversion
// would leave it.
void ProcessTrueColor(ImageRecord* pimg, const LOADOPTIONS* popt, PBYTE pbBGR) {
  ULONG cx = pimg->bmi.hdr.cx, cy = pimg->bmi.hdr.cy;
  if (!popt->fPaletteManager && pimg->ulColorSpace == COLORSPACE_YCBCR) {
    if (pimg->pfnProgress) pimg->pfnProgress(0, 0, MSG_PROGRESS_CONVERTING);
    if (pbBGR) {
      pimg->pbFullColor = pimg->pbBits;
      pimg->pbBits = pbBGR;
    }
    return;
  }
  free(pbBGR);
  if (popt->fPaletteManager && pimg->ulColorSpace == COLORSPACE_YCBCR) {
    pimg->pbFullColor = QuantizeImage(pimg);
    // Without memory for quantising (or without pixels) the record stays true
    // colour; it is converted so that it is not shown in YCbCr.
    if (!pimg->pbFullColor && pimg->bmi.hdr.cBitCount == 24 && !Cancelled(popt)) ConvertToBGR(pimg);
    return;
  }
  size_t cb = (size_t)ImageBufferBytes(cx, cy, 24);
  pimg->pbFullColor = AllocPixelBuffer(cb, 0);
  if (pimg->pbFullColor) memcpy(pimg->pbFullColor, pimg->pbBits, cb);
  if (popt->fPaletteManager) free(QuantizeImage(pimg));
}

}  // namespace

const IMAGETYPE* const apImageTypes[] = {&typeBitmap, &typeGIF, &typeJPEG, NULL};

ULONG LoadImageFile(ImageRecord** ppimg, const char* pszName, const LOADOPTIONS* popt) {
  static const LOADOPTIONS optDefault = {};
  if (!popt) popt = &optDefault;
  if (popt->pfCancelLoad) popt->pfCancelLoad->store(0);
  *ppimg = NULL;
  ImageRecord* pimg = AllocImageRecord();
  if (!pimg) return MSG_NOT_ENOUGH_MEMORY;
  ReportPercent(popt, 0);

  char szName[CCHMAXPATH];
  FILE* hf = OpenWithRetries(pszName, szName);
  if (!hf) {
    FreeImageRecord(pimg);
    return MSG_CANNOT_OPEN_INPUT;
  }
  CopyField(pimg->szFileName, szName, sizeof(pimg->szFileName));
  if (popt->pfnTitle) popt->pfnTitle(NameWithoutDirectory(pimg->szFileName));

  struct stat sb;
  if (fstat(fileno(hf), &sb) == 0) pimg->cbFile = sb.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : (ULONG)sb.st_size;
  BYTE abStart[4];
  size_t cbStart = fread(abStart, 1, sizeof(abStart), hf);
  rewind(hf);
  pimg->hf = hf;
  pimg->cbReadBuffer = 32768;
  pimg->pfnProgress = popt->pfnProgress;

  PBYTE pbBGR = NULL;
  DispatchDecoder(pimg, abStart, cbStart, popt->fPaletteManager, &pbBGR);
  fclose(hf);
  pimg->hf = NULL;

  BOOL fCancelled = Cancelled(popt) || pimg->ulError == IMG_CANCELLED;
  if (!fCancelled && pimg->pbBits && pimg->bmi.hdr.cBitCount == 24) {
    ReportPercent(popt, 100);
    ProcessTrueColor(pimg, popt, pbBGR);
    fCancelled = Cancelled(popt);
  } else {
    free(pbBGR);
  }
  if (fCancelled) {
    FreeImageRecord(pimg);
    return 0;
  }
  if (!pimg->pbBits) {
    // A decoder that made no image always names the reason; should one not, the
    // picture is missing and says so.
    ULONG ulError = pimg->ulError ? pimg->ulError : MSG_DATA_INCOMPLETE;
    FreeImageRecord(pimg);
    return ulError;
  }
  ReportPercent(popt, 100);
  if (pimg->bmi.hdr.cBitCount != 24) {
    ULONG c = AnalyzeColors(pimg->bmi.argbColor, pimg->pbBits, pimg->bmi.hdr.cx, pimg->bmi.hdr.cy);
    pimg->cColors = c;
    pimg->cShades = c;
    if (popt->fPaletteManager) pimg->cColorsPal = c < 236 ? c : 236;
  }
  *ppimg = pimg;
  return pimg->ulError;
}
