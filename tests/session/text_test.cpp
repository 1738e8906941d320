// text_test.cpp: the clean-up of retrieved text: seeker codes removed in place, a retrieved
// piece written by type, headlines tidied for display, and the number of the DocumentID line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ir/cutil.h"
#include "ir/ui.h"
#include "tests/session/support.h"

namespace {

// Checks the text clean-up functions against tables of raw bytes and the exact output expected for
// them. Each table has a case struct, a fixture and one TEST_P body run once per row, with RowName
// naming the rows. Record output is captured by written, which points a memory stream at
// Wdisplay_text_record_completely; single tests cover repeated headers, odd identifiers and a
// record with null fields.
const std::string ESC = "\x1b";

struct SeekerCase {
  std::string input;
  std::string kept;
};

class SeekerCodes : public ::testing::TestWithParam<SeekerCase> {};

TEST_P(SeekerCodes, AreRemovedInPlaceAndTheCountFollows) {
  // A copy, because the parameter is const and the codes are removed in the buffer itself.
  std::string data = GetParam().input;
  long length = static_cast<long>(data.size());
  char* result = delete_seeker_codes(data.data(), &length);
  EXPECT_EQ(result, data.data());
  // Compares by the returned length rather than up to a NUL, since kept text may contain NUL
  // bytes.
  EXPECT_EQ(std::string(data.data(), static_cast<size_t>(length)), GetParam().kept);
}

// ESC with a parenthesis is a two-byte code; the other codes here take five bytes, so "ab", ESC,
// "cd" has only three left and loses them all. ESC is joined with + because "\x1bcd" in one
// literal would read c and d as hex digits. The last row gives explicit lengths, or its strings
// would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(Cases, SeekerCodes,
                         ::testing::Values(SeekerCase{ESC + "(bold" + ESC + ")", "bold"},  // two-byte codes
                                           SeekerCase{ESC + "abcdxyz", "xyz"},             // ESC and four bytes
                                           SeekerCase{"plain text", "plain text"},
                                           SeekerCase{"ab" + ESC + "cd", "ab"},  // a long code past the end
                                           SeekerCase{"ab" + ESC, "ab"},         // ESC as the last byte
                                           SeekerCase{ESC + "(" + ESC + ")" + ESC + "1234", ""},
                                           SeekerCase{std::string("a\0b", 3) + ESC + "(c", std::string("a\0bc", 4)}),
                         RowName());

// Writes one record with Wdisplay_text_record_completely and returns what reached the stream.
std::string written(const char* type, const std::string& text, const char* id = "17:demo/x.txt", int32_t version = 3) {
  char* buffer = nullptr;
  size_t size = 0;
  // buffer and size are dependable only after fclose, and the buffer must then be released with
  // free.
  FILE* out = open_memstream(&buffer, &size);
  any doc_id = {static_cast<uint32_t>(strlen(id)), const_cast<char*>(id)};
  any body = {static_cast<uint32_t>(text.size()), const_cast<char*>(text.data())};
  WAISDocumentText record = {&doc_id, version, &body};
  Wdisplay_text_record_completely(out, const_cast<char*>(type), &record);
  fclose(out);
  std::string result(buffer, size);
  free(buffer);
  return result;
}

// Matches the default id and version of written, 17 and 3; change them together.
const std::string TEXT_HEADER = " Text\n     DocumentID: 17\n     VersionNumber:  3\n";

struct PieceCase {
  const char* type;
  std::string text;
  std::string file;
};

class TextPieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(TextPieces, AreWrittenAccordingToTheirType) {
  EXPECT_EQ(written(GetParam().type, GetParam().text), GetParam().file);
}

