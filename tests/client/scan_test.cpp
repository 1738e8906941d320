// scan_test.cpp: the .src keyword scan and template of the source table: fields read by first
// occurrence, control characters flattened, the 4095-character window, quoted values, defaults,
// over-long values cut to their field; the name helpers; the sorted load of a directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "client/trawl.h"
#include "tests/client/client_env.h"

namespace {

class ScanTest : public ClientTest {};

std::string make_src(const std::string& description, const std::string& extra = "") {
  return "(:source\n   :version 3\n   :ip-address \"10.0.0.1\"\n   :ip-name \"wais.example\"\n"
         "   :tcp-port 210\n   :database-name \"demo\"\n   :cost 0.00\n   :cost-unit :free\n"
         "   :maintainer \"ann@example\"\n" +
         extra + "\t:description\n\"" + description + "\"\n);";
}

struct FieldCase {
  const char* name;
  std::string file;
  long loaded;
  const char* version = nullptr;
  const char* ip_address = nullptr;
  const char* ip_name = nullptr;
  const char* cost = nullptr;
  const char* cost_unit = nullptr;
  const char* maintainer = nullptr;
  const char* description = nullptr;
};

TEST_F(ScanTest, ReadsFieldsByTheKeywordScan) {
  std::string long_tail(5000, 'x');
  const FieldCase cases[] = {
      {"the written template", make_src("A small database."), 1, "3", "10.0.0.1", "wais.example", "0.00", ":free",
       "ann@example", "A small database."},
      {"line ends and tabs become blanks", make_src("first line\r\n\tsecond line"), 1, "3", "10.0.0.1",
       "wais.example", "0.00", ":free", "ann@example", "first line   second line"},
      {"everything on one line",
       "(:source :version 2 :ip-address \"1.2.3.4\" :ip-name \"h\" :tcp-port 8000 :database-name \"d\" "
       ":cost 1.50 :cost-unit :dollars :maintainer \"m\" :description \"one line\")",
       1, "2", "1.2.3.4", "h", "1.50", ":dollars", "m", "one line"},
      {"empty host name in two quotes",
       "(:source :ip-name \"\" :tcp-port 210 :database-name \"d\" :ip-address \"9.8.7.6\")", 1, "?", "9.8.7.6", "",
       "?", "?", "Unknown", "None"},
      {"a quote in the description cuts it", make_src("say \"hi\" now"), 1, "3", "10.0.0.1", "wais.example",
       "0.00", ":free", "ann@example", "say "},
      {"an escaped quote stays with its backslash", make_src("say \\\"hi\\\" now"), 1, "3", "10.0.0.1",
       "wais.example", "0.00", ":free", "ann@example", "say \\\"hi\\\" now"},
      {"cost-unit before cost gives cost the rest of the longer keyword",
       "(:source :ip-name \"h\" :tcp-port 210 :database-name \"d\" :cost-unit :free :cost 0.00)", 1, "?",
       "Unknown", "h", "-unit", ":free", "Unknown", "None"},
      {"an unquoted value is one word",
       "(:source :version 3 beta :ip-name \"h\" :tcp-port 210 :database-name \"d\" :cost 1 2)", 1, "3", "Unknown",
       "h", "1", "?", "Unknown", "None"},
      {"an unterminated quote runs to the end",
       "(:source :ip-name \"h\" :tcp-port 210 :database-name \"d\" :description \"open to the end", 1, "?",
       "Unknown", "h", "?", "?", "Unknown", "open to the end"},
      {"a keyword with no word after it counts as missing",
       "(:source :ip-name \"h\" :tcp-port 210 :database-name \"d\" :maintainer", 1, "?", "Unknown", "h", "?", "?",
       "Unknown", "None"},
      {"missing host name fails", "(:source :tcp-port 210 :database-name \"d\")", 0},
      {"missing port fails", "(:source :ip-name \"h\" :database-name \"d\")", 0},
      {"missing database fails", "(:source :ip-name \"h\" :tcp-port 210)", 0},
      {"a database name past the 4095-character window fails",
       "(:source :ip-name \"h\" :tcp-port 210 :description \"" + long_tail + "\" :database-name \"d\")", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("case.src", c.file);
    source rec{};
    ASSERT_EQ(load_source("case.src", &rec), c.loaded);
    if (!c.loaded) continue;
    EXPECT_STREQ(rec.version, c.version);
    EXPECT_STREQ(rec.ip_address, c.ip_address);
    EXPECT_STREQ(rec.ip_name, c.ip_name);
    EXPECT_STREQ(rec.cost, c.cost);
    EXPECT_STREQ(rec.cost_unit, c.cost_unit);
    EXPECT_STREQ(rec.maintainer, c.maintainer);
    EXPECT_STREQ(rec.description, c.description);
    EXPECT_EQ(rec.selected, 0);
    EXPECT_EQ(rec.rfdocs[0], nullptr);
    EXPECT_STREQ(rec.rfheadlines[0], "none");
  }
}

TEST_F(ScanTest, OverLongValuesAreCutToTheirField) {
  std::string name(300, 'n');
  std::string description(5000, 'd');
  write_file("long.src", "(:source :ip-name \"" + name + "\" :tcp-port 210 :database-name \"d\" :description \"" +
                             description);
  source rec{};
  ASSERT_EQ(load_source("long.src", &rec), 1);
  EXPECT_EQ(std::string(rec.ip_name), std::string(SOURCE_FIELD_SIZE - 1, 'n'));
  // The description ends where the 4095-character window ends.
  size_t start = std::string("(:source :ip-name \"").size() + name.size() +
                 std::string("\" :tcp-port 210 :database-name \"d\" :description \"").size();
  EXPECT_EQ(std::string(rec.description), std::string(SRC_SCAN_WINDOW - start, 'd'));
}

TEST_F(ScanTest, GetFieldAndTrailingQuotes) {
  char value[8];
  EXPECT_EQ(get_field(":a  word :b \"x y\"", ":a", value), 1);
  EXPECT_STREQ(value, "word");
  EXPECT_EQ(get_field(":a  word :b \"x y\"", ":b", value), 1);
  EXPECT_STREQ(value, "x y");
  EXPECT_EQ(get_field(":a  word", ":c", value), 0);
  EXPECT_EQ(get_field(":a verylongword", ":a", value), 1);
  EXPECT_STREQ(value, "verylon");

  char text[32];
  strcpy(text, "ab\\\"cd\"ef");
  remove_trailing_quotes(text);
  EXPECT_STREQ(text, "ab\\\"cd");
  strcpy(text, "\"starts");
  remove_trailing_quotes(text);
  EXPECT_STREQ(text, "");
}

TEST_F(ScanTest, WriteSourceWritesTheTemplateExactly) {
  source rec{};
  fs_strlcpy(rec.version, "3", sizeof rec.version);
  fs_strlcpy(rec.ip_address, "127.0.0.1", sizeof rec.ip_address);
  fs_strlcpy(rec.ip_name, "", sizeof rec.ip_name);
  fs_strlcpy(rec.tcp_port, "8210", sizeof rec.tcp_port);
  fs_strlcpy(rec.database_name, "New Database", sizeof rec.database_name);
  fs_strlcpy(rec.cost, "0.00", sizeof rec.cost);
  fs_strlcpy(rec.cost_unit, ":free", sizeof rec.cost_unit);
  fs_strlcpy(rec.maintainer, "?", sizeof rec.maintainer);
  fs_strlcpy(rec.description, "two\nlines", sizeof rec.description);
  fs_strlcpy(rec.filename, "mine", sizeof rec.filename);
  write_source(&rec);
  EXPECT_EQ(read_file("mine.src"),
            "(:source\n   :version 3\n   :ip-address \"127.0.0.1\"\n   :ip-name \"\"\n   :tcp-port 8210\n"
            "   :database-name \"New Database\"\n   :cost 0.00\n   :cost-unit :free\n   :maintainer \"?\"\n"
            "\t:description\n\"two\nlines\"\n);");
  source back{};
  ASSERT_EQ(load_source("mine.src", &back), 1);
  EXPECT_STREQ(back.ip_name, "");
  EXPECT_STREQ(back.ip_address, "127.0.0.1");
  EXPECT_STREQ(back.tcp_port, "8210");
  EXPECT_STREQ(back.database_name, "New Database");
  EXPECT_STREQ(back.cost_unit, ":free");
  EXPECT_STREQ(back.description, "two lines");
}

TEST_F(ScanTest, NameHelpers) {
  const struct {
    const char* in;
    const char* out;
  } names[] = {{"alpha.src", "alpha"}, {"BETA.SRC", "BETA"}, {"mixed.Src", "mixed.Src"},
               {"double.src.src", "double"}, {"plain", "plain"}, {"up.SRC.src", "up.SRC"}};
  for (const auto& n : names) EXPECT_STREQ(remsrc(n.in), n.out) << n.in;
  const char* same = "no extension";
  EXPECT_EQ(remsrc(same), same);
  EXPECT_STREQ(lchars("abcdefghijklmnopqrstuvwxyz", 20), "ghijklmnopqrstuvwxyz");
  EXPECT_STREQ(lchars("short", 20), "short");
  EXPECT_STREQ(lchars("exactly-twenty-chars", 20), "exactly-twenty-chars");
}

}  // namespace
