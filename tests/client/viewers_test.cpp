// viewers_test.cpp: the viewer table: reading viewers.txt as a stream of words, writing it back,
// the choice of a program by type, the entry-field filter, the default viewer's stand-in and
// the field copy of the dialogs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "client/trawl.h"
#include "tests/client/client_env.h"

namespace {

class ViewersTest : public ClientTest {};

std::string chosen(const char* type) {
  char program[VIEWER_TEXT_SIZE];
  determine_viewer_program(type, program);
  return program;
}

TEST_F(ViewersTest, NoFileSendsEveryTypeToTheDefault) {
  load_viewers();
  for (const auto& row : viewers) {
    EXPECT_STREQ(row[0], "none");
    EXPECT_STREQ(row[1], "none");
  }
  EXPECT_EQ(chosen("TEXT"), "epm.exe");
  EXPECT_EQ(chosen("GIF"), "epm.exe");
}

TEST_F(ViewersTest, ChoosesByTypeIgnoringCase) {
  write_file("viewers.txt", " TEXT textview\n GIF NONE\n JPEG jview\n jpeg second\n none none\n BMP bview\n");
  load_viewers();
  const struct {
    const char* type;
    const char* program;
  } cases[] = {
      {"TEXT", "textview"}, {"text", "textview"}, {"Text", "textview"},  // any case matches
      {"GIF", "epm.exe"},                                                // NONE in capitals
      {"JPEG", "jview"},                                                 // the lower row wins
      {"none", "epm.exe"},  {"NONE", "epm.exe"},                         // a row left at none
      {"BMP", "bview"},     {"WSRC", "epm.exe"},                         // no row: the default
  };
  for (const auto& c : cases) EXPECT_EQ(chosen(c.type), c.program) << c.type;
}

TEST_F(ViewersTest, ReadsWordsWhateverTheLines) {
  write_file("viewers.txt", "TEXT\n\n   tv GIF\tgv   JPEG");
  load_viewers();
  EXPECT_STREQ(viewers[0][0], "TEXT");
  EXPECT_STREQ(viewers[0][1], "tv");
  EXPECT_STREQ(viewers[1][0], "GIF");
  EXPECT_STREQ(viewers[1][1], "gv");
  EXPECT_STREQ(viewers[2][0], "JPEG");  // the file ends early: the rest stays "none"
  EXPECT_STREQ(viewers[2][1], "none");
  EXPECT_STREQ(viewers[5][1], "none");
}

TEST_F(ViewersTest, WritesSixRowsAndABlankSplitsAName) {
  load_viewers();
  fs_strlcpy(viewers[0][0], "TEXT", VIEWER_TEXT_SIZE);
  fs_strlcpy(viewers[0][1], "my viewer", VIEWER_TEXT_SIZE);
  fs_strlcpy(viewers[1][0], "GIF", VIEWER_TEXT_SIZE);
  fs_strlcpy(viewers[1][1], "ogle", VIEWER_TEXT_SIZE);
  write_viewers();
  EXPECT_EQ(read_file("viewers.txt"), " TEXT my viewer\n GIF ogle\n none none\n none none\n none none\n none none\n");
  load_viewers();
  EXPECT_STREQ(viewers[0][1], "my");
  EXPECT_STREQ(viewers[1][0], "viewer");  // every later text moves along by one
  EXPECT_STREQ(viewers[1][1], "GIF");
  EXPECT_STREQ(viewers[2][0], "ogle");
  EXPECT_STREQ(viewers[5][1], "none");
}

TEST_F(ViewersTest, ALongWordIsCutAndDoesNotShiftTheRest) {
  std::string long_name(100, 'p');
  write_file("viewers.txt", " TEXT " + long_name + "\n GIF gv\n");
  load_viewers();
  EXPECT_EQ(std::string(viewers[0][1]), std::string(VIEWER_TEXT_SIZE - 1, 'p'));
  EXPECT_STREQ(viewers[1][0], "GIF");
  EXPECT_STREQ(viewers[1][1], "gv");
}

TEST_F(ViewersTest, TheDefaultViewerFallsBackToTheDesktopOpener) {
  char command[VIEWER_TEXT_SIZE];
  const char* old_path = getenv("PATH");
  std::string saved = old_path != nullptr ? old_path : "";
  setenv("PATH", (dir() + "/nothing-here").c_str(), 1);
  resolve_viewer_program("epm.exe", command, sizeof command);
  EXPECT_STREQ(command, "xdg-open");
  resolve_viewer_program("EPM.EXE", command, sizeof command);
  EXPECT_STREQ(command, "xdg-open");
  resolve_viewer_program("ogle", command, sizeof command);
  EXPECT_STREQ(command, "ogle");
  // With a program of that name on PATH, it is used.
  mkdir("bin", 0755);
  write_file("bin/epm.exe", "#!/bin/sh\n");
  chmod("bin/epm.exe", 0755);
  setenv("PATH", ("/nonexistent:" + dir() + "/bin").c_str(), 1);
  resolve_viewer_program("epm.exe", command, sizeof command);
  EXPECT_STREQ(command, "epm.exe");
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace
