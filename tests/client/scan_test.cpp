// scan_test.cpp: the .src keyword scan and template of the source table: fields read by first
// occurrence, control characters flattened, the 4095-character window, quoted values, defaults,
// over-long values cut to their field; the name helpers; the sorted load of a directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "client/globals.h"
#include "client/trawl.h"
#include "tests/client/client_env.h"

namespace {

class ScanTest : public ClientTest {};

// The description goes in as given, without escaping, so a case can place quotes and backslashes
// in the file. It stands last, where a stray quote in it cannot disturb the fields before it.
std::string make_src(const std::string& description, const std::string& extra = "") {
  return "(:source\n   :version 3\n   :ip-address \"10.0.0.1\"\n   :ip-name \"wais.example\"\n"
         "   :tcp-port 210\n   :database-name \"demo\"\n   :cost 0.00\n   :cost-unit :free\n"
         "   :maintainer \"ann@example\"\n" +
         extra + "\t:description\n\"" + description + "\"\n);";
}

// A case with loaded 1 must give all the expected strings, since comparing a field with null
// fails; a case with loaded 0 leaves them null because the loop skips the comparisons.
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

// The scan takes the first occurrence of a keyword's text, even inside a longer keyword: with
// ":cost-unit :free" ahead of ":cost 0.00", the search for ":cost" stops in ":cost-unit" and
// yields "-unit". Host name, port and database must be present, though the host name may be empty
// (""). Other missing fields get defaults: "?" for version, cost and cost unit, "Unknown" for
// address and maintainer, "None" for the description.
TEST_F(ScanTest, ReadsFieldsByTheKeywordScan) {
  // Longer than the 4095-character window, so a keyword placed after it is out of the scan's
  // reach.
  std::string long_tail(5000, 'x');
  const FieldCase cases[] = {
      {"the written template", make_src("A small database."), 1, "3", "10.0.0.1", "wais.example", "0.00", ":free",
       "ann@example", "A small database."},
      {"line ends and tabs become blanks", make_src("first line\r\n\tsecond line"), 1, "3", "10.0.0.1", "wais.example",
       "0.00", ":free", "ann@example", "first line   second line"},
      {"everything on one line",
       "(:source :version 2 :ip-address \"1.2.3.4\" :ip-name \"h\" :tcp-port 8000 :database-name \"d\" "
       ":cost 1.50 :cost-unit :dollars :maintainer \"m\" :description \"one line\")",
       1, "2", "1.2.3.4", "h", "1.50", ":dollars", "m", "one line"},
      {"empty host name in two quotes",
       "(:source :ip-name \"\" :tcp-port 210 :database-name \"d\" :ip-address \"9.8.7.6\")", 1, "?", "9.8.7.6", "", "?",
       "?", "Unknown", "None"},
      {"a quote in the description cuts it", make_src("say \"hi\" now"), 1, "3", "10.0.0.1", "wais.example", "0.00",
       ":free", "ann@example", "say "},
      {"an escaped quote stays with its backslash", make_src("say \\\"hi\\\" now"), 1, "3", "10.0.0.1", "wais.example",
       "0.00", ":free", "ann@example", "say \\\"hi\\\" now"},
      {"cost-unit before cost gives cost the rest of the longer keyword",
       "(:source :ip-name \"h\" :tcp-port 210 :database-name \"d\" :cost-unit :free :cost 0.00)", 1, "?", "Unknown",
       "h", "-unit", ":free", "Unknown", "None"},
      {"an unquoted value is one word",
       "(:source :version 3 beta :ip-name \"h\" :tcp-port 210 :database-name \"d\" :cost 1 2)", 1, "3", "Unknown", "h",
       "1", "?", "Unknown", "None"},
      {"an unterminated quote runs to the end",
       "(:source :ip-name \"h\" :tcp-port 210 :database-name \"d\" :description \"open to the end", 1, "?", "Unknown",
       "h", "?", "?", "Unknown", "open to the end"},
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
    // A refused file has no field values to compare.
    if (!c.loaded) continue;
    EXPECT_STREQ(rec.version, c.version);
    EXPECT_STREQ(rec.ip_address, c.ip_address);
    EXPECT_STREQ(rec.ip_name, c.ip_name);
    EXPECT_STREQ(rec.cost, c.cost);
    EXPECT_STREQ(rec.cost_unit, c.cost_unit);
    EXPECT_STREQ(rec.maintainer, c.maintainer);
    EXPECT_STREQ(rec.description, c.description);
    // A loaded source starts out not in use and without feedback documents, whatever the file
    // says.
    EXPECT_EQ(rec.selected, 0);
    EXPECT_EQ(rec.rfdocs[0], nullptr);
    EXPECT_STREQ(rec.rfheadlines[0], "none");
  }
}

// The description's quote is left open on purpose, so that nothing but the window can end it.
TEST_F(ScanTest, OverLongValuesAreCutToTheirField) {
  std::string name(300, 'n');
  std::string description(5000, 'd');
  write_file("long.src",
             "(:source :ip-name \"" + name + "\" :tcp-port 210 :database-name \"d\" :description \"" + description);
  source rec{};
  ASSERT_EQ(load_source("long.src", &rec), 1);
  // The last byte of the field is kept for the terminator.
  EXPECT_EQ(std::string(rec.ip_name), std::string(SOURCE_FIELD_SIZE - 1, 'n'));
  // The description ends where the 4095-character window ends.
  size_t start = std::string("(:source :ip-name \"").size() + name.size() +
                 std::string("\" :tcp-port 210 :database-name \"d\" :description \"").size();
  // start is the offset of the first 'd': 19 characters, the 300 of the name, then 49 more make
  // 368. With a window of 4095 that leaves 3727 characters of description.
  EXPECT_EQ(std::string(rec.description), std::string(SRC_SCAN_WINDOW - start, 'd'));
}

// The blanks after a keyword are skipped, however many. The 8-byte buffer holds seven characters
// and the terminator, so "verylongword" comes back as "verylon".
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
  // The text is cut at the first quote without a backslash before it: the escaped one after "ab"
  // stays, the one after "cd" ends the value. A quote in first place leaves an empty string.
  remove_trailing_quotes(text);
  EXPECT_STREQ(text, "ab\\\"cd");
  strcpy(text, "\"starts");
  remove_trailing_quotes(text);
  EXPECT_STREQ(text, "");
}

