// log.cpp: weir's log: one line per call on standard error, whole even when many connection
// threads write at once.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "tools/weir/weir.h"

namespace {
std::mutex log_mutex;
}

void weir_log(const char* format, ...) {
  static const char prefix[] = "weir: ";
  char line[2048];
  memcpy(line, prefix, sizeof prefix - 1);
  const size_t room = sizeof line - (sizeof prefix - 1) - 1;  // the newline always fits
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line + sizeof prefix - 1, room + 1, format, args);
  va_end(args);
  size_t length = sizeof prefix - 1 + (n < 0 ? 0 : std::min(static_cast<size_t>(n), room));
  line[length++] = '\n';
  // One write per line, so that lines of different threads never mix.
  std::lock_guard<std::mutex> lock(log_mutex);
  for (size_t done = 0; done < length;) {
    ssize_t k = write(STDERR_FILENO, line + done, length - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    done += static_cast<size_t>(k);
  }
}
