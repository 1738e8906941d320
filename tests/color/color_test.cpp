// Tests of the colour arithmetic: the YCbCr conversions against the JFIF equations,
// the quantiser (boxes, colours, dithering, progress, cancellation, edge cases), the
// colour-table analysis and the distinct-colour count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "viewer/image/color.h"
#include "viewer/image/messages.h"

namespace {

typedef std::vector<BYTE> Bytes;

struct RecordFree {
    void operator()(ImageRecord *p) const { FreeImageRecord(p); }
};
typedef std::unique_ptr<ImageRecord, RecordFree> ImagePtr;

// A 24-bit record of cx x cy pixels in the given colour space, each pixel from pfn(x, y)
// with y counted in memory rows (0 = bottom); padding bytes are 0xEE.
template <typename F>
ImagePtr Make24(ULONG cx, ULONG cy, ULONG ulColorSpace, F pfn)
{
    ImagePtr p(AllocImageRecord());
    p->bmi.hdr.cx = cx;
    p->bmi.hdr.cy = cy;
    p->bmi.hdr.cBitCount = 24;
    p->ulColorSpace = ulColorSpace;
    size_t cb = ImageBufferBytes(cx, cy, 24);
    p->pbBits = (PBYTE)malloc(cb ? cb : 1);
    memset(p->pbBits, 0xEE, cb);
    size_t cbRow = ImageStride(cx, 24);
    for (ULONG y = 0; y < cy; y++)
        for (ULONG x = 0; x < cx; x++) {
            BYTE ab[3];
            pfn(x, y, ab);
            memcpy(p->pbBits + y * cbRow + 3 * x, ab, 3);
        }
    return p;
}

std::vector<std::vector<ULONG>> g_calls;
int g_iStopAt = -1;

BOOL RecordProgress(ULONG ulDone, ULONG ulTotal, ULONG ulMsg)
{
    g_calls.push_back({ulDone, ulTotal, ulMsg});
    return (int)g_calls.size() == g_iStopAt;
}

// ---- Conversions -----------------------------------------------------------------------

TEST(ColorConvert, BgrToYCbCrKnownValues)
{
    struct Row {
        BYTE bgr[3];
        BYTE ycc[3];
    } rows[] = {
        {{0, 0, 0}, {0, 128, 128}},
        {{255, 255, 255}, {255, 128, 128}},
        {{0, 0, 255}, {76, 85, 255}},   // pure red: Cr 256 held at 255
        {{255, 0, 0}, {29, 255, 107}},  // pure blue: Cb 256 held at 255
        {{0, 255, 0}, {150, 44, 21}},   // pure green
    };
    for (const Row &r : rows) {
        BYTE ab[4] = {r.bgr[0], r.bgr[1], r.bgr[2], 0x5A};
        BGRToYCbCr(ab, 1, 1);
        EXPECT_EQ(ab[0], r.ycc[0]);
        EXPECT_EQ(ab[1], r.ycc[1]);
        EXPECT_EQ(ab[2], r.ycc[2]);
        EXPECT_EQ(ab[3], 0x5A) << "padding touched";
    }
}

// Against the JFIF equations in floating point, on every 7th colour of the cube:
// rounding may differ by at most 1 (the factors are 16-bit approximations).
TEST(ColorConvert, BgrToYCbCrMatchesJfifEquations)
{
    for (int r = 0; r < 256; r += 7)
        for (int g = 0; g < 256; g += 7)
            for (int b = 0; b < 256; b += 7) {
                BYTE ab[4] = {(BYTE)b, (BYTE)g, (BYTE)r, 0};
                BGRToYCbCr(ab, 1, 1);
                double y = 0.299 * r + 0.587 * g + 0.114 * b;
                double cb = -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
                double cr = 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
                ASSERT_LE(std::fabs(ab[0] - y), 1.0) << r << "," << g << "," << b;
                ASSERT_LE(std::fabs(ab[1] - std::min(cb, 255.0)), 1.0);
                ASSERT_LE(std::fabs(ab[2] - std::min(cr, 255.0)), 1.0);
            }
}

TEST(ColorConvert, YCbCrToBgrIsCentredOnHalfSteps)
{
    struct Row {
        BYTE ycc[3];
        BYTE bgr[3];
    } rows[] = {
        {{100, 128, 128}, {101, 99, 101}}, // x(128) = 1: not 100, 100, 100
        {{100, 127, 127}, {99, 101, 99}},
        {{0, 0, 0}, {0, 135, 0}},          // clamped blue and red
        {{255, 255, 255}, {255, 120, 255}},
    };
    for (const Row &r : rows) {
        BYTE ab[4] = {r.ycc[0], r.ycc[1], r.ycc[2], 0x77};
        YCbCrToBGR(ab, 1, 1);
        EXPECT_EQ(ab[0], r.bgr[0]);
        EXPECT_EQ(ab[1], r.bgr[1]);
        EXPECT_EQ(ab[2], r.bgr[2]);
        EXPECT_EQ(ab[3], 0x77);
    }
}

// Rows, strides and padding: a 3 x 2 image has rows of 12 bytes; the conversion there and
// back changes each sample by at most 2 and never touches the 3 padding bytes.
TEST(ColorConvert, RoundTripOnPaddedRows)
{
    std::mt19937 rng(7);
    ImagePtr p = Make24(3, 2, COLORSPACE_RGB, [&](ULONG, ULONG, BYTE *ab) {
        for (int k = 0; k < 3; k++)
            ab[k] = (BYTE)(40 + rng() % 170);
    });
    ASSERT_EQ(ImageStride(3, 24), 12u);
    Bytes before(p->pbBits, p->pbBits + 24);
    BGRToYCbCr(p->pbBits, 3, 2);
    YCbCrToBGR(p->pbBits, 3, 2);
    for (int row = 0; row < 2; row++) {
        for (int i = 0; i < 9; i++)
            EXPECT_LE(std::abs((int)p->pbBits[row * 12 + i] - before[row * 12 + i]), 2);
        for (int i = 9; i < 12; i++)
            EXPECT_EQ(p->pbBits[row * 12 + i], 0xEE);
    }
}

// The colour table converted as a 1-pixel-wide image of 256 rows, stride 4.
TEST(ColorConvert, ColourTableAsOneColumnImage)
{
    RGB2 argb[256];
    for (int i = 0; i < 256; i++)
        argb[i] = RGB2{(BYTE)i, 128, 128, (BYTE)(i ^ 0x55)};
    YCbCrToBGR((PBYTE)argb, 1, 256);
    for (int i = 0; i < 256; i++) {
        BYTE ab[3] = {(BYTE)i, 128, 128};
        YCbCrToBGR(ab, 1, 1);
        EXPECT_EQ(argb[i].bBlue, ab[0]);
        EXPECT_EQ(argb[i].bGreen, ab[1]);
        EXPECT_EQ(argb[i].bRed, ab[2]);
        EXPECT_EQ(argb[i].fcOptions, (BYTE)(i ^ 0x55));
    }
}

// ---- Quantiser -------------------------------------------------------------------------

// The centre of histogram cell (a, b, c) as Y, Cb, Cr.
void CellCentre(int a, int b, int c, BYTE *ab)
{
    ab[0] = (BYTE)(4 * a + 2);
    ab[1] = (BYTE)(8 * b + 4);
    ab[2] = (BYTE)(8 * c + 4);
}

// Pixels in k < 256 cells end as k boxes, one per cell, each colour the cell's centre
// (the pixels here lie off the centres, so the mean of the centres is what is tested).
TEST(Quantize, FewCellsGiveOneColourPerCell)
{
    const int k = 37;
    std::vector<int> cells;
    for (int i = 0; i < k; i++)
        cells.push_back((i * 97 + 5) % 65536);
    ImagePtr p = Make24(k, 3, COLORSPACE_YCBCR, [&](ULONG x, ULONG y, BYTE *ab) {
        int cell = cells[x];
        CellCentre(cell >> 10, (cell >> 5) & 31, cell & 31, ab);
        ab[0] = (BYTE)(ab[0] - 2 + y);  // 0..2 above the cell's lowest Y
        ab[1] = (BYTE)(ab[1] - 4 + y);
        ab[2] = (BYTE)(ab[2] + 3 - y);
    });
    for (int i = 0; i < 256; i++)
        p->bmi.argbColor[i] = RGB2{1, 2, 3, 4};
    Bytes ycc(p->pbBits, p->pbBits + ImageBufferBytes(k, 3, 24));
    PBYTE pbOld = QuantizeImage(p.get());
    ASSERT_NE(pbOld, nullptr);
    EXPECT_EQ(0, memcmp(pbOld, ycc.data(), ycc.size())) << "YCbCr input must come back unchanged";
    free(pbOld);
    ASSERT_EQ(p->bmi.hdr.cBitCount, 8);
    // Entries 0..k-1 are the k cell centres (in BGR), in some order; the rest untouched.
    std::multiset<uint32_t> want, got;
    for (int x = 0; x < k; x++) {
        BYTE ab[3];
        int cell = cells[x];
        CellCentre(cell >> 10, (cell >> 5) & 31, cell & 31, ab);
        YCbCrToBGR(ab, 1, 1);
        want.insert(ab[0] | ab[1] << 8 | ab[2] << 16 | 4u << 24);
        const RGB2 &c = p->bmi.argbColor[x];
        got.insert(c.bBlue | c.bGreen << 8 | c.bRed << 16 | (uint32_t)c.fcOptions << 24);
    }
    EXPECT_EQ(got, want);
    for (int i = k; i < 256; i++)
        ASSERT_EQ(0, memcmp(&p->bmi.argbColor[i], "\1\2\3\4", 4)) << "entry " << i;
    for (ULONG y = 0; y < 3; y++)
        for (int x = 0; x < k; x++)
            ASSERT_LT(p->pbBits[y * ImageStride(k, 8) + x], k);
}

TEST(Quantize, OnePixelGivesOneColourAtIndexZero)
{
    ImagePtr p = Make24(1, 1, COLORSPACE_RGB, [](ULONG, ULONG, BYTE *ab) {
        ab[0] = 10;
        ab[1] = 200;
        ab[2] = 90;
    });
    PBYTE pbOld = QuantizeImage(p.get());
    ASSERT_NE(pbOld, nullptr);
    free(pbOld);
    EXPECT_EQ(p->pbBits[0], 0);
    EXPECT_EQ(AnalyzeColors(p->bmi.argbColor, p->pbBits, 1, 1), 1u);
}

// An image without pixels is not quantised: NULL and the record unchanged.
TEST(Quantize, ImageWithoutPixelsIsLeftAlone)
{
    for (ULONG cx : {0u, 5u}) {
        ULONG cy = cx ? 0 : 4;
        ImagePtr p = Make24(cx, cy, COLORSPACE_RGB, [](ULONG, ULONG, BYTE *) {});
        PBYTE pbBits = p->pbBits;
        EXPECT_EQ(QuantizeImage(p.get()), nullptr);
        EXPECT_EQ(p->pbBits, pbBits);
        EXPECT_EQ(p->bmi.hdr.cBitCount, 24);
    }
}

// The dithering by hand. Top row Y 2, 4, 4 and bottom row Y 4, 4, 4 (Cb, Cr 4) fill the
// cells Y 0 (once) and Y 1 (five times): colours Y 2 and Y 6. Top row, left to right:
// 2 -> entry 0; 4 -> entry 1 with error -2, so the next pixel gets 7 x -2 = -14
// sixteenths and 4 + ((-14 + 8) >> 4) = 3 falls into cell 0 -> entry 0 (error +1).
// The row below receives -6, -7 and 3; scanned right to left: 4 + 0 -> entry 1 (error
// -2, so -7 - 14 = -21 reaches the middle), 4 + ((-21 + 8) >> 4) = 3 -> entry 0, then
// 4 + ((-6 + 7 + 8) >> 4) = 4 -> entry 1.
TEST(Quantize, SerpentineFloydSteinbergByHand)
{
    const BYTE aY[2][3] = {{2, 4, 4}, {4, 4, 4}}; // top row, then bottom row
    ImagePtr p = Make24(3, 2, COLORSPACE_YCBCR, [&](ULONG x, ULONG y, BYTE *ab) {
        ab[0] = aY[1 - y][x];
        ab[1] = 4;
        ab[2] = 4;
    });
    for (int i = 0; i < 256; i++)
        p->bmi.argbColor[i] = RGB2{1, 2, 3, 4};
    PBYTE pbOld = QuantizeImage(p.get());
    ASSERT_NE(pbOld, nullptr);
    free(pbOld);
    // Colours: entry 0 = Y 2, entry 1 = Y 6 (converted to BGR); entries from 2 on untouched.
    BYTE ab0[3] = {2, 4, 4}, ab1[3] = {6, 4, 4};
    YCbCrToBGR(ab0, 1, 1);
    YCbCrToBGR(ab1, 1, 1);
    EXPECT_EQ(0, memcmp(&p->bmi.argbColor[0], ab0, 3));
    EXPECT_EQ(0, memcmp(&p->bmi.argbColor[1], ab1, 3));
    for (int i = 2; i < 256; i++)
        ASSERT_EQ(0, memcmp(&p->bmi.argbColor[i], "\1\2\3\4", 4)) << "entry " << i;
    const BYTE aWant[2][3] = {{0, 1, 0}, {1, 0, 1}};
    for (int row = 0; row < 2; row++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(p->pbBits[(1 - row) * 4 + x], aWant[row][x]) << "row " << row << " x " << x;
}

// Errors carried along a row: a flat Y 5 between the colours Y 2 and Y 6 (the image has
// one pixel at each in another row) must mix the two: 5 = (2 + 3 x 6) / 4, so about one
// pixel in four takes the darker colour.
TEST(Quantize, DitheringMixesNeighbouringColours)
{
    const ULONG cx = 64, cy = 64;
    ImagePtr p = Make24(cx, cy, COLORSPACE_YCBCR, [&](ULONG x, ULONG y, BYTE *ab) {
        ab[0] = y == 0 ? (x < 32 ? 2 : 6) : 5;
        ab[1] = 4;
        ab[2] = 4;
    });
    PBYTE pbOld = QuantizeImage(p.get());
    ASSERT_NE(pbOld, nullptr);
    free(pbOld);
    // Y 5 lies in cell 1 with Y 6; the colours are entry 0 (cell 0, Y 2) and entry 1
    // (cell 1: 32 pixels with centre 6 and 4032 with centre 6 -> Y 6).
    int cDark = 0;
    for (ULONG y = 1; y < cy; y++)
        for (ULONG x = 0; x < cx; x++)
            cDark += p->pbBits[y * ImageStride(cx, 8) + x] == 0;
    double share = (double)cDark / (cx * (cy - 1));
    EXPECT_NEAR(share, 0.25, 0.03);
}

// A smooth picture of many colours: at most 256 colours, all of them used, and the
// dithered result close to the original (PSNR in the BGR space above 30 dB).
TEST(Quantize, ManyColoursStayCloseToTheOriginal)
{
    const ULONG cx = 160, cy = 120;
    ImagePtr p = Make24(cx, cy, COLORSPACE_RGB, [](ULONG x, ULONG y, BYTE *ab) {
        ab[0] = (BYTE)(x * 255 / 159);
        ab[1] = (BYTE)(y * 255 / 119);
        ab[2] = (BYTE)((x + y) * 255 / 278);
    });
    Bytes bgr(p->pbBits, p->pbBits + ImageBufferBytes(cx, cy, 24));
    PBYTE pbOld = QuantizeImage(p.get());
    ASSERT_NE(pbOld, nullptr);
    // The returned buffer holds the input converted to YCbCr.
    Bytes ycc = bgr;
    BGRToYCbCr(ycc.data(), cx, cy);
    EXPECT_EQ(0, memcmp(pbOld, ycc.data(), ycc.size()));
    free(pbOld);
    double se = 0;
    std::set<int> used;
    for (ULONG y = 0; y < cy; y++)
        for (ULONG x = 0; x < cx; x++) {
            int idx = p->pbBits[y * ImageStride(cx, 8) + x];
            used.insert(idx);
            const RGB2 &c = p->bmi.argbColor[idx];
            const BYTE *o = &bgr[y * ImageStride(cx, 24) + 3 * x];
            se += std::pow(c.bBlue - o[0], 2) + std::pow(c.bGreen - o[1], 2) + std::pow(c.bRed - o[2], 2);
        }
    EXPECT_GT(used.size(), 200u);
    double psnr = 10 * std::log10(255.0 * 255.0 / (se / (3.0 * cx * cy)));
    EXPECT_GT(psnr, 30.0);
}

TEST(Quantize, ProgressSequence)
{
    const ULONG cy = 40;
    ImagePtr p = Make24(5, cy, COLORSPACE_RGB, [](ULONG x, ULONG y, BYTE *ab) {
        ab[0] = (BYTE)(x * 40);
        ab[1] = (BYTE)(y * 6);
        ab[2] = 77;
    });
    p->pfnProgress = RecordProgress;
    g_calls.clear();
    g_iStopAt = -1;
    PBYTE pbOld = QuantizeImage(p.get());
    ASSERT_NE(pbOld, nullptr);
    free(pbOld);
    // Memory rows 39 down to 0; reports before rows 32, 16 and 0 (7, 23 and 39 rows done).
    std::vector<std::vector<ULONG>> want = {
        {0, 0, MSG_PROGRESS_CONVERTING}, {0, 0, MSG_PROGRESS_ANALYZING}, {0, 0, MSG_PROGRESS_QUANTIZING},
        {7, cy, MSG_PROGRESS_QUANTIZING}, {23, cy, MSG_PROGRESS_QUANTIZING}, {39, cy, MSG_PROGRESS_QUANTIZING},
        {0, 0, MSG_PROGRESS_CONVERTING},
    };
    EXPECT_EQ(g_calls, want);

    // YCbCr input: no conversion report at the start.
    ImagePtr q = Make24(2, 16, COLORSPACE_YCBCR, [](ULONG, ULONG, BYTE *ab) { ab[0] = ab[1] = ab[2] = 128; });
    q->pfnProgress = RecordProgress;
    g_calls.clear();
    free(QuantizeImage(q.get()));
    want = {{0, 0, MSG_PROGRESS_ANALYZING}, {0, 0, MSG_PROGRESS_QUANTIZING}, {15, 16, MSG_PROGRESS_QUANTIZING},
            {0, 0, MSG_PROGRESS_CONVERTING}};
    EXPECT_EQ(g_calls, want);
}

// Only the calls while mapping may cancel: stop asked at the text-only calls is ignored;
// stop at a mapping call gives NULL, a 24-bit record whose pixels are now YCbCr.
TEST(Quantize, CancelWhileMapping)
{
    struct Row {
        int iStopAt;
        bool fCancelled;
    } rows[] = {{1, false}, {2, false}, {3, false}, {4, true}, {5, true}, {6, false}};
    for (const Row &r : rows) {
        ImagePtr p = Make24(3, 20, COLORSPACE_RGB, [](ULONG x, ULONG y, BYTE *ab) {
            ab[0] = (BYTE)(x * 90);
            ab[1] = (BYTE)(y * 12);
            ab[2] = 30;
        });
        Bytes ycc(p->pbBits, p->pbBits + ImageBufferBytes(3, 20, 24));
        BGRToYCbCr(ycc.data(), 3, 20);
        PBYTE pbBits = p->pbBits;
        p->pfnProgress = RecordProgress;
        g_calls.clear();
        g_iStopAt = r.iStopAt;
        PBYTE pbOld = QuantizeImage(p.get());
        g_iStopAt = -1;
        if (r.fCancelled) {
            EXPECT_EQ(pbOld, nullptr) << "stop at call " << r.iStopAt;
            EXPECT_EQ(p->pbBits, pbBits);
            EXPECT_EQ(p->bmi.hdr.cBitCount, 24);
            EXPECT_EQ(0, memcmp(p->pbBits, ycc.data(), ycc.size()));
            EXPECT_EQ(g_calls.size(), (size_t)r.iStopAt) << "no report after the stop";
        } else {
            EXPECT_NE(pbOld, nullptr) << "stop at call " << r.iStopAt;
            EXPECT_EQ(p->bmi.hdr.cBitCount, 8);
            free(pbOld);
        }
    }
}

// ---- Colour-table analysis -------------------------------------------------------------

TEST(Analyze, MergesEqualEntriesAndSortsByUse)
{
    ImagePtr p(AllocImageRecord());
    const ULONG cx = 5, cy = 4; // stride 8: padding bytes must not be counted or changed
    for (int i = 0; i < 256; i++)
        p->bmi.argbColor[i] = RGB2{(BYTE)i, (BYTE)(255 - i), 9, 0};
    p->bmi.argbColor[3] = p->bmi.argbColor[7];
    // Index uses: 3 x4, 7 x2, 9 x6, 200 x5, 1 x3 (20 pixels).
    const BYTE aIdx[20] = {3, 3, 3, 3, 7, 7, 9, 9, 9, 9, 9, 9, 200, 200, 200, 200, 200, 1, 1, 1};
    Bytes bits(ImageBufferBytes(cx, cy, 8), 0xAB);
    for (ULONG i = 0; i < 20; i++)
        bits[(i / cx) * 8 + i % cx] = aIdx[i];
    RGB2 argbBefore[256];
    memcpy(argbBefore, p->bmi.argbColor, sizeof argbBefore);
    Bytes before = bits;

    ULONG c = AnalyzeColors(p->bmi.argbColor, bits.data(), cx, cy);
    EXPECT_EQ(c, 4u); // five indices used, two of them the same colour
    // Sorted counts: 7+3 = 6 (tie with 9), 200 = 5, 1 = 3, then zeros.
    EXPECT_EQ(p->aulColorUse[0], 6u);
    EXPECT_EQ(p->aulColorUse[1], 6u);
    EXPECT_EQ(p->aulColorUse[2], 5u);
    EXPECT_EQ(p->aulColorUse[3], 3u);
    for (int i = 4; i < 256; i++)
        ASSERT_EQ(p->aulColorUse[i], 0u);
    // Every pixel still shows its colour; entry 3's pixels now use entry 7's new index.
    for (ULONG i = 0; i < 20; i++) {
        ULONG off = (i / cx) * 8 + i % cx;
        EXPECT_EQ(0, memcmp(&p->bmi.argbColor[bits[off]], &argbBefore[before[off]], 4)) << i;
    }
    EXPECT_EQ(bits[0], bits[4]) << "entries 3 and 7 merged";
    for (ULONG row = 0; row < cy; row++)
        for (ULONG x = cx; x < 8; x++)
            EXPECT_EQ(bits[row * 8 + x], 0xAB);
}

// Random tables with many duplicates: the counts come out non-increasing, sum to the
// pixel count, each pixel keeps its colour, and the result counts the distinct colours
// that are used.
TEST(Analyze, RandomTablesKeepEveryPixelsColour)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 20; round++) {
        ImagePtr p(AllocImageRecord());
        for (int i = 0; i < 256; i++)
            p->bmi.argbColor[i] = RGB2{(BYTE)(rng() % 4), (BYTE)(rng() % 3), 0, 0};
        ULONG cx = 1 + rng() % 40, cy = 1 + rng() % 30;
        Bytes bits(ImageBufferBytes(cx, cy, 8));
        std::set<uint32_t> colours;
        for (ULONG y = 0; y < cy; y++)
            for (ULONG x = 0; x < cx; x++) {
                BYTE b = (BYTE)(rng() % (round % 2 ? 256 : 20));
                bits[y * ImageStride(cx, 8) + x] = b;
                uint32_t v;
                memcpy(&v, &p->bmi.argbColor[b], 4);
                colours.insert(v);
            }
        RGB2 argbBefore[256];
        memcpy(argbBefore, p->bmi.argbColor, sizeof argbBefore);
        Bytes before = bits;
        ULONG c = AnalyzeColors(p->bmi.argbColor, bits.data(), cx, cy);
        EXPECT_EQ(c, colours.size());
        uint64_t sum = 0;
        for (int i = 0; i < 256; i++) {
            sum += p->aulColorUse[i];
            if (i) {
                ASSERT_LE(p->aulColorUse[i], p->aulColorUse[i - 1]);
            }
            ASSERT_EQ(p->aulColorUse[i] != 0, i < (int)c);
        }
        EXPECT_EQ(sum, (uint64_t)cx * cy);
        for (size_t i = 0; i < bits.size(); i++)
            if (i % ImageStride(cx, 8) < cx) {
                ASSERT_EQ(0, memcmp(&p->bmi.argbColor[bits[i]], &argbBefore[before[i]], 4));
            }
    }
}

