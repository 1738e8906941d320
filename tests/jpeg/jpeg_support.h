// Helpers of the JPEG loader's tests: a scratch directory, the independent tools that
// make and check fixtures (cjpeg, jpegtran, djpeg, ImageMagick), PNM files, JPEG marker
// editing, and running LoadJPEG on a file with a progress recorder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/image/imagetest.h"
#include "viewer/image/imagerec.h"

namespace jpegtest {

typedef std::vector<uint8_t> Bytes;

// A scratch directory for the whole test program, removed at exit.
const std::string &ScratchDir();
std::string ScratchPath(const std::string &name);

// Runs a program with arguments (no shell), its standard output discarded; the exit
// status, or -1 when it could not be run.
int RunTool(const std::vector<std::string> &argv);

using imagetest::ReadFileBytes;
using imagetest::WriteFileBytes;

// A PNM picture: 1 (grey) or 3 (RGB) samples per pixel, top row first.
struct PNMIMAGE {
    int cx = 0, cy = 0, cChannels = 0;
    Bytes ab;
};
bool WritePNM(const std::string &path, const PNMIMAGE &img);
PNMIMAGE ReadPNM(const std::string &path);

// A deterministic test picture: smooth gradients, hard edges and some texture.
PNMIMAGE MakePattern(int cx, int cy, int cChannels);

// Writes the pattern as PNM and encodes it with cjpeg and the given options; returns the
// JPEG's path (empty on failure).
std::string MakeJpeg(const std::string &name, const PNMIMAGE &img, const std::vector<std::string> &options);
// jpegtran -progressive of a file.
std::string MakeProgressive(const std::string &name, const std::string &src);
// djpeg's decode of a file (PPM or PGM).
PNMIMAGE DjpegDecode(const std::string &path);

// The offset of the first marker FF m after the start of image, or SIZE_MAX. Header
// segments are stepped over by their lengths; inside entropy-coded data stuffed zero
// bytes and restart markers are passed.
size_t FindMarker(const Bytes &b, uint8_t m, size_t from = 2);

struct RecordFree {
    void operator()(ImageRecord *p) const;
};
typedef std::unique_ptr<ImageRecord, RecordFree> ImagePtr;

// Runs LoadJPEG on the file (cbFile = its size) and returns the record.
ImagePtr LoadJpegFile(const std::string &path, PFNPROGRESS pfn = nullptr);
ImagePtr LoadJpegBytes(const Bytes &b, PFNPROGRESS pfn = nullptr);

// The record's pixels as a PNM picture, top row first: grey levels for an 8-bit record,
// R, G, B for a 24-bit one (converted from Y, Cb, Cr with YCbCrToBGR when fYCbCr).
PNMIMAGE RecordToPNM(const ImageRecord *p, bool fYCbCr);

// Largest and mean absolute difference of two pictures of the same shape.
struct DIFF {
    int iMax = 0;
    double dMean = 0;
};
DIFF Compare(const PNMIMAGE &a, const PNMIMAGE &b);

// Progress recorder: every call is kept; the call numbered uStopAt (1-based) says stop.
struct PROGRESSCALL {
    ULONG ulDone, ulTotal, ulMsgId;
};
extern std::vector<PROGRESSCALL> g_calls;
extern size_t g_uStopAt;
BOOL RecordProgress(ULONG ulDone, ULONG ulTotal, ULONG ulMsgId);
void ResetProgress(size_t uStopAt = SIZE_MAX);

} // namespace jpegtest
