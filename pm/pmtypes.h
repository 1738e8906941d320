// pmtypes.h: the platform's fixed-width base types (32-bit ULONG and LONG, 16-bit SHORT, ...)
// and its bitmap records (BITMAPINFOHEADER2, RGB2, BITMAPINFO2). Holds no toolkit type, so the
// image core, which has no window code, uses the same definitions as the window layer.
#pragma once

#include <cstdint>

// ---- base types -----------------------------------------------------------------------------------

typedef uint32_t ULONG;
typedef int32_t LONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef ULONG BOOL;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef unsigned char BYTE;
typedef char* PSZ;
typedef const char* PCSZ;
typedef char* PCH;
typedef const char* PCCH;
typedef CHAR* PCHAR;
typedef BYTE* PBYTE;
typedef void* PVOID;
typedef ULONG* PULONG;
typedef LONG* PLONG;
typedef SHORT* PSHORT;
typedef USHORT* PUSHORT;
typedef BOOL* PBOOL;
typedef ULONG APIRET;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// ---- bitmaps --------------------------------------------------------------------------------------

// Bitmap information header, fields in the platform's order (64 bytes).
typedef struct _BITMAPINFOHEADER2 {
  ULONG cbFix;       // always 64
  ULONG cx;          // width in pixels
  ULONG cy;          // height in pixels
  USHORT cPlanes;    // always 1
  USHORT cBitCount;  // 8 or 24
  ULONG ulCompression;
  ULONG cbImage;
  ULONG cxResolution;
  ULONG cyResolution;
  ULONG cclrUsed;
  ULONG cclrImportant;
  USHORT usUnits;
  USHORT usReserved;
  USHORT usRecording;
  USHORT usRendering;
  ULONG cSize1;
  ULONG cSize2;
  ULONG ulColorEncoding;
  ULONG ulIdentifier;
} BITMAPINFOHEADER2, *PBITMAPINFOHEADER2;
static_assert(sizeof(BITMAPINFOHEADER2) == 64);

// One colour-table entry: blue, green, red, options (PC_RESERVED while the entry is animated).
typedef struct _RGB2 {
  BYTE bBlue;
  BYTE bGreen;
  BYTE bRed;
  BYTE fcOptions;
} RGB2, *PRGB2;
static_assert(sizeof(RGB2) == 4);

// A header followed by a 256-entry colour table.
typedef struct _BITMAPINFO2 {
  BITMAPINFOHEADER2 hdr;
  RGB2 argbColor[256];
} BITMAPINFO2, *PBITMAPINFO2;
