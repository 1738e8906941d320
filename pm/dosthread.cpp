// dosthread.cpp: the control program's threads and system information on this platform --
// threads started with a stack of their own, waited for while sent messages keep being answered,
// priority classes as scheduling classes and nice values, and the machine's memory.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "pm/pmint.h"

namespace {

// Starts and joins threads by numeric id, maps priority classes to scheduling, and reports memory
// and system values. DosCreateThread enters a record in gThreads under gThreadLock; runThread sets
// done after the thread's function returns, and DosWaitThread watches that flag, joins the thread
// and removes the record. The priority class is remembered per thread in tClass, because nice
// values alone cannot tell it.
struct Thread {
  pthread_t handle;
  PFNTHREAD fn;
  ULONG_PTR param;
  std::atomic<bool> done{false};
  bool joined = false;
};

std::mutex gThreadLock;
std::map<TID, std::shared_ptr<Thread>> gThreads;
std::atomic<TID> gNextTid{2};
thread_local ULONG tClass = PRTYC_REGULAR;

// The thread keeps its own reference to its record: one nobody waits for may outlive the table.
void* runThread(void* arg) {
  auto* ref = static_cast<std::shared_ptr<Thread>*>(arg);
  std::shared_ptr<Thread> t = *ref;
  delete ref;
  t->fn(t->param);
  t->done = true;
  return nullptr;
}

std::shared_ptr<Thread> findThread(TID tid) {
  std::lock_guard<std::mutex> g(gThreadLock);
  auto it = gThreads.find(tid);
  return it == gThreads.end() ? nullptr : it->second;
}

}  // namespace

APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG_PTR ulParam, ULONG, ULONG cbStack) {
  if (ptid == nullptr || pfn == nullptr) return ERROR_INVALID_PARAMETER;
  auto t = std::make_shared<Thread>();
  t->fn = pfn;
  t->param = ulParam;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Small requests are raised: a caller asking for 64 KB gets 256 KB.
  pthread_attr_setstacksize(&attr, std::max<size_t>(cbStack, 256 * 1024));
  TID tid = gNextTid++;
  {
    std::lock_guard<std::mutex> g(gThreadLock);
    gThreads[tid] = t;
  }
  // The new thread takes over this heap copy and deletes it in runThread; if the thread cannot be
  // started, it is deleted below.
  auto* ref = new std::shared_ptr<Thread>(t);
  int rc = pthread_create(&t->handle, &attr, runThread, ref);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete ref;
    std::lock_guard<std::mutex> g(gThreadLock);
    gThreads.erase(tid);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *ptid = tid;
  return NO_ERROR;
}

APIRET DosWaitThread(PTID ptid, ULONG option) {
  if (ptid == nullptr) return ERROR_INVALID_THREADID;
  std::shared_ptr<Thread> t = findThread(*ptid);
  if (!t || t->joined) return ERROR_INVALID_THREADID;
  if (option == DCWW_NOWAIT && !t->done) return ERROR_THREAD_NOT_TERMINATED;
  while (!t->done) {
    // A plain join could deadlock, since the other thread may itself be waiting for a call it sent
    // to this one. Sent calls are answered here, with a 1 ms sleep only when there were none.
    if (pmi::runSentCalls() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  pthread_join(t->handle, nullptr);
  t->joined = true;
  std::lock_guard<std::mutex> g(gThreadLock);
  gThreads.erase(*ptid);
  return NO_ERROR;
}

APIRET DosSetPriority(ULONG scope, ULONG ulClass, LONG delta, ULONG tid) {
  if (scope != PRTYS_THREAD || tid != 0) return ERROR_INVALID_PARAMETER;  // the calling thread only
  if (ulClass == PRTYC_NOCHANGE) ulClass = tClass;
  // Linux keeps the nice value per thread, so the thread's own id is used rather than the process
  // id.
  pid_t self = (pid_t)syscall(SYS_gettid);
  sched_param sp{};
  int nice = 0;
  switch (ulClass) {
    case PRTYC_IDLETIME:
      pthread_setschedparam(pthread_self(), SCHED_IDLE, &sp);
      nice = 19;
      break;
    case PRTYC_FOREGROUNDSERVER:
    case PRTYC_TIMECRITICAL:
      pthread_setschedparam(pthread_self(), SCHED_OTHER, &sp);
      // Delta moves the value from -5 at 0 to -8 at 31, as 31 / 8 is 3; negative deltas count as
      // 0.
      nice = -5 - std::clamp<LONG>(delta, 0, 31) / 8;
      break;
    default:
      pthread_setschedparam(pthread_self(), SCHED_OTHER, &sp);
      // A higher delta gives a lower nice value: 16 becomes -2 and -31 becomes 3, while deltas
      // from -7 to 7 leave 0.
      nice = -std::clamp<LONG>(delta, -31, 31) / 8;
      break;
  }
  // Raising a priority needs a right this process may not have; the class is kept all the same.
  setpriority(PRIO_PROCESS, (id_t)self, nice);
  tClass = ulClass;
  return NO_ERROR;
}

APIRET PmQueryThreadPriority(PULONG pulClass, PLONG plNice) {
  if (pulClass != nullptr) *pulClass = tClass;
  if (plNice != nullptr) {
    errno = 0;
    *plNice = (LONG)getpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid));
  }
  return NO_ERROR;
}

APIRET DosSleep(ULONG msec) {
  std::this_thread::sleep_for(std::chrono::milliseconds(msec));
  return NO_ERROR;
}

uint64_t PmQueryPhysicalMemory(void) {
  long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  // sysconf gives -1 for a value it cannot tell, and the result is then 0.
  return pages > 0 && size > 0 ? (uint64_t)pages * (uint64_t)size : 0;
}

APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf) {
  // Both ends of the range count: indexes 5 to 7 need room for three values.
  if (pBuf == nullptr || iLast < iStart || cbBuf < (iLast - iStart + 1) * sizeof(ULONG)) return ERROR_INVALID_PARAMETER;
  auto* out = static_cast<ULONG*>(pBuf);
  for (ULONG i = iStart; i <= iLast; i++) {
    ULONG v = 0;
    // Memory is capped at the largest 32-bit value, so 8 GB reads as 4294967295. An index not
    // known here gives 0 without an error.
    if (i == QSV_TOTPHYSMEM)
      v = (ULONG)std::min<uint64_t>(PmQueryPhysicalMemory(), 0xffffffffu);
    else if (i == QSV_VERSION_MAJOR)
      v = 20;
    else if (i == QSV_VERSION_MINOR)
      v = 40;
    out[i - iStart] = v;
  }
  return NO_ERROR;
}
