// fuzz_common.h: what every codec fuzz target does with a reader: read the input as a received
// message of exactly its length, and when the read succeeds, write the record again, read that
// and write it once more: the two encodings must be equal.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace codec_fuzz {

// The input in a heap block of exactly its size, so that a read past its end is caught.
struct Message {
  char* bytes;
  size_t size;
  Message(const uint8_t* data, size_t n) : bytes(static_cast<char*>(malloc(n == 0 ? 1 : n))), size(n) {
    if (n > 0) memcpy(bytes, data, n);
  }
  ~Message() { free(bytes); }
  char* end() const { return bytes + size; }
};

// reader(out, begin, end), writer(record, buffer, room), release(record). False when the
// codec broke a rule (a read ending outside the message, an encoding that changes when read and
// written again); memory faults are left to the sanitizers.
template <typename R, typename Read, typename Write, typename Release>
bool round_trip(const uint8_t* data, size_t size, Read read, Write write, Release release) {
  Message m(data, size);
  R* record = nullptr;
  char* after = read(&record, m.bytes, m.end());
  if (after == nullptr) return true;
  if (after < m.bytes || after > m.end()) return false;
  std::vector<char> first(size * 2 + 4096), second(size * 2 + 4096);
  long room = static_cast<long>(first.size());
  char* end1 = write(record, first.data(), &room);
  release(record);
  if (end1 == nullptr) return true;  // e.g. a document position of -1, which cannot be written back
  size_t n1 = static_cast<size_t>(end1 - first.data());
  Message again(reinterpret_cast<const uint8_t*>(first.data()), n1);
  R* reread = nullptr;
  if (read(&reread, again.bytes, again.end()) != again.end()) return false;
  room = static_cast<long>(second.size());
  char* end2 = write(reread, second.data(), &room);
  release(reread);
  return end2 != nullptr && static_cast<size_t>(end2 - second.data()) == n1 &&
         memcmp(first.data(), second.data(), n1) == 0;
}

}  // namespace codec_fuzz
