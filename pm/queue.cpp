// queue.cpp: start and end of the window system, the message queues of threads, and sending,
// posting, taking and dispatching messages. The window thread's queue is the toolkit's event loop
// plus the posted messages; other threads' queues are plain blocking queues.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "pm/pmint.h"

namespace pmi {
namespace {

std::mutex gQueuesLock;
std::map<HMQ, std::shared_ptr<Queue>> gQueues;
std::atomic<HMQ> gNextQueue{0x100};
std::shared_ptr<Queue> gGuiQueue;
std::thread::id gGuiThread;
thread_local std::shared_ptr<Queue> tQueue;
thread_local int tInitCount = 0;

// Set while the window thread waits for toolkit events inside one of this layer's own loops,
// which take the posted messages themselves.
thread_local int tOwnWait = 0;

// Senders wait here for their calls; woken when any call is done or any queue gets a call.
std::mutex gSendLock;
std::condition_variable gSendDone;

bool dispatchPosted();

// Wakes the toolkit's event loop when a message is posted or sent to the window thread. In a
// nested loop of the toolkit's own (a menu, a message box, the file dialog) it also delivers
// them, so that sent and posted messages keep flowing there.
class Waker : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    runSentCalls();
    if (tOwnWait == 0)
      while (dispatchPosted()) {
      }
    return true;
  }
};
Waker* gWaker = nullptr;

void wakeQueue(Queue& q) {
  if (q.gui) {
    if (gWaker != nullptr) QCoreApplication::postEvent(gWaker, new QEvent(QEvent::User));
  } else {
    q.wake.notify_all();
  }
}

// Waits for toolkit events inside this layer's own loop.
void waitForEvents() {
  tOwnWait++;
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  tOwnWait--;
}

bool matches(const QMSG& m, HWND hwndFilter, ULONG first, ULONG last) {
  if (hwndFilter != 0 && m.hwnd != hwndFilter) return false;
  if (first == 0 && last == 0) return true;
  return m.msg >= first && m.msg <= last;
}

// Takes (or looks at) the first message that matches; messages of destroyed windows are dropped.
bool takeMessage(Queue& q, PQMSG out, HWND hwndFilter, ULONG first, ULONG last, bool remove) {
  std::lock_guard<std::mutex> g(q.lock);
  for (auto it = q.msgs.begin(); it != q.msgs.end();) {
    if (it->hwnd != 0 && !find(it->hwnd)) {
      it = q.msgs.erase(it);
      continue;
    }
    if (matches(*it, hwndFilter, first, last)) {
      *out = *it;
      if (remove) q.msgs.erase(it);
      return true;
    }
    ++it;
  }
  return false;
}

// Handles one posted message of the calling thread; false when there is none or WM_QUIT is next.
bool dispatchPosted() {
  auto q = tQueue;
  if (!q) return false;
  QMSG m;
  if (!takeMessage(*q, &m, 0, 0, 0, false) || m.msg == WM_QUIT) return false;
  takeMessage(*q, &m, 0, 0, 0, true);
  WinDispatchMsg(0, &m);
  return true;
}

}  // namespace

int runSentCalls() {
  auto q = tQueue;
  if (!q) return 0;
  int count = 0;
  for (;;) {
    SentCallPtr c;
    {
      std::lock_guard<std::mutex> g(q->lock);
      if (q->sent.empty()) break;
      c = q->sent.front();
      q->sent.pop_front();
    }
    MRESULT r = c->fn();
    {
      std::lock_guard<std::mutex> g(gSendLock);
      c->result = r;
      c->done = true;
    }
    gSendDone.notify_all();
    count++;
  }
  return count;
}