// Version, port, cost and cost unit are written bare, the other values in quotes, and no line end
// follows the final ");". The format matters to the character, since the room left for a
// description depends on the length of what precedes it.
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
  // The empty host name was written as two quotes, which the scan accepts as a value; with the
  // keyword missing the load would have failed.
  EXPECT_STREQ(back.ip_name, "");
  EXPECT_STREQ(back.ip_address, "127.0.0.1");
  EXPECT_STREQ(back.tcp_port, "8210");
  EXPECT_STREQ(back.database_name, "New Database");
  EXPECT_STREQ(back.cost_unit, ":free");
  // The line end stands in the file as it was, and becomes a blank when the scan reads it.
  EXPECT_STREQ(back.description, "two lines");
}

// ---- what is saved reads back as the record --------------------------------------------------------

// A value as the keyword scan gives it back: every control character and blank a blank.
std::string flattened(const char* value) {
  std::string text(value);
  // The cast matters where char is signed: a Latin-1 byte such as 0xe9 would be negative there,
  // pass the test for <= 32 and turn into a blank. 0x7f is above the limit and stays.
  for (char& c : text)
    if (static_cast<unsigned char>(c) <= 32) c = ' ';
  return text;
}

// One accessor serves for reading and writing, since it returns a pointer into the record itself.
// The lambdas capture nothing, so they convert to plain function pointers.
struct written_field {
  const char* name;
  char* (*of)(source* s);
};
// The label and the member come from the same token, so a failure message cannot name the wrong
// field.
#define WRITTEN_FIELD(NAME)                   \
  {                                           \
#NAME, [](source * s) { return s->NAME; } \
  }
