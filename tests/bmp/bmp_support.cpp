// Helpers of the BMP reader's tests: byte builders, decoding from memory or files, the
// progress recorder, PNM reading and writing, and running the independent tools.
#include "tests/bmp/bmp_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace bmptest {

// Low byte first, as BMP fields are stored: 0x1234 gives 34 12. Bits above the low 16 are dropped
// by the casts.
void Put16(Bytes *pb, uint32_t ul)
{
    pb->push_back((uint8_t)ul);
    pb->push_back((uint8_t)(ul >> 8));
}

void Put32(Bytes *pb, uint32_t ul)
{
    Put16(pb, ul & 0xFFFF);
    Put16(pb, ul >> 16);
}

void Append(Bytes *pb, const Bytes &b) { pb->insert(pb->end(), b.begin(), b.end()); }

Bytes FileHeader(const char *pszType, uint32_t cbSize, uint32_t offBits)
{
    Bytes b = {(uint8_t)pszType[0], (uint8_t)pszType[1]};
    Put32(&b, cbSize);
    Put16(&b, 0);
    Put16(&b, 0);
    Put32(&b, offBits);
    return b;
}

// The size field and four 16-bit fields make 4 + 4 * 2 = 12 bytes. Put16 cuts the dimensions, so
// 65535 is the largest width or height that can be expressed.
Bytes Info1x(uint32_t cx, uint32_t cy, uint32_t cBits)
{
    Bytes b;
    Put32(&b, 12);
    Put16(&b, cx);
    Put16(&b, cy);
    Put16(&b, 1);
    Put16(&b, cBits);
    return b;
}

Bytes Info2x(uint32_t cbInfo, uint32_t cx, uint32_t cy, uint32_t cBits, uint32_t ulCompression,
             uint32_t cclrUsed)
{
    Bytes b;
    Put32(&b, cbInfo);
    Put32(&b, cx);
    Put32(&b, cy);
    Put16(&b, 1);
    Put16(&b, cBits);
    Put32(&b, ulCompression);
    Put32(&b, 0);   // image size
    Put32(&b, 0);   // resolutions
    Put32(&b, 0);
    Put32(&b, cclrUsed);
    // The fields above come to 36 bytes. A cbInfo of 40 therefore gets 4 zero bytes here and 64
    // gets 28.
    while (b.size() < cbInfo)
        b.push_back(0);
    // Only matters for a cbInfo below 36: with 16, everything from the compression field on is
    // cut, while the size field still says 16.
    b.resize(cbInfo);
    return b;
}

// Values wrap at 256: entry 100 is blue 45, green 246, red 191. The steps 3, 5 and 7 are odd, so
// no channel repeats a value within 256 entries and a wrong index shows up in every channel.
Bytes ColorTable(uint32_t n, uint32_t cbEntry)
{
    Bytes b;
    for (uint32_t i = 0; i < n; i++) {
        b.push_back((uint8_t)(i * 3 + 1));
        b.push_back((uint8_t)(i * 5 + 2));
        b.push_back((uint8_t)(i * 7 + 3));
        if (cbEntry == 4)
            b.push_back(0);
    }
    return b;
}

Bytes MakeBitmap(const Bytes &info, const Bytes &table, const Bytes &pixels)
{
    // Taken from the real lengths of the parts, whatever the headers claim: a 40-byte header with
    // 256 four-byte colours puts the pixels at 14 + 40 + 1024 = 1078.
    uint32_t offBits = (uint32_t)(14 + info.size() + table.size());
    Bytes b = FileHeader("BM", offBits + (uint32_t)pixels.size(), offBits);
    Append(&b, info);
    Append(&b, table);
    Append(&b, pixels);
    return b;
}

void RecordFree::operator()(ImageRecord *p) const { FreeImageRecord(p); }

// Null means only that there was no record or no stream. A decode that fails still returns its
// record, so callers look at ulError and pbBits.
static ImagePtr DecodeStream(FILE *hf, ULONG cbFile, PFNPROGRESS pfn, ULONG cbReadBuffer)
{
    ImagePtr p(AllocImageRecord());
    if (!p || !hf)
        return nullptr;
    p->hf = hf;
    p->cbFile = cbFile;
    p->cbReadBuffer = cbReadBuffer;
    p->pfnProgress = pfn;
    ReadBMP(p.get());
    // The stream belongs to the caller, which closes it next; the record outlives it and must not
    // keep the pointer.
    p->hf = nullptr;
    return p;
}

