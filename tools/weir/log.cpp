// log.cpp: weir's log: one line per call on standard error, whole even when many connection
// threads write at once.
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "tools/weir/weir.h"

namespace {
std::mutex log_mutex;
}

void weir_log(const char* format, ...) {
  char line[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(log_mutex);
  fprintf(stderr, "weir: %s\n", line);
  fflush(stderr);
}