// The order counts: the cases below pick fields by index, from 0 for version to 8 for description,
// so a new entry in the middle would shift them.
const written_field written_fields[] = {
    WRITTEN_FIELD(version),   WRITTEN_FIELD(ip_address),    WRITTEN_FIELD(ip_name),
    WRITTEN_FIELD(tcp_port),  WRITTEN_FIELD(database_name), WRITTEN_FIELD(cost),
    WRITTEN_FIELD(cost_unit), WRITTEN_FIELD(maintainer),    WRITTEN_FIELD(description),
};
#undef WRITTEN_FIELD

// Writes the record and reads its file back; every field must read back as the record holds it
// after the write.
void expect_reads_back(source* rec) {
  // Every call saves under the same name, so the file read back is the one just written. A failed
  // ASSERT leaves this function but not its caller.
  fs_strlcpy(rec->filename, "saved", sizeof rec->filename);
  write_source(rec);
  source back{};
  ASSERT_EQ(load_source("saved.src", &back), 1);
  // write_source shortens the values in rec itself, so both sides hold the cut value. rec keeps
  // its line ends and tabs, though, which is why it is flattened for the comparison.
  for (const written_field& f : written_fields) EXPECT_EQ(std::string(f.of(&back)), flattened(f.of(rec))) << f.name;
}

