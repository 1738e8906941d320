// prefault.cpp: a thread that writes one byte of every page of pixel buffers, slice by slice
// from their ends down, staying below the decoder; the two meet through two offsets.
//
// Plain writes are used because a page fault takes only the lock of the one mapping, while
// populating page tables through madvise holds the process's mapping lock, and that stalled the
// window system's start-up (every mmap and munmap waited for it). The thread announces the
// upper end of the slice it is about to touch (offBusy) and then reads the decoder's lowest
// claim (offClaimed); the decoder stores its claim and then reads offBusy. Both pairs are
// sequentially consistent, so either the thread sees the claim and leaves the slice alone, or
// the decoder sees the slice and stops the thread before writing there.
#include "viewer/image/prefault.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace {

constexpr size_t CB_SLICE = (size_t)256 << 10;
constexpr size_t CB_GUARD = 2 * CB_SLICE;  // the gap the thread leaves below the decoder
constexpr int C_MAX_BUFFERS = 2;

}  // namespace

struct PREFAULT {
  PBYTE apb[C_MAX_BUFFERS];
  int cBuffers;
  size_t cb;       // bytes of each buffer
  size_t cbPage;
  std::atomic<size_t> offClaimed;  // the decoder writes from here upward
  std::atomic<size_t> offBusy;     // the thread may be touching below here (0: nothing more)
  std::atomic<bool> fStop{false};
  bool fJoined;
  pthread_t thread;
};

namespace {

size_t PageFloor(const PREFAULT* pjob, size_t off) { return off / pjob->cbPage * pjob->cbPage; }

// Tells the thread to stop and waits for it.
void JoinThread(PREFAULT* pjob) {
  pjob->fStop.store(true, std::memory_order_relaxed);
  pthread_join(pjob->thread, NULL);
  pjob->fJoined = true;
}

void TouchSlice(PREFAULT* pjob, size_t offLow, size_t offHigh) {
  for (int i = 0; i < pjob->cBuffers; i++)
    for (size_t off = offLow; off < offHigh; off += pjob->cbPage) pjob->apb[i][off] = 0;
}

void* PrefaultSlices(void* pv) {
  PREFAULT* pjob = static_cast<PREFAULT*>(pv);
  size_t offHigh = pjob->offBusy.load();
  while (offHigh > 0 && !pjob->fStop.load(std::memory_order_relaxed)) {
    size_t offLow = offHigh > CB_SLICE ? offHigh - CB_SLICE : 0;
    pjob->offBusy.store(offHigh);
    size_t offClaimed = pjob->offClaimed.load();
    if (offHigh + CB_GUARD > offClaimed) {
      // The decoder has caught up (this thread was held up): go on below it.
      if (offClaimed <= 2 * CB_GUARD) break;
      offHigh = PageFloor(pjob, offClaimed - 2 * CB_GUARD);
      continue;
    }
    TouchSlice(pjob, offLow, offHigh);
    offHigh = offLow;
  }
  pjob->offBusy.store(0);
  return NULL;
}

}  // namespace

PREFAULT* StartPrefault(PBYTE const* apb, int cBuffers, size_t cb) {
  if (cBuffers < 1 || cBuffers > C_MAX_BUFFERS || cb < PIXEL_BUFFER_ALIGNED_BYTES) return NULL;
  for (int i = 0; i < cBuffers; i++)
    if (!apb[i]) return NULL;
  PREFAULT* pjob = new (std::nothrow) PREFAULT;
  if (!pjob) return NULL;
  pjob->cBuffers = cBuffers;
  for (int i = 0; i < cBuffers; i++) pjob->apb[i] = apb[i];
  pjob->cb = cb;
  pjob->cbPage = (size_t)sysconf(_SC_PAGESIZE);
  // The decoder has claimed nothing yet. It begins at the end, so the thread begins two
  // guards below it, on a page boundary (the buffers start on one).
  pjob->offClaimed.store(cb);
  pjob->offBusy.store(PageFloor(pjob, cb - 2 * CB_GUARD));
  pjob->fJoined = false;
  if (pthread_create(&pjob->thread, NULL, PrefaultSlices, pjob) != 0) {
    delete pjob;
    return NULL;
  }
  return pjob;
}

void PrefaultClaim(PREFAULT* pjob, size_t offLow) {
  if (!pjob || pjob->fJoined) return;
  pjob->offClaimed.store(offLow);
  if (pjob->offBusy.load() > offLow) JoinThread(pjob);
}

void StopPrefault(PREFAULT* pjob) {
  if (!pjob) return;
  if (!pjob->fJoined) JoinThread(pjob);
  delete pjob;
}
