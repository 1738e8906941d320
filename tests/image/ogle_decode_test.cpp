// ogle-decode: its one output line, the RGB PAM it writes (compared with the independent
// decoders), and its exit codes for images, warnings, failures and usage errors.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/image/imagetest.h"

using namespace imagetest;

namespace {

// Runs the ogle-decode program on small images and checks its exit code together with its standard
// output, its error text or the picture file it writes. Decode is the single way into the program:
// it captures the streams and the status in a ToolRun, which the tests then compare. The
// parameterised test makes its input with command-line tools and measures the pixels against a
// second decoder. The remaining tests use fixed cases: hand-built GIF bytes, a missing file, junk
// and bad argument lists.
struct ToolRun {
  int rc;
  std::string strOut;
  std::string strErr;
};

// Takes args by value, so putting the program path in front leaves the caller's list alone.
// Standard output goes through stdout.txt in dir and is read back before returning, so a second
// call with the same dir may reuse that file.
ToolRun Decode(const ScratchDir& dir, std::vector<std::string> args) {
  ToolRun r;
  std::string strStdout = dir.str + "/stdout.txt";
  args.insert(args.begin(), OGLE_DECODE);
  r.rc = RunProgram(args, strStdout, &r.strErr);
  std::vector<BYTE> ab = ReadFileBytes(strStdout);
  r.strOut.assign(ab.begin(), ab.end());
  return r;
}

// Used with regex_match, which must consume the whole output: a second line or a missing final
// newline fails the test.
const std::regex kLine(
    "cx=[0-9]+ cy=[0-9]+ cBitCount=[0-9]+ ulFormat=[0-9]+ ulError=[0-9]+ cColors=[0-9]+ "
    "ulColorSpace=[0-9]+\n");

}  // namespace

struct ToolCase {
  const char* pszName;
  std::string strMake;     // shell command making IN from nothing
  std::string strDecoder;  // the independent decoder
  bool fPaletteManager;
  // Compared as a prefix. The Gif, Bmp8Os2 and JpegGrey cases stop at "cColors=", which leaves the
  // colour count open.
  std::string strLine;  // expected output line, without cColors when empty
  int iTolerance;       // largest channel difference allowed
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in ToolCase's namespace.
// Failure messages then show the case name instead of a dump of the struct's bytes.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.pszName; }

class OgleDecodeFiles : public testing::TestWithParam<ToolCase> {};

// Makes the input, decodes it with ogle-decode and with the case's own decoder, then compares size
// and the largest channel difference.
TEST_P(OgleDecodeFiles, WritesThePixelsOfTheIndependentDecoder) {
  const ToolCase& c = GetParam();
  ScratchDir dir;
  std::string strIn = dir.str + "/in";
  std::string strMake = c.strMake;
  // Each IN once, left to right: the scratch path may itself contain "IN".
  for (size_t i = 0; (i = strMake.find("IN", i)) != std::string::npos; i += strIn.size()) strMake.replace(i, 2, strIn);
  // The shell is needed because several strMake commands use pipes and redirection.
  ASSERT_EQ(RunProgram({"sh", "-c", strMake}), 0);
  std::vector<std::string> args;
  if (c.fPaletteManager) args.push_back("--palette-manager");
  args.push_back(strIn);
  args.push_back(dir.str + "/out.pam");
  ToolRun r = Decode(dir, args);
  EXPECT_EQ(r.rc, 0) << r.strErr;
  EXPECT_TRUE(std::regex_match(r.strOut, kLine)) << r.strOut;
  EXPECT_EQ(r.strOut.substr(0, c.strLine.size()), c.strLine);
  PNMIMAGE ref, got;
  ASSERT_TRUE(DecodeWithTool(c.strDecoder, strIn, dir.str, &ref));
  ASSERT_FALSE((got = ReadRGB(dir.str + "/out.pam")).ab.empty());
  // Both sizes have to agree before the loop below, which indexes ref.ab by the length of got.ab.
  ASSERT_EQ(got.cx, ref.cx);
  ASSERT_EQ(got.cy, ref.cy);
  int iMax = 0;
  for (size_t i = 0; i < got.ab.size(); i++) iMax = std::max(iMax, std::abs(got.ab[i] - ref.ab[i]));
  EXPECT_LE(iMax, c.iTolerance);
}

// Fixed seeds keep the plasma pictures repeatable. The lambda turns pszName into part of the test
// name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, OgleDecodeFiles,
    testing::Values(
        ToolCase{"Gif", "convert -seed 1 -size 29x13 plasma:fractal -colors 77 gif:IN", "giftopnm", false,
                 "cx=29 cy=13 cBitCount=8 ulFormat=4 ulError=0 cColors=", 0},
        ToolCase{"Bmp24", "convert -seed 2 -size 17x9 plasma:fractal ppm:- | ppmtobmp -windows -bpp 24 > IN",
                 "bmptopnm", false, "cx=17 cy=9 cBitCount=24 ulFormat=0 ulError=0 cColors=0 ulColorSpace=1", 0},
        ToolCase{"Bmp8Os2", "convert -seed 3 -size 21x7 plasma:fractal -colors 40 ppm:- | ppmtobmp -os2 > IN",
                 "bmptopnm", false, "cx=21 cy=7 cBitCount=8 ulFormat=0 ulError=0 cColors=", 0},
        // Without the palette manager the JPEG is converted with the viewer's own YCbCr
        // equations; djpeg rounds its own way: a difference of a few levels.
        ToolCase{"Jpeg", "convert -seed 4 -size 40x24 plasma:fractal ppm:- | cjpeg -quality 95 > IN", "djpeg", false,
                 "cx=40 cy=24 cBitCount=24 ulFormat=5 ulError=0 cColors=0 ulColorSpace=2", 3},
        ToolCase{"JpegGrey", "convert -seed 5 -size 16x16 plasma:fractal -colorspace gray pgm:- | cjpeg > IN", "djpeg",
                 false, "cx=16 cy=16 cBitCount=8 ulFormat=5 ulError=0 cColors=", 0}),
    [](const testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.pszName); });

