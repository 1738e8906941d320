// cutil.h: allocation that never fails, string helpers, the shared status buffer, and the two
// line sinks (status list, results list) through which the programs report to the user.
#pragma once

#include <cstddef>

// A zero-filled block of `size` bytes (0 is taken as 1); never NULL: a failed allocation ends
// the program through panic ("checkPtr found a NULL pointer").
void* fs_malloc(size_t size);
// A block of `size` bytes (0 is taken as 1) that the caller fills whole at once, so it is not
// cleared first (copies of received text, of strings and of any values); never NULL.
void* fs_malloc_to_fill(size_t size);
// With ptr NULL the same as fs_malloc(size); otherwise the block resized (maybe moved), its
// content kept and the added part not cleared. Never NULL.
void* fs_realloc(void* ptr, size_t size);
// Releases a block of fs_malloc / fs_realloc; NULL is ignored.
void fs_free(void* ptr);
// Fatal error "checkPtr found a NULL pointer" when ptr is NULL; nothing otherwise.
void fs_checkPtr(void* ptr);
// NULL for NULL; otherwise a new fs_malloc block holding a copy of s with its NUL.
char* s_strdup(const char* s);
// Appends at most maxToAdd characters of src to dst without letting dst reach maxTotal
// characters: when maxTotal exceeds strlen(dst), dst ends with at most maxTotal - 1 characters.
// src is left as it was. Returns dst.
char* fs_strncat(char* dst, const char* src, size_t maxToAdd, size_t maxTotal);
// Copies text into the fixed field dst of `capacity` bytes, cut to capacity - 1 characters and
// always NUL-terminated (nothing is written when capacity is 0). Returns dst.
char* fs_strlcpy(char* dst, const char* text, size_t capacity);
// The low byte of long_ch, with 'A'..'Z' turned into 'a'..'z'; every other value stays.
char char_downcase(unsigned long long_ch);

// The shared buffer into which status lines are formatted (always with snprintf and
// sizeof szStatus, so an over-long line is cut to 127 characters) before SendToStatus.
constexpr size_t STATUS_SIZE = 128;
extern char szStatus[STATUS_SIZE];

// The two line sinks. They are declared here but NOT defined in the ir library, so that it
// links no window code: every program that links ir defines both in one of its own sources
// (trawl: the status and results list boxes of its main window; weir: its log; the tests: a
// capture of the lines).
//   SendToStatus: when reset is not 0 empty the status list first; insert str as its first
//                 line and scroll the list to the top (the newest line is always on top).
//   SendToResults: append str as the last line of the results list.
void SendToStatus(char* str, short reset);
void SendToResults(char* str);
