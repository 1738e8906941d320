// The settings profile and the command line: the file's bytes written and read back,
// short and bad profiles, the placement rewrite at shutdown, the profile name, the option
// prefixes and the file argument.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/image/imagetest.h"
#include "viewer/profile.h"

namespace {

using imagetest::ReadFileBytes;
using imagetest::WriteFileBytes;

// Assembles the word from single bytes, lowest first, so the result does not depend on the byte
// order of the machine running the tests. The cast on the fourth byte keeps a set top bit from
// being shifted into the sign of an int. There is no bounds check: ib + 3 must lie inside ab, so
// callers check the file's size first.
ULONG WordAt(const std::vector<BYTE>& ab, size_t ib) {
  return ab[ib] | ab[ib + 1] << 8 | ab[ib + 2] << 16 | (ULONG)ab[ib + 3] << 24;
}

// Gives each test its own scratch directory and a profile name in it. SetUp creates no profile, so
// a test that reads before writing sees the missing-file case.
class ProfileFile : public ::testing::Test {
 protected:
  void SetUp() override {
    strDir = imagetest::MakeScratchDir();
    // A fatal failure in SetUp keeps the test body from running, so no test writes its profile
    // relative to an empty directory name.
    ASSERT_FALSE(strDir.empty());
    strName = strDir + "/Ogle.INI";
  }
  void TearDown() override { imagetest::RemoveTree(strDir); }

  // A placement with every field distinct.
  static SWP SamplePlacement() {
    SWP swp = {};
    swp.fl = 0x0800;
    swp.cy = 480;
    swp.cx = 640;
    // A negative position checks that the sign survives the 32-bit word: -4 is stored as
    // 0xFFFFFFFC and must come back as -4.
    swp.y = -4;
    swp.x = 100;
    swp.hwndInsertBehind = 3;
    // Four different bytes, so a swapped byte order cannot go unnoticed.
    swp.hwnd = 0x12345678;
    swp.ulReserved1 = 7;
    swp.ulReserved2 = 9;
    return swp;
  }

