// LoadJPEG: fills an image record from a JPEG (JFIF) file through the JPEG library,
// with the samples in the file's own colour space (grey levels, or Y, Cb, Cr), the
// library's conditions turned into message ids, progress and cancellation.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "viewer/image/jpeg.h"

#include "viewer/image/color.h"
#include "viewer/image/imagerec.h"
#include "viewer/image/jpegmsg.h"
#include "viewer/image/messages.h"
#include "viewer/image/prefault.h"

namespace {

// A progressive file of real use has about ten scans (encoders that tune their scans
// write a few dozen); a file with more than this many is refused with
// MSG_JPEG_UNMAPPED, so that a small file cannot make the library pass over a large
// picture again and again.
constexpr int JPEG_MAX_SCANS = 256;

constexpr int JPEG_ROWS_PER_CALL = 16;

// Process-wide state of the one decoding in progress (only the loader thread decodes).
// Everything the error exit needs lives here, so that nothing in LoadJPEG's frame has
// to survive the jump back to it.
struct JPEGSTATE {
  ImageRecord* pimg;  // the record being filled
  jmp_buf jmpFatal;   // the jump point of LoadJPEG
  PBYTE pbWrite;      // start of the last row written (end of pbBits at first)
  size_t cbRow;       // stride of the output rows
  int cComponents;    // 1 or 3
  bool fRgbFile;      // the file is coded in RGB: rows are turned into Y, Cb, Cr
  bool fCreated;      // the library's context exists
  int iConvert;       // CONVERT_...: how a colour picture is also made blue, green, red
  PBYTE pbBGR;        // the blue, green, red rows (CONVERT_ROWS), or NULL
  PBYTE* ppbBGR;      // where LoadJPEGToBGR hands pbBGR to its caller, or NULL
  PREFAULT* pPrefault;  // faults in pbBits and pbBGR ahead of the rows, or NULL
  jpeg_decompress_struct dinfo;
  jpeg_error_mgr jerr;
  jpeg_progress_mgr progress;
};

JPEGSTATE g_jpeg;

enum : int {
  CONVERT_NONE = 0,  // LoadJPEG: the samples only
  CONVERT_ROWS,      // each row also converted into pbBGR as it arrives
  CONVERT_IN_PLACE,  // no room for pbBGR: each row converted where it is
  CONVERT_AFTER,     // a file of several scans: pbBGR made and filled after decoding
};

// ---- Handlers named after the viewer's operations ------------------------------------

// A fatal condition: the id goes into the record and decoding ends at the jump point,
// where the library releases all that it allocated.
[[noreturn]] void JpegErrorExit(ULONG ulId) {
  g_jpeg.pimg->ulError = ulId;
  longjmp(g_jpeg.jmpFatal, 1);
}

// Warnings and trace messages of the library are dropped.
void JpegTraceMessage(ULONG /*ulId*/) {}

// The output colour space is the file's own; only grey, YCbCr and RGB files are shown.
void JpegSelectOutput(JPEGSTATE* ps) {
  jpeg_decompress_struct* pd = &ps->dinfo;
  switch (pd->jpeg_color_space) {
    case JCS_GRAYSCALE:
      pd->out_color_space = JCS_GRAYSCALE;
      ps->cComponents = 1;
      break;
    case JCS_YCbCr:
      pd->out_color_space = JCS_YCbCr;
      ps->cComponents = 3;
      break;
    case JCS_RGB:
      pd->out_color_space = JCS_RGB;
      ps->cComponents = 3;
      ps->fRgbFile = true;
      break;
    default: JpegErrorExit(MSG_JPEG_OUTPUT_COLORSPACE);
  }
  pd->quantize_colors = FALSE;
}

// Makes pbBits once the library is ready to deliver rows, and describes the image.
void JpegOutputInit(JPEGSTATE* ps) {
  ImageRecord* pimg = ps->pimg;
  ULONG cx = ps->dinfo.output_width, cy = ps->dinfo.output_height;
  USHORT cBitCount = ps->cComponents == 1 ? 8 : 24;
  uint64_t cb = ImageBufferBytes(cx, cy, cBitCount);
  PBYTE pb = cb <= SIZE_MAX ? AllocPixelBuffer((size_t)cb, 0) : NULL;
  if (!pb) JpegErrorExit(MSG_NOT_ENOUGH_MEMORY);
  pimg->pbBits = pb;
  ps->cbRow = ImageStride(cx, cBitCount);
  ps->pbWrite = pb + (size_t)cb;
  for (int i = 0; i < 256; i++) pimg->bmi.argbColor[i] = RGB2{(BYTE)i, (BYTE)i, (BYTE)i, 0};
  pimg->bmi.hdr.cbFix = 64;
  pimg->bmi.hdr.cx = cx;
  pimg->bmi.hdr.cy = cy;
  pimg->bmi.hdr.cPlanes = 1;
  pimg->bmi.hdr.cBitCount = cBitCount;
  if (cBitCount != 24) ps->iConvert = CONVERT_NONE;
  if (ps->iConvert == CONVERT_ROWS) {
    ps->pbBGR = AllocPixelBuffer((size_t)cb, 0);
    if (!ps->pbBGR) ps->iConvert = CONVERT_IN_PLACE;
  }
  PBYTE apb[2] = {pb, ps->pbBGR};
  ps->pPrefault = StartPrefault(apb, ps->pbBGR ? 2 : 1, (size_t)cb);
}

// R, G, B samples of one row become Y, Cb, Cr with the viewer's own conversion.
void RgbRowToYCbCr(PBYTE pbRow, ULONG cx) {
  for (ULONG x = 0; x < cx; x++) {
    BYTE t = pbRow[3 * x];
    pbRow[3 * x] = pbRow[3 * x + 2];
    pbRow[3 * x + 2] = t;
  }
  BGRToYCbCr(pbRow, cx, 1);
}

// Converts the rows from pbFrom up to pbTo (whole strides of pbBits) to blue, green,
// red: into the same place of pbBGR, whose row padding is cleared like that of pbBits,
// or in place.
void ConvertRows(JPEGSTATE* ps, PBYTE pbFrom, PBYTE pbTo) {
  ULONG cx = ps->pimg->bmi.hdr.cx;
  size_t cbPixels = 3 * (size_t)cx;
  for (PBYTE pbRow = pbFrom; pbRow < pbTo; pbRow += ps->cbRow) {
    if (!ps->pbBGR) {
      YCbCrRowToBGR(pbRow, pbRow, cx);
      continue;
    }
    PBYTE pbOut = ps->pbBGR + (pbRow - ps->pimg->pbBits);
    YCbCrRowToBGR(pbRow, pbOut, cx);
    memset(pbOut + cbPixels, 0, ps->cbRow - cbPixels);
  }
}

// Has the library deliver the next rows, top row first, each into the row below the
// last one written in memory, so that the buffer ends bottom row first. The library
// writes the samples interleaved in component order straight into the rows.
JDIMENSION JpegPutPixelRows(JPEGSTATE* ps) {
  jpeg_decompress_struct* pd = &ps->dinfo;
  JSAMPROW apRows[JPEG_ROWS_PER_CALL];
  JDIMENSION cLeft = pd->output_height - pd->output_scanline;
  int cWant = cLeft < (JDIMENSION)JPEG_ROWS_PER_CALL ? (int)cLeft : JPEG_ROWS_PER_CALL;
  for (int i = 0; i < cWant; i++) apRows[i] = ps->pbWrite - (size_t)(i + 1) * ps->cbRow;
  PrefaultClaim(ps->pPrefault, (size_t)(apRows[cWant - 1] - ps->pimg->pbBits));
  JDIMENSION cGot = jpeg_read_scanlines(pd, apRows, (JDIMENSION)cWant);
  size_t cbPixels = (size_t)pd->output_width * ps->cComponents;
  for (JDIMENSION i = 0; i < cGot; i++) {
    if (ps->fRgbFile) RgbRowToYCbCr(apRows[i], pd->output_width);
    memset(apRows[i] + cbPixels, 0, ps->cbRow - cbPixels);
  }
  ps->pbWrite -= (size_t)cGot * ps->cbRow;
  if (ps->iConvert == CONVERT_ROWS || ps->iConvert == CONVERT_IN_PLACE)
    ConvertRows(ps, ps->pbWrite, ps->pbWrite + (size_t)cGot * ps->cbRow);
  return cGot;
}

void JpegOutputTerm(JPEGSTATE* /*ps*/) {}

// Y 0, Cb 128, Cr 128 in the rows from pbFrom up to pbTo, padding cleared.
void FillBlackRows(JPEGSTATE* ps, PBYTE pbFrom, PBYTE pbTo) {
  ULONG cx = ps->pimg->bmi.hdr.cx;
  for (PBYTE pbRow = pbFrom; pbRow < pbTo; pbRow += ps->cbRow) {
    for (ULONG x = 0; x < cx; x++) {
      pbRow[3 * x] = 0;
      pbRow[3 * x + 1] = 128;
      pbRow[3 * x + 2] = 128;
    }
    memset(pbRow + 3 * (size_t)cx, 0, ps->cbRow - 3 * (size_t)cx);
  }
}

// After a fatal condition: the rows not delivered (from the start of pbBits up to the
// write position) are set to black in the file's colour space (grey 0, or Y 0, Cb 128,
// Cr 128), so that no pixel of the record is left unwritten; they are converted like the
// delivered ones.
void FillUndeliveredRows(JPEGSTATE* ps) {
  PBYTE pb = ps->pimg->pbBits;
  if (!pb) return;
  size_t cb = (size_t)(ps->pbWrite - pb);
  if (ps->cComponents == 1) {
    memset(pb, 0, cb);
    return;
  }
  FillBlackRows(ps, pb, ps->pbWrite);
  bool fCancelled = ps->pimg->ulError == IMG_CANCELLED;
  if (!fCancelled && (ps->iConvert == CONVERT_ROWS || ps->iConvert == CONVERT_IN_PLACE))
    ConvertRows(ps, pb, ps->pbWrite);
}

// The conversion of a file of several scans, after the library has released the
// coefficients it kept of the whole picture: pbBGR is made and filled in one pass, or
// the rows are converted in place when it cannot be made.
void ConvertAfterDecoding(JPEGSTATE* ps) {
  PBYTE pb = ps->pimg->pbBits;
  if (ps->iConvert != CONVERT_AFTER || !pb) return;
  size_t cb = (size_t)ImageBufferBytes(ps->pimg->bmi.hdr.cx, ps->pimg->bmi.hdr.cy, 24);
  ps->pbBGR = AllocPixelBuffer(cb, 0);
  ConvertRows(ps, pb, pb + cb);
}

// Hands pbBGR to the caller of LoadJPEGToBGR.
void HandOverBGR(JPEGSTATE* ps) {
  if (ps->ppbBGR) *ps->ppbBGR = ps->pbBGR;
  ps->pbBGR = NULL;
}

// ---- The library's hooks ------------------------------------------------------------------

void JpegLibraryErrorExit(j_common_ptr pc) {
  int nMarker = pc->is_decompressor ? ((j_decompress_ptr)pc)->unread_marker : 0;
  JpegErrorExit(JpegMessageForCode(pc->err->msg_code, nMarker));
}

void JpegLibraryEmitMessage(j_common_ptr pc, int /*nLevel*/) {
  JpegTraceMessage(JpegMessageForCode(pc->err->msg_code, 0));
}

void JpegLibraryOutputMessage(j_common_ptr /*pc*/) {}

// Progress in units of 1/1000 of a pass: units done, units in all passes. A nonzero
// answer of the callback ends the decoding as cancelled.
void JpegProgress(j_common_ptr pc) {
  j_decompress_ptr pd = (j_decompress_ptr)pc;
  if (pd->input_scan_number > JPEG_MAX_SCANS) JpegErrorExit(MSG_JPEG_UNMAPPED);
  ImageRecord* pimg = g_jpeg.pimg;
  if (!pimg->pfnProgress) return;
  const jpeg_progress_mgr* pp = pc->progress;
  long lLimit = pp->pass_limit > 0 ? pp->pass_limit : 1;
  long lCounter = pp->pass_counter < 0 ? 0 : pp->pass_counter > lLimit ? lLimit : pp->pass_counter;
  int cPasses = pp->total_passes > 0 ? pp->total_passes : 1;
  int cDone = pp->completed_passes < 0 ? 0 : pp->completed_passes > cPasses ? cPasses : pp->completed_passes;
  ULONG ulDone = (ULONG)cDone * 1000 + (ULONG)(lCounter * 1000 / lLimit);
  ULONG ulTotal = (ULONG)cPasses * 1000;
  if (ulDone > ulTotal) ulDone = ulTotal;
  if (pimg->pfnProgress(ulDone, ulTotal, MSG_PROGRESS_DECOMPRESSING)) JpegErrorExit(IMG_CANCELLED);
}

// Rows of samples the library works in while it decodes (sample rows of an MCU row
// for each component, the upsampling and output rows), counted generously.
constexpr uint64_t JPEG_WORK_ROWS = 64;

// What the library holds while pbBits is made: its working rows, and for a file of
// several scans the coefficients of the whole picture (a 128-byte block per 8 x 8
// samples of each component, the blocks of a row and the rows rounded up to whole
// sampling units).
uint64_t JpegLibraryBytes(jpeg_decompress_struct* pd) {
  uint64_t cb = JPEG_WORK_ROWS * pd->image_width * (uint64_t)pd->num_components;
  if (!jpeg_has_multiple_scans(pd)) return cb;
  for (int i = 0; i < pd->num_components; i++) {
    const jpeg_component_info* pc = &pd->comp_info[i];
    uint64_t h = (uint64_t)pc->h_samp_factor, v = (uint64_t)pc->v_samp_factor;
    uint64_t cBlocksX = (pc->width_in_blocks + h - 1) / h * h, cBlocksY = (pc->height_in_blocks + v - 1) / v * v;
    cb += cBlocksX * cBlocksY * sizeof(JBLOCK);
  }
  return cb;
}

// The output buffer is made after jpeg_start_decompress, which for a progressive (or
// any multi-scan) file reads every scan: a fatal condition or a cancellation before or
// during those scans leaves pbBits NULL (no image, the id in ulError); one while rows are
// delivered leaves the rows delivered so far, the rest black. The declared size is
// checked against the shared bound before any scan is read.
void DecodeJPEG(ImageRecord* pimg, PBYTE* ppbBGR) {
  JPEGSTATE* ps = &g_jpeg;
  pimg->ulFormat = FORMAT_JFIF;
  memset(&ps->dinfo, 0, sizeof ps->dinfo);
  ps->pimg = pimg;
  ps->pbWrite = NULL;
  ps->cbRow = 0;
  ps->cComponents = 0;
  ps->fRgbFile = false;
  ps->fCreated = false;
  ps->iConvert = ppbBGR ? CONVERT_ROWS : CONVERT_NONE;
  ps->pbBGR = NULL;
  ps->ppbBGR = ppbBGR;
  ps->pPrefault = NULL;
  if (ppbBGR) *ppbBGR = NULL;

  ps->dinfo.err = jpeg_std_error(&ps->jerr);
  ps->jerr.error_exit = JpegLibraryErrorExit;
  ps->jerr.emit_message = JpegLibraryEmitMessage;
  ps->jerr.output_message = JpegLibraryOutputMessage;
  memset(&ps->progress, 0, sizeof ps->progress);
  ps->progress.progress_monitor = JpegProgress;
  if (!pimg->hf) {
    pimg->ulError = MSG_FILE_READ_ERROR;
    return;
  }

  if (setjmp(ps->jmpFatal)) {
    StopPrefault(g_jpeg.pPrefault);
    g_jpeg.pPrefault = NULL;
    if (g_jpeg.fCreated) jpeg_destroy_decompress(&g_jpeg.dinfo);
    g_jpeg.fCreated = false;
    FillUndeliveredRows(&g_jpeg);
    // A cancelled record is discarded: its rows need no conversion.
    if (g_jpeg.pimg->ulError == IMG_CANCELLED) g_jpeg.iConvert = CONVERT_NONE;
    ConvertAfterDecoding(&g_jpeg);
    HandOverBGR(&g_jpeg);
    return;
  }

  jpeg_create_decompress(&ps->dinfo);
  ps->fCreated = true;
  jpeg_stdio_src(&ps->dinfo, pimg->hf);
  ps->dinfo.progress = &ps->progress;
  jpeg_read_header(&ps->dinfo, TRUE);
  JpegSelectOutput(ps);
  if (!ImageSizeAcceptable(ps->dinfo.image_width, ps->dinfo.image_height, ps->cComponents == 1 ? 8 : 24, pimg->cbFile,
                           JpegLibraryBytes(&ps->dinfo)))
    JpegErrorExit(MSG_NOT_ENOUGH_MEMORY);

  if (ps->iConvert == CONVERT_ROWS && jpeg_has_multiple_scans(&ps->dinfo)) ps->iConvert = CONVERT_AFTER;
  jpeg_start_decompress(&ps->dinfo);
  JpegOutputInit(ps);
  while (ps->dinfo.output_scanline < ps->dinfo.output_height)
    if (JpegPutPixelRows(ps) == 0) JpegErrorExit(MSG_JPEG_NOT_REACHED);
  jpeg_finish_decompress(&ps->dinfo);
  StopPrefault(ps->pPrefault);
  ps->pPrefault = NULL;
  JpegOutputTerm(ps);
  jpeg_destroy_decompress(&ps->dinfo);
  ps->fCreated = false;
  ConvertAfterDecoding(ps);
  HandOverBGR(ps);
}

}  // namespace

void LoadJPEG(ImageRecord* pimg) { DecodeJPEG(pimg, NULL); }

void LoadJPEGToBGR(ImageRecord* pimg, PBYTE* ppbBGR) { DecodeJPEG(pimg, ppbBGR); }
