// The image tests' helpers: scratch directories, the tool runner, files and netpbm
// pictures, decoding from bytes and files, the record as RGB, the progress recorder, and
// the builders of GIF streams, bitmaps and JPEG files.
#include "tests/image/imagetest.h"

#include <algorithm>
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

#include "viewer/image/color.h"
#include "viewer/image/loader.h"

// Prepares input for the image decoders and brings their output into a form that can be compared.
// The builders return byte vectors, which WriteFileBytes stores on disk or DecodeBytes presents to
// a decoder as an open stream. RecordToRGB turns a decoded record into top-down RGB, the same
// layout ReadRGB gives for a netpbm file from an independent tool, so CompareWithReference can
// match them sample by sample. External programs go through RunProgram. The shared scratch
// directory and the progress globals outlive a single test, so a test that counts progress calls
// ResetProgress first.
extern char** environ;

namespace imagetest {

// ---- Scratch directories, tools, files ----------------------------------------------------

std::string MakeScratchDir() {
  std::string strBase = std::filesystem::temp_directory_path() / "ogle-image-test-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so it needs a writable copy with its own terminating
  // zero.
  std::vector<char> sz(strBase.begin(), strBase.end());
  sz.push_back('\0');
  // The empty string stands for failure, and RemoveTree ignores it.
  if (!mkdtemp(sz.data())) return "";
  return sz.data();
}

void RemoveTree(const std::string& strDir) {
  // With an error_code, remove_all reports a failure here instead of throwing, which matters in
  // the ScratchDir destructor and in the exit handler.
  std::error_code ec;
  if (!strDir.empty()) std::filesystem::remove_all(strDir, ec);
}

namespace {

// Empty until the first ScratchPath call creates the directory.
std::string g_strSharedDir;

void RemoveSharedDir() { RemoveTree(g_strSharedDir); }

}  // namespace

std::string ScratchPath(const std::string& strName) {
  if (g_strSharedDir.empty()) {
    g_strSharedDir = MakeScratchDir();
    // Registered from a running test, after g_strSharedDir was constructed, so the handler runs
    // before the string is destroyed.
    atexit(RemoveSharedDir);
  }
  return g_strSharedDir + "/" + strName;
}

// Starts the program directly, without a shell, so spaces and special characters in the arguments
// arrive unchanged. The redirections are file actions carried out in the child; the test program's
// own output stays where it was.
int RunProgram(const std::vector<std::string>& argv, const std::string& strStdout, std::string* pstrStderr) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!strStdout.empty())
    posix_spawn_file_actions_addopen(&fa, 1, strStdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Standard error goes to a temporary file whether or not the caller asks for it. With a file
  // rather than a pipe, a talkative tool cannot block while this process sits in waitpid.
  std::string strErrTemplate = std::filesystem::temp_directory_path() / "ogle-image-test-stderr-XXXXXX";
  std::vector<char> szErr(strErrTemplate.begin(), strErrTemplate.end());
  szErr.push_back('\0');
  int fdErr = mkstemp(szErr.data());
  if (fdErr >= 0) posix_spawn_file_actions_adddup2(&fa, fdErr, 2);
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which outlive the call; the list must end with a
  // null pointer.
  for (const std::string& s : argv) args.push_back(const_cast<char*>(s.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  // posix_spawnp returns an error number, and pid has a value only when that is 0, so rc is tested
  // before waitpid.
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  int status = -1;
  // A program ended by a signal gives -1, the same as one that could not be started.
  if (rc == 0 && waitpid(pid, &status, 0) == pid)
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  else
    status = -1;
  if (fdErr >= 0) {
    close(fdErr);
    if (pstrStderr) {
      // The child has ended by now, so the file is complete. It is read again by name, from its
      // beginning.
      Bytes ab = ReadFileBytes(szErr.data());
      pstrStderr->assign(ab.begin(), ab.end());
    }
    unlink(szErr.data());
  }
  return status;
}

// For a pipeline, sh reports the status of the last command.
bool RunShell(const std::string& strCommand) { return RunProgram({"sh", "-c", strCommand}) == 0; }

// A file that cannot be opened gives an empty vector, just like an empty file.
Bytes ReadFileBytes(const std::string& strPath) {
  std::ifstream is(strPath, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
}

// Replaces an existing file. A failed open also makes the result false.
bool WriteFileBytes(const std::string& strPath, const Bytes& ab) {
  std::ofstream os(strPath, std::ios::binary);
  os.write((const char*)ab.data(), (std::streamsize)ab.size());
  return (bool)os;
}

// ---- Netpbm pictures -------------------------------------------------------------------------

namespace {

// The next whitespace-separated token of a netpbm header, skipping comments.
std::string NextToken(const Bytes& ab, size_t& i) {
  // Loops because a comment can be followed by more blanks or another comment.
  for (;;) {
    while (i < ab.size() && isspace(ab[i])) i++;
    if (i < ab.size() && ab[i] == '#') {
      while (i < ab.size() && ab[i] != '\n') i++;
      continue;
    }
    break;
  }
  // Stops at 16 characters, so binary data cannot produce a huge token; a longer word is split
  // over several calls. At the end of the data the result is empty. Otherwise i is left on the
  // byte after the token, which ReadPNM relies on to find the raster.
  std::string s;
  while (i < ab.size() && !isspace(ab[i]) && s.size() < 16) s += (char)ab[i++];
  return s;
}

// An empty token or one with a character other than a digit, such as "12a", counts as 0. The
// 16-character limit of NextToken keeps stoul within a 64-bit unsigned long.
ULONG Number(const std::string& s) {
  return s.empty() || s.find_first_not_of("0123456789") != std::string::npos ? 0 : (ULONG)std::stoul(s);
}

// The header of a P7 PAM up to ENDHDR: width, height, depth, maxval.
bool ReadPamHeader(const Bytes& ab, size_t& i, ULONG* pcx, ULONG* pcy, ULONG* pcDepth, ULONG* pulMax) {
  // Takes key and value pairs in any order. The value of an unknown key is read and dropped, and a
  // size that is not given keeps the caller's starting value. Data that ends before ENDHDR is a
  // failure.
  for (;;) {
    std::string strKey = NextToken(ab, i);
    if (strKey.empty()) return false;
    if (strKey == "ENDHDR") return true;
    ULONG ul = Number(NextToken(ab, i));
    if (strKey == "WIDTH")
      *pcx = ul;
    else if (strKey == "HEIGHT")
      *pcy = ul;
    else if (strKey == "DEPTH")
      *pcDepth = ul;
    else if (strKey == "MAXVAL")
      *pulMax = ul;
  }
}

}  // namespace

PNMIMAGE ReadPNM(const std::string& strPath) {
  PNMIMAGE img;
  Bytes ab = ReadFileBytes(strPath);
  size_t i = 0;
  std::string strMagic = NextToken(ab, i);
  // P4 has no maxval in its header, so these starting values of 1 stand for it.
  ULONG cx = 0, cy = 0, cDepth = 1, ulMax = 1;
  if (strMagic == "P4" || strMagic == "P5" || strMagic == "P6") {
    cx = Number(NextToken(ab, i));
    cy = Number(NextToken(ab, i));
    if (strMagic != "P4") ulMax = Number(NextToken(ab, i));
    cDepth = strMagic == "P6" ? 3 : 1;
  } else if (strMagic != "P7" || !ReadPamHeader(ab, i, &cx, &cy, &cDepth, &ulMax)) {
    return img;
  }
  i++;  // the single whitespace byte before the raster
  bool fBits = strMagic == "P4";
  // Maxval 255 means one byte per sample, which the plain copy below depends on.
  if ((fBits ? ulMax != 1 : ulMax != 255) || (cDepth != 1 && cDepth != 3)) return img;
  // P4 rows are padded to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes, while a P6 row of 10
  // pixels takes 30.
  size_t cbRow = fBits ? ((size_t)cx + 7) / 8 : (size_t)cx * cDepth;
  // A raster that is cut short gives the empty picture, since img is not filled in before this
  // point. Extra bytes at the end are ignored.
  if (ab.size() < i + cbRow * cy) return img;
  img.cx = cx;
  img.cy = cy;
  img.cChannels = (int)cDepth;
  img.ab.resize((size_t)cx * cy * cDepth);
  for (ULONG y = 0; y < cy; y++) {
    const BYTE* pb = &ab[i + y * cbRow];
    BYTE* pbOut = &img.ab[(size_t)y * cx * cDepth];
    if (!fBits) {
      memcpy(pbOut, pb, cbRow);
      continue;
    }
    // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 7 - 2 = 5. A
    // set bit is black.
    for (ULONG x = 0; x < cx; x++) pbOut[x] = (pb[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
  }
  return img;
}

PNMIMAGE ToRGB(const PNMIMAGE& img) {
  // Three-channel pictures, and the empty picture of a failed read with its 0 channels, pass
  // through unchanged.
  if (img.cChannels != 1) return img;
  PNMIMAGE out = img;
  out.cChannels = 3;
  out.ab.resize(img.ab.size() * 3);
  for (size_t p = 0; p < img.ab.size(); p++) out.ab[3 * p] = out.ab[3 * p + 1] = out.ab[3 * p + 2] = img.ab[p];
  return out;
}

PNMIMAGE ReadRGB(const std::string& strPath) { return ToRGB(ReadPNM(strPath)); }

bool WritePNM(const std::string& strPath, const PNMIMAGE& img) {
  // Any channel count other than 1 is labelled P6, so the samples must then be RGB triples.
  std::string strHead =
      (img.cChannels == 1 ? "P5\n" : "P6\n") + std::to_string(img.cx) + " " + std::to_string(img.cy) + "\n255\n";
  Bytes ab(strHead.begin(), strHead.end());
  ab.insert(ab.end(), img.ab.begin(), img.ab.end());
  return WriteFileBytes(strPath, ab);
}

bool DecodeWithTool(const std::string& strTool, const std::string& strPath, const std::string& strDir, PNMIMAGE* pimg) {
  // The tool's name is part of the file name, so two tools can share strDir; a second picture from
  // the same tool replaces the first.
  std::string strOut = strDir + "/decoded-by-" + strTool + ".pnm";
  if (RunProgram({strTool, strPath}, strOut) != 0) return false;
  *pimg = ReadRGB(strOut);
  // Exit status 0 is not enough: output that ReadPNM cannot read also counts as a failure.
  return !pimg->ab.empty();
}

// ---- Records -----------------------------------------------------------------------------------

namespace {

// The record borrows the stream while the decoder runs. The caller closes it, so hf is cleared to
// leave no stale pointer in a record that lives on.
void DecodeStream(PFNDECODER pfnDecoder, FILE* hf, ULONG cbFile, ImageRecord* pimg, ULONG cbReadBuffer) {
  pimg->hf = hf;
  pimg->cbFile = cbFile;
  pimg->cbReadBuffer = cbReadBuffer;
  pfnDecoder(pimg);
  pimg->hf = nullptr;
}

}  // namespace

void DecodeInto(PFNDECODER pfnDecoder, const Bytes& ab, ImageRecord* pimg, ULONG cbReadBuffer) {
  // fmemopen refuses an empty buffer: keep one byte of room but show none of it.
  static BYTE bEmpty;
  Bytes abCopy = ab;
  FILE* hf = fmemopen(ab.empty() ? (void*)&bEmpty : (void*)abCopy.data(), ab.empty() ? 1 : ab.size(), "rb");
  if (!hf) return;
  // Starts behind the single byte of room, so the first read meets the end of the file, in line
  // with a cbFile of 0.
  if (ab.empty()) fseek(hf, 1, SEEK_SET);
  DecodeStream(pfnDecoder, hf, (ULONG)ab.size(), pimg, cbReadBuffer);
  fclose(hf);
}

// Null means that no record could be allocated. When the decoder fails, the record still comes
// back as the decoder left it.
ImagePtr DecodeBytes(PFNDECODER pfnDecoder, const Bytes& ab, PFNPROGRESS pfn, ULONG cbReadBuffer) {
  ImagePtr p(AllocImageRecord());
  if (!p) return nullptr;
  p->pfnProgress = pfn;
  DecodeInto(pfnDecoder, ab, p.get(), cbReadBuffer);
  return p;
}

ImagePtr DecodeFile(PFNDECODER pfnDecoder, const std::string& strPath, PFNPROGRESS pfn) {
  ImagePtr p(AllocImageRecord());
  FILE* hf = fopen(strPath.c_str(), "rb");
  if (!p || !hf) {
    if (hf) fclose(hf);
    return nullptr;
  }
  // Takes the size from the end position, then rewinds so that the decoder starts at the first
  // byte.
  fseek(hf, 0, SEEK_END);
  ULONG cb = (ULONG)ftell(hf);
  fseek(hf, 0, SEEK_SET);
  p->pfnProgress = pfn;
  DecodeStream(pfnDecoder, hf, cb, p.get(), 32768);
  fclose(hf);
  return p;
}

ULONG LoadFile(const std::string& strPath, BOOL fPaletteManager, ImageRecord** ppimg) {
  // The remaining options stay zero: no cancel flag and no callbacks.
  LOADOPTIONS opt = {};
  opt.fPaletteManager = fPaletteManager;
  return LoadImageFile(ppimg, strPath.c_str(), &opt);
}

// Reads pbBits without a check, so a record that has a size must have pixels too.
PNMIMAGE RecordToRGB(const ImageRecord* pimg, bool fYCbCr) {
  PNMIMAGE img;
  img.cx = pimg->bmi.hdr.cx;
  img.cy = pimg->bmi.hdr.cy;
  img.cChannels = 3;
  bool f24 = pimg->bmi.hdr.cBitCount == 24;
  size_t cbStride = ImageStride(img.cx, f24 ? 24 : 8);
  img.ab.resize((size_t)img.cx * img.cy * 3);
  // Each row is converted in this copy, because YCbCrToBGR works in place and the record must not
  // change.
  Bytes abRow(cbStride);
  for (ULONG y = 0; y < img.cy; y++) {
    // Rows are stored bottom row first: in a picture of 3 rows, y = 0 reads stored row 2.
    memcpy(abRow.data(), pimg->pbBits + (size_t)(img.cy - 1 - y) * cbStride, cbStride);
    if (f24 && fYCbCr) YCbCrToBGR(abRow.data(), img.cx, 1);
    BYTE* pbOut = img.ab.data() + (size_t)y * img.cx * 3;
    for (ULONG x = 0; x < img.cx; x++) {
      if (f24) {
        pbOut[3 * x] = abRow[3 * x + 2];
        pbOut[3 * x + 1] = abRow[3 * x + 1];
        pbOut[3 * x + 2] = abRow[3 * x];
      } else {
        const RGB2& rgb = pimg->bmi.argbColor[abRow[x]];
        pbOut[3 * x] = rgb.bRed;
        pbOut[3 * x + 1] = rgb.bGreen;
        pbOut[3 * x + 2] = rgb.bBlue;
      }
    }
  }
  return img;
}

std::string CompareWithReference(const ImageRecord* p, const PNMIMAGE& ref) {
  if (!p->pbBits) return "no pixels";
  if (ref.cx != p->bmi.hdr.cx || ref.cy != p->bmi.hdr.cy || ref.cChannels != 3)
    return "size " + std::to_string(p->bmi.hdr.cx) + "x" + std::to_string(p->bmi.hdr.cy) + " against " +
           std::to_string(ref.cx) + "x" + std::to_string(ref.cy) + " in " + std::to_string(ref.cChannels) + " channels";
  PNMIMAGE got = RecordToRGB(p);
  // mismatch is given no end for the reference, so ref must hold cx * cy * 3 samples, as a picture
  // from ReadRGB does.
  auto it = std::mismatch(got.ab.begin(), got.ab.end(), ref.ab.begin()).first;
  if (it == got.ab.end()) return "";
  // Goes back to the first sample of the differing pixel: sample 200 gives 198, which is pixel 66,
  // or column 0 of row 2 in a picture 33 wide.
  size_t i = (size_t)(it - got.ab.begin()) / 3 * 3;
  std::ostringstream os;
  os << "pixel " << i / 3 % ref.cx << "," << i / 3 / ref.cx << " (from the top): " << (int)got.ab[i] << " "
     << (int)got.ab[i + 1] << " " << (int)got.ab[i + 2] << " against " << (int)ref.ab[i] << " " << (int)ref.ab[i + 1]
     << " " << (int)ref.ab[i + 2];
  return os.str();
}

// Returns the colour index, not a colour; the stride is that of 8-bit rows, so other depths do not
// work here.
BYTE PixelAt(const ImageRecord* pimg, ULONG x, ULONG y) {
  size_t cbStride = ImageStride(pimg->bmi.hdr.cx, 8);
  return pimg->pbBits[(size_t)(pimg->bmi.hdr.cy - 1 - y) * cbStride + x];
}

// Unlike PixelAt, y counts stored rows and is not flipped. The depth must be a multiple of 8 bits.
const BYTE* PixelInMemory(const ImageRecord* p, ULONG x, ULONG y) {
  ULONG cBits = p->bmi.hdr.cBitCount;
  return p->pbBits + (size_t)y * ImageStride(p->bmi.hdr.cx, cBits) + (size_t)x * (cBits / 8);
}

DIFF Compare(const PNMIMAGE& a, const PNMIMAGE& b) {
  DIFF d;
  if (a.cx != b.cx || a.cy != b.cy || a.cChannels != b.cChannels || a.ab.size() != b.ab.size()) {
    // Far above 255, the largest real difference, so a limit on iMax fails. dMean stays 0 and says
    // nothing about the shapes.
    d.iMax = 9999;
    return d;
  }
  double sum = 0;
  for (size_t i = 0; i < a.ab.size(); i++) {
    int e = std::abs((int)a.ab[i] - (int)b.ab[i]);
    d.iMax = std::max(d.iMax, e);
    sum += e;
  }
  // Two empty pictures of the same shape would otherwise divide 0 by 0.
  d.dMean = a.ab.empty() ? 0 : sum / (double)a.ab.size();
  return d;
}

// ---- Progress recorder ---------------------------------------------------------------------

std::vector<PROGRESSCALL> g_calls;
size_t g_uStopAt = SIZE_MAX;

BOOL RecordProgress(ULONG ulDone, ULONG ulTotal, ULONG ulMsgId) {
  // Recorded before the test, so the call that answers stop is in the list as well; with g_uStopAt
  // = 1 that is the first call.
  g_calls.push_back({ulDone, ulTotal, ulMsgId});
  return g_calls.size() >= g_uStopAt;
}

void ResetProgress(size_t uStopAt) {
  g_calls.clear();
  g_uStopAt = uStopAt;
}

// ---- GIF streams by hand ------------------------------------------------------------------

namespace {

// Writes 2 << cBits entries, with black for those that the table does not supply.
void AppendTable(Bytes& v, const std::vector<RGB3>& table, int cBits) {
  for (int i = 0; i < (2 << cBits); i++) {
    RGB3 c = i < (int)table.size() ? table[i] : RGB3{0, 0, 0};
    v.push_back(c.r);
    v.push_back(c.g);
    v.push_back(c.b);
  }
}

// The size field of a table: entries = 2^(field + 1).
int TableField(size_t cEntries) {
  int f = 0;
  while ((size_t)(2 << f) < cEntries) f++;
  return f;
}

}  // namespace

void AppendGifHeader(Bytes& v, const char* pszVersion, USHORT cx, USHORT cy, const std::vector<RGB3>& global) {
  v.insert(v.end(), {'G', 'I', 'F'});
  v.insert(v.end(), pszVersion, pszVersion + 3);
  v.push_back(cx & 0xFF);
  v.push_back(cx >> 8);
  v.push_back(cy & 0xFF);
  v.push_back(cy >> 8);
  int f = TableField(global.size());
  // 0x80 announces a global table; four colours give 0x81. The two zero bytes after it are the
  // background index and the aspect ratio.
  v.push_back(global.empty() ? 0 : (BYTE)(0x80 | f));
  v.push_back(0);
  v.push_back(0);
  if (!global.empty()) AppendTable(v, global, f);
}

// Follows the decoder's table size to know each code's width. With cMinBits 2, the codes 4, 3, 1,
// 5 are 3 bits each and give the bytes 5C 0A. Clear and end codes are not added; the caller lists
// them.
Bytes PackGifCodes(int cMinBits, const std::vector<int>& codes) {
  Bytes ab;
  int clear = 1 << cMinBits, end = clear + 1;
  int nextFree = clear + 2, width = cMinBits + 1;
  bool fAfterClear = true;
  uint32_t acc = 0;
  int cBits = 0;
  for (int code : codes) {
    // At most 7 bits are left over from the previous code, so with 12 new ones acc has room to
    // spare.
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
      // The first code after a clear has no predecessor to form a table entry with.
      fAfterClear = false;
    } else if (nextFree < 4096) {
      nextFree++;
      // With cMinBits 2 the next free entry starts at 6. The second code after a clear makes it 7
      // and the third 8, which no longer fits in 3 bits, so the fourth code has 4. The width stays
      // at 12 when the table is full.
      if (nextFree > (1 << width) - 1 && width < 12) width++;
    }
  }
  // The last partial byte is filled up with zero bits.
  if (cBits > 0) ab.push_back(acc & 0xFF);
  return ab;
}

// Sets the interlace flag but does not reorder anything: the codes must already be in the stored
// row order.
void AppendGifImage(Bytes& v, USHORT cx, USHORT cy, bool fInterlaced, const std::vector<RGB3>& local, int cMinBits,
                    const std::vector<int>& codes, size_t cbBlock, bool fTerminate) {
  v.insert(v.end(), {0x2C, 0, 0, 0, 0});
  v.push_back(cx & 0xFF);
  v.push_back(cx >> 8);
  v.push_back(cy & 0xFF);
  v.push_back(cy >> 8);
  int f = TableField(local.size());
  v.push_back((BYTE)((local.empty() ? 0 : 0x80 | f) | (fInterlaced ? 0x40 : 0)));
  if (!local.empty()) AppendTable(v, local, f);
  v.push_back((BYTE)cMinBits);
  Bytes ab = PackGifCodes(cMinBits, codes);
  // cbBlock must be from 1 to 255: the length is written as one byte, and 0 would never advance.
  for (size_t i = 0; i < ab.size(); i += cbBlock) {
    size_t cb = std::min(cbBlock, ab.size() - i);
    v.push_back((BYTE)cb);
    v.insert(v.end(), ab.begin() + i, ab.begin() + i + cb);
  }
  if (fTerminate) v.push_back(0);
}

// Without data, just the terminator follows the label.
void AppendGifExtension(Bytes& v, BYTE bLabel, const Bytes& abData) {
  v.push_back(0x21);
  v.push_back(bLabel);
  for (size_t i = 0; i < abData.size(); i += 255) {
    size_t cb = std::min<size_t>(255, abData.size() - i);
    v.push_back((BYTE)cb);
    v.insert(v.end(), abData.begin() + i, abData.begin() + i + cb);
  }
  v.push_back(0);
}

// ---- Bitmaps by hand -------------------------------------------------------------------------

void Put16(Bytes* pb, uint32_t ul) {
  pb->push_back((BYTE)ul);
  pb->push_back((BYTE)(ul >> 8));
}

void Put32(Bytes* pb, uint32_t ul) {
  Put16(pb, ul & 0xFFFF);
  Put16(pb, ul >> 16);
}

void Append(Bytes* pb, const Bytes& b) { pb->insert(pb->end(), b.begin(), b.end()); }

// Both numbers are written as given, without a check against the real data.
Bytes FileHeader(const char* pszType, uint32_t cbSize, uint32_t offBits) {
  Bytes b = {(BYTE)pszType[0], (BYTE)pszType[1]};
  Put32(&b, cbSize);
  Put16(&b, 0);
  Put16(&b, 0);
  Put32(&b, offBits);
  return b;
}

// Width and height are 16-bit fields here, so 65536 would be written as 0.
Bytes Info1x(uint32_t cx, uint32_t cy, uint32_t cBits) {
  Bytes b;
  Put32(&b, 12);
  Put16(&b, cx);
  Put16(&b, cy);
  Put16(&b, 1);
  Put16(&b, cBits);
  return b;
}

Bytes Info2x(uint32_t cbInfo, uint32_t cx, uint32_t cy, uint32_t cBits, uint32_t ulCompression, uint32_t cclrUsed) {
  Bytes b;
  Put32(&b, cbInfo);
  Put32(&b, cx);
  Put32(&b, cy);
  Put16(&b, 1);
  Put16(&b, cBits);
  Put32(&b, ulCompression);
  Put32(&b, 0);  // image size
  Put32(&b, 0);  // resolutions
  Put32(&b, 0);
  Put32(&b, cclrUsed);
  // The fields above take 36 bytes. A cbInfo of 40 adds four zero bytes, and 16 cuts the header
  // off after the bit count.
  b.resize(cbInfo, 0);
  return b;
}

Bytes ColorTable(uint32_t n, uint32_t cbEntry) {
  Bytes b;
  for (uint32_t i = 0; i < n; i++) {
    // The values wrap at 256: entry 100 has blue 301 - 256 = 45.
    b.push_back((BYTE)(i * 3 + 1));
    b.push_back((BYTE)(i * 5 + 2));
    b.push_back((BYTE)(i * 7 + 3));
    if (cbEntry == 4) b.push_back(0);
  }
  return b;
}

Bytes MakeBitmap(const Bytes& info, const Bytes& table, const Bytes& pixels) {
  // Pixel data starts after all the headers: 14 + 40 + 1024 = 1078 for a 40-byte header and 256
  // entries of 4 bytes.
  uint32_t offBits = (uint32_t)(14 + info.size() + table.size());
  Bytes b = FileHeader("BM", offBits + (uint32_t)pixels.size(), offBits);
  Append(&b, info);
  Append(&b, table);
  Append(&b, pixels);
  return b;
}

// ---- JPEG files ----------------------------------------------------------------------------

PNMIMAGE MakePattern(ULONG cx, ULONG cy, int cChannels) {
  PNMIMAGE img;
  img.cx = cx;
  img.cy = cy;
  img.cChannels = cChannels;
  img.ab.resize((size_t)cx * cy * cChannels);
  uint32_t seed = 12345;
  int w = (int)cx, h = (int)cy;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Unsigned arithmetic wraps at 2^32, so the sequence, and with it the picture, is the same
      // on every run.
      seed = seed * 1103515245 + 12345;
      int noise = (int)((seed >> 16) % 9) - 4;
      // Spreads 0 to 255 over the width: x = 16 of 33 gives 127. A picture one pixel wide divides
      // by 1 instead of 0.
      int r = x * 255 / (w > 1 ? w - 1 : 1);
      int g = y * 255 / (h > 1 ? h - 1 : 1);
      int b = ((x / 8 + y / 8) % 2) ? 220 : 30;  // hard edges
      // Reversing red in the top third puts a horizontal edge into the gradient.
      if (y < h / 3) r = 255 - r;
      int s[3] = {r + noise, g + noise, b + noise};
      for (int k = 0; k < cChannels; k++) {
        int val = cChannels == 1 ? (s[0] + s[1] + s[2]) / 3 : s[k];
        // The noise of -4 to 4 can push a sample out of the byte range, so it is clamped.
        img.ab[((size_t)y * cx + x) * cChannels + k] = (BYTE)(val < 0 ? 0 : val > 255 ? 255 : val);
      }
    }
  return img;
}

// The name decides both paths, so using it again replaces the earlier files.
std::string MakeJpeg(const std::string& strName, const PNMIMAGE& img, const std::vector<std::string>& options) {
  std::string strPnm = ScratchPath(strName + (img.cChannels == 1 ? ".pgm" : ".ppm"));
  std::string strJpg = ScratchPath(strName + ".jpg");
  if (!WritePNM(strPnm, img)) return "";
  std::vector<std::string> argv = {"cjpeg"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-outfile", strJpg, strPnm});
  return RunProgram(argv) == 0 ? strJpg : "";
}

std::string MakeProgressive(const std::string& strName, const std::string& strSrc) {
  // strName must not be the one strSrc was made with by MakeJpeg, or input and output would be the
  // same file.
  std::string strJpg = ScratchPath(strName + ".jpg");
  return RunProgram({"jpegtran", "-progressive", "-outfile", strJpg, strSrc}) == 0 ? strJpg : "";
}

PNMIMAGE DjpegDecode(const std::string& strPath) {
  std::string strOut = strPath + ".djpeg.pnm";
  // djpeg exits with 2 after warnings (a cut file, say) and still writes the picture.
  int rc = RunProgram({"djpeg", "-pnm", "-outfile", strOut, strPath});
  if (rc != 0 && rc != 2) return PNMIMAGE();
  return ReadRGB(strOut);
}

// from must be the position of a marker, not a place inside a segment or a scan, because the
// search starts outside entropy-coded data.
size_t FindMarker(const Bytes& b, uint8_t m, size_t from) {
  size_t pos = from;
  bool fInScan = false;
  while (pos + 1 < b.size()) {
    if (b[pos] != 0xFF) {
      // Outside a scan each segment must be followed directly by the next FF, so another byte
      // means that the structure is broken.
      if (!fInScan) return SIZE_MAX;
      pos++;
      continue;
    }
    uint8_t c = b[pos + 1];
    if (c == 0xFF) {
      // An FF before another FF is a fill byte; the second one may start the marker.
      pos++;
      continue;
    }
    // Comes before the comparison with m, so a restart marker inside a scan is never reported.
    if (fInScan && (c == 0x00 || (c >= 0xD0 && c <= 0xD7))) {
      pos += 2;
      continue;
    }
    if (c == m) return pos;
    // These markers stand alone, without a length field.
    if (c == 0xD8 || c == 0xD9 || c == 0x01 || (c >= 0xD0 && c <= 0xD7)) {
      pos += 2;
      continue;
    }
    if (pos + 3 >= b.size()) return SIZE_MAX;
    size_t len = (size_t)b[pos + 2] << 8 | b[pos + 3];
    // The length counts its own two bytes but not the marker: a length of 4 moves 6 bytes on.
    pos += 2 + len;
    // Entropy-coded data follows the SOS header. Any other segment ends the scan state.
    fInScan = c == 0xDA;
  }
  return SIZE_MAX;
}

}  // namespace imagetest
