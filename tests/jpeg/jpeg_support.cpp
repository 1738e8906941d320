// Helpers of the JPEG loader's tests: scratch files, the independent tools, PNM files,
// marker search, LoadJPEG on a file, picture comparison and the progress recorder.
#include "tests/jpeg/jpeg_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/image/imagetest.h"
#include "viewer/image/color.h"

namespace jpegtest {

namespace {

// Supplies the JPEG tests with fixtures, reference decodes and a way to run LoadJPEG. A typical
// path is MakePattern to MakeJpeg to LoadJpegFile to RecordToPNM, with DjpegDecode giving the
// reference picture and Compare the difference. Files go into one scratch directory, whose path is
// kept here and stays empty until ScratchDir first makes it. The progress recorder also keeps its
// state in globals, so ResetProgress belongs before each recorded load.
std::string g_dir;

// Runs from atexit, where an escaping exception would end the program through terminate; the
// error_code overload reports failure without throwing.
void RemoveScratchDir()
{
    if (!g_dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    }
}

} // namespace

// Creates the directory on first use. If mkdtemp fails, g_dir stays empty and the next call tries
// again.
const std::string &ScratchDir()
{
    if (g_dir.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ogle-jpeg-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs a writable copy ending in a zero byte.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (mkdtemp(buf.data())) {
            g_dir = buf.data();
            atexit(RemoveScratchDir);
        }
    }
    return g_dir;
}

std::string ScratchPath(const std::string &name)
{
    return ScratchDir() + "/" + name;
}

int RunTool(const std::vector<std::string> &argv)
{
    return imagetest::RunProgram(argv, "/dev/null");
}

// Writes binary PGM for one channel and PPM otherwise. img.ab must already hold cx * cy *
// cChannels bytes, as the length is not checked here.
bool WritePNM(const std::string &path, const PNMIMAGE &img)
{
    char head[64];
    snprintf(head, sizeof head, "P%d\n%d %d\n255\n", img.cChannels == 1 ? 5 : 6, img.cx, img.cy);
    Bytes b(head, head + strlen(head));
    b.insert(b.end(), img.ab.begin(), img.ab.end());
    return WriteFileBytes(path, b);
}

// Any failure returns the default picture, with zero sizes and no samples. For "P5\n2 2\n255\n"
// the samples start at offset 11, so the file needs at least 15 bytes; extra bytes are ignored.
PNMIMAGE ReadPNM(const std::string &path)
{
    PNMIMAGE img;
    Bytes b = ReadFileBytes(path);
    if (b.size() < 2 || b[0] != 'P' || (b[1] != '5' && b[1] != '6'))
        return img;
    size_t pos = 2;
    int v[3];
    for (int i = 0; i < 3; i++) {
        // Skips white space and # comments before each number. A comment stops at its newline,
        // which the next pass skips as white space.
        while (pos < b.size() && (isspace(b[pos]) || b[pos] == '#')) {
            if (b[pos] == '#')
                while (pos < b.size() && b[pos] != '\n')
                    pos++;
            else
                pos++;
        }
        // A missing number stays 0; a missing maximum therefore fails the test for 255 below.
        v[i] = 0;
        while (pos < b.size() && isdigit(b[pos]))
            v[i] = v[i] * 10 + (b[pos++] - '0');
    }
    pos++; // the one white-space byte before the samples
    int cChannels = b[1] == '5' ? 1 : 3;
    size_t cb = (size_t)v[0] * v[1] * cChannels;
    if (v[2] != 255 || pos + cb > b.size())
        return img;
    img.cx = v[0];
    img.cy = v[1];
    img.cChannels = cChannels;
    img.ab.assign(b.begin() + pos, b.begin() + pos + cb);
    return img;
}

// The generator restarts from the same seed on every call, so equal arguments give equal pictures.
// With cy of 3 or more, the first pixel has noise -2: red 255 - 2 = 253, green -2 clamped to 0,
// blue 30 - 2 = 28, or grey (253 - 2 + 28) / 3 = 93.
PNMIMAGE MakePattern(int cx, int cy, int cChannels)
{
    PNMIMAGE img;
    img.cx = cx;
    img.cy = cy;
    img.cChannels = cChannels;
    img.ab.resize((size_t)cx * cy * cChannels);
    uint32_t seed = 12345;
    for (int y = 0; y < cy; y++)
        for (int x = 0; x < cx; x++) {
            seed = seed * 1103515245 + 12345;
            int noise = (int)((seed >> 16) % 9) - 4;
            // The test for cx > 1 avoids dividing by zero in a picture one pixel wide; the next
            // line does the same for height.
            int r = x * 255 / (cx > 1 ? cx - 1 : 1);
            int g = y * 255 / (cy > 1 ? cy - 1 : 1);
            int b = ((x / 8 + y / 8) % 2) ? 220 : 30; // hard edges
            if (y < cy / 3)
                r = 255 - r;
            int s[3] = {r + noise, g + noise, b + noise};
            for (int k = 0; k < cChannels; k++) {
                int val = cChannels == 1 ? (s[0] + s[1] + s[2]) / 3 : s[k];
                img.ab[((size_t)y * cx + x) * cChannels + k] = (uint8_t)(val < 0 ? 0 : val > 255 ? 255 : val);
            }
        }
    return img;
}

std::string MakeJpeg(const std::string &name, const PNMIMAGE &img, const std::vector<std::string> &options)
{
    std::string pnm = ScratchPath(name + (img.cChannels == 1 ? ".pgm" : ".ppm"));
    std::string jpg = ScratchPath(name + ".jpg");
    if (!WritePNM(pnm, img))
        return "";
    std::vector<std::string> argv = {"cjpeg"};
    argv.insert(argv.end(), options.begin(), options.end());
    // cjpeg expects its switches before the input file name, so pnm has to come last.
    argv.insert(argv.end(), {"-outfile", jpg, pnm});
    return RunTool(argv) == 0 ? jpg : "";
}

// Here name must differ from the one src was made with, or the output path would be the source
// file itself.
std::string MakeProgressive(const std::string &name, const std::string &src)
{
    std::string jpg = ScratchPath(name + ".jpg");
    return RunTool({"jpegtran", "-progressive", "-outfile", jpg, src}) == 0 ? jpg : "";
}

PNMIMAGE DjpegDecode(const std::string &path)
{
    std::string out = path + ".djpeg.pnm";
    // djpeg exits with 2 after warnings (a cut file, say) and still writes the picture.
    int rc = RunTool({"djpeg", "-pnm", "-outfile", out, path});
    if (rc != 0 && rc != 2)
        return PNMIMAGE();
    return ReadPNM(out);
}

// The search starts outside a scan, so from must point at a marker; any other byte there gives
// SIZE_MAX.
size_t FindMarker(const Bytes &b, uint8_t m, size_t from)
{
    size_t pos = from;
    bool fInScan = false;
    while (pos + 1 < b.size()) {
        if (b[pos] != 0xFF) {
            if (!fInScan)
                return SIZE_MAX;
            pos++;
            continue;
        }
        uint8_t c = b[pos + 1];
        // An FF followed by FF is a fill byte; moving one byte on lets the second FF begin the
        // marker.
        if (c == 0xFF) {
            pos++;
            continue;
        }
        // This comes before the comparison with m, so a restart marker inside a scan is passed
        // even when m names it.
        if (fInScan && (c == 0x00 || (c >= 0xD0 && c <= 0xD7))) {
            pos += 2;
            continue;
        }
        if (c == m)
            return pos;
        // These markers stand alone, with no length field to step over.
        if (c == 0xD8 || c == 0xD9 || c == 0x01 || (c >= 0xD0 && c <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (pos + 3 >= b.size())
            return SIZE_MAX;
        // The length is big-endian and counts its own two bytes but not the marker: FF E0 00 10
        // advances 2 + 16 = 18 bytes.
        size_t len = (size_t)b[pos + 2] << 8 | b[pos + 3];
        pos += 2 + len;
        // After a start-of-scan header comes entropy-coded data, where bytes other than FF are
        // ordinary. Another segment, such as a table between scans, turns this off again.
        fInScan = c == 0xDA;
    }
    return SIZE_MAX;
}

void RecordFree::operator()(ImageRecord *p) const
{
    FreeImageRecord(p);
}

// Returns null only when the record or the file cannot be had. LoadJPEG's outcome is not examined
// here, so a caller must look in the record for it.
ImagePtr LoadJpegFile(const std::string &path, PFNPROGRESS pfn)
{
    ImagePtr p(AllocImageRecord());
    FILE *hf = fopen(path.c_str(), "rb");
    if (!p || !hf) {
        if (hf)
            fclose(hf);
        return nullptr;
    }
    fseek(hf, 0, SEEK_END);
    p->cbFile = (ULONG)ftell(hf);
    // The size was found by seeking to the end, so the position has to go back to the start before
    // loading.
    fseek(hf, 0, SEEK_SET);
    p->hf = hf;
    p->cbReadBuffer = 32768;
    p->pfnProgress = pfn;
    LoadJPEG(p.get());
    fclose(hf);
    // The record outlives the file, so the closed handle must not stay in it.
    p->hf = nullptr;
    return p;
}

ImagePtr LoadJpegBytes(const Bytes &b, PFNPROGRESS pfn)
{
    // The counter gives every call its own file, so earlier inputs stay on disk until the scratch
    // directory goes.
    static int n = 0;
    std::string path = ScratchPath("bytes" + std::to_string(n++) + ".jpg");
    WriteFileBytes(path, b);
    return LoadJpegFile(path, pfn);
}

// Bit counts other than 24 are read as one byte per pixel, and that byte is taken as the grey
// level without consulting the colour table.
PNMIMAGE RecordToPNM(const ImageRecord *p, bool fYCbCr)
{
    PNMIMAGE img;
    int cx = (int)p->bmi.hdr.cx, cy = (int)p->bmi.hdr.cy;
    int c = p->bmi.hdr.cBitCount == 24 ? 3 : 1;
    img.cx = cx;
    img.cy = cy;
    img.cChannels = c;
    img.ab.resize((size_t)cx * cy * c);
    size_t cbRow = ImageStride(cx, p->bmi.hdr.cBitCount);
    Bytes row(cbRow);
    for (int y = 0; y < cy; y++) {
        // Record rows run bottom to top: with cy = 3, picture row 0 comes from stored row 2. The
        // copy lets YCbCrToBGR work in place without changing the record.
        memcpy(row.data(), p->pbBits + (size_t)(cy - 1 - y) * cbRow, cbRow);
        if (c == 3 && fYCbCr)
            YCbCrToBGR(row.data(), cx, 1);
        for (int x = 0; x < cx; x++)
            for (int k = 0; k < c; k++)
                img.ab[((size_t)y * cx + x) * c + k] = row[x * c + (c == 3 ? 2 - k : 0)];
    }
    return img;
}

// Pictures of different shape get iMax 9999, above the 255 that bytes can reach, while dMean stays
// 0; check iMax first.
DIFF Compare(const PNMIMAGE &a, const PNMIMAGE &b)
{
    DIFF d;
    if (a.cx != b.cx || a.cy != b.cy || a.cChannels != b.cChannels || a.ab.size() != b.ab.size()) {
        d.iMax = 9999;
        return d;
    }
    double sum = 0;
    for (size_t i = 0; i < a.ab.size(); i++) {
        int e = std::abs((int)a.ab[i] - (int)b.ab[i]);
        d.iMax = std::max(d.iMax, e);
        sum += e;
    }
    d.dMean = a.ab.empty() ? 0 : sum / a.ab.size();
    return d;
}

std::vector<PROGRESSCALL> g_calls;
size_t g_uStopAt = SIZE_MAX;

// The call is stored before the count is compared, so a stop value of 1 stops at the first call.
// Only the exact call matches; later ones return false again.
BOOL RecordProgress(ULONG ulDone, ULONG ulTotal, ULONG ulMsgId)
{
    g_calls.push_back({ulDone, ulTotal, ulMsgId});
    return g_calls.size() == g_uStopAt;
}

// Without clearing, the count would carry on from the previous load and the stop would fall on the
// wrong call. The default SIZE_MAX lets the load run through.
void ResetProgress(size_t uStopAt)
{
    g_calls.clear();
    g_uStopAt = uStopAt;
}

} // namespace jpegtest
