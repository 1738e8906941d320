// weir_request_fuzz.cpp: libFuzzer target for weir's answer to one request. The first byte
// picks a fault mode and the client's room; the rest is the request APDU, answered over a
// small fixed index. Every answer must be a whole packet inside the reply buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ir/wmessage.h"
#include "tools/weir/weir.h"

void SendToStatus(char*, short) {}
void SendToResults(char*) {}

namespace {

WeirIndex* build_index() {
  WeirIndex* index = new WeirIndex;
  index->dbs.push_back(WeirDatabase{"demo", "", false, {}, {}});
  WeirDatabase* db = &index->dbs[0];
  weir_add_document(index, db, "a.txt", "Salmon river\nthe salmon and the weir\n", 0);
  weir_add_document(index, db, "b.txt", "Weir\nweir weir weir\n", 0);
  weir_add_document(index, db, "empty.txt", "", 0);
  weir_add_document(index, db, "sunset.gif", "GIF89a", 0);
  std::string error;
  weir_add_directory(index, "servers", "127.0.0.1", 210, &error);
  weir_finish_index(index);
  return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static WeirIndex* index = build_index();
  if (size < 1) return 0;
  WeirServer server = {index, "127.0.0.1", 210, 2000, 60, static_cast<WeirFault>(data[0] % 10)};
  WeirConnection conn = {-1, "fuzz", false, 100 + (data[0] >> 4) * 150};
  std::vector<char> request(data + 1, data + size);  // exactly the request: reads past it are caught
  std::vector<char> reply(static_cast<size_t>(weir_reply_capacity(&server)));
  std::string log;
  long n = weir_answer(&server, &conn, request.data(), static_cast<long>(request.size()), reply.data(), &log);
  if (n >= 0 && (n < HEADER_LENGTH || n > static_cast<long>(reply.size()) ||
                 weir_request_length(reply.data()) != n - HEADER_LENGTH))
    abort();
  return 0;
}
