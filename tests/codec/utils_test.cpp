// utils_test.cpp: the shared utilities: allocation, string copies and appends, lower-casing, the
// fatal-error text, the log entry point and the time text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "ir/cutil.h"
#include "ir/futil.h"
#include "ir/panic.h"

namespace {

// A zero-byte request still yields a readable block, so callers need no special case for a size of
// 0 and can free the result as usual.
TEST(Allocation, ZeroBytesGiveAOneByteZeroBlock) {
  unsigned char* p = static_cast<unsigned char*>(fs_malloc(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0);
  fs_free(p);
}

TEST(Allocation, BlocksAreZeroFilledAndKeepTheirContentWhenGrown) {
  char* p = static_cast<char*>(fs_malloc(64));
  for (int i = 0; i < 64; i++) EXPECT_EQ(p[i], 0);
  memcpy(p, "content", 8);
  p = static_cast<char*>(fs_realloc(p, 4096));
  EXPECT_STREQ(p, "content");
  fs_free(p);
  // Growing from a null pointer acts as a fresh allocation, and its last byte must be zero too;
  // the free of null below must simply return.
  char* q = static_cast<char*>(fs_realloc(nullptr, 16));
  EXPECT_EQ(q[15], 0);
  fs_free(q);
  fs_free(nullptr);
}

TEST(Allocation, NullPointerIsFatal) {
  // The call runs in a child process, so the test itself survives. The closing $ also demands that
  // no line end follows the message.
  EXPECT_DEATH(fs_checkPtr(nullptr), "^Fatal Error:  checkPtr found a NULL pointer$");
  int x = 0;
  fs_checkPtr(&x);
}

TEST(Strings, StrdupCopiesAndNullStaysNull) {
  char* e = s_strdup("");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e[0], '\0');
  fs_free(e);
  EXPECT_EQ(s_strdup(nullptr), nullptr);
  const char* text = "wais";
  char* c = s_strdup(text);
  EXPECT_STREQ(c, "wais");
  EXPECT_NE(c, text);
  fs_free(c);
}

// The total counts the terminator: with a total of 5, "ab" takes two characters of "cdef" and ends
// as the four characters "abcd". The smaller of the two limits decides.
TEST(Strings, BoundedAppend) {
  struct {
    const char* dst;
    const char* src;
    size_t add, total;
    const char* want;
  } cases[] = {
      {"ab", "cdef", 10, 5, "abcd"},  // cut to maxTotal - 1 characters
      {"ab", "cdef", 10, 10, "abcdef"},
      {"ab", "cdef", 2, 10, "abcd"},      // at most maxToAdd characters
      {"abcdef", "gh", 10, 4, "abcdef"},  // dst already at the limit: nothing is added
  };
  for (auto& c : cases) {
    char dst[32];
    strcpy(dst, c.dst);
    char src[32];
    strcpy(src, c.src);
    EXPECT_EQ(fs_strncat(dst, src, c.add, c.total), dst);
    EXPECT_STREQ(dst, c.want) << c.dst << " + " << c.src;
    EXPECT_STREQ(src, c.src);
  }
}

TEST(Strings, FixedFieldCopyIsCutToTheCapacity) {
  char field[5];
  memset(field, 'x', sizeof field);
  fs_strlcpy(field, "abcdefgh", sizeof field);
  EXPECT_STREQ(field, "abcd");
  fs_strlcpy(field, nullptr, sizeof field);
  EXPECT_STREQ(field, "");
  fs_strlcpy(field, "ab", sizeof field);
  EXPECT_STREQ(field, "ab");
}

TEST(Strings, DowncaseOnlyTurnsCapitals) {
  EXPECT_EQ(char_downcase('Q'), 'q');
  EXPECT_EQ(char_downcase('q'), 'q');
  EXPECT_EQ(char_downcase('1'), '1');
  EXPECT_EQ(static_cast<unsigned char>(char_downcase(0xC4)), 0xC4);
  // The argument is wider than a char: 0x100 + 'A' is 321, and its low byte alone is converted,
  // giving 'a'.
  EXPECT_EQ(char_downcase(0x100 + 'A'), 'a');
}

TEST(FatalError, PanicWritesItsTextWithoutALineEnd) {
  EXPECT_DEATH(panic("Implementation error: unknown chuck type %ld", 7L),
               "^Fatal Error:  Implementation error: unknown chuck type 7$");
}

// 300 characters are cut to 127 because snprintf keeps one byte of the 128-byte buffer for the
// terminator.
TEST(StatusBuffer, HoldsA127CharacterLine) {
  std::string longLine(300, 's');
  snprintf(szStatus, sizeof szStatus, "%s", longLine.c_str());
  EXPECT_EQ(strlen(szStatus), 127u);
}

TEST(Time, PrintableTimeHasTheAsctimeForm) {
  // The regex must match the whole text, so the line end that asctime itself appends may not be
  // present.
  std::string t = printable_time();
  EXPECT_TRUE(std::regex_match(t, std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) [A-Z][a-z]{2} [ 1-3][0-9] "
                                             "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}")))
      << t;
}

TEST(Log, WritesOnlyWhenALogFileIsNamed) {
  char path[] = "/tmp/codec-log-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  log_file_name = nullptr;
  waislog(1, -1, "%s", "nowhere");
  log_file_name = path;
  waislog(1, -1, "Local search not supported in this version");
  waislog(2, 5, "entry %d", 2);
  // The name points into the local array, so it is cleared before that array goes out of scope. A
  // null logfile then shows that no stream stays open between entries.
  log_file_name = nullptr;
  EXPECT_EQ(logfile, nullptr);
  std::ifstream in(path);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(path);
  // Each entry starts with a line end and has none after it. Matching the whole file also proves
  // that "nowhere" was dropped.
  EXPECT_TRUE(std::regex_match(all, std::regex("\nno getpid: [^\n]+ Local search not supported in this version"
                                               "\nno getpid: [^\n]+ entry 2")))
      << all;
}

}  // namespace