// ---- Distinct colours ------------------------------------------------------------------

TEST(CountColors, SmallCases)
{
    BYTE ab[9] = {1, 0, 0, 1, 0, 0, 2, 0, 0};
    EXPECT_EQ(CountTrueColors(ab, 3), 2u);
    EXPECT_EQ(ab[0], 2) << "sorted into decreasing order";
    EXPECT_EQ(CountTrueColors(ab, 1), 1u);
    EXPECT_EQ(CountTrueColors(ab, 0), 0u);
}

// Random values of several densities: the count equals the number of distinct values,
// and the buffer ends sorted in decreasing order of byte 2 : byte 1 : byte 0.
TEST(CountColors, MatchesDistinctValuesAndSortsDescending)
{
    std::mt19937 rng(11);
    for (uint32_t range : {1u, 2u, 300u, 5000u, 1u << 24}) {
        for (ULONG n : {2u, 31u, 32u, 1000u, 40000u}) {
            Bytes v(3 * (size_t)n);
            std::multiset<uint32_t> all;
            for (ULONG i = 0; i < n; i++) {
                uint32_t x = (uint32_t)(rng() % range) * (range < 300 ? 0x10101u : 1u) & 0xFFFFFF;
                v[3 * i] = (BYTE)x;
                v[3 * i + 1] = (BYTE)(x >> 8);
                v[3 * i + 2] = (BYTE)(x >> 16);
                all.insert(x);
            }
            std::set<uint32_t> distinct(all.begin(), all.end());
            ASSERT_EQ(CountTrueColors(v.data(), n), distinct.size()) << range << " " << n;
            std::vector<uint32_t> want(all.rbegin(), all.rend());
            for (ULONG i = 0; i < n; i++)
                ASSERT_EQ((uint32_t)v[3 * i] | v[3 * i + 1] << 8 | v[3 * i + 2] << 16, want[i]) << i;
        }
    }
}

} // namespace
