// panic.h: the fatal-error exit: "Fatal Error:  " and the message on stderr, then abort.
#pragma once

// Writes "Fatal Error:  " (two blanks) and the formatted message to the standard error stream,
// with no line end added, flushes it and ends the process with abort. Does not return.
[[noreturn]] void panic(const char* format, ...) __attribute__((format(printf, 1, 2)));