// Whether a keyword inside a value does harm depends on the template's order. ":ip-name" in the
// address stands before the real one and would be found first, so the address is cut in front of
// it; in the maintainer it comes after the real one and stays. Backslashes at the end of a quoted
// value go, as the closing quote would otherwise read as escaped. A bare value keeps its first
// word: " 210 :database-name x" becomes "210".
TEST_F(ScanTest, ValuesTheScanWouldMisreadAreCutWhereTheyGoWrong) {
  const struct {
    const char* name;
    size_t field;  // index into written_fields
    std::string value;
    std::string saved;
  } cases[] = {
      {"an escaped quote carrying later keywords", 1,
       "127.0.0.1\\\" :ip-name evil.example :tcp-port 6666 :database-name other\\\"", "127.0.0.1\\\" "},
      {"a quote ends a quoted value", 4, "say \"hi\" now", "say "},
      {"an escaped quote stays", 7, "say \\\"hi\\\" now", "say \\\"hi\\\" now"},
      {"a backslash before the closing quote", 8, "ends in \\\\", "ends in "},
      {"a later keyword in a quoted value", 7, "ann :description stolen", "ann "},
      {"an earlier keyword is harmless", 7, "ann :ip-name here", "ann :ip-name here"},
      {"an unquoted value is one word", 3, " 210 :database-name x", "210"},
      {"a line end ends an unquoted value", 0, "3\n:ip-name evil", "3"},
      {"an unquoted word beginning with a quote", 5, "\"0.00", ""},
      {"an empty unquoted value", 3, "", ""},
      {"the cost unit of a new source", 6, ":free", ":free"},
      {"line ends in a description stay", 8, "two\nlines", "two\nlines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    source rec{};
    // A new source supplies valid values for the fields the case leaves alone, among them port
    // "210" and database "New Database". The record is copied, so the changes do not touch the
    // source table.
    ASSERT_EQ(new_source(), 1);
    rec = *sel_source;
    // The description, index 8, has a larger buffer than the other fields, so the limit depends on
    // the index.
    fs_strlcpy(written_fields[c.field].of(&rec), c.value.c_str(), c.field == 8 ? DESCRIPTION_SIZE : SOURCE_FIELD_SIZE);
    expect_reads_back(&rec);
    EXPECT_EQ(std::string(written_fields[c.field].of(&rec)), c.saved);
    // The database and the port must come through untouched unless the case is about them; this
    // catches a value whose hidden keyword replaces a neighbour's.
    EXPECT_STREQ(rec.database_name, c.field == 4 ? c.saved.c_str() : "New Database");
    EXPECT_STREQ(rec.tcp_port, c.field == 3 ? c.saved.c_str() : "210");
    free_sources();
  }
  // Saving says when it cut something.
  EXPECT_EQ(list_lines(hwndStatus)[0], "Saved 'saved.src' with values cut where the file could not hold them.");
}

TEST_F(ScanTest, ALongDescriptionIsCutToTheScanWindow) {
  source rec{};
  fs_strlcpy(rec.ip_name, "h", sizeof rec.ip_name);
  fs_strlcpy(rec.tcp_port, "210", sizeof rec.tcp_port);
  fs_strlcpy(rec.database_name, "d", sizeof rec.database_name);
  // Fills the description field to its last usable byte, too much for the window once the rest of
  // the template has taken its share.
  std::string description(DESCRIPTION_SIZE - 1, 'd');
  fs_strlcpy(rec.description, description.c_str(), sizeof rec.description);
  expect_reads_back(&rec);
  std::string file = read_file("saved.src");
  // The three characters past the window are the line end, the bracket and the semicolon; with a
  // window of 4095 the file has 4098.
  EXPECT_EQ(file.size(), static_cast<size_t>(SRC_SCAN_WINDOW) + 3);  // the closing quote is the last read
  EXPECT_EQ(file.substr(file.size() - 5), "d\"\n);");
}

TEST_F(ScanTest, EverySavedDescriptionReadsBackAsTheRecord) {
  // Records made of the pieces that trip the scan, at random (the same every run).
  const std::vector<std::string> pieces = {
      ":version", ":ip-address", ":ip-name",    ":tcp-port",    ":database-name",
      ":cost",    ":cost-unit",  ":maintainer", ":description", "\"",
      "\\",       "\\\"",        " ",           "  ",           "\t",
      "\r\n",     "\n",          "\x01",        "\x7f",         "\xe9",
      "word",     "x",           "127.0.0.1",   ":free",        "(",
      ")",        ";",           "-unit",       "source",       std::string(40, 'l'),
  };
  // The standard fixes what mt19937 yields for a seed. The values are reduced with % because the
  // results of the library's distributions may differ between implementations.
  std::mt19937 random(20261225);
  for (int round = 0; round < 1500; round++) {
    SCOPED_TRACE(round);
    source rec{};
    for (const written_field& f : written_fields) {
      // Comparing addresses tells the description from the other fields, which share one size.
      size_t size = f.of(&rec) == rec.description ? DESCRIPTION_SIZE : SOURCE_FIELD_SIZE;
      std::string value;
      // Mostly 0 to 7 pieces. In every fiftieth round the description gets up to 599, enough to
      // run past the scan window.
      size_t count = random() % (size == DESCRIPTION_SIZE && round % 50 == 0 ? 600 : 8);
      for (size_t i = 0; i < count; i++) value += pieces[random() % pieces.size()];
      // May cut a value in the middle of a piece, which adds half keywords and lone backslashes to
      // the mix.
      fs_strlcpy(f.of(&rec), value.c_str(), size);
    }
    expect_reads_back(&rec);
    // Stops at the first bad round, including one that failed inside expect_reads_back, so the
    // trace names that round and the output stays short.
    if (HasFailure()) break;
  }
}

// The extension is recognised in all lower or all upper case, so "mixed.Src" is left alone.
// "double.src.src" loses both endings, while "up.SRC.src" loses just the lower-case one.
TEST_F(ScanTest, NameHelpers) {
  const struct {
    const char* in;
    const char* out;
  } names[] = {{"alpha.src", "alpha"},       {"BETA.SRC", "BETA"}, {"mixed.Src", "mixed.Src"},
               {"double.src.src", "double"}, {"plain", "plain"},   {"up.SRC.src", "up.SRC"}};
  for (const auto& n : names) EXPECT_STREQ(remsrc(n.in), n.out) << n.in;
  const char* same = "no extension";
  // Compares addresses, not text: a name with nothing to remove comes back as the very same
  // pointer.
  EXPECT_EQ(remsrc(same), same);
  // lchars keeps the end of the string: of 26 letters the first six go and 20 remain, from "g" on.
  // A string of 20 characters or fewer is unchanged.
  EXPECT_STREQ(lchars("abcdefghijklmnopqrstuvwxyz", 20), "ghijklmnopqrstuvwxyz");
  EXPECT_STREQ(lchars("short", 20), "short");
  EXPECT_STREQ(lchars("exactly-twenty-chars", 20), "exactly-twenty-chars");
}

}  // namespace
