// File-name matching of the file dialog's filter: MatchPattern's "*", "?" and "." rules
// without backtracking, and pattern lists.
#include <gtest/gtest.h>

#include "viewer/match.h"

namespace {

TEST(MatchPattern, ExtensionPattern) {
  EXPECT_TRUE(MatchPattern("*.BMP", "A.BMP"));
  EXPECT_TRUE(MatchPattern("*.BMP", "a.bmp"));
  EXPECT_FALSE(MatchPattern("*.BMP", "A.BMP.OLD"));
  EXPECT_FALSE(MatchPattern("*.BMP", "ABMP"));
}

TEST(MatchPattern, TableOfCases) {
  struct {
    const char* pszPattern;
    const char* pszName;
    BOOL fMatch;
  } const acase[] = {
      {"*", "ANYTHING.GIF", 1},
      {"*", "", 1},
      {"", "", 1},
      {"", "A", 0},
      {"A*", "ABC", 1},  // a trailing "*" takes the rest
      {"A*", "BAC", 0},
      {"*C", "ABC", 1},
      {"*C", "ABCD", 0},
      {"*BMP", "ABMPBMP", 1},  // the text to the end matches only at the name's end
      {"?.GIF", "A.GIF", 1},
      {"?.GIF", "AB.GIF", 0},
      {"??.GIF", "A.GIF", 0},
      {"A?", "A", 1},  // at the name's end remaining "?" and "*" are skipped
      {"A?*?", "A", 1},
      {"A?B", "A", 0},
      {"*A?", "XA", 1},  // the name may end during the look-ahead
      {"*.*", "A.B.C", 1},
      {"*.*", "ABC", 0},
      {"*.GIF", "A.B.GIF", 0},  // the look-ahead stops at the first ".": no backtracking
      {"*.B*", "A.BMP", 1},
      {"*.?MP", "X.BMP", 1},
      {"**.GIF", "X.GIF", 1},
      {"A*B*C", "AXXBYYC", 1},
      {"A*B*C", "AXXBYY", 0},
      {"A*B*C", "AXBXBXC", 1},
      {"ABC", "abc", 1},
      {"abc", "ABD", 0},
      {"*.jpg", "PHOTO.JPG", 1},
      {"NEW_DOC.TMP", "new_doc.tmp", 1},
  };
  for (const auto& c : acase)
    EXPECT_EQ(MatchPattern(c.pszPattern, c.pszName), c.fMatch) << c.pszPattern << " vs " << c.pszName;
}

TEST(MatchPatternList, EmptyListAndAlternatives) {
  EXPECT_TRUE(MatchPatternList("", "ANY.TXT"));
  EXPECT_TRUE(MatchPatternList("*.GIF;*.BMP", "a.gif"));
  EXPECT_TRUE(MatchPatternList("*.GIF;*.BMP", "B.BMP"));
  EXPECT_FALSE(MatchPatternList("*.GIF;*.BMP", "C.JPG"));
  EXPECT_FALSE(MatchPatternList("*.GIF;*.BMP", "C.GIFT"));
  EXPECT_TRUE(MatchPatternList("*.BMP;*.GIF;*.JPG", "x.jpg"));
  EXPECT_TRUE(MatchPatternList("*.GIF;", "x.gif"));
  EXPECT_FALSE(MatchPatternList("*.GIF;", "x.bmp"));
  EXPECT_TRUE(MatchPatternList("A.GIF", "a.GIF"));
}

}  // namespace
