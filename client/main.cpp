// main.cpp: the trawl program: the window system and message queue, the main window, the message
// loop until the frame is closed, and the orderly end.
#include <cstdio>
#include <cstdlib>

#include "client/globals.h"

int main(int, char**) {
  hab = WinInitialize(0);
  if (hab == NULLHANDLE) {
    fputs("Can't initialize windows, something's broken.\n", stderr);
    exit(0);
  }
  hmq = WinCreateMsgQueue(hab, 0);
  if (hmq == NULLHANDLE) {
    WinTerminate(hab);
    fputs("Can't create message queue, probably not enough memory.\n", stderr);
    exit(1);
  }
  if (create_main_window() == NULLHANDLE) return 0;
  QMSG qmsg;
  while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
  destroy_main_window();
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return 0;
}