// A colour JPEG that would otherwise be reported with 24 bits must come out with 8 when the option
// is given. Pixels are not compared here; the output has to be readable and 40 wide.
TEST(OgleDecode, PaletteManagerGivesAnEightBitImage) {
  ScratchDir dir;
  std::string strIn = dir.str + "/in.jpg";
  ASSERT_EQ(RunProgram({"sh", "-c", "convert -seed 6 -size 40x30 plasma:fractal ppm:- | cjpeg > " + strIn}), 0);
  ToolRun r = Decode(dir, {"--palette-manager", strIn, dir.str + "/out.pam"});
  EXPECT_EQ(r.rc, 0);
  // The 27 characters run past the number into " ulF", so a bit count such as 80 could not pass as
  // 8.
  EXPECT_EQ(r.strOut.substr(0, 27), "cx=40 cy=30 cBitCount=8 ulF");
  PNMIMAGE got;
  EXPECT_FALSE((got = ReadRGB(dir.str + "/out.pam")).ab.empty());
  EXPECT_EQ(got.cx, 40u);
}

TEST(OgleDecode, WarningStillGivesAnImage) {
  ScratchDir dir;
  std::vector<BYTE> v;
  AppendGifHeader(v, "89a", 4, 4, {{1, 2, 3}, {4, 5, 6}});
  // With a minimum code size of 2, code 4 is clear and 5 is end. This stream gives three pixels
  // (1, 0, 1) for a 4x4 image and has no end code, yet the exit status must stay 0 while ulError
  // is set.
  AppendGifImage(v, 4, 4, false, {}, 2, {4, 1, 0, 1});
  v.push_back(0x3B);
  ASSERT_TRUE(WriteFileBytes(dir.str + "/w.gif", v));
  ToolRun r = Decode(dir, {dir.str + "/w.gif", dir.str + "/out.pam"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.strOut, "cx=4 cy=4 cBitCount=8 ulFormat=4 ulError=1011 cColors=2 ulColorSpace=0\n");
}

// Even without an image the output line is printed, with zero sizes and the error number; the
// readable message goes to standard error.
TEST(OgleDecode, NoImageExitsOneWithTheMessage) {
  ScratchDir dir;
  ToolRun r = Decode(dir, {dir.str + "/missing.gif", dir.str + "/out.pam"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.strErr, "Cannot open input file.\n");
  EXPECT_EQ(r.strOut, "cx=0 cy=0 cBitCount=0 ulFormat=0 ulError=1000 cColors=0 ulColorSpace=0\n");

  ASSERT_TRUE(WriteFileBytes(dir.str + "/junk", {'j', 'u', 'n', 'k'}));
  r = Decode(dir, {dir.str + "/junk", dir.str + "/out.pam"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.strErr, "Unrecognized file format.\n");
}

// The lists cover too few paths, too many, an option that leaves one path, and an unknown option
// before two paths. Standard output must stay empty, unlike a failed decode, which still prints
// its line.
TEST(OgleDecode, UsageErrorsExitTwo) {
  ScratchDir dir;
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {}, {"a"}, {"a", "b", "c"}, {"--palette-manager", "a"}, {"--other", "a", "b"}}) {
    ToolRun r = Decode(dir, args);
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.strOut, "");
    EXPECT_NE(r.strErr.find("usage: ogle-decode"), std::string::npos);
  }
}

TEST(OgleDecode, UnwritableOutputExitsOne) {
  ScratchDir dir;
  std::vector<BYTE> v;
  AppendGifHeader(v, "89a", 1, 1, {{1, 2, 3}, {4, 5, 6}});
  // Clear, one pixel, end: a complete 1x1 image, so the failure can come only from the output
  // path, whose parent directory does not exist.
  AppendGifImage(v, 1, 1, false, {}, 2, {4, 1, 5});
  v.push_back(0x3B);
  ASSERT_TRUE(WriteFileBytes(dir.str + "/ok.gif", v));
  ToolRun r = Decode(dir, {dir.str + "/ok.gif", dir.str + "/no/such/dir/out.pam"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.strErr, "Cannot open output file.\n");
}
