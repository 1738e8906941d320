// dos_test.cpp: the control-program calls -- directory search over a pattern, the current
// directory, and started programs: detached (never our child, so no zombie), argv without a
// shell, and the spawn's error number when the program cannot start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "pm/pm.h"

namespace {

// Runs the directory search, current-directory and program-start calls against the real file
// system and real processes. The fixture gives every test its own temporary directory and removes
// it afterwards. Started programs run on after the call returns, so those tests write a script
// with script, wait for its output with waitFor and compare it using slurp. The working directory
// belongs to the whole process and is therefore saved first and restored at the end.
class Dos : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pmdos.XXXXXX";
    // mkdtemp replaces the X characters in place, so the template must be a writable array and dir
    // is copied from it afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  }
  void TearDown() override {
    // Leaves the temporary directory before deleting it, since a test may have made it the working
    // directory.
    ASSERT_EQ(chdir(saved), 0);
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  void touch(const std::string& name) { std::ofstream(dir + "/" + name) << "x"; }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Waits up to five seconds for a file that a started program writes.
  static bool waitFor(const std::string& path) {
    for (int i = 0; i < 500; i++) {
      struct stat st;
      // An empty file does not count yet: its writer may only just have created it.
      if (stat(path.c_str(), &st) == 0 && st.st_size > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // A stand-in viewer: writes its arguments, one per line, next to itself, then the marker.
  std::string script() {
    // The script writes args.tmp and then renames it to args.txt within the same directory, so a
    // reader that sees args.txt sees it complete.
    std::string path = dir + "/viewer.sh";
    std::ofstream(path)
        << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.tmp\"\n"
           "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n";
    chmod(path.c_str(), 0755);
    return path;
  }
  std::string dir;
  char saved[PATH_MAX];
};

TEST_F(Dos, FindFirstAndNextListMatchingPlainFilesInOrder) {
  // One name per rule: "A.SRC" must match despite its case, while the text file, the dot file and
  // the directory "sub.src" must be left out.
  for (const char* n : {"b.src", "A.SRC", "notes.txt", ".hidden.src"}) touch(n);
  ASSERT_EQ(mkdir((dir + "/sub.src").c_str(), 0755), 0);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  HDIR h = HDIR_SYSTEM;
  FILEFINDBUF3 f;
  ULONG count = 1;
  std::vector<std::string> names;
  APIRET rc = DosFindFirst("*.src", &h, FILE_NORMAL, &f, sizeof f, &count, FIL_STANDARD);
  while (rc == NO_ERROR) {
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(f.cchName, strlen(f.achName));
    names.push_back(f.achName);
    // count is the number of entries wanted on entry and the number found on return, so it is set
    // again before every call.
    count = 1;
    rc = DosFindNext(h, &f, sizeof f, &count);
  }
  EXPECT_EQ(rc, (APIRET)ERROR_NO_MORE_FILES);
  EXPECT_EQ(names, (std::vector<std::string>{"A.SRC", "b.src"}));
  EXPECT_EQ(DosFindClose(h), (APIRET)NO_ERROR);
  // A closed handle must be refused, not searched on.
  EXPECT_EQ(DosFindNext(h, &f, sizeof f, &count), (APIRET)ERROR_INVALID_HANDLE);

  h = HDIR_CREATE;
  count = 1;
  // A pattern without matches is reported by the first call already, with the same code that ends
  // a search.
  EXPECT_EQ(DosFindFirst((dir + "/*.gif").c_str(), &h, FILE_NORMAL, &f, sizeof f, &count, FIL_STANDARD),
            (APIRET)ERROR_NO_MORE_FILES);
  DosFindClose(h);
}

TEST_F(Dos, CurrentDirectoryIsTheWorkingDirectoryBelowTheRoot) {
  ASSERT_EQ(chdir(dir.c_str()), 0);
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ULONG disk = 0, map = 0;
  EXPECT_EQ(DosQueryCurrentDisk(&disk, &map), (APIRET)NO_ERROR);
  BYTE buf[256];
  ULONG len = sizeof buf;
  ASSERT_EQ(DosQueryCurrentDir(disk, buf, &len), (APIRET)NO_ERROR);
  // The call returns the path without its leading slash, so one is put in front for the
  // comparison.
  EXPECT_EQ("/" + std::string((char*)buf), std::string(cwd));
  BYTE tiny[4];
  len = sizeof tiny;
  EXPECT_EQ(DosQueryCurrentDir(0, tiny, &len), (APIRET)ERROR_BUFFER_OVERFLOW);
  // The length needed is returned on overflow. For "/tmp/x" it would be 6: five characters without
  // the slash, and the NUL.
  EXPECT_EQ(len, strlen(cwd));  // without the leading slash, with the NUL
}

TEST_F(Dos, StartSessionRunsADetachedProgramWithOneArgument) {
  std::string viewer = script();
  // A shell would split this at the blanks and the semicolon, run the $(...) and drop the quotes.
  // Arriving unchanged on one line proves that none was involved.
  std::string arg = dir + "/a name with blanks; $(echo no shell) 'quoted'/new_doc.tmp";
  char failing[100] = "";
  STARTDATA sd{};
  sd.Length = sizeof sd;
  sd.PgmName = viewer.data();
  sd.PgmInputs = reinterpret_cast<PBYTE>(arg.data());
  sd.ObjectBuffer = failing;
  sd.ObjectBuffLen = sizeof failing;
  ULONG session = 0;
  PID pid = 0;
  ASSERT_EQ(DosStartSession(&sd, &session, &pid), (APIRET)NO_ERROR);
  EXPECT_GT(pid, 0u);
  // The program is not our child: there is nothing to wait for and no zombie can stay.
  int status;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  ASSERT_TRUE(waitFor(dir + "/args.txt"));
  EXPECT_EQ(slurp(dir + "/args.txt"), arg + "\n");
}

TEST_F(Dos, ExecPgmPassesArgvAndReportsTheSpawnError) {
  std::string viewer = script();
  // The first entry is the program's own name, which "$@" leaves out, so the output starts with
  // "first". The empty argument must survive as an empty line, and the null pointer ends the list.
  const char* argv[] = {viewer.c_str(), "first", "", "third arg", nullptr};
  char failing[100] = "";
  RESULTCODES rc{};
  ASSERT_EQ(DosExecPgm(failing, sizeof failing, EXEC_ASYNC, argv, nullptr, &rc, viewer.c_str()), (APIRET)NO_ERROR);
  EXPECT_GT(rc.codeResult, 0u);
  ASSERT_TRUE(waitFor(dir + "/args.txt"));
  EXPECT_EQ(slurp(dir + "/args.txt"), "first\n\nthird arg\n");

  const char* missing[] = {"no-such-program-here", "x", nullptr};
  // Without a separate program path the first argument names the program, and that name is copied
  // into the buffer on failure.
  EXPECT_EQ(DosExecPgm(failing, sizeof failing, EXEC_ASYNC, missing, nullptr, &rc, nullptr), (APIRET)ENOENT);
  EXPECT_STREQ(failing, "no-such-program-here");
  STARTDATA sd{};
  sd.Length = sizeof sd;
  char name[] = "/nonexistent/viewer";
  sd.PgmName = name;
  sd.ObjectBuffer = failing;
  // Claims only 8 of the 100 bytes, so 7 characters and the NUL fit: "/nonexi".
  sd.ObjectBuffLen = 8;
  EXPECT_EQ(DosStartSession(&sd, nullptr, nullptr), (APIRET)ENOENT);
  EXPECT_STREQ(failing, "/nonexi");  // cut to its buffer
}

}  // namespace
