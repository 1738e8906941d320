// log.cpp: weir's log: server lines (start-up, shutdown, errors) on standard error and request
// lines in the --log file, each line whole even when many connection threads write at once,
// with control bytes escaped so that what a client sends cannot forge a line; the file is
// opened again on request (SIGHUP, after it was moved away for rotation).
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "tools/weir/weir.h"

namespace {

constexpr size_t MESSAGE_SIZE = 2048;  // longest message kept, before escaping
constexpr size_t STAMP_SIZE = 32;

std::mutex log_mutex;
int log_fd = -1;                         // the --log file, -1 without one
std::string log_path;                    // its name, for opening it again
std::atomic<bool> have_log_file{false};  // request lines are formatted only when they go somewhere

int open_log_file(const char* path) { return open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644); }

void write_whole(int fd, const char* data, size_t length) {
  for (size_t done = 0; done < length;) {
    ssize_t k = write(fd, data + done, length - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    done += static_cast<size_t>(k);
  }
}

// "2026-12-25T07:43:39.123Z ", the time a file line is written.
size_t time_stamp(char* out) {
  timeval now;
  gettimeofday(&now, nullptr);
  tm parts;
  gmtime_r(&now.tv_sec, &parts);
  size_t n = strftime(out, STAMP_SIZE, "%Y-%m-%dT%H:%M:%S", &parts);
  return n + static_cast<size_t>(snprintf(out + n, STAMP_SIZE - n, ".%03ldZ ", static_cast<long>(now.tv_usec / 1000)));
}

// Writes the message (printf format and arguments) as one escaped line, to standard error
// with the "weir: " prefix when `to_stderr`, and to the log file with a time stamp.
void log_line(bool to_stderr, const char* format, va_list args) {
  char message[MESSAGE_SIZE];
  int n = vsnprintf(message, sizeof message, format, args);
  size_t length = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof message - 1);
  char line[STAMP_SIZE + WEIR_ESCAPED_SIZE(MESSAGE_SIZE) + 1];
  std::lock_guard<std::mutex> lock(log_mutex);
  if (!to_stderr && log_fd < 0) return;
  char stamp[STAMP_SIZE];
  size_t stamp_length = time_stamp(stamp);
  // One write per line, so that lines of different threads never mix.
  if (to_stderr) {
    static const char prefix[] = "weir: ";
    memcpy(line, prefix, sizeof prefix - 1);
    size_t k = sizeof prefix - 1 + weir_escape(message, length, line + sizeof prefix - 1);
    line[k++] = '\n';
    write_whole(STDERR_FILENO, line, k);
  }
  if (log_fd >= 0) {
    memcpy(line, stamp, stamp_length);
    size_t k = stamp_length + weir_escape(message, length, line + stamp_length);
    line[k++] = '\n';
    write_whole(log_fd, line, k);
  }
}

}  // namespace

size_t weir_escape(const char* text, size_t size, char* out) {
  static const char hex[] = "0123456789abcdef";
  size_t k = 0;
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out[k++] = '\\';
      out[k++] = '\\';
    } else if (c >= 0x20 && c <= 0x7E) {
      out[k++] = static_cast<char>(c);
    } else {
      out[k++] = '\\';
      out[k++] = 'x';
      out[k++] = hex[c >> 4];
      out[k++] = hex[c & 0xF];
    }
  }
  return k;
}

void weir_log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  log_line(true, format, args);
  va_end(args);
}

void weir_log_request(const char* format, ...) {
  if (!have_log_file.load(std::memory_order_relaxed)) return;
  va_list args;
  va_start(args, format);
  log_line(false, format, args);
  va_end(args);
}

int weir_log_open(const char* path) {
  int fd = open_log_file(path);
  if (fd < 0) return 0;
  std::lock_guard<std::mutex> lock(log_mutex);
  if (log_fd >= 0) close(log_fd);
  log_fd = fd;
  log_path = path;
  have_log_file = true;
  return 1;
}

int weir_log_reopen() {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(log_mutex);
    if (log_fd < 0) return 1;
    path = log_path;
  }
  if (weir_log_open(path.c_str())) return 1;
  weir_log("cannot open the log %s again: %s; writing on to the old one", path.c_str(), strerror(errno));
  return 0;
}
