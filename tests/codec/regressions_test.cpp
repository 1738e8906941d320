// regressions_test.cpp: every input a codec fuzz run has found, replayed through the same check
// as its fuzz target (files in tests/codec/fixtures/, named after the target), and what each
// finding taught, stated on its own.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/codec/targets.h"
#include "tests/codec/samples.h"

namespace {

std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(CODEC_FIXTURES)) {
    while (dirent* e = readdir(dir))
      if (strncmp(e->d_name, "fuzz_", 5) == 0) names.push_back(e->d_name);
    closedir(dir);
  }
  return names;
}

TEST(FuzzFindings, EveryFindingPassesItsTargetsCheck) {
  std::vector<std::string> names = fixture_names();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    std::ifstream in(std::string(CODEC_FIXTURES) + "/" + name, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    struct Target {
      const char* prefix;
      bool (*check)(const uint8_t*, size_t);
    };
    const Target targets[] = {{"fuzz_init_response-", codec_fuzz::check_init_response},
                              {"fuzz_search_response-", codec_fuzz::check_search_response},
                              {"fuzz_init_request-", codec_fuzz::check_init_request},
                              {"fuzz_search_request-", codec_fuzz::check_search_request},
                              {"fuzz_packet_header-", codec_fuzz::check_packet_header}};
    bool (*check)(const uint8_t*, size_t) = nullptr;
    for (const Target& t : targets)
      if (name.rfind(t.prefix, 0) == 0) check = t.check;
    ASSERT_NE(check, nullptr) << name;
    EXPECT_TRUE(check(data, bytes.size())) << name;
  }
}

// Found by fuzz_init_request and fuzz_init_response: a size field whose width is outside 1..4
// reads as -1, and an init APDU with a size of -1 would be written without it and read back
// wrongly by position: its write fails instead. (The input as found gave its Z39.50 part one
// byte less than its elements take, which the part's bound now refuses: L is 17 here.)
TEST(FuzzFindings, InitWithASizeOfMinusOneIsNotWritten) {
  std::vector<char> bytes = codec_samples::unhex("00 11 15 00 03 01 80 00 04 01 00 05 02 75 30 06 02 75 30");
  InitResponseAPDU* r = nullptr;
  ASSERT_NE(readInitResponseAPDU(&r, bytes.data(), bytes.data() + bytes.size()), nullptr);
  EXPECT_EQ(r->PreferredMessageSize, -1);
  EXPECT_EQ(r->MaximumRecordSize, 30000);
  std::vector<char> out(100);
  long room = 100;
  EXPECT_EQ(writeInitResponseAPDU(r, out.data(), &room), nullptr);
  EXPECT_EQ(room, 0);
  freeWAISInitResponse(static_cast<WAISInitResponse*>(r->UserInformationField));
  freeInitResponseAPDU(r);
}

}  // namespace