ImagePtr DecodeBytes(const Bytes &b, PFNPROGRESS pfn, ULONG cbReadBuffer)
{
    // fmemopen refuses an empty buffer: keep one byte of room but show none of it.
    static uint8_t bEmpty;
    void *pv = b.empty() ? (void *)&bEmpty : (void *)b.data();
    FILE *hf = fmemopen(pv, b.empty() ? 1 : b.size(), "rb");
    if (!hf)
        return nullptr;
    // Stepping over the one spare byte makes the first read meet the end of the file, as in a file
    // of 0 bytes.
    if (b.empty())
        fseek(hf, 1, SEEK_SET);
    ImagePtr p = DecodeStream(hf, (ULONG)b.size(), pfn, cbReadBuffer);
    fclose(hf);
    return p;
}

ImagePtr DecodeFile(const std::string &path, PFNPROGRESS pfn)
{
    FILE *hf = fopen(path.c_str(), "rb");
    if (!hf)
        return nullptr;
    fseek(hf, 0, SEEK_END);
    ULONG cb = (ULONG)ftell(hf);
    fseek(hf, 0, SEEK_SET);
    ImagePtr p = DecodeStream(hf, cb, pfn, 32768);
    fclose(hf);
    return p;
}

// Whole bytes per pixel are assumed, so this suits 8-bit and 24-bit records: in a 24-bit row, x =
// 2 lies 6 bytes in.
const BYTE *PixelAt(const ImageRecord *p, ULONG x, ULONG y)
{
    ULONG cBits = p->bmi.hdr.cBitCount;
    return p->pbBits + (size_t)y * ImageStride(p->bmi.hdr.cx, cBits) + (size_t)x * (cBits / 8);
}

void PixelRGB(const ImageRecord *p, ULONG x, ULONG y, BYTE *pbRGB)
{
    const BYTE *pb = PixelAt(p, x, y);
    if (p->bmi.hdr.cBitCount == 24) {
        pbRGB[0] = pb[2], pbRGB[1] = pb[1], pbRGB[2] = pb[0];
    } else {
        const RGB2 &c = p->bmi.argbColor[pb[0]];
        pbRGB[0] = c.bRed, pbRGB[1] = c.bGreen, pbRGB[2] = c.bBlue;
    }
}

std::vector<PROGRESSCALL> g_calls;
size_t g_uStopAt = SIZE_MAX;

// The call is stored before the count is compared, so a g_uStopAt of 1 stops at the first call,
// and later calls would ask to stop too. SIZE_MAX lets the decode run through.
BOOL RecordProgress(ULONG ulDone, ULONG ulTotal, ULONG ulMsgId)
{
    g_calls.push_back({ulDone, ulTotal, ulMsgId});
    return g_calls.size() >= g_uStopAt;
}

// The recorder is global and keeps its calls between decodes, so reset it before each decode whose
// calls are checked.
void ResetProgress(size_t uStopAt)
{
    g_calls.clear();
    g_uStopAt = uStopAt;
}

// A file that can't be opened gives an empty vector, just as an empty file does.
Bytes ReadFileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string &path, const Bytes &b)
{
    std::ofstream out(path, std::ios::binary);
    out.write((const char *)b.data(), (std::streamsize)b.size());
    return (bool)out;
}

// The next header number of a PNM file, skipping white space and comments.
static bool PnmNumber(const Bytes &b, size_t *pi, uint32_t *pul)
{
    while (*pi < b.size() && (isspace(b[*pi]) || b[*pi] == '#')) {
        if (b[*pi] == '#')
            while (*pi < b.size() && b[*pi] != '\n')
                ++*pi;
        else
            ++*pi;
    }
    if (*pi >= b.size() || !isdigit(b[*pi]))
        return false;
    uint64_t ull = 0;
    // The bound keeps the result within 32 bits: the last step starts from at most 268435455 and
    // gives at most 2684354559.
    while (*pi < b.size() && isdigit(b[*pi]) && ull < 0x10000000)
        ull = ull * 10 + (b[(*pi)++] - '0');
    *pul = (uint32_t)ull;
    return true;
}

