// screenshot.cpp: trawl after a search, for the picture in docs/: starts weir on the databases
// given, a working directory with a source for each, puts them all in use, searches, and keeps
// the window up for a few seconds while a screen grabber takes its picture.
//   trawl_screenshot SECONDS "QUERY" NAME=DIR [NAME=DIR ...]
// docs/trawl.png was taken from the project root with
//   xvfb-run -a -s "-screen 0 860x600x24" sh -c 'BUILD/tests/trawl_screenshot 5 "free software sunset meadow"
//     licenses=LICENCES pictures=data/demo/pictures & sleep 3; import -window root docs/trawl.png; wait'
// (one line), LICENCES holding one copy of each licence text, as make run prepares them (the
// system's licence directory also has links to them under other names).
#include <sys/time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/globals.h"
#include "client/resource.h"
#include "client/trawl.h"
#include "tests/support/weirproc.h"

namespace {

void command(USHORT cmd) { WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(cmd), MPFROM2SHORT(CMDSRC_MENU, FALSE)); }

double now() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return tv.tv_sec + tv.tv_usec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s SECONDS QUERY NAME=DIR ...\n", argv[0]);
    return 2;
  }
  std::vector<std::string> args;
  std::vector<std::string> names;
  for (int i = 3; i < argc; i++) {
    std::string db = argv[i];
    names.push_back(db.substr(0, db.find('=')));
    args.push_back("--db");
    args.push_back(db);
  }
  weir_process weir;
  if (!start_weir(args, &weir)) {
    fprintf(stderr, "weir did not start\n");
    return 1;
  }
  char dir[] = "/tmp/trawl-shot-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) return 1;
  for (const std::string& name : names) {
    FILE* f = fopen((name + ".src").c_str(), "w");
    if (f == nullptr) return 1;
    fprintf(f,
            "(:source\n   :version 3\n   :ip-address \"127.0.0.1\"\n   :ip-name \"localhost\"\n   :tcp-port %d\n"
            "   :database-name \"%s\"\n   :cost 0.00\n   :cost-unit :free\n   :maintainer \"weir\"\n"
            "\t:description\n\"%s\"\n);",
            weir.port, name.c_str(), name.c_str());
    fclose(f);
  }
  hab = WinInitialize(0);
  hmq = WinCreateMsgQueue(hab, 0);
  if (create_main_window() == NULLHANDLE) return 1;
  WinSetWindowPos(hwndFrame, HWND_TOP, 20, 20, 820, 560, SWP_SIZE | SWP_MOVE);
  PmProcessPending();
  command(IDM_LISTSOURCES);
  HWND list = WinWindowFromID(hwndSourceList, IDL_SOURCELIST);
  for (size_t i = 0; i < names.size(); i++) {
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(i), MPFROMLONG(TRUE));
    command(IDM_USESOURCE);
  }
  WinSendMsg(hwndSourceList, WM_CLOSE, 0, 0);
  WinSetWindowText(hwndQuery, argv[2]);
  command(ID_SEARCH);
  WinSendMsg(hwndResults, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
  WinSendMsg(hwndResults, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE));
  command(IDM_USEDOC);
  double end = now() + atof(argv[1]);
  while (now() < end) {
    PmProcessPending();
    usleep(20000);
  }
  destroy_main_window();
  free_sources();
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  stop_weir(&weir);
  for (const std::string& name : names) unlink((name + ".src").c_str());
  unlink("viewers.txt");
  if (chdir("/") == 0) rmdir(dir);
  return 0;
}
