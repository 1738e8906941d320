// cutil.cpp: allocation that never returns NULL, string copies and appends, lower-casing of one
// character, and the shared status buffer.
#include "ir/cutil.h"

#include <cstdlib>
#include <cstring>

#include "ir/panic.h"

char szStatus[STATUS_SIZE];

void fs_checkPtr(void* ptr) {
  if (ptr == nullptr) panic("checkPtr found a NULL pointer");
}

namespace {
// Kept out of line so that the compiler does not fold malloc and the clearing back into calloc.
[[gnu::noinline]] void clear_block(void* block, size_t size) { memset(block, 0, size); }
}  // namespace

// Zero-filled like calloc, but through malloc: the records are many small blocks made and
// freed with every message, and malloc serves those from its per-thread cache, which calloc
// passes by.
void* fs_malloc(size_t size) {
  if (size == 0) size = 1;
  void* block = malloc(size);
  fs_checkPtr(block);
  clear_block(block, size);
  return block;
}

void* fs_malloc_to_fill(size_t size) {
  if (size == 0) return fs_malloc(1);  // nothing to fill: the one byte is cleared as fs_malloc's are
  void* block = malloc(size);
  fs_checkPtr(block);
  return block;
}

void* fs_realloc(void* ptr, size_t size) {
  if (ptr == nullptr) return fs_malloc(size);
  void* block = realloc(ptr, size == 0 ? 1 : size);
  fs_checkPtr(block);
  return block;
}

void fs_free(void* ptr) { free(ptr); }

char* s_strdup(const char* s) {
  if (s == nullptr) return nullptr;
  size_t n = strlen(s) + 1;
  char* copy = static_cast<char*>(fs_malloc_to_fill(n));
  memcpy(copy, s, n);
  return copy;
}

// Appends without ever touching src: the cut is made on the count handed to the append, which
// ends the same way as putting a NUL into src for the moment.
char* fs_strncat(char* dst, const char* src, size_t maxToAdd, size_t maxTotal) {
  size_t have = strlen(dst);
  size_t add = strlen(src);
  if (have + add >= maxTotal) add = maxTotal > have ? maxTotal - have - 1 : 0;
  if (add > maxToAdd) add = maxToAdd;
  memcpy(dst + have, src, add);
  dst[have + add] = '\0';
  return dst;
}

char* fs_strlcpy(char* dst, const char* text, size_t capacity) {
  if (capacity == 0) return dst;
  size_t n = text == nullptr ? 0 : strnlen(text, capacity - 1);
  if (n > 0) memcpy(dst, text, n);
  dst[n] = '\0';
  return dst;
}

char char_downcase(unsigned long long_ch) {
  unsigned char c = static_cast<unsigned char>(long_ch & 0xFF);
  if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
  return static_cast<char>(c);
}
