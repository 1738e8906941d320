// The image record every part of ogle works on: decoders fill it, the colour
// operations rework it, the loader hands it to the main window, the display draws it.
// Its first part has the layout of a device-independent bitmap header with a
// 256-entry colour table, so the record itself serves as bitmap header.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pm/pmtypes.h"

// Progress callback: units done, units in all, message id of the progress text.
// Nonzero result means stop. Both counts 0 only change the text.
typedef BOOL (*PFNPROGRESS)(ULONG ulDone, ULONG ulTotal, ULONG ulMsgId);

struct ImageRecord {
  BITMAPINFO2 bmi;
  ULONG aulColorUse[256];  // pixels per colour-table index (AnalyzeColors)
  ULONG cColors;           // colour-table entries in use
  ULONG cColorsPal;        // min(cColors, 236) while palette animation is active
  ULONG cShades;           // distinct colours displayed
  ULONG cTrueColors;       // distinct colours of the full-colour data, 0 until counted
  ULONG ulColorSpace;      // COLORSPACE_PALETTE, _RGB or _YCBCR
  PBYTE pbOriginal;        // unadjusted copy, made on the first adjustment
  PBYTE pbFullColor;       // 24-bit data kept for the colour counter
  SHORT sRed, sGreen, sBlue;
  SHORT sBrightness, sContrast, sSaturation;
  BOOL fNegative;
  float flScale;            // 0 actual size; < 0 fitted, factor = |flScale|
  PBYTE pbBits;             // bottom row first, rows padded to 4 bytes
  ULONG cbReadBuffer;       // 32768
  ULONG cbFile;             // file size in bytes
  ULONG ulError;            // message id of the error or warning, 0 = none
  ULONG ulFormat;           // index into the format-name table
  FILE* hf;                 // the open file while decoding
  PFNPROGRESS pfnProgress;  // progress callback or NULL
  char szFileName[260];     // full name of the file as opened
};

enum : ULONG {
  COLORSPACE_PALETTE = 0,
  COLORSPACE_RGB = 1,
  COLORSPACE_YCBCR = 2,
};

// Sub-formats, index = ulFormat.
enum : ULONG {
  FORMAT_BITMAP = 0,
  FORMAT_POINTER = 1,
  FORMAT_ICON = 2,
  FORMAT_GIF87A = 3,
  FORMAT_GIF89A = 4,
  FORMAT_JFIF = 5,
};

// Cancel code left in ulError when the progress callback asked to stop (not a message id).
constexpr ULONG IMG_CANCELLED = 9000;

// Bytes per row of the pixel data for a width and bit count (8 or 24), padded to 4.
inline ULONG ImageStride(ULONG cx, ULONG cBitCount) { return cBitCount == 24 ? (cx * 3 + 3) & ~3u : (cx + 3) & ~3u; }

// Bytes of the pixel buffer for a width, height and bit count (8 or 24), computed in
// 64 bits so that no declared size can wrap.
inline uint64_t ImageBufferBytes(ULONG cx, ULONG cy, ULONG cBitCount) {
  uint64_t cbRow = cBitCount == 24 ? ((uint64_t)cx * 3 + 3) & ~(uint64_t)3 : ((uint64_t)cx + 3) & ~(uint64_t)3;
  return cbRow * cy;
}