MRESULT callOnQueue(const std::shared_ptr<Queue>& q, std::function<MRESULT()> fn) {
  if (!q || q->thread == std::this_thread::get_id()) return fn();
  auto c = std::make_shared<SentCall>();
  c->fn = std::move(fn);
  {
    std::lock_guard<std::mutex> g(q->lock);
    if (q->dead) return 0;
    q->sent.push_back(c);
  }
  wakeQueue(*q);
  gSendDone.notify_all();
  auto mine = tQueue;
  for (;;) {
    if (mine) runSentCalls();
    std::unique_lock<std::mutex> g(gSendLock);
    if (c->done) return c->result;
    // The short time-out covers a call sent to this thread between the check and the wait.
    gSendDone.wait_for(g, std::chrono::milliseconds(2), [&] { return c->done; });
    if (c->done) return c->result;
    g.unlock();
    bool gone = false;
    {
      std::lock_guard<std::mutex> gq(q->lock);
      gone = q->dead;
      if (gone)
        for (auto it = q->sent.begin(); it != q->sent.end(); ++it)
          if (*it == c) {
            q->sent.erase(it);
            break;
          }
    }
    if (gone) {
      std::lock_guard<std::mutex> g2(gSendLock);
      if (!c->done) return 0;
      return c->result;
    }
  }
}

MRESULT callOnGui(std::function<MRESULT()> fn) {
  if (isGuiThread() || !gGuiQueue) return fn();
  return callOnQueue(gGuiQueue, std::move(fn));
}

bool modalLoop(const std::function<bool()>& done) {
  auto q = threadQueue();
  while (!done()) {
    if (runSentCalls() > 0) continue;
    QMSG m;
    if (takeMessage(*q, &m, 0, 0, 0, false)) {
      if (m.msg == WM_QUIT) return false;
      dispatchPosted();
      continue;
    }
    if (q->gui) {
      waitForEvents();
    } else {
      std::unique_lock<std::mutex> g(q->lock);
      q->wake.wait_for(g, std::chrono::milliseconds(50), [&] { return !q->msgs.empty() || !q->sent.empty(); });
    }
  }
  return true;
}

bool isGuiThread() { return gGuiQueue && std::this_thread::get_id() == gGuiThread; }

void ensureApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[64] = "pm";
  static char* argv[] = {name, nullptr};
  const char* prog = program_invocation_short_name;
  if (prog != nullptr && *prog != '\0') snprintf(name, sizeof name, "%.63s", prog);
  new QApplication(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  installInputFilter();
}

std::shared_ptr<Queue> guiQueue() { return gGuiQueue; }

std::shared_ptr<Queue> threadQueue() {
  if (!tQueue) WinCreateMsgQueue(1, 0);
  return tQueue;
}

void pushMessage(const std::shared_ptr<Queue>& q, const QMSG& m) {
  {
    std::lock_guard<std::mutex> g(q->lock);
    q->msgs.push_back(m);
  }
  wakeQueue(*q);
}

