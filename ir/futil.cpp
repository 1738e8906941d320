// futil.cpp: the log entry point waislog (off while no log file name is set) and
// printable_time, the local time in asctime's form.
#include "ir/futil.h"

#include <cstdarg>
#include <ctime>
#include <mutex>

FILE* logfile = nullptr;
const char* log_file_name = nullptr;

namespace {
std::mutex log_lock;
const char* const day_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

// asctime's own layout, with English names whatever locale the program set, and per thread.
char* printable_time() {
  thread_local char text[64];
  time_t now = time(nullptr);
  struct tm parts;
  if (now == static_cast<time_t>(-1) || localtime_r(&now, &parts) == nullptr || parts.tm_wday < 0 ||
      parts.tm_wday > 6 || parts.tm_mon < 0 || parts.tm_mon > 11) {
    snprintf(text, sizeof text, "%s", "Time Unknown");
    return text;
  }
  snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", day_names[parts.tm_wday], month_names[parts.tm_mon],
           parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, parts.tm_year + 1900);
  return text;
}

void waislog(long priority, long code, const char* format, ...) {
  (void)priority;
  (void)code;
  std::lock_guard<std::mutex> hold(log_lock);
  if (logfile == nullptr && log_file_name != nullptr) logfile = fopen(log_file_name, "a");
  if (logfile == nullptr) return;
  fprintf(logfile, "\nno getpid: %s ", printable_time());
  va_list ap;
  va_start(ap, format);
  vfprintf(logfile, format, ap);
  va_end(ap);
  fflush(logfile);
  if (logfile != stderr) {
    fclose(logfile);
    logfile = nullptr;
  }
}
