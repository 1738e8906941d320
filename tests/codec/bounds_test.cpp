// bounds_test.cpp: every part of a message is read inside its own end: an APDU's Z39.50 part
// whose length is 1 to 3 bytes short of its last element, and an element that straddles the end
// of its block while the message goes on, are refused; the bound in force before is restored.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ir/wprot.h"
#include "ir/zprot.h"
#include "tests/codec/check.h"
#include "tests/codec/samples.h"

using namespace codec_samples;
using codec_check::Bound;

namespace {

// Reads a whole message with an APDU reader and releases what it got; the position after it.
using ApduRead = std::function<char*(char*, char*)>;

template <typename R>
ApduRead apdu_reader(char* (*reader)(R**, char*, char*), void (*release)(R*)) {
  return [reader, release](char* begin, char* end) {
    R* out = nullptr;
    char* pos = reader(&out, begin, end);
    if (pos != nullptr) release(out);
    return pos;
  };
}

struct ShortPart {
  const char* name;
  std::vector<char> message;  // a valid message whose Z39.50 part ends with an element of 3+ bytes
  ApduRead read;
};

void PrintTo(const ShortPart& c, std::ostream* os) { *os << c.name; }

std::vector<ShortPart> short_parts() {
  std::vector<ShortPart> out;
  InitAPDU* init = init_request(true);
  out.push_back({"InitRequest", encode(writeInitAPDU, init), apdu_reader(readInitAPDU, freeInitAPDU)});
  freeInitAPDU(init);
  WAISInitResponse* info = init_response_info(true);
  InitResponseAPDU* response = init_response(true, info);
  out.push_back({"InitResponse", encode(writeInitResponseAPDU, response),
                 apdu_reader(readInitResponseAPDU, codec_check::free_init_info)});
  freeInitResponseAPDU(response);
  freeWAISInitResponse(info);
  WAISSearch* search = search_info(true);
  SearchAPDU* request = search_request(false, search);  // ends with QueryType "3"
  out.push_back(
      {"SearchRequest", encode(writeSearchAPDU, request), apdu_reader(readSearchAPDU, codec_check::free_search)});
  freeSearchAPDU(request);
  freeWAISSearch(search);
  // The Z39.50 part ends with PresentStatus 2 (1B 01 02): no reference id.
  WAISSearchResponse* records = search_response_info(true, 1);
  SearchResponseAPDU* answer = makeSearchResponseAPDU(0, 40, 40, 41, 7, 2, nullptr, records);
  out.push_back({"SearchResponse", encode(writeSearchResponseAPDU, answer),
                 apdu_reader(readSearchResponseAPDU, codec_check::free_response)});
  freeSearchResponseAPDU(answer);
  freeWAISSearchResponse(records);
  return out;
}

class ShortZPart : public testing::TestWithParam<ShortPart> {};

// The message itself reads whole; with L taken down by 1, 2 or 3 the part's last element runs
// past the part's end (into the user information, inside the message), or for a 3-byte
// element lies wholly after it and is taken for the user information, and the read fails.
TEST_P(ShortZPart, IsRefusedWhenItsLastElementRunsPastIt) {
  std::vector<char> whole = GetParam().message;
  ASSERT_GT(whole.size(), 2u);
  EXPECT_EQ(GetParam().read(whole.data(), whole.data() + whole.size()), whole.data() + whole.size());
  int length = (static_cast<unsigned char>(whole[0]) << 8) | static_cast<unsigned char>(whole[1]);
  for (int k = 1; k <= 3; k++) {
    std::vector<char> cut = whole;
    cut[0] = static_cast<char>((length - k) >> 8);
    cut[1] = static_cast<char>((length - k) & 0xFF);
    EXPECT_EQ(GetParam().read(cut.data(), cut.data() + cut.size()), nullptr) << "L short by " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Codec, ShortZPart, testing::ValuesIn(short_parts()),
                         [](const testing::TestParamInfo<ShortPart>& i) { return std::string(i.param.name); });

// A search response whose information holds a header block (id "abc", Source "sr") followed by
// SeedWordsUsed "ab", with the header block's length taken down by `shortBy`.
std::vector<char> response_with_header_block(int shortBy) {
  std::string body = "74 03 61 62 63 79 02 73 72";  // 9 bytes
  char count[4];
  snprintf(count, sizeof count, "%02X", 9 - shortBy);
  return unhex("00 0B 17 00 00 00 28 00 00 28 00 00 29 63 10 81 16 " + std::string(count) + " " + body +
               " 73 02 61 62");
}

TEST(BlockEnd, AnElementStraddlingARecordBlockEndIsRefused) {
  ApduRead read = apdu_reader(readSearchResponseAPDU, codec_check::free_response);
  std::vector<char> whole = response_with_header_block(0);
  ASSERT_EQ(read(whole.data(), whole.data() + whole.size()), whole.data() + whole.size());
  for (int k = 1; k <= 3; k++) {
    std::vector<char> cut = response_with_header_block(k);
    EXPECT_EQ(read(cut.data(), cut.data() + cut.size()), nullptr) << "block short by " << k;
  }
}

// A search request whose search information block (seed words "ab", then a whole-document
// object "abc" with Type "T", 13 bytes) counts `shortBy` bytes less: its last element then runs
// past the block's end into bytes the message still holds.
std::vector<char> request_with_info_block(int shortBy) {
  char count[4];
  snprintf(count, sizeof count, "%02X", 13 - shortBy);
  return unhex("00 0E 16 00 00 1E 00 13 88 00 00 1E 01 14 01 33 63 " + std::string(count) +
               " 6A 02 61 62 74 03 61 62 63 81 05 01 54");
}

TEST(BlockEnd, AnElementStraddlingTheSearchInformationEndIsRefused) {
  ApduRead read = apdu_reader(readSearchAPDU, codec_check::free_search);
  std::vector<char> whole = request_with_info_block(0);
  ASSERT_EQ(read(whole.data(), whole.data() + whole.size()), whole.data() + whole.size());
  for (int k = 1; k <= 3; k++) {
    std::vector<char> cut = request_with_info_block(k);
    EXPECT_EQ(read(cut.data(), cut.data() + cut.size()), nullptr) << "block short by " << k;
  }
}

// A record reader called on its own reads its block inside the bound of the caller and gives
// that bound back, whether it succeeds or fails.
TEST(BlockEnd, TheBoundInForceIsRestoredAfterABlock) {
  std::vector<char> whole = unhex("81 16 09 74 03 61 62 63 79 02 73 72 73 02 61 62");
  std::vector<char> cut = unhex("81 16 07 74 03 61 62 63 79 02 73 72 73 02 61 62");
  for (std::vector<char>* bytes : {&whole, &cut}) {
    Bound bound(*bytes);
    WAISDocumentHeader* h = nullptr;
    char* pos = readWAISDocumentHeader(&h, bytes->data());
    EXPECT_EQ(readerEnd(), bytes->data() + bytes->size());
    if (bytes == &whole) {
      EXPECT_EQ(pos, bytes->data() + 12);
      ASSERT_NE(h, nullptr);
      EXPECT_STREQ(h->Source, "sr");
      freeWAISDocumentHeader(h);
    } else {
      EXPECT_EQ(pos, nullptr);
      EXPECT_EQ(h, nullptr);
    }
  }
}

// The type list's count bounds its Type elements the same way, inside a header that goes on.
TEST(BlockEnd, ATypeStraddlingTheTypeListEndIsRefused) {
  // Header: id "abc", type list of "TEXT" (count 7 -> 4 here), then Date "d".
  std::vector<char> ok = unhex("81 16 12 74 03 61 62 63 81 04 07 81 05 04 54 45 58 54 7A 01 64");
  std::vector<char> bad = unhex("81 16 12 74 03 61 62 63 81 04 04 81 05 04 54 45 58 54 7A 01 64");
  Bound okBound(ok);
  WAISDocumentHeader* h = nullptr;
  ASSERT_EQ(readWAISDocumentHeader(&h, ok.data()), ok.data() + ok.size());
  ASSERT_NE(h->Types, nullptr);
  EXPECT_STREQ(h->Types[0], "TEXT");
  EXPECT_STREQ(h->Date, "d");
  freeWAISDocumentHeader(h);
  Bound badBound(bad);
  h = nullptr;
  EXPECT_EQ(readWAISDocumentHeader(&h, bad.data()), nullptr);
  EXPECT_EQ(h, nullptr);
}

}  // namespace
