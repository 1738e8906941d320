// Shared helpers of the image tests: scratch directories, the independent tools,
// netpbm reading, decoding through LoadImageFile, and hand-built GIF streams.
#include "tests/image/imagetest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "viewer/image/loader.h"

extern char **environ;

namespace imagetest {

std::string MakeScratchDir()
{
    std::string strBase = std::filesystem::temp_directory_path() / "ogle-image-test-XXXXXX";
    std::vector<char> sz(strBase.begin(), strBase.end());
    sz.push_back('\0');
    if (!mkdtemp(sz.data()))
        return "";
    return sz.data();
}

void RemoveTree(const std::string &strDir)
{
    std::error_code ec;
    if (!strDir.empty())
        std::filesystem::remove_all(strDir, ec);
}

int RunProgram(const std::vector<std::string> &argv, const std::string &strStdout, std::string *pstrStderr)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!strStdout.empty())
        posix_spawn_file_actions_addopen(&fa, 1, strStdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string strErrTemplate = std::filesystem::temp_directory_path() / "ogle-image-test-stderr-XXXXXX";
    std::vector<char> szErr(strErrTemplate.begin(), strErrTemplate.end());
    szErr.push_back('\0');
    int fdErr = mkstemp(szErr.data());
    if (fdErr >= 0)
        posix_spawn_file_actions_adddup2(&fa, fdErr, 2);
    std::vector<char *> args;
    for (const std::string &s : argv)
        args.push_back(const_cast<char *>(s.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    int status = -1;
    if (rc == 0 && waitpid(pid, &status, 0) == pid)
        status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    else
        status = -1;
    if (fdErr >= 0) {
        close(fdErr);
        if (pstrStderr) {
            std::vector<BYTE> ab = ReadFileBytes(szErr.data());
            pstrStderr->assign(ab.begin(), ab.end());
        }
        unlink(szErr.data());
    }
    return status;
}

std::vector<BYTE> ReadFileBytes(const std::string &strPath)
{
    std::ifstream is(strPath, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string &strPath, const std::vector<BYTE> &ab)
{
    std::ofstream os(strPath, std::ios::binary);
    os.write((const char *)ab.data(), (std::streamsize)ab.size());
    return (bool)os;
}

namespace {

// Reads the next whitespace-separated token of a netpbm header, skipping comments.
std::string NextToken(const std::vector<BYTE> &ab, size_t &i)
{
    for (;;) {
        while (i < ab.size() && isspace(ab[i]))
            i++;
        if (i < ab.size() && ab[i] == '#') {
            while (i < ab.size() && ab[i] != '\n')
                i++;
            continue;
        }
        break;
    }
    std::string s;
    while (i < ab.size() && !isspace(ab[i]))
        s += (char)ab[i++];
    return s;
}

} // namespace

bool ReadNetpbm(const std::string &strPath, RGBImage *pimg)
{
    std::vector<BYTE> ab = ReadFileBytes(strPath);
    size_t i = 0;
    std::string strMagic = NextToken(ab, i);
    ULONG cx = 0, cy = 0, cDepth = 0, ulMax = 0;
    if (strMagic == "P5" || strMagic == "P6") {
        cx = std::stoul(NextToken(ab, i));
        cy = std::stoul(NextToken(ab, i));
        ulMax = std::stoul(NextToken(ab, i));
        cDepth = strMagic == "P5" ? 1 : 3;
        i++; // the single whitespace byte before the raster
    } else if (strMagic == "P7") {
        for (;;) {
            std::string strKey = NextToken(ab, i);
            if (strKey.empty())
                return false;
            if (strKey == "ENDHDR")
                break;
            std::string strVal = NextToken(ab, i);
            if (strKey == "WIDTH")
                cx = std::stoul(strVal);
            else if (strKey == "HEIGHT")
                cy = std::stoul(strVal);
            else if (strKey == "DEPTH")
                cDepth = std::stoul(strVal);
            else if (strKey == "MAXVAL")
                ulMax = std::stoul(strVal);
        }
        i++;
    } else {
        return false;
    }
    if (ulMax != 255 || (cDepth != 1 && cDepth != 3))
        return false;
    size_t cb = (size_t)cx * cy * cDepth;
    if (ab.size() < i + cb)
        return false;
    pimg->cx = cx;
    pimg->cy = cy;
    pimg->ab.resize((size_t)cx * cy * 3);
    for (size_t p = 0; p < (size_t)cx * cy; p++)
        for (int k = 0; k < 3; k++)
            pimg->ab[p * 3 + k] = ab[i + p * cDepth + (cDepth == 3 ? k : 0)];
    return true;
}

RGBImage RecordToRGB(const ImageRecord *pimg)
{
    RGBImage img;
    img.cx = pimg->bmi.hdr.cx;
    img.cy = pimg->bmi.hdr.cy;
    bool f24 = pimg->bmi.hdr.cBitCount == 24;
    size_t cbStride = ImageStride(img.cx, f24 ? 24 : 8);
    img.ab.resize((size_t)img.cx * img.cy * 3);
    for (ULONG y = 0; y < img.cy; y++) {
        const BYTE *pb = pimg->pbBits + (size_t)(img.cy - 1 - y) * cbStride;
        BYTE *pbOut = img.ab.data() + (size_t)y * img.cx * 3;
        for (ULONG x = 0; x < img.cx; x++) {
            if (f24) {
                pbOut[3 * x] = pb[3 * x + 2];
                pbOut[3 * x + 1] = pb[3 * x + 1];
                pbOut[3 * x + 2] = pb[3 * x];
            } else {
                const RGB2 &rgb = pimg->bmi.argbColor[pb[x]];
                pbOut[3 * x] = rgb.bRed;
                pbOut[3 * x + 1] = rgb.bGreen;
                pbOut[3 * x + 2] = rgb.bBlue;
            }
        }
    }
    return img;
}

ULONG LoadFile(const std::string &strPath, BOOL fPaletteManager, ImageRecord **ppimg)
{
    LOADOPTIONS opt = {};
    opt.fPaletteManager = fPaletteManager;
    return LoadImageFile(ppimg, strPath.c_str(), &opt);
}

bool DecodeWithTool(const std::string &strTool, const std::string &strPath, const std::string &strDir,
                    RGBImage *pimg)
{
    std::string strOut = strDir + "/decoded-by-" + strTool + ".pnm";
    if (RunProgram({strTool, strPath}, strOut) != 0)
        return false;
    return ReadNetpbm(strOut, pimg);
}

namespace {

void AppendTable(std::vector<BYTE> &v, const std::vector<RGB3> &table, int cBits)
{
    for (int i = 0; i < (2 << cBits); i++) {
        RGB3 c = i < (int)table.size() ? table[i] : RGB3{0, 0, 0};
        v.push_back(c.r);
        v.push_back(c.g);
        v.push_back(c.b);
    }
}

// The size field of a table: entries = 2^(field + 1).
int TableField(size_t cEntries)
{
    int f = 0;
    while ((size_t)(2 << f) < cEntries)
        f++;
    return f;
}

} // namespace

void AppendGifHeader(std::vector<BYTE> &v, const char *pszVersion, USHORT cx, USHORT cy,
                     const std::vector<RGB3> &global)
{
    v.insert(v.end(), {'G', 'I', 'F'});
    v.insert(v.end(), pszVersion, pszVersion + 3);
    v.push_back(cx & 0xFF);
    v.push_back(cx >> 8);
    v.push_back(cy & 0xFF);
    v.push_back(cy >> 8);
    int f = TableField(global.size());
    v.push_back(global.empty() ? 0 : (BYTE)(0x80 | f));
    v.push_back(0);
    v.push_back(0);
    if (!global.empty())
        AppendTable(v, global, f);
}

std::vector<BYTE> PackGifCodes(int cMinBits, const std::vector<int> &codes)
{
    std::vector<BYTE> ab;
    int clear = 1 << cMinBits, end = clear + 1;
    int nextFree = clear + 2, width = cMinBits + 1;
    bool fAfterClear = true;
    uint32_t acc = 0;
    int cBits = 0;
    for (int code : codes) {
        acc |= (uint32_t)(code & ((1 << width) - 1)) << cBits;
        cBits += width;
        while (cBits >= 8) {
            ab.push_back(acc & 0xFF);
            acc >>= 8;
            cBits -= 8;
        }
        if (code == clear) {
            nextFree = clear + 2;
            width = cMinBits + 1;
            fAfterClear = true;
        } else if (code == end) {
        } else if (fAfterClear) {
            fAfterClear = false;
        } else if (nextFree < 4096) {
            nextFree++;
            if (nextFree > (1 << width) - 1 && width < 12)
                width++;
        }
    }
    if (cBits > 0)
        ab.push_back(acc & 0xFF);
    return ab;
}

void AppendGifImage(std::vector<BYTE> &v, USHORT cx, USHORT cy, bool fInterlaced, const std::vector<RGB3> &local,
                    int cMinBits, const std::vector<int> &codes, size_t cbBlock, bool fTerminate)
{
    v.insert(v.end(), {0x2C, 0, 0, 0, 0});
    v.push_back(cx & 0xFF);
    v.push_back(cx >> 8);
    v.push_back(cy & 0xFF);
    v.push_back(cy >> 8);
    int f = TableField(local.size());
    v.push_back((BYTE)((local.empty() ? 0 : 0x80 | f) | (fInterlaced ? 0x40 : 0)));
    if (!local.empty())
        AppendTable(v, local, f);
    v.push_back((BYTE)cMinBits);
    std::vector<BYTE> ab = PackGifCodes(cMinBits, codes);
    for (size_t i = 0; i < ab.size(); i += cbBlock) {
        size_t cb = std::min(cbBlock, ab.size() - i);
        v.push_back((BYTE)cb);
        v.insert(v.end(), ab.begin() + i, ab.begin() + i + cb);
    }
    if (fTerminate)
        v.push_back(0);
}

void AppendGifExtension(std::vector<BYTE> &v, BYTE bLabel, const std::vector<BYTE> &abData)
{
    v.push_back(0x21);
    v.push_back(bLabel);
    for (size_t i = 0; i < abData.size(); i += 255) {
        size_t cb = std::min<size_t>(255, abData.size() - i);
        v.push_back((BYTE)cb);
        v.insert(v.end(), abData.begin() + i, abData.begin() + i + cb);
    }
    v.push_back(0);
}

void DecodeGIFBytes(const std::vector<BYTE> &ab, ImageRecord *pimg)
{
    std::vector<BYTE> abCopy = ab;
    FILE *hf = ab.empty() ? fopen("/dev/null", "rb") : fmemopen(abCopy.data(), abCopy.size(), "rb");
    pimg->hf = hf;
    pimg->cbReadBuffer = 32768;
    pimg->cbFile = (ULONG)ab.size();
    DecodeGIF(pimg);
    fclose(hf);
    pimg->hf = nullptr;
}

BYTE PixelAt(const ImageRecord *pimg, ULONG x, ULONG y)
{
    size_t cbStride = ImageStride(pimg->bmi.hdr.cx, 8);
    return pimg->pbBits[(size_t)(pimg->bmi.hdr.cy - 1 - y) * cbStride + x];
}

} // namespace imagetest
