// pm_support.cpp: the one-time start of the window system for the tests, the recording window
// procedure and the recording responder.
#include "tests/pm/pm_support.h"

#include <cstdlib>

namespace pmtest {

std::vector<Seen> seen;

HAB start() {
  static HAB hab = 0;
  if (hab == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no display wanted unless one is named
    hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "pmtest.record", RecordWP, CS_SIZEREDRAW, 16);
  }
  return hab;
}

MRESULT EXPENTRY RecordWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  seen.push_back(Seen{hwnd, msg, mp1, mp2});
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::vector<Seen> seenOf(ULONG msg) {
  std::vector<Seen> out;
  for (const Seen& s : seen)
    if (s.msg == msg) out.push_back(s);
  return out;
}

HWND makeRecordWindow(LONG cx, LONG cy) {
  start();
  return WinCreateWindow(HWND_DESKTOP, "pmtest.record", "record", WS_VISIBLE, 10, 10, cx, cy, 0, HWND_TOP, 1, nullptr,
                         nullptr);
}

namespace {
ULONG recordAnswer(const PMRESPONSE* pr, PVOID user) {
  auto* r = static_cast<Recorder*>(user);
  r->asked.push_back(Asked{pr->kind, pr->hwnd, pr->hwndOwner, pr->id, pr->pszText ? pr->pszText : "",
                           pr->pszTitle ? pr->pszTitle : "", pr->style});
  if (pr->kind == PMR_DIALOG && r->onDialog != nullptr) r->onDialog(pr->hwnd, pr->id);
  return pr->kind == PMR_MESSAGEBOX ? r->answer : 0;
}
}  // namespace

void installRecorder(Recorder* r) { PmSetResponder(r ? recordAnswer : nullptr, r); }

}  // namespace pmtest
