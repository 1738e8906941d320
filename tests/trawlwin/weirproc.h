// weirproc.h: starting and stopping a weir WAIS server for the window tests: the server runs on
// loopback with a free port, read from its first line of output.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct weir_process {
  pid_t pid;
  int port;
  int out_fd;  // its standard output, kept open so that later lines find a reader
};

// Starts the weir program with --host 127.0.0.1 --port 0 and `args`; waits for its first line
// "listening on HOST:PORT". Returns 1 with `proc` filled, or 0 when it did not start.
int start_weir(const std::vector<std::string>& args, weir_process* proc);
// Stops the server and waits for it.
void stop_weir(weir_process* proc);