  std::string strDir;
  std::string strName;
};

// Pins the file layout by offset: the header up to 24, 23 settings words up to 116, then nine
// window words up to 152. Profiles already on disk depend on these offsets, so a moved field must
// fail here even if writing and reading still agree with each other.
TEST_F(ProfileFile, WrittenBytesAreTheLittleEndianLayout) {
  OGLESETTINGS set;
  DefaultSettings(&set);
  set.fStretchToWindow = 1;
  set.fFsShowPointer = 1;
  set.ulReserved3 = 0x01020304;
  SWP swp = SamplePlacement();
  ASSERT_TRUE(WriteProfileFile(strName.c_str(), &set, &swp));

  std::vector<BYTE> ab = ReadFileBytes(strName);
  // Has to be fatal: the reads below go as far as byte 151 and would run past a shorter vector.
  ASSERT_EQ(ab.size(), 152u);
  const char achHeader[] = "Ogle        Profile\n\x1a";  // + its terminating 0: 22 bytes
  EXPECT_EQ(memcmp(ab.data(), achHeader, 22), 0);
  // Two zero bytes fill the 22-byte header up to 24, so that the words after it start at multiples
  // of four.
  EXPECT_EQ(ab[22], 0);
  EXPECT_EQ(ab[23], 0);
  EXPECT_EQ(WordAt(ab, 24), 1u);  // fCenterImage
  EXPECT_EQ(WordAt(ab, 28), 1u);  // fStretchToWindow as set
  EXPECT_EQ(WordAt(ab, 56), 0u);  // fMoveToTopLeft
  EXPECT_EQ(WordAt(ab, 88), 1u);  // fOwnScaling
  EXPECT_EQ(WordAt(ab, 92), 0u);  // fIdleLoading
  EXPECT_EQ(WordAt(ab, 96), 1u);  // reserved defaults 1, 0, 5, ..., 0
  EXPECT_EQ(WordAt(ab, 100), 0u);
  EXPECT_EQ(ab[104], 0x04);  // little-endian
  EXPECT_EQ(ab[107], 0x01);
  EXPECT_EQ(WordAt(ab, 108), 1u);  // fFsShowPointer
  EXPECT_EQ(WordAt(ab, 112), 0u);
  // File order, with cy before cx and y before x: cy is at offset 120 and cx at 124.
  const ULONG aulWindow[9] = {0x0800, 480, 640, (ULONG)-4, 100, 3, 0x12345678, 7, 9};
  for (size_t i = 0; i < 9; i++) EXPECT_EQ(WordAt(ab, 116 + 4 * i), aulWindow[i]) << "window word " << i;
}

TEST_F(ProfileFile, ReadBackGivesTheSameRecords) {
  OGLESETTINGS set;
  DefaultSettings(&set);
  set.fCenterImage = 0;
  set.fAutoFullScreen = 1;
  // Differs from the default of 1, so a reader that reset reserved words would fail the comparison
  // of the whole record.
  set.ulReserved1 = 77;  // reserved words are kept as read
  SWP swp = SamplePlacement();
  ASSERT_TRUE(WriteProfileFile(strName.c_str(), &set, &swp));

  // Both records are left uninitialised on purpose: what the checks find in them must have been
  // put there by ReadProfileFile.
  OGLESETTINGS setRead;
  SWP swpRead;
  ASSERT_TRUE(ReadProfileFile(strName.c_str(), &setRead, &swpRead));
  EXPECT_EQ(memcmp(&setRead, &set, sizeof(set)), 0);
  EXPECT_EQ(swpRead.fl, swp.fl);
  EXPECT_EQ(swpRead.cx, 640);
  EXPECT_EQ(swpRead.cy, 480);
  EXPECT_EQ(swpRead.x, 100);
  EXPECT_EQ(swpRead.y, -4);
  EXPECT_EQ(swpRead.hwnd, (HWND)0x12345678);
  EXPECT_EQ(swpRead.ulReserved2, 9u);
}

// The outputs are filled in even when the read returns FALSE: default settings and a zero
// placement. Callers can therefore go on with them without a branch of their own.
TEST_F(ProfileFile, MissingShortAndBadProfilesGiveDefaults) {
  OGLESETTINGS setDefault;
  DefaultSettings(&setDefault);
  OGLESETTINGS set;
  SWP swp;

  EXPECT_FALSE(ReadProfileFile(strName.c_str(), &set, &swp));  // missing
  EXPECT_EQ(memcmp(&set, &setDefault, sizeof(set)), 0);

  OGLESETTINGS setOther = setDefault;
  setOther.fStretchToWindow = 1;
  SWP swpSaved = SamplePlacement();
  ASSERT_TRUE(WriteProfileFile(strName.c_str(), &setOther, &swpSaved));
  std::vector<BYTE> ab = ReadFileBytes(strName);

  // One byte less than the 116 that header and settings need, so the last settings word is
  // incomplete and none of the block is used.
  std::vector<BYTE> abShort(ab.begin(), ab.begin() + 115);
  ASSERT_TRUE(WriteFileBytes(strName, abShort));
  EXPECT_FALSE(ReadProfileFile(strName.c_str(), &set, &swp));
  EXPECT_EQ(memcmp(&set, &setDefault, sizeof(set)), 0);
  EXPECT_EQ(swp.cx, 0);

  std::vector<BYTE> abBad = ab;
  // Settings and placement are complete in this file, but one wrong header byte rejects them all:
  // the saved cx of 640 and fl of 0x0800 must not show up.
  abBad[19] = 0x0D;  // "\r" where the header has "\n"
  ASSERT_TRUE(WriteFileBytes(strName, abBad));
  EXPECT_FALSE(ReadProfileFile(strName.c_str(), &set, &swp));
  EXPECT_EQ(memcmp(&set, &setDefault, sizeof(set)), 0);
  EXPECT_EQ(swp.cx, 0);
  EXPECT_EQ(swp.fl, 0u);
}

TEST_F(ProfileFile, SettingsBlockAloneIsUsedWithoutPlacement) {
  OGLESETTINGS set;
  DefaultSettings(&set);
  set.fKeepOnScreen = 0;
  SWP swp = SamplePlacement();
  ASSERT_TRUE(WriteProfileFile(strName.c_str(), &set, &swp));
  std::vector<BYTE> ab = ReadFileBytes(strName);
  // 116 bytes end exactly after the settings; 140 hold only 24 of the 36 placement bytes. Both
  // still count as a readable profile.
  for (size_t cb : {116u, 140u}) {
    ASSERT_TRUE(WriteFileBytes(strName, std::vector<BYTE>(ab.begin(), ab.begin() + cb)));
    OGLESETTINGS setRead;
    SWP swpRead;
    EXPECT_TRUE(ReadProfileFile(strName.c_str(), &setRead, &swpRead)) << cb;
    EXPECT_EQ(setRead.fKeepOnScreen, 0u) << cb;
    // At 140 bytes the words for cy and cx, offsets 120 to 127, are in the file, yet they read as
    // 0: the placement is taken whole or not at all.
    EXPECT_EQ(swpRead.cx, 0) << cb;
    EXPECT_EQ(swpRead.cy, 0) << cb;
  }
}

TEST_F(ProfileFile, WindowPlacementRewritesOnlyTheWindowBlock) {
  // A bad settings block stays as it is; only offset 116 on is written.
  std::vector<BYTE> abBad(152, 0xAB);
  ASSERT_TRUE(WriteFileBytes(strName, abBad));
  OGLESETTINGS set;
  DefaultSettings(&set);
  SWP swp = SamplePlacement();
  // The existing file is neither checked nor repaired, and set is not written to it; set matters
  // only when the file has to be created.
  ASSERT_TRUE(WriteWindowPlacementFile(strName.c_str(), &set, &swp));
  std::vector<BYTE> ab = ReadFileBytes(strName);
  ASSERT_EQ(ab.size(), 152u);
  EXPECT_EQ(std::vector<BYTE>(ab.begin(), ab.begin() + 116), std::vector<BYTE>(116, 0xAB));
  // The third window word, cx, at offset 124.
  EXPECT_EQ(WordAt(ab, 116 + 8), 640u);

  // Without a file the whole profile is created.
  std::string strNew = strDir + "/new.ini";
  ASSERT_TRUE(WriteWindowPlacementFile(strNew.c_str(), &set, &swp));
  OGLESETTINGS setRead;
  SWP swpRead;
  // TRUE needs a valid header and a full settings block, so the call wrote more than the
  // placement.
  EXPECT_TRUE(ReadProfileFile(strNew.c_str(), &setRead, &swpRead));
  EXPECT_EQ(swpRead.cx, 640);
}

TEST_F(ProfileFile, WriteFailureIsReportedNotFatal) {
  OGLESETTINGS set;
  DefaultSettings(&set);
  SWP swp = {};
  // The parent directories do not exist, so the file cannot be created. Both writers return FALSE
  // and leave it to the caller to go on.
  std::string strMissingDir = strDir + "/no/such/dir/x.ini";
  EXPECT_FALSE(WriteProfileFile(strMissingDir.c_str(), &set, &swp));
  EXPECT_FALSE(WriteWindowPlacementFile(strMissingDir.c_str(), &set, &swp));
}

TEST(ProfileName, IniOptionThenEnvironmentThenDefault) {
  char sz[CCH_OGLE_PATH];
  // The variable may be set in the environment the tests are started from, which would hide the
  // default name.
  unsetenv("OGLE_INI");
  ResolveProfileName(NULL, sz);
  EXPECT_STREQ(sz, "Ogle.INI");
  setenv("OGLE_INI", "/tmp/env.ini", 1);
  ResolveProfileName(NULL, sz);
  EXPECT_STREQ(sz, "/tmp/env.ini");
  // OGLE_INI is still set here, so this shows that the option takes precedence over it.
  ResolveProfileName("D:\\X.INI", sz);
  EXPECT_STREQ(sz, "D:\\X.INI");
  unsetenv("OGLE_INI");

  std::string strLong(400, 'n');
  // 400 characters are cut to 259 and a terminating 0.
  ResolveProfileName(strLong.c_str(), sz);
  EXPECT_EQ(strlen(sz), 259u);
}

// Runs the option scan over the arguments (argv[0] is the program) from the given
// starting values; returns {fIdle, fPalMgr}.
std::pair<BOOL, BOOL> Options(std::vector<const char*> args, BOOL fIdle, BOOL fPalMgr) {
  // The scan is given a full argument vector, so a program name goes in front. The strings are
  // literals behind a const_cast and must not be written to.
  args.insert(args.begin(), "ogle");
  ApplyOptions((int)args.size(), const_cast<char**>(args.data()), &fIdle, &fPalMgr);
  return {fIdle, fPalMgr};
}

// An option needs "/" or "-" and at least the whole keyword; case does not matter and further
// letters are ignored. So "-IDLEX" counts as idle, while "/IDL" is too short.
TEST(CommandLine, OptionPrefixes) {
  struct {
    const char* pszArg;
    // Each pair holds the result from a start value of 0 and of 1: 1, 1 means switched on, 0, 0
    // switched off, and 0, 1 left alone. One start value could not tell "switched on" from "left
    // alone".
    BOOL fIdleFromOff, fIdleFromOn, fPalFromOff, fPalFromOn;
  } const acase[] = {
      {"/idle", 1, 1, 0, 1},    {"-IDLEX", 1, 1, 0, 1},  {"/IDL", 0, 1, 0, 1},        {"/idle_load", 1, 1, 0, 1},
      {"-no_idle", 0, 0, 0, 1}, {"/NO_IDL", 0, 1, 0, 1}, {"/pal", 0, 1, 1, 1},        {"-PALETTE", 0, 1, 1, 1},
      {"/pa", 0, 1, 0, 1},      {"/NO_PAL", 0, 1, 0, 0}, {"-no_pal_man", 0, 1, 0, 0}, {"/NO_PA", 0, 1, 0, 1},
      {"/P", 0, 1, 0, 1},       {"idle", 0, 1, 0, 1},    {"/ini=pal", 0, 1, 0, 1},
  };
  for (const auto& c : acase) {
    EXPECT_EQ(Options({c.pszArg}, 0, 0), std::make_pair(c.fIdleFromOff, c.fPalFromOff)) << c.pszArg;
    EXPECT_EQ(Options({c.pszArg}, 1, 1), std::make_pair(c.fIdleFromOn, c.fPalFromOn)) << c.pszArg;
  }
  EXPECT_EQ(Options({"-NO_PAL", "-PAL"}, 0, 0).second, 1u);  // the last one wins
  EXPECT_EQ(Options({"-PAL", "-NO_PAL"}, 0, 0).second, 0u);
  EXPECT_EQ(Options({"/idle", "/no_idle_load"}, 0, 0).first, 0u);
}

// "-" marks an option whatever follows, but "/" also begins an absolute path, so it does so only
// before a known keyword: "/pal" is an option, "/x.gif" a file.
TEST(CommandLine, OptionsAndFileNames) {
  struct {
    const char* pszArg;
    BOOL fOption;
  } const acase[] = {
      {"-x.gif", 1}, {"/pal", 1},           {"/ini=D:\\X.INI", 1}, {"/INI=/home/me/o.ini", 1},
      {"x.gif", 0},  {"/home/me/x.gif", 0}, {"/x.gif", 0},         {"/tmp/new_doc.tmp", 0},
  };
  for (const auto& c : acase) EXPECT_EQ(IsOptionArgument(c.pszArg), c.fOption) << c.pszArg;
}

// What the two argument scans give back; pszIni is NULL when there is no profile option.
struct StartState {
  const char* pszIni;
  char szStartFile[CCH_OGLE_PATH] = "";
  // Has to start as an empty string because TakeFileArgument appends to it.
  char szLastDir[CCH_OGLE_PATH] = "";
  ULONG fFlags;
};

// args ends with this call, but its strings are literals, so a pszIni that points into one of them
// stays valid in the returned state.
StartState Start(std::vector<const char*> args) {
  args.insert(args.begin(), "ogle");
  char** argv = const_cast<char**>(args.data());
  StartState st;
  st.pszIni = FindProfileOption((int)args.size(), argv);
  st.fFlags = TakeFileArgument((int)args.size(), argv, st.szStartFile, st.szLastDir);
  return st;
}

TEST(CommandLine, ProfileOptionAndFileArgument) {
  StartState st = Start({"/ini=D:\\X.INI", "/pal", "x.gif"});
  EXPECT_STREQ(st.pszIni, "D:\\X.INI");
  EXPECT_STREQ(st.szStartFile, "x.gif");
  EXPECT_STREQ(st.szLastDir, "");
  EXPECT_EQ(st.fFlags, START_FILE);
  EXPECT_EQ(Options({"/ini=D:\\X.INI", "/pal", "x.gif"}, 0, 0).second, 1u);

  // The first file name is taken and later ones are ignored.
  st = Start({"a.gif", "b.gif"});
  EXPECT_EQ(st.pszIni, nullptr);
  EXPECT_STREQ(st.szStartFile, "a.gif");
  EXPECT_EQ(st.fFlags, START_FILE);

  st = Start({"*.gif"});
  EXPECT_STREQ(st.szStartFile, "*.gif");
  EXPECT_EQ(st.fFlags, START_WILDCARD);
  EXPECT_EQ(Start({"a?.gif"}).fFlags, START_WILDCARD);
  // A ";" makes a pattern list, so it counts as a wildcard even without "*" or "?".
  EXPECT_EQ(Start({"a.gif;b.bmp"}).fFlags, START_WILDCARD);
  EXPECT_EQ(Start({"-idle"}).fFlags, 0u);
  // The first profile option wins, unlike the idle and palette options, where the last one does.
  EXPECT_STREQ(Start({"-INI=first", "/ini=second"}).pszIni, "first");
}

TEST(CommandLine, DirectoryPartIsAppendedToLastDir) {
  EXPECT_STREQ(Start({"D:\\PICS\\x.gif"}).szLastDir, "D:\\PICS\\");
  EXPECT_STREQ(Start({"C:x.gif"}).szLastDir, "C:");
  EXPECT_STREQ(Start({"/home/me/pics/*.gif"}).szLastDir, "/home/me/pics/");
  // The part ends after the last separator of either kind, even when both are mixed in one path.
  EXPECT_STREQ(Start({"pics/a\\b.gif"}).szLastDir, "pics/a\\");

  char szFile[CCH_OGLE_PATH] = "", szDir[CCH_OGLE_PATH] = "base/";
  // The argument has 262 characters. The file name is cut to 259, and so is the directory: 5 for
  // "base/" plus 257 make 262 as well.
  std::string strLong = std::string(256, 'd') + "/x.gif";  // cut after "x."
  const char* argv[] = {"ogle", strLong.c_str()};
  EXPECT_EQ(TakeFileArgument(2, const_cast<char**>(argv), szFile, szDir), START_FILE);
  EXPECT_EQ(strlen(szFile), 259u);
  EXPECT_EQ(strlen(szDir), 259u);
  EXPECT_EQ(strncmp(szDir, "base/ddd", 8), 0);
}

// Runs the whole start through the program's globals: profile name, profile, options, file
// argument.
TEST(CommandLine, ProcessCommandLineReadsTheNamedProfile) {
  std::string strDir = imagetest::MakeScratchDir();
  std::string strIni = strDir + "/x.ini";
  OGLESETTINGS set;
  DefaultSettings(&set);
  set.fUsePaletteManager = 0;
  set.fIdleLoading = 1;
  set.fOwnScaling = 0;
  SWP swp = {};
  swp.cx = 300;
  swp.cy = 200;
  ASSERT_TRUE(WriteProfileFile(strIni.c_str(), &set, &swp));
  std::string strOption = "/ini=" + strIni;
  const char* argv[] = {"ogle", strOption.c_str(), "/pal", "pics/x.gif"};
  // The global may hold text from an earlier test, and the directory part would be appended to it.
  szLastDir[0] = '\0';
  ProcessCommandLine(4, const_cast<char**>(argv));
  EXPECT_STREQ(szProfileName, strIni.c_str());
  EXPECT_TRUE(fProfileRead);
  EXPECT_EQ(swpWindow.cx, 300);
  EXPECT_EQ(fPalMgrInUse, 1u);  // the option overrides the profile
  // No idle option was given, so the profile's value stands.
  EXPECT_EQ(fIdleInUse, 1u);
  EXPECT_EQ(fOwnScalingInUse, 0u);
  EXPECT_STREQ(szStartFile, "pics/x.gif");
  EXPECT_STREQ(szLastDir, "pics/");
  EXPECT_EQ(fStartFlags, START_FILE);

  Settings.fStretchToWindow = 1;  // the Options dialog's write, then shutdown's
  WriteProfile();
  swpWindow.x = 33;
  // Must leave the settings just written in place: only the window block changes, so both the new
  // fStretchToWindow and x = 33 are read back.
  WriteWindowPlacement();
  ASSERT_TRUE(ReadProfileFile(strIni.c_str(), &set, &swp));
  EXPECT_EQ(set.fStretchToWindow, 1u);
  EXPECT_EQ(swp.x, 33);
  imagetest::RemoveTree(strDir);
}

}  // namespace
