// panic.cpp: the fatal-error exit: "Fatal Error:  " and the formatted message on stderr, then
// abort, with nothing cleaned up.
#include "ir/panic.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void panic(const char* format, ...) {
  fputs("Fatal Error:  ", stderr);
  va_list ap;
  va_start(ap, format);
  vfprintf(stderr, format, ap);
  va_end(ap);
  fflush(stderr);
  abort();
}