// The bound every decoder applies to a declared picture size before it makes pbBits
// (refused with 1003 "Not enough memory." when it fails):
//  - the memory the whole load holds at once (ImageLoadBytes, with what the decoder
//    itself keeps while it fills pbBits) is at most IMG_MAX_LOAD_BYTES, 1 GiB: a
//    true-colour picture of about 151 megapixels (12316 x 12316) or nearly a gigapixel
//    at 8 bits (32768 x 32640);
//  - and the pixel buffer (ImageBufferBytes) is at most IMG_FILL_ALLOWANCE_BYTES (1 MiB) plus
//  IMG_MAX_BYTES_PER_FILE_BYTE
//    (4096) bytes for every byte of the file (cbFile). No coding of the three formats
//    fills that much from real data: LZW gives at most 4096 pixels per 12-bit code
//    (2730 per byte), JPEG about a block of 64 pixels per bit or two, RLE a run of 255
//    pixels per 2 bytes, Huffman 1D a 2560-pixel run per 2 to 3 bytes. A picture beyond
//    the bound could never be filled by its file; the allowance keeps tiny files with
//    small pictures (and callers that leave cbFile 0) working.
// A picture without pixels (cx or cy 0) is acceptable.
constexpr uint64_t IMG_MAX_LOAD_BYTES = (uint64_t)1 << 30;
constexpr uint64_t IMG_FILL_ALLOWANCE_BYTES = (uint64_t)1 << 20;
constexpr uint64_t IMG_MAX_BYTES_PER_FILE_BYTE = 4096;
BOOL ImageSizeAcceptable(ULONG cx, ULONG cy, ULONG cBitCount, ULONG cbFile, uint64_t cbDecoder);

// The most the load of a picture holds at once, with or without the palette manager:
// for 8 bits pbBits alone (the colour analysis works in place); for 24 bits pbBits,
// pbFullColor (a copy, or the second buffer the JPEG loader converts into) and, with
// the palette manager, the quantiser's 8-bit output and its two error rows; each
// buffer as AllocPixelBuffer takes it, and IMG_LOAD_FIXED_BYTES for the histogram
// (128 KiB), the record, the read buffers and other small allocations. What a decoder
// keeps beyond them is its own (cbDecoder above).
constexpr uint64_t IMG_LOAD_FIXED_BYTES = (uint64_t)1 << 20;
uint64_t ImageLoadBytes(ULONG cx, ULONG cy, ULONG cBitCount);

// From this size on AllocPixelBuffer aligns a buffer to 2 MiB and rounds it up to whole 2 MiB.
constexpr size_t PIXEL_BUFFER_ALIGNED_BYTES = (size_t)4 << 20;

// The memory AllocPixelBuffer takes for a buffer of cb bytes.
uint64_t PixelBufferBytes(uint64_t cb);

// A pixel buffer of cb bytes (1 when cb is 0), zero-filled when fZero, or NULL. A buffer
// of 4 MiB or more is aligned to 2 MiB and rounded up to whole 2 MiB, so that its pages can
// be faulted in by slices (prefault.h). Released with free.
PBYTE AllocPixelBuffer(size_t cb, BOOL fZero);

// A new zero-filled record with cbFix 64, cPlanes 1, cBitCount 8; NULL when out of memory.
ImageRecord* AllocImageRecord();

// Frees the record with pbBits, pbOriginal and pbFullColor; NULL is allowed.
void FreeImageRecord(ImageRecord* pimg);

// The name of a sub-format ("Bitmap" ... "JFIF"), or "" for an unknown index.
const char* ImageFormatName(ULONG ulFormat);

// The decoders: each takes the record with hf open at the file start, cbReadBuffer and
// pfnProgress set, and reports everything in the record.
void DecodeGIF(ImageRecord* pimg);
void ReadBMP(ImageRecord* pimg);

// The fast loops of run-length decoding. ReadBMP picks them itself (RLE_LOOPS_CHOSEN);
// ReadBMPWithLoop runs one of them alone, where the processor has it, so that tests can
// compare each with the others and with a reference.
enum RLELOOP {
  RLE_LOOPS_CHOSEN,  // as ReadBMP: by the processor, and for RLE8 by the data
  RLE_LOOP_BASE,     // 64-pixel blocks in the base instruction set (16-byte stores)
  RLE_LOOP_BLOCKS,   // 64-pixel blocks with AVX2 (32-byte stores)
  RLE_LOOP_CHUNKS,   // RLE8: runs marked by column, then written 64 columns at a time (AVX-512);
                     // RLE4 takes the block loop
};
// Whether ReadBMPWithLoop can run the loop on this processor.
bool RLELoopAvailable(RLELOOP loop);
void ReadBMPWithLoop(ImageRecord* pimg, RLELOOP loop);
void LoadJPEG(ImageRecord* pimg);
