// threads_test.cpp: messages across threads -- a message sent to a window from another thread
// runs on the window's own thread and the sender gets its result; two threads that send to each
// other do not lock up; sent messages are taken before posted ones; posted messages keep flowing
// in a nested toolkit loop; and a dialog owned by the desktop leaves the other windows usable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "tests/pm/pm_support.h"

namespace {

std::thread::id gGuiId;
std::vector<ULONG> gOrder;
std::atomic<HWND> gPeer{0};

// Answers WM_USER+1 with mp1 + 1 and notes the thread; WM_USER+3 sends WM_USER+1 on to gPeer.
MRESULT EXPENTRY AnswerWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg >= WM_USER && msg < WM_USER + 10) gOrder.push_back(msg - WM_USER);
  if (msg == WM_USER + 1) {
    bool onGui = std::this_thread::get_id() == gGuiId;
    return MRFROMLONG(LONGFROMMP(mp1) + 1 + (onGui ? 1000 : 0));
  }
  if (msg == WM_USER + 3) return WinSendMsg(gPeer, WM_USER + 1, mp1, 0);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class Threads : public ::testing::Test {
 protected:
  void SetUp() override {
    HAB hab = pmtest::start();
    gGuiId = std::this_thread::get_id();
    WinRegisterClass(hab, "pmtest.answer", AnswerWP, 0, 0);
    hwnd = WinCreateWindow(HWND_DESKTOP, "pmtest.answer", "answer", WS_VISIBLE, 0, 0, 50, 50, 0, HWND_TOP, 1, nullptr,
                           nullptr);
    ASSERT_NE(hwnd, NULLHANDLE);
    PmProcessPending();
    gOrder.clear();
  }
  void TearDown() override {
    WinDestroyWindow(hwnd);
    PmProcessPending();
  }
  // Runs the window thread's loop until `done` holds (bounded).
  template <class F>
  void pumpUntil(F done) {
    for (int i = 0; i < 5000 && !done(); i++) {
      PmProcessPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  HWND hwnd = 0;
};

TEST_F(Threads, SendFromAWorkerRunsOnTheWindowThreadAndReturnsItsResult) {
  std::atomic<LONG> result{0};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    result = LONGFROMMR(WinSendMsg(hwnd, WM_USER + 1, MPFROMLONG(41), 0));
    finished = true;
  });
  pumpUntil([&] { return finished.load(); });
  worker.join();
  EXPECT_EQ(result.load(), 1042);  // 41 + 1, answered on the window thread
}

TEST_F(Threads, ThreadsThatSendToEachOtherDoNotLockUp) {
  // The window thread sends to an object window on a worker, whose procedure sends back to a
  // window of the window thread while the first send still waits.
  std::atomic<HWND> object{0};
  std::thread worker([&] {
    HAB wab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(wab, 0);
    WinRegisterClass(wab, "pmtest.answer.object", AnswerWP, 0, 0);
    object =
        WinCreateWindow(HWND_OBJECT, "pmtest.answer.object", nullptr, 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr, nullptr);
    QMSG q;
    while (WinGetMsg(wab, &q, 0, 0, 0)) WinDispatchMsg(wab, &q);
    WinDestroyWindow(object);
    WinDestroyMsgQueue(hmq);
  });
  while (object == 0) std::this_thread::yield();
  gPeer = hwnd;
  LONG r = LONGFROMMR(WinSendMsg(object, WM_USER + 3, MPFROMLONG(7), 0));
  EXPECT_EQ(r, 1008);  // the reply came from the window thread, inside the worker's send
  LONG direct = LONGFROMMR(WinSendMsg(object, WM_USER + 1, MPFROMLONG(7), 0));
  EXPECT_EQ(direct, 8);  // answered on the worker
  WinPostMsg(object, WM_QUIT, 0, 0);
  worker.join();
}

TEST_F(Threads, SentMessagesAreTakenBeforePostedOnes) {
  WinPostMsg(hwnd, WM_USER + 2, 0, 0);
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    WinSendMsg(hwnd, WM_USER + 1, 0, 0);
    finished = true;
  });
  // Let the send arrive before the window thread looks at its queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pumpUntil([&] { return finished.load() && gOrder.size() >= 2; });
  worker.join();
  ASSERT_EQ(gOrder.size(), 2u);
  EXPECT_EQ(gOrder[0], 1u);
  EXPECT_EQ(gOrder[1], 2u);
}

TEST_F(Threads, PostedAndSentMessagesFlowInANestedToolkitLoop) {
  // A loop of the toolkit's own, as a menu or a message box runs.
  QEventLoop loop;
  std::atomic<LONG> result{0};
  WinPostMsg(hwnd, WM_USER + 2, 0, 0);
  std::thread worker([&] { result = LONGFROMMR(WinSendMsg(hwnd, WM_USER + 1, MPFROMLONG(1), 0)); });
  QTimer::singleShot(20, [&] { QTimer::singleShot(200, &loop, &QEventLoop::quit); });
  loop.exec();
  worker.join();
  EXPECT_EQ(result.load(), 1002);
  std::sort(gOrder.begin(), gOrder.end());
  EXPECT_EQ(gOrder, (std::vector<ULONG>{1, 2}));
}

// Dialogs: while one owned by the desktop is up, no window is blocked; one owned by a window is
// modal.
bool gBlockedSeen = false;
void noteModality(HWND dlg, ULONG) {
  gBlockedSeen = QApplication::activeModalWidget() != nullptr;
  WinDismissDlg(dlg, DID_OK);
}

TEST_F(Threads, ADialogOwnedByTheDesktopLeavesOtherWindowsUsable) {
  static const DLGITEM items[] = {{WC_BUTTON, "~Ok", DID_OK, WS_VISIBLE | BS_PUSHBUTTON, 4, 4, 40, 12}};
  static const DLGTEMPLATE tmpl = {4711, "t", WS_VISIBLE, FCF_TITLEBAR, 100, 40, items, 1};
  pmtest::Recorder rec;
  rec.onDialog = noteModality;
  pmtest::installRecorder(&rec);
  HWND d = WinCreateDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, &tmpl, nullptr);
  ASSERT_NE(d, NULLHANDLE);
  EXPECT_EQ(WinProcessDlg(d), DID_OK);
  EXPECT_FALSE(gBlockedSeen);
  WinDestroyWindow(d);
  d = WinCreateDlg(HWND_DESKTOP, hwnd, nullptr, &tmpl, nullptr);
  EXPECT_EQ(WinProcessDlg(d), DID_OK);
  EXPECT_TRUE(gBlockedSeen);
  WinDestroyWindow(d);
  pmtest::installRecorder(nullptr);
}

}  // namespace
