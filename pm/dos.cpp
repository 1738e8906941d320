// dos.cpp: the control-program calls on this platform -- directory search over a name pattern,
// the current disk and directory, and starting programs as detached processes (posix_spawnp, no
// shell; a short-lived middle process is reaped at once, so the program is never waited for and
// leaves no zombie).
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "pm/pm.h"

// Searches directories and starts programs through POSIX calls. DosFindFirst reads and sorts the
// matching names in one go and keeps them under a handle; fill hands them out in portions, there
// and in DosFindNext, until DosFindClose drops them. The table of searches and the handle counter
// are shared between threads and used under gFindLock. DosExecPgm and DosStartSession differ in
// their arguments and results but both start the program through spawnDetached.
extern char** environ;

namespace {

// The names are a snapshot from DosFindFirst, and next is the index of the first one not yet
// handed out. An empty dir means the current directory.
struct Search {
  std::string dir;
  std::vector<std::string> names;
  size_t next = 0;
};

std::mutex gFindLock;
std::map<HDIR, Search> gSearches;
HDIR gNextDir = 2;

void setDate(FDATE* d, FTIME* t, time_t when) {
  struct tm tmv;
  localtime_r(&when, &tmv);
  int year = tmv.tm_year + 1900 - 1980;
  // The year is counted from 1980 and held within 0 to 127, so 2024 is stored as 44 and years
  // before 1980 as 0.
  d->year = (USHORT)std::clamp(year, 0, 127);
  d->month = (USHORT)(tmv.tm_mon + 1);
  d->day = (USHORT)tmv.tm_mday;
  t->hours = (USHORT)tmv.tm_hour;
  t->minutes = (USHORT)tmv.tm_min;
  // Seconds are kept in steps of two: 59 is stored as 29 and reads back as 58.
  t->twosecs = (USHORT)(tmv.tm_sec / 2);
}

// Names with a leading dot need FILE_HIDDEN and directories need FILE_DIRECTORY. stat follows
// links, so a link counts as what it points to and a dangling one is left out, as are devices and
// sockets.
bool wanted(const std::string& path, const char* name, ULONG attr, struct stat* st) {
  if (name[0] == '.' && !(attr & FILE_HIDDEN)) return false;
  if (stat(path.c_str(), st) != 0) return false;
  if (S_ISDIR(st->st_mode)) return (attr & FILE_DIRECTORY) != 0;
  return S_ISREG(st->st_mode);
}

// Fills up to *pcount entries from the search into the caller's buffer.
APIRET fill(Search& s, PVOID buf, ULONG cbBuf, PULONG pcount) {
  // A missing or zero count asks for one entry. The buffer limits it further: a count of 10 with
  // room for 3 records gives 3.
  ULONG want = pcount != nullptr && *pcount > 0 ? *pcount : 1;
  ULONG room = cbBuf / sizeof(FILEFINDBUF3);
  // Returns before next moves, so the caller can repeat the call with a larger buffer and lose no
  // entry.
  if (room == 0) return ERROR_BUFFER_OVERFLOW;
  want = std::min(want, room);
  ULONG made = 0;
  auto* out = static_cast<FILEFINDBUF3*>(buf);
  while (made < want && s.next < s.names.size()) {
    const std::string& name = s.names[s.next++];
    std::string path = s.dir.empty() ? name : s.dir + "/" + name;
    struct stat st;
    // The file may have gone since the names were collected; it is skipped and not counted.
    if (stat(path.c_str(), &st) != 0) continue;
    FILEFINDBUF3* f = &out[made];
    memset(f, 0, sizeof *f);
    f->oNextEntryOffset = 0;
    // An entry is linked to the next only once that one exists, so the last keeps offset 0 as the
    // end mark.
    if (made > 0) out[made - 1].oNextEntryOffset = sizeof(FILEFINDBUF3);
    setDate(&f->fdateCreation, &f->ftimeCreation, st.st_ctime);
    setDate(&f->fdateLastAccess, &f->ftimeLastAccess, st.st_atime);
    setDate(&f->fdateLastWrite, &f->ftimeLastWrite, st.st_mtime);
    f->cbFile = (ULONG)st.st_size;
    f->cbFileAlloc = (ULONG)st.st_blocks * 512;
    f->attrFile = S_ISDIR(st.st_mode) ? FILE_DIRECTORY : FILE_NORMAL;
    // Read-only means that this process may not write the file, whatever its mode bits say for
    // others.
    if (access(path.c_str(), W_OK) != 0) f->attrFile |= FILE_READONLY;
    f->cchName = (UCHAR)name.size();
    memcpy(f->achName, name.c_str(), name.size() + 1);
    made++;
  }
  if (pcount != nullptr) *pcount = made;
  return made > 0 ? NO_ERROR : ERROR_NO_MORE_FILES;
}

// Starts argv detached; the spawn's error number, 0 on success with *pid set.
int spawnDetached(const char* file, const char* const* argv, const char* const* envp, pid_t* pid) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // The program starts with no signal blocked and with default handling, rather than inheriting
  // this thread's mask and ignored signals.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Keeps only standard input, output and error open in the program; other files and sockets of
  // this process are not passed on.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  int pipefd[2];
  int rc = 0;
  // Close-on-exec keeps the pipe out of programs that other threads may start in the meantime.
  if (pipe2(pipefd, O_CLOEXEC) != 0) {
    rc = errno;
  } else {
    pid_t middle = fork();
    if (middle == 0) {
      // The middle process: start the program, report, and end at once, so that the program's
      // parent becomes the system's reaper.
      pid_t child = 0;
      int r =
          posix_spawnp(&child, file, &actions, &attr, const_cast<char* const*>(argv), const_cast<char* const*>(envp));
      int report[2] = {r, (int)child};
      ssize_t ignored = write(pipefd[1], report, sizeof report);
      (void)ignored;
      // _exit skips the exit handlers and the flushing of buffers copied from the parent, which
      // would otherwise run or be written twice.
      _exit(0);
    }
    // The parent must give up its write end, or the read below would never see the end of the pipe
    // if the middle process died without reporting.
    close(pipefd[1]);
    if (middle < 0) {
      rc = errno;
    } else {
      // ECHILD stands as the error when no complete report arrives.
      int report[2] = {ECHILD, 0};
      ssize_t got;
      do {
        got = read(pipefd[0], report, sizeof report);
      } while (got < 0 && errno == EINTR);
      int status;
      // Collects the middle process, which ends right after its report, so this wait is short.
      while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
      }
      rc = got == (ssize_t)sizeof report ? report[0] : ECHILD;
      *pid = (pid_t)report[1];
    }
    close(pipefd[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc;
}

void reportFailure(PCHAR obj, LONG cb, const char* name) {
  if (obj == nullptr || cb <= 0) return;
  snprintf(obj, (size_t)cb, "%s", name != nullptr ? name : "");
}

}  // namespace

APIRET DosFindFirst(PCSZ pszPattern, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames,
                    ULONG ulInfoLevel) {
  if (pszPattern == nullptr || phdir == nullptr || pfindbuf == nullptr) return ERROR_INVALID_PARAMETER;
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  std::string full = pszPattern;
  Search s;
  std::string pattern = full;
  size_t slash = full.rfind('/');
  if (slash != std::string::npos) {
    s.dir = slash == 0 ? "/" : full.substr(0, slash);
    pattern = full.substr(slash + 1);
  }
  DIR* d = opendir(s.dir.empty() ? "." : s.dir.c_str());
  if (d == nullptr) return ERROR_PATH_NOT_FOUND;
  while (struct dirent* e = readdir(d)) {
    // Longer names are left out so that a name with its terminator takes at most CCHMAXPATHCOMP
    // bytes when fill copies it.
    if (strlen(e->d_name) >= CCHMAXPATHCOMP) continue;
    // Case is ignored, but a leading dot must be matched by a dot in the pattern, even with
    // FILE_HIDDEN.
    if (fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
    std::string path = s.dir.empty() ? e->d_name : s.dir + "/" + e->d_name;
    struct stat st;
    if (wanted(path, e->d_name, flAttribute, &st)) s.names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(s.names.begin(), s.names.end());
  // The lock is taken only after the directory has been read, so a slow disk does not hold up
  // other searches.
  std::lock_guard<std::mutex> g(gFindLock);
  HDIR h = *phdir;
  if (h == HDIR_CREATE)
    h = gNextDir++;
  else if (h != HDIR_SYSTEM && gSearches.find(h) == gSearches.end())
    return ERROR_INVALID_HANDLE;
  // Storing under a handle already in use replaces its old search. The entry stays even when fill
  // finds nothing, so the handle still has to be closed.
  gSearches[h] = std::move(s);
  *phdir = h;
  APIRET rc = fill(gSearches[h], pfindbuf, cbBuf, pcFileNames);
  return rc;
}

APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames) {
  if (pfindbuf == nullptr) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> g(gFindLock);
  auto it = gSearches.find(hDir);
  if (it == gSearches.end()) return ERROR_INVALID_HANDLE;
  return fill(it->second, pfindbuf, cbfindbuf, pcFilenames);
}

APIRET DosFindClose(HDIR hDir) {
  std::lock_guard<std::mutex> g(gFindLock);
  return gSearches.erase(hDir) > 0 ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical) {
  if (pdisknum != nullptr) *pdisknum = 1;
  if (plogical != nullptr) *plogical = 1;
  return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf) {
  if (pcbBuf == nullptr) return ERROR_INVALID_PARAMETER;
  if (disknum > 1) return ERROR_INVALID_DRIVE;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return ERROR_PATH_NOT_FOUND;
  // The path is given without its leading slash: "/usr/lib" becomes "usr/lib", and the root an
  // empty string that needs 1 byte.
  const char* rel = cwd[0] == '/' ? cwd + 1 : cwd;
  size_t need = strlen(rel) + 1;
  if (pBuf == nullptr || need > *pcbBuf) {
    *pcbBuf = (ULONG)need;
    // The size needed, terminator included, has been stored in *pcbBuf, so the caller can retry
    // with enough room.
    return ERROR_BUFFER_OVERFLOW;
  }
  memcpy(pBuf, rel, need);
  return NO_ERROR;
}

APIRET DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG, const char* const* argv, const char* const* pEnv,
                  PRESULTCODES pRes, PCSZ pName) {
  const char* file = pName != nullptr ? pName : (argv != nullptr ? argv[0] : nullptr);
  if (file == nullptr || *file == '\0') {
    reportFailure(pObjname, cbObjname, "");
    return ERROR_FILE_NOT_FOUND;
  }
  const char* fallback[] = {file, nullptr};
  // Without arguments the program still gets its own name as argv[0].
  const char* const* args = argv != nullptr && argv[0] != nullptr ? argv : fallback;
  pid_t pid = 0;
  int rc = spawnDetached(file, args, pEnv != nullptr ? pEnv : environ, &pid);
  if (rc != 0) {
    reportFailure(pObjname, cbObjname, file);
    return (APIRET)rc;
  }
  if (pRes != nullptr) {
    pRes->codeTerminate = 0;
    // The program is not waited for, so the result carries its process id rather than an exit
    // code.
    pRes->codeResult = (ULONG)pid;
  }
  return NO_ERROR;
}

APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid) {
  if (psd == nullptr || psd->PgmName == nullptr || psd->PgmName[0] == '\0') return ERROR_INVALID_PARAMETER;
  const char* input = reinterpret_cast<const char*>(psd->PgmInputs);
  const char* argv[3] = {psd->PgmName, nullptr, nullptr};
  // The input string is passed whole as one argument; it is not split at spaces.
  if (input != nullptr && *input != '\0') argv[1] = input;
  pid_t pid = 0;
  int rc = spawnDetached(psd->PgmName, argv, environ, &pid);
  if (rc != 0) {
    reportFailure(psd->ObjectBuffer, (LONG)psd->ObjectBuffLen, psd->PgmName);
    return (APIRET)rc;
  }
  if (pidSession != nullptr) *pidSession = (ULONG)pid;
  if (ppid != nullptr) *ppid = (PID)pid;
  return NO_ERROR;
}