// Type names match in either case. TEXT and WSRC turn each CR into a newline, so CR LF gives two,
// and drop bytes such as 0x80; only TEXT gets the header. GIF bytes pass unchanged, and the count
// of 13 takes in the literal's own closing NUL after the one written out.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextPieces,
    ::testing::Values(
        PieceCase{"TEXT", "first\r\nsecond", TEXT_HEADER + "first\n\nsecond"},
        PieceCase{"text", "a\tb", TEXT_HEADER + "a\tb"},
        PieceCase{"TEXT", "caf\xe9 \x7f\x01ok\x80\xff", TEXT_HEADER + "caf ok"},
        PieceCase{"TEXT", "x" + ESC + "(bold" + ESC + ")" + ESC + "1234y", TEXT_HEADER + "xboldy"},
        PieceCase{"TEXT", "kept" + ESC + "12", TEXT_HEADER + "kept"},  // a code past the end ends the data
        PieceCase{"WSRC", "(:source\r\n\x80:x)", "(:source\n\n:x)"}, PieceCase{"wsrc", "a\nb", "a\nb"},
        PieceCase{"GIF", std::string("GIF89a\x80\xff\r\n\x1b\0", 13), std::string("GIF89a\x80\xff\r\n\x1b\0", 13)},
        PieceCase{"JPEG", "", ""}),
    RowName());

// Both calls use a fresh stream, so a header written just once per run would fail here.
TEST(TextPieces, TextHeaderIsWrittenBeforeEveryPiece) {
  EXPECT_EQ(written("TEXT", "one") + written("TEXT", "two"), TEXT_HEADER + "one" + TEXT_HEADER + "two");
}

TEST(TextPieces, DocumentIdLineShowsTheIdentifiersLeadingNumber) {
  EXPECT_EQ(written("TEXT", "", "4711:db/file"), " Text\n     DocumentID: 4711\n     VersionNumber:  3\n");
  // An identifier with no leading digits counts as 0, and the version is printed signed.
  EXPECT_EQ(written("TEXT", "", "name-only", -1), " Text\n     DocumentID: 0\n     VersionNumber:  -1\n");
  EXPECT_EQ(document_id_number(nullptr), 0);
  // Reading on to the NUL would give 12345 instead of 12.
  any digits = {2, const_cast<char*>("12345")};  // only the identifier's own bytes count
  EXPECT_EQ(document_id_number(&digits), 12);
}

TEST(TextPieces, RecordWithoutTextWritesOnlyTheHeader) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  // Built by hand because written always supplies an identifier and a text.
  WAISDocumentText record = {nullptr, 0, nullptr};
  Wdisplay_text_record_completely(out, const_cast<char*>("TEXT"), &record);
  fclose(out);
  EXPECT_EQ(std::string(buffer, size), " Text\n     DocumentID: 0\n     VersionNumber:  0\n");
  free(buffer);
}

struct HeadlineCase {
  std::string headline;
  std::string tidy;
};

class Headlines : public ::testing::TestWithParam<HeadlineCase> {};

TEST_P(Headlines, AreTrimmedOfJunkAtBothEnds) {
  // trim_junk gets a writable, NUL-terminated copy, as it may change the text.
  std::vector<char> text(GetParam().headline.begin(), GetParam().headline.end());
  text.push_back('\0');
  char* start = trim_junk(text.data());
  EXPECT_GE(start, text.data());
  // The result may point at the closing NUL but not past it, which is where an empty or all-junk
  // headline can end up.
  EXPECT_LT(start, text.data() + text.size());
  EXPECT_EQ(std::string(start), GetParam().tidy);
}

// Spaces are not junk: the first row loses its tab, CR and LF but keeps the blanks around "word".
// Seeker codes go as well, and one cut short by the end takes the rest of the headline with it.
INSTANTIATE_TEST_SUITE_P(Cases, Headlines,
                         ::testing::Values(HeadlineCase{"\t  word \r\n", "  word "}, HeadlineCase{"\x01\x02\t\r\n", ""},
                                           HeadlineCase{"", ""}, HeadlineCase{ESC + "(bold" + ESC + ")", "bold"},
                                           HeadlineCase{"\x80\xffTitle\x7f", "Title"},
                                           HeadlineCase{"a\tb\x01", "a\tb"},        // inner bytes stay
                                           HeadlineCase{"abc" + ESC + "x", "abc"},  // the code eats the end
                                           HeadlineCase{"x" + ESC + "1234", "x"}),
                         RowName());

}  // namespace
