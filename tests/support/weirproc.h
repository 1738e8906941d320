// weirproc.h: starting and stopping a weir WAIS server for trawl's tests: the server runs on
// loopback with a free port, read from its first line of output.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct weir_process {
  pid_t pid = 0;
  int port = 0;
  int out_fd = -1;  // its standard output, kept open so that later lines find a reader
};

// Starts the weir program with --host 127.0.0.1 --port 0 and `args`; waits for its first line
// "listening on HOST:PORT". Returns 1 with `proc` filled, or 0 when it did not start.
int start_weir(const std::vector<std::string>& args, weir_process* proc);
// Stops the server and waits for it.
void stop_weir(weir_process* proc);
