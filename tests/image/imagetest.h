// Shared helpers of the image tests: scratch directories, running the independent image
// tools, reading the PAM/PPM/PGM files they write, decoding through LoadImageFile into
// top-row-first RGB, and building GIF streams code by code for hand-made fixtures.
#pragma once

#include <string>
#include <vector>

#include "viewer/image/imagerec.h"

namespace imagetest {

// Pixels as red, green, blue bytes, top row first, no padding.
struct RGBImage {
    ULONG cx = 0;
    ULONG cy = 0;
    std::vector<BYTE> ab;
};

// A fresh scratch directory for one test (removed with its files by RemoveTree).
std::string MakeScratchDir();
void RemoveTree(const std::string &strDir);

// Runs a program (searched in PATH) with the arguments, standard output into
// strStdout when it is not empty; returns its exit status, or -1 when it did not run.
int RunProgram(const std::vector<std::string> &argv, const std::string &strStdout = "",
               std::string *pstrStderr = nullptr);

std::vector<BYTE> ReadFileBytes(const std::string &strPath);
bool WriteFileBytes(const std::string &strPath, const std::vector<BYTE> &ab);

// Reads a netpbm file: P5 (grey), P6 (RGB) or P7 PAM with depth 1 or 3, maxval 255.
bool ReadNetpbm(const std::string &strPath, RGBImage *pimg);

// The record's pixels as RGB: 8-bit through the colour table, 24-bit from blue, green, red.
RGBImage RecordToRGB(const ImageRecord *pimg);

// Loads a file through LoadImageFile without progress; returns its message id and
// keeps the record in *ppimg (the caller frees it with FreeImageRecord).
ULONG LoadFile(const std::string &strPath, BOOL fPaletteManager, ImageRecord **ppimg);

// Decodes a file with the independent decoder named (e.g. "giftopnm", "bmptopnm",
// "djpeg") into RGB; false when it failed.
bool DecodeWithTool(const std::string &strTool, const std::string &strPath, const std::string &strDir,
                    RGBImage *pimg);

// GIF streams by hand. Colours are red, green, blue triples.
struct RGB3 {
    BYTE r, g, b;
};
// Header with version ("87a"/"89a"/...), screen size and a global table (none if empty;
// padded to a power of two of at least 2 entries).
void AppendGifHeader(std::vector<BYTE> &v, const char *pszVersion, USHORT cx, USHORT cy,
                     const std::vector<RGB3> &global);
// LZW codes packed least significant bit first, the width following the table that a
// decoder builds (the first code after a clear adds no entry).
std::vector<BYTE> PackGifCodes(int cMinBits, const std::vector<int> &codes);
// An image descriptor, optional local table, minimum code size and the codes in
// sub-blocks of cbBlock bytes, with the zero-length terminator when fTerminate.
void AppendGifImage(std::vector<BYTE> &v, USHORT cx, USHORT cy, bool fInterlaced,
                    const std::vector<RGB3> &local, int cMinBits, const std::vector<int> &codes,
                    size_t cbBlock = 255, bool fTerminate = true);
void AppendGifExtension(std::vector<BYTE> &v, BYTE bLabel, const std::vector<BYTE> &abData);

// Runs DecodeGIF on bytes held in memory; the record gets cbFile = the byte count.
void DecodeGIFBytes(const std::vector<BYTE> &ab, ImageRecord *pimg);

// The 8-bit pixel of image row y (0 = top), column x.
BYTE PixelAt(const ImageRecord *pimg, ULONG x, ULONG y);

} // namespace imagetest
