// queue_test.cpp: message queues -- sent messages run at once and posted ones later in order,
// posts to destroyed windows are dropped, WM_QUIT ends the loop, and an object window on a
// worker thread with a queue of its own talks to the window thread by posts.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/pm/pm_support.h"

using pmtest::seen;
using pmtest::seenOf;

namespace {

class Queue : public ::testing::Test {
 protected:
  void SetUp() override {
    pmtest::start();
    PmProcessPending();
    seen.clear();
    hwnd = pmtest::makeRecordWindow();
    ASSERT_NE(hwnd, NULLHANDLE);
  }
  void TearDown() override {
    if (WinIsWindow(0, hwnd)) WinDestroyWindow(hwnd);
    PmProcessPending();
  }
  std::vector<ULONG> userMessages() {
    std::vector<ULONG> out;
    for (auto& s : seen)
      if (s.msg >= WM_USER) out.push_back(s.msg - WM_USER);
    return out;
  }
  HWND hwnd = 0;
};

TEST_F(Queue, SentRunsAtOncePostedRunsLaterInOrder) {
  EXPECT_TRUE(WinPostMsg(hwnd, WM_USER + 1, MPFROMLONG(11), 0));
  WinSendMsg(hwnd, WM_USER + 2, MPFROMLONG(22), 0);
  EXPECT_TRUE(WinPostMsg(hwnd, WM_USER + 3, MPFROMLONG(33), 0));
  EXPECT_EQ(userMessages(), (std::vector<ULONG>{2}));
  PmProcessPending();
  EXPECT_EQ(userMessages(), (std::vector<ULONG>{2, 1, 3}));
  auto ones = seenOf(WM_USER + 1);
  ASSERT_EQ(ones.size(), 1u);
  EXPECT_EQ(LONGFROMMP(ones[0].mp1), 11);
}

TEST_F(Queue, PostsToDestroyedWindowsAreDropped) {
  EXPECT_TRUE(WinPostMsg(hwnd, WM_USER + 5, 0, 0));
  EXPECT_TRUE(WinDestroyWindow(hwnd));
  EXPECT_EQ(seenOf(WM_DESTROY).size(), 1u);
  EXPECT_FALSE(WinPostMsg(hwnd, WM_USER + 6, 0, 0));
  EXPECT_EQ(WinSendMsg(hwnd, WM_USER + 7, 0, 0), nullptr);
  PmProcessPending();
  EXPECT_TRUE(userMessages().empty());
}

TEST_F(Queue, CloseEndsTheLoopAfterEarlierPosts) {
  WinPostMsg(hwnd, WM_USER + 8, 0, 0);
  WinSendMsg(hwnd, WM_CLOSE, 0, 0);  // the default procedure posts WM_QUIT
  QMSG qmsg;
  std::vector<ULONG> got;
  while (WinGetMsg(0, &qmsg, 0, 0, 0)) {
    got.push_back(qmsg.msg);
    WinDispatchMsg(0, &qmsg);
  }
  EXPECT_EQ(qmsg.msg, (ULONG)WM_QUIT);
  EXPECT_EQ(got, (std::vector<ULONG>{WM_USER + 8}));
  EXPECT_EQ(userMessages(), (std::vector<ULONG>{8}));
}

TEST_F(Queue, TimerPostsWmTimerUntilStopped) {
  ASSERT_EQ(WinStartTimer(0, hwnd, 3, 5), 3u);
  QMSG qmsg;
  ASSERT_TRUE(WinGetMsg(0, &qmsg, 0, 0, 0));
  EXPECT_EQ(qmsg.hwnd, hwnd);
  EXPECT_EQ(qmsg.msg, (ULONG)WM_TIMER);
  EXPECT_EQ(SHORT1FROMMP(qmsg.mp1), 3);
  EXPECT_TRUE(WinStopTimer(0, hwnd, 3));
  EXPECT_FALSE(WinStopTimer(0, hwnd, 3));
  PmProcessPending();  // a tick already queued may still come
  seen.clear();
  WinPostMsg(hwnd, WM_USER + 1, 0, 0);
  ASSERT_TRUE(WinGetMsg(0, &qmsg, 0, 0, 0));
  EXPECT_EQ(qmsg.msg, (ULONG)(WM_USER + 1));  // no tick came first
}

// The worker's object window answers WM_USER + 1 by posting WM_USER + 2 with mp1 + 1 back to the
// window given in mp2.
std::atomic<bool> gOnWorker{false};
std::thread::id gWorkerId;
MRESULT EXPENTRY EchoWP(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER + 1) {
    gOnWorker = std::this_thread::get_id() == gWorkerId;
    WinPostMsg(HWNDFROMMP(mp2), WM_USER + 2, MPFROMLONG(LONGFROMMP(mp1) + 1), 0);
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Queue, ObjectWindowOnWorkerThreadAnswersByPost) {
  HAB hab = pmtest::start();
  WinRegisterClass(hab, "pmtest.echo", EchoWP, 0, 0);
  std::atomic<HWND> object{0};
  std::atomic<HMQ> workerQueue{0};
  std::thread worker([&] {
    gWorkerId = std::this_thread::get_id();
    HAB wab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(wab, 0);
    HWND h = WinCreateWindow(HWND_OBJECT, "pmtest.echo", nullptr, 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr, nullptr);
    workerQueue = hmq;
    object = h;
    QMSG q;
    while (WinGetMsg(wab, &q, 0, 0, 0)) WinDispatchMsg(wab, &q);
    WinDestroyWindow(h);
    WinDestroyMsgQueue(hmq);
    WinTerminate(wab);
  });
  while (object == 0) std::this_thread::yield();
  ASSERT_TRUE(WinPostMsg(object, WM_USER + 1, MPFROMLONG(41), MPFROMHWND(hwnd)));
  // The answer wakes the window thread's blocking WinGetMsg.
  QMSG qmsg;
  ASSERT_TRUE(WinGetMsg(0, &qmsg, 0, 0, 0));
  EXPECT_EQ(qmsg.msg, (ULONG)(WM_USER + 2));
  EXPECT_EQ(LONGFROMMP(qmsg.mp1), 42);
  WinDispatchMsg(0, &qmsg);
  EXPECT_TRUE(gOnWorker);
  EXPECT_TRUE(WinPostQueueMsg(workerQueue, WM_QUIT, 0, 0));
  worker.join();
  EXPECT_FALSE(WinIsWindow(0, object));
}

}  // namespace