PNMIMAGE ReadPNM(const std::string &path)
{
    PNMIMAGE img;
    Bytes b = ReadFileBytes(path);
    if (b.size() < 2 || b[0] != 'P' || (b[1] != '4' && b[1] != '5' && b[1] != '6'))
        return img;
    char kind = (char)b[1];
    size_t i = 2;
    uint32_t cx, cy, ulMax = 1;
    // A P4 file has no maximum value in its header, so ulMax keeps its 1.
    if (!PnmNumber(b, &i, &cx) || !PnmNumber(b, &i, &cy) || (kind != '4' && !PnmNumber(b, &i, &ulMax)))
        return img;
    if (ulMax != 1 && ulMax != 255)
        return img;
    i++;   // the single white-space byte before the raster
    // P4 packs eight pixels to a byte and pads each row to a whole byte: width 10 takes 2 bytes.
    size_t cbRow = kind == '4' ? (cx + 7) / 8 : kind == '5' ? cx : (size_t)cx * 3;
    // Checked before anything is indexed or allocated, so a truncated raster returns the empty
    // picture.
    if (b.size() < i + cbRow * cy)
        return img;
    img.rgb.resize((size_t)cx * cy * 3);
    for (uint32_t y = 0; y < cy; y++)
        for (uint32_t x = 0; x < cx; x++) {
            const uint8_t *pb = &b[i + y * cbRow];
            uint8_t *pOut = &img.rgb[((size_t)y * cx + x) * 3];
            // The leftmost pixel is the top bit, and a set bit is black in PBM.
            if (kind == '4')
                pOut[0] = pOut[1] = pOut[2] = (pb[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
            else if (kind == '5')
                pOut[0] = pOut[1] = pOut[2] = pb[x];
            else
                memcpy(pOut, pb + x * 3, 3);
        }
    // The size is set last, so each early return leaves 0 x 0, which CompareWithReference reports
    // as a size difference.
    img.cx = cx;
    img.cy = cy;
    return img;
}

// The caller must pass cx * cy * 3 bytes, top row first; the length is not checked.
bool WritePPM(const std::string &path, uint32_t cx, uint32_t cy, const std::vector<uint8_t> &rgb)
{
    std::string head = "P6\n" + std::to_string(cx) + " " + std::to_string(cy) + "\n255\n";
    Bytes b(head.begin(), head.end());
    b.insert(b.end(), rgb.begin(), rgb.end());
    return WriteFileBytes(path, b);
}

std::string MakeScratchDir()
{
    std::string tmpl = testing::TempDir() + "bmp_XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated copy.
    std::vector<char> sz(tmpl.begin(), tmpl.end());
    sz.push_back(0);
    if (!mkdtemp(sz.data()))
        return "";
    return std::string(sz.data());
}

ScratchDir::~ScratchDir()
{
    // An empty name means the directory was never made. The error_code overload reports a failed
    // removal without throwing out of the destructor.
    if (!str.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(str, ec);
    }
}

bool RunTool(const std::string &cmd) { return system(cmd.c_str()) == 0; }

std::string CompareWithReference(const ImageRecord *p, const PNMIMAGE &ref)
{
    if (!p->pbBits)
        return "no pixels";
    // Equal sizes are needed before the loops, which index both pictures by the reference's
    // dimensions.
    if (ref.cx != p->bmi.hdr.cx || ref.cy != p->bmi.hdr.cy)
        return "size " + std::to_string(p->bmi.hdr.cx) + "x" + std::to_string(p->bmi.hdr.cy) +
               " against " + std::to_string(ref.cx) + "x" + std::to_string(ref.cy);
    for (ULONG yRef = 0; yRef < ref.cy; yRef++)
        for (ULONG x = 0; x < ref.cx; x++) {
            BYTE ab[3];
            // The record's row 0 is the bottom one, so the rows are flipped: with height 4,
            // reference row 0 is compared with memory row 3. Row padding is never compared.
            PixelRGB(p, x, ref.cy - 1 - yRef, ab);
            const uint8_t *pRef = &ref.rgb[((size_t)yRef * ref.cx + x) * 3];
            if (memcmp(ab, pRef, 3)) {
                std::ostringstream os;
                os << "pixel " << x << "," << yRef << " (from the top): " << (int)ab[0] << " " << (int)ab[1]
                   << " " << (int)ab[2] << " against " << (int)pRef[0] << " " << (int)pRef[1] << " "
                   << (int)pRef[2];
                return os.str();
            }
        }
    return "";
}

}  // namespace bmptest
