// futil.h: the log entry point (waislog with logfile and log_file_name) and printable_time.
#pragma once

#include <cstdio>

// The log stream while an entry is being written (NULL otherwise), and the name of the log
// file (NULL: logging is off). Nothing in trawl sets log_file_name; a program that wants a log
// assigns a file name to it before its first waislog call (weir logs to standard error instead).
extern FILE* logfile;
extern const char* log_file_name;

// Writes "\nno getpid: <printable_time()> " and the formatted message to the log file named by
// log_file_name (opened for appending and closed again, unless logfile is stderr), then flushes
// it. priority and code are not written. With no log_file_name and no open logfile nothing is
// written. Safe to call from several threads (entries do not interleave).
void waislog(long priority, long code, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The current local time in asctime's form ("Tue Dec 22 12:37:44 2026"), without the line end,
// or "Time Unknown". The text lives in a per-thread buffer, valid until the thread's next call.
char* printable_time();
