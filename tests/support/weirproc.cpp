// weirproc.cpp: starting weir as a child process on a free loopback port and stopping it again.
#include "tests/support/weirproc.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int start_weir(const std::vector<std::string>& args, weir_process* proc) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  std::vector<std::string> all = {WEIR_PROGRAM, "--host", "127.0.0.1", "--port", "0"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return 0;
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // With the parent's write end still open, the read below would never reach end of file if the
  // child exited without a line.
  close(fds[1]);
  std::string line;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  const char* colon = strrchr(line.c_str(), ':');
  if (line.rfind("listening on ", 0) != 0 || colon == nullptr) {
    close(fds[0]);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return 0;
  }
  proc->pid = pid;
  proc->port = atoi(colon + 1);
  proc->out_fd = fds[0];
  return proc->port > 0;
}

void stop_weir(weir_process* proc) {
  if (proc->pid <= 0) return;
  kill(proc->pid, SIGTERM);
  waitpid(proc->pid, nullptr, 0);
  close(proc->out_fd);
  // A second call returns at the check above, so no process is signalled twice.
  proc->pid = 0;
}
