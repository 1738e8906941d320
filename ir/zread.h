// zread.h: the codec's element readers with the end of the readable bytes passed explicitly,
// inline, for the codec's own sources: the public readers of zutil.h are these with the calling
// thread's reader bound, and the block readers use them on a block's body without going back
// to the bound for every element.
#pragma once

#include <cstring>

#include "ir/cutil.h"
#include "ir/zutil.h"

namespace zread {

// True when the n bytes from pos lie before end (pos and end not NULL).
inline bool has(const char* pos, size_t n, const char* end) {
  return pos != nullptr && end != nullptr && pos <= end && n <= static_cast<size_t>(end - pos);
}

// A compressed integer at pos: the position after it, or NULL when it runs into end.
inline char* compressed(uint32_t* num, char* pos, const char* end) {
  if (pos == nullptr || end == nullptr || pos >= end) return nullptr;
  uint32_t value = 0;
  unsigned char b;
  do {
    if (pos == end) return nullptr;
    b = static_cast<unsigned char>(*pos++);
    value = (value << 7) + (b & 0x7F);
  } while (b >= 0x80);
  *num = value;
  return pos;
}

// The tag at pos without moving; 0 when no complete tag lies before end.
inline data_tag peek(char* pos, const char* end) {
  data_tag tag = 0;
  return compressed(&tag, pos, end) == nullptr ? 0 : tag;
}

// The length of a length-prefixed element whose tag has been read: the position of its bytes,
// which must lie before end.
inline char* counted(uint32_t* count, char* pos, const char* end) {
  uint32_t n = 0;
  pos = compressed(&n, pos, end);
  if (!has(pos, n, end)) return nullptr;
  *count = n;
  return pos;
}

// The value of a string element whose tag has been read: a new NUL-terminated copy.
inline char* text(char** s, char* pos, const char* end) {
  uint32_t n = 0;
  pos = counted(&n, pos, end);
  if (pos == nullptr) return nullptr;
  char* copy = static_cast<char*>(fs_malloc_to_fill(static_cast<size_t>(n) + 1));
  if (n > 0) memcpy(copy, pos, n);
  copy[n] = '\0';
  *s = copy;
  return pos + n;
}

// The value of an any element whose tag has been read: a new any of exactly its bytes (a size
// of 0 gets a 1-byte block, so bytes is never NULL).
inline char* bytes(any** a, char* pos, const char* end) {
  uint32_t n = 0;
  pos = counted(&n, pos, end);
  if (pos == nullptr) return nullptr;
  char* copy = static_cast<char*>(fs_malloc_to_fill(n));
  if (n > 0) memcpy(copy, pos, n);
  *a = makeAny(n, copy);
  return pos + n;
}

// An untagged big-endian integer of `size` bytes, built unsigned; other widths than 1..4
// consume nothing and leave *num as it was.
inline char* binary(int32_t* num, uint32_t size, char* pos, const char* end) {
  if (size < 1 || size > 4) return pos;
  if (!has(pos, size, end)) return nullptr;
  uint32_t value = 0;
  for (uint32_t i = 0; i < size; i++) value = (value << 8) | static_cast<unsigned char>(pos[i]);
  *num = static_cast<int32_t>(value);
  return pos + size;
}

// The value of a number element whose tag has been read: its width, then that many bytes.
inline char* number(int32_t* num, char* pos, const char* end) {
  uint32_t width = 0;
  pos = compressed(&width, pos, end);
  return binary(num, width, pos, end);
}

}  // namespace zread
