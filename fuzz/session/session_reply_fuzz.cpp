// session_reply_fuzz.cpp: libFuzzer target for the client's side of an exchange. The input is
// what a server sends back: it is received by transport_message (junk skip, header, drain)
// and, when accepted, decoded as a search response; the clean-up routines then run over it
// as a retrieved text and as a headline.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ir/ui.h"
#include "ir/wmessage.h"

void SendToStatus(char*, short) {}
void SendToResults(char*) {}

namespace {

constexpr long ROOM = 2000;

void clean_up(const uint8_t* data, size_t size) {
  static FILE* sink = fopen("/dev/null", "w");
  any body = {static_cast<uint32_t>(size), reinterpret_cast<char*>(const_cast<uint8_t*>(data))};
  WAISDocumentText record = {&body, 0, &body};
  Wdisplay_text_record_completely(sink, const_cast<char*>("TEXT"), &record);
  Wdisplay_text_record_completely(sink, const_cast<char*>("WSRC"), &record);
  std::vector<char> headline(data, data + size);
  headline.push_back('\0');
  char* tidy = trim_junk(headline.data());
  if (tidy < headline.data() || tidy >= headline.data() + headline.size()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  clean_up(data, size);
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  if (size > 0 && write(fds[1], data, size) != static_cast<ssize_t>(size)) abort();
  shutdown(fds[1], SHUT_WR);

  std::vector<char> request(HEADER_LENGTH + 4, 'r');
  std::vector<char> response(HEADER_LENGTH + ROOM);
  // The junk and drain reports go to the standard output, which the fuzzer does not need.
  static bool quiet = freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  long n = transport_message(fds[0], request.data(), 4, response.data(), ROOM);
  if (n < 0 || n > ROOM) abort();
  if (n > 0) {
    SearchResponseAPDU* answer = nullptr;
    char* apdu = response.data() + HEADER_LENGTH;
    if (readSearchResponseAPDU(&answer, apdu, apdu + n) != nullptr) {
      freeWAISSearchResponse(static_cast<WAISSearchResponse*>(answer->DatabaseDiagnosticRecords));
      freeSearchResponseAPDU(answer);
    }
  }
  close(fds[0]);
  close(fds[1]);
  return 0;
}
