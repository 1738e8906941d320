// The one set of helpers of the image tests (GIF, BMP, JPEG, the loader, ogle-decode):
// scratch directories, the tool runner, files and netpbm pictures, decoding from bytes
// or files, the record as RGB, the progress recorder, and builders of hand-made GIF
// streams, bitmaps and JPEG files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "viewer/image/imagerec.h"

namespace imagetest {

typedef std::vector<BYTE> Bytes;

// ---- Scratch directories, tools, files ----------------------------------------------------

// A fresh scratch directory (removed with its files by RemoveTree), and one that lives
// as long as the object.
std::string MakeScratchDir();
void RemoveTree(const std::string& strDir);
struct ScratchDir {
  std::string str = MakeScratchDir();
  ~ScratchDir() { RemoveTree(str); }
};

// A path in a scratch directory shared by the whole test program, removed at exit.
std::string ScratchPath(const std::string& strName);

// Runs a program (searched in PATH) with the arguments, standard output into
// strStdout when it is not empty; returns its exit status, or -1 when it did not run.
int RunProgram(const std::vector<std::string>& argv, const std::string& strStdout = "",
               std::string* pstrStderr = nullptr);
// A command line through sh -c (pipes and redirections of fixed words and scratch
// paths); true on exit status 0.
bool RunShell(const std::string& strCommand);

Bytes ReadFileBytes(const std::string& strPath);
bool WriteFileBytes(const std::string& strPath, const Bytes& ab);

// ---- Netpbm pictures -------------------------------------------------------------------------

// Samples top row first, no padding: 1 (grey) or 3 (red, green, blue) per pixel.
struct PNMIMAGE {
  ULONG cx = 0, cy = 0;
  int cChannels = 0;
  Bytes ab;
};

// Reads P4 (black 0, white 255), P5, P6 or a P7 PAM of depth 1 or 3, maxval 255; an
// empty picture on failure.
PNMIMAGE ReadPNM(const std::string& strPath);
// The picture with grey samples widened to red, green, blue.
PNMIMAGE ToRGB(const PNMIMAGE& img);
// ReadPNM, then ToRGB.
PNMIMAGE ReadRGB(const std::string& strPath);
// Writes P5 or P6.
bool WritePNM(const std::string& strPath, const PNMIMAGE& img);

// Decodes a file with the independent decoder named (e.g. "giftopnm", "bmptopnm") into
// RGB; false when it failed.
bool DecodeWithTool(const std::string& strTool, const std::string& strPath, const std::string& strDir, PNMIMAGE* pimg);

// ---- Records -----------------------------------------------------------------------------------

struct RecordFree {
  void operator()(ImageRecord* p) const { FreeImageRecord(p); }
};
typedef std::unique_ptr<ImageRecord, RecordFree> ImagePtr;

typedef void (*PFNDECODER)(ImageRecord* pimg);

// Runs a decoder (DecodeGIF, ReadBMP, LoadJPEG) on bytes held in memory as an open file
// (cbFile = the byte count, cbReadBuffer as given), into the record given (its
// pfnProgress as the caller set it) or into a new one.
void DecodeInto(PFNDECODER pfnDecoder, const Bytes& ab, ImageRecord* pimg, ULONG cbReadBuffer = 32768);
ImagePtr DecodeBytes(PFNDECODER pfnDecoder, const Bytes& ab, PFNPROGRESS pfn = nullptr, ULONG cbReadBuffer = 32768);
// The same on a file (cbFile = its size).
ImagePtr DecodeFile(PFNDECODER pfnDecoder, const std::string& strPath, PFNPROGRESS pfn = nullptr);

// Loads a file through LoadImageFile without progress; returns its message id and
// keeps the record in *ppimg (the caller frees it with FreeImageRecord).
ULONG LoadFile(const std::string& strPath, BOOL fPaletteManager, ImageRecord** ppimg);

// The record's pixels as RGB, top row first: 8-bit through the colour table, 24-bit
// from blue, green, red (converted from Y, Cb, Cr with YCbCrToBGR when fYCbCr).
PNMIMAGE RecordToRGB(const ImageRecord* pimg, bool fYCbCr = false);
// Compares the record with a reference picture (RGB, top row first): "" when equal,
// else the first difference.
std::string CompareWithReference(const ImageRecord* p, const PNMIMAGE& ref);

// The 8-bit pixel of image row y (0 = top), column x.
BYTE PixelAt(const ImageRecord* pimg, ULONG x, ULONG y);
// The pixel's bytes in memory order (row 0 = the bottom row).
const BYTE* PixelInMemory(const ImageRecord* p, ULONG x, ULONG y);

// Largest and mean absolute difference of two pictures of the same shape (9999 when
// the shapes differ).
struct DIFF {
  int iMax = 0;
  double dMean = 0;
};
DIFF Compare(const PNMIMAGE& a, const PNMIMAGE& b);

// ---- Progress recorder ---------------------------------------------------------------------

// Every call is kept; from the call numbered uStopAt (1-based) on, the answer is stop.
struct PROGRESSCALL {
  ULONG ulDone, ulTotal, ulMsgId;
  bool operator==(const PROGRESSCALL&) const = default;
};
extern std::vector<PROGRESSCALL> g_calls;
extern size_t g_uStopAt;
BOOL RecordProgress(ULONG ulDone, ULONG ulTotal, ULONG ulMsgId);
void ResetProgress(size_t uStopAt = SIZE_MAX);

// ---- GIF streams by hand ------------------------------------------------------------------

// Colours are red, green, blue triples.
struct RGB3 {
  BYTE r, g, b;
};
// Header with version ("87a"/"89a"/...), screen size and a global table (none if empty;
// padded to a power of two of at least 2 entries).
void AppendGifHeader(Bytes& v, const char* pszVersion, USHORT cx, USHORT cy, const std::vector<RGB3>& global);
// LZW codes packed least significant bit first, the width following the table that a
// decoder builds (the first code after a clear adds no entry).
Bytes PackGifCodes(int cMinBits, const std::vector<int>& codes);
// An image descriptor, optional local table, minimum code size and the codes in
// sub-blocks of cbBlock bytes, with the zero-length terminator when fTerminate.
void AppendGifImage(Bytes& v, USHORT cx, USHORT cy, bool fInterlaced, const std::vector<RGB3>& local, int cMinBits,
                    const std::vector<int>& codes, size_t cbBlock = 255, bool fTerminate = true);
void AppendGifExtension(Bytes& v, BYTE bLabel, const Bytes& abData);

// ---- Bitmaps by hand -------------------------------------------------------------------------

void Put16(Bytes* pb, uint32_t ul);
void Put32(Bytes* pb, uint32_t ul);
void Append(Bytes* pb, const Bytes& b);

// A 14-byte file header: type ("BM", "IC", ...), size, hotspot 0, pixel data offset.
Bytes FileHeader(const char* pszType, uint32_t cbSize, uint32_t offBits);
// The 12-byte OS/2 1.x information header.
Bytes Info1x(uint32_t cx, uint32_t cy, uint32_t cBits);
// A 2.x / Windows information header of cbInfo bytes (at least 16; fields past cbInfo are cut).
Bytes Info2x(uint32_t cbInfo, uint32_t cx, uint32_t cy, uint32_t cBits, uint32_t ulCompression, uint32_t cclrUsed = 0);
// Colour table of n entries: entry i = (blue i*3+1, green i*5+2, red i*7+3) in 3 or 4 bytes.
Bytes ColorTable(uint32_t n, uint32_t cbEntry);
// A "BM" file: file header, information header, table, pixel data right after.
Bytes MakeBitmap(const Bytes& info, const Bytes& table, const Bytes& pixels);

// ---- JPEG files ----------------------------------------------------------------------------

// A deterministic test picture: smooth gradients, hard edges and some texture.
PNMIMAGE MakePattern(ULONG cx, ULONG cy, int cChannels);
// Writes the picture as PNM and encodes it with cjpeg and the given options; returns
// the JPEG's path in the shared scratch directory (empty on failure).
std::string MakeJpeg(const std::string& strName, const PNMIMAGE& img, const std::vector<std::string>& options);
// jpegtran -progressive of a file.
std::string MakeProgressive(const std::string& strName, const std::string& strSrc);
// djpeg's decode of a file as RGB (empty on failure; warnings are no failure).
PNMIMAGE DjpegDecode(const std::string& strPath);
// The offset of the first marker FF m after the start of image, or SIZE_MAX. Header
// segments are stepped over by their lengths; inside entropy-coded data stuffed zero
// bytes and restart markers are passed.
size_t FindMarker(const Bytes& b, uint8_t m, size_t from = 2);

}  // namespace imagetest