void collectGarbage() {
  if (isGuiThread()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace pmi

using namespace pmi;

HAB WinInitialize(ULONG) {
  static std::mutex initLock;
  std::lock_guard<std::mutex> g(initLock);
  if (gGuiThread == std::thread::id()) {
    ensureApplication();
    gGuiThread = std::this_thread::get_id();
  }
  tInitCount++;
  return (HAB)1;
}

BOOL WinTerminate(HAB) {
  if (tInitCount > 0) tInitCount--;
  collectGarbage();
  return TRUE;
}

HMQ WinCreateMsgQueue(HAB, LONG) {
  if (tQueue) return tQueue->hmq;
  auto q = std::make_shared<Queue>();
  q->hmq = gNextQueue++;
  q->thread = std::this_thread::get_id();
  if (gGuiThread == std::thread::id()) WinInitialize(0);
  q->gui = q->thread == gGuiThread;
  if (q->gui) {
    gGuiQueue = q;
    if (gWaker == nullptr) gWaker = new Waker;
  }
  {
    std::lock_guard<std::mutex> g(gQueuesLock);
    gQueues[q->hmq] = q;
  }
  tQueue = q;
  return q->hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
  std::shared_ptr<Queue> q;
  {
    std::lock_guard<std::mutex> g(gQueuesLock);
    auto it = gQueues.find(hmq);
    if (it == gQueues.end()) return FALSE;
    q = it->second;
    gQueues.erase(it);
  }
  std::deque<SentCallPtr> waiting;
  {
    std::lock_guard<std::mutex> g(q->lock);
    q->msgs.clear();
    q->dead = true;
    waiting.swap(q->sent);
  }
  // Calls still waiting for this thread are answered with 0.
  {
    std::lock_guard<std::mutex> g(gSendLock);
    for (auto& c : waiting) c->done = true;
  }
  gSendDone.notify_all();
  if (tQueue == q) tQueue.reset();
  // The window thread keeps its queue record so that windows made later still find it.
  return TRUE;
}

HMQ PmQueryThreadQueue(void) { return tQueue ? tQueue->hmq : NULLHANDLE; }

BOOL WinPeekMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last, ULONG fl) {
  if (pqmsg == nullptr) return FALSE;
  auto q = threadQueue();
  runSentCalls();
  if (q->gui) {
    tOwnWait++;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    tOwnWait--;
  }
  return takeMessage(*q, pqmsg, hwndFilter, first, last, (fl & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last) {
  if (pqmsg == nullptr) return FALSE;
  auto q = threadQueue();
  for (;;) {
    if (runSentCalls() > 0) continue;
    if (takeMessage(*q, pqmsg, hwndFilter, first, last, true)) return pqmsg->msg != WM_QUIT;
    if (q->gui) {
      collectGarbage();
      waitForEvents();
    } else {
      std::unique_lock<std::mutex> g(q->lock);
      q->wake.wait(g, [&] { return !q->msgs.empty() || !q->sent.empty(); });
    }
  }
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg) {
  if (pqmsg == nullptr || pqmsg->hwnd == 0) return 0;
  return WinSendMsg(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowPtr w = find(hwnd);
  if (!w || w->proc == nullptr) return 0;
  std::shared_ptr<Queue> owner = w->queue ? w->queue : guiQueue();
  if (!owner || owner->thread == std::this_thread::get_id()) return w->proc(hwnd, msg, mp1, mp2);
  // A window's procedure runs on the thread that made the window.
  return callOnQueue(owner, [=] {
    WindowPtr again = find(hwnd);
    return again && again->proc != nullptr ? again->proc(hwnd, msg, mp1, mp2) : MRESULT(0);
  });
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowPtr w = find(hwnd);
  if (!w) return FALSE;
  std::shared_ptr<Queue> q = w->queue ? w->queue : guiQueue();
  if (!q) return FALSE;
  QMSG m{};
  m.hwnd = hwnd;
  m.msg = msg;
  m.mp1 = mp1;
  m.mp2 = mp2;
  pushMessage(q, m);
  return TRUE;
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::shared_ptr<Queue> q;
  {
    std::lock_guard<std::mutex> g(gQueuesLock);
    auto it = gQueues.find(hmq);
    if (it != gQueues.end()) q = it->second;
  }
  if (!q) return FALSE;
  QMSG m{};
  m.msg = msg;
  m.mp1 = mp1;
  m.mp2 = mp2;
  pushMessage(q, m);
  return TRUE;
}

ULONG PmProcessPending(void) {
  auto q = threadQueue();
  ULONG count = 0;
  for (int round = 0; round < 1000; round++) {
    if (q->gui) {
      tOwnWait++;
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      tOwnWait--;
      collectGarbage();
    }
    QMSG m;
    bool any = runSentCalls() > 0;
    while (takeMessage(*q, &m, 0, 0, 0, false)) {
      if (m.msg == WM_QUIT) break;
      takeMessage(*q, &m, 0, 0, 0, true);
      WinDispatchMsg(0, &m);
      count++;
      any = true;
    }
    if (!any) break;
  }
  return count;
}
