// Helpers of the BMP reader's tests: byte builders for hand-made bitmaps and arrays,
// decoding from memory or a file, the progress recorder, and PNM reading and running the
// independent tools (netpbm, ImageMagick) that make and check fixtures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "viewer/image/imagerec.h"

namespace bmptest {

typedef std::vector<uint8_t> Bytes;

void Put16(Bytes *pb, uint32_t ul);
void Put32(Bytes *pb, uint32_t ul);
void Append(Bytes *pb, const Bytes &b);

// A 14-byte file header: type ("BM", "IC", ...), size, hotspot 0, pixel data offset.
Bytes FileHeader(const char *pszType, uint32_t cbSize, uint32_t offBits);
// The 12-byte OS/2 1.x information header.
Bytes Info1x(uint32_t cx, uint32_t cy, uint32_t cBits);
// A 2.x / Windows information header of cbInfo bytes (at least 16; fields past cbInfo are cut).
Bytes Info2x(uint32_t cbInfo, uint32_t cx, uint32_t cy, uint32_t cBits, uint32_t ulCompression,
             uint32_t cclrUsed = 0);
// Colour table of n entries: entry i = (blue i*3+1, green i*5+2, red i*7+3) in 3 or 4 bytes.
Bytes ColorTable(uint32_t n, uint32_t cbEntry);
// A "BM" file: file header, information header, table, pixel data right after.
Bytes MakeBitmap(const Bytes &info, const Bytes &table, const Bytes &pixels);

// A decoded record, freed with FreeImageRecord.
struct RecordFree {
    void operator()(ImageRecord *p) const;
};
typedef std::unique_ptr<ImageRecord, RecordFree> ImagePtr;

// Runs ReadBMP on the bytes as an open file (cbFile = the byte count).
ImagePtr DecodeBytes(const Bytes &b, PFNPROGRESS pfn = nullptr, ULONG cbReadBuffer = 32768);
// Runs ReadBMP on a file.
ImagePtr DecodeFile(const std::string &path, PFNPROGRESS pfn = nullptr);

// Pixel access in memory order (row 0 = bottom row).
const BYTE *PixelAt(const ImageRecord *p, ULONG x, ULONG y);
// Red, green, blue of a pixel (through the colour table for 8-bit images).
void PixelRGB(const ImageRecord *p, ULONG x, ULONG y, BYTE *pbRGB);

// Progress recorder: every call is kept; the call numbered uStopAt (1-based) returns stop.
struct PROGRESSCALL {
    ULONG ulDone, ulTotal, ulMsgId;
    bool operator==(const PROGRESSCALL &) const = default;
};
extern std::vector<PROGRESSCALL> g_calls;
extern size_t g_uStopAt;
BOOL RecordProgress(ULONG ulDone, ULONG ulTotal, ULONG ulMsgId);
void ResetProgress(size_t uStopAt = SIZE_MAX);

// A PNM picture as 8-bit RGB rows, top row first (PBM/PGM widened), or empty on failure.
struct PNMIMAGE {
    uint32_t cx = 0, cy = 0;
    std::vector<uint8_t> rgb;
};
PNMIMAGE ReadPNM(const std::string &path);
bool WritePPM(const std::string &path, uint32_t cx, uint32_t cy, const std::vector<uint8_t> &rgb);
bool WriteFileBytes(const std::string &path, const Bytes &b);
Bytes ReadFileBytes(const std::string &path);

// A fresh scratch directory for one test, removed with everything in it at the end.
std::string MakeScratchDir();
struct ScratchDir {
    std::string str = MakeScratchDir();
    ~ScratchDir();
};
// Runs a shell command line made of fixed words and scratch paths; true on exit 0.
bool RunTool(const std::string &cmd);

// Compares the decoded record with a reference picture (top row first); empty = equal,
// else the first difference.
std::string CompareWithReference(const ImageRecord *p, const PNMIMAGE &ref);

}  // namespace bmptest
