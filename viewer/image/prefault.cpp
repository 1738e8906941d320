// prefault.cpp: a thread that populates pixel buffers' page tables (MADV_POPULATE_WRITE) in
// slices, from the buffers' ends down, until it is stopped or has reached their starts.
#include "viewer/image/prefault.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace {

constexpr size_t CB_SLICE = (size_t)1 << 20;
constexpr int C_MAX_BUFFERS = 2;

}  // namespace

struct PREFAULT {
  PBYTE apb[C_MAX_BUFFERS];
  int cBuffers;
  size_t cb;  // bytes of each buffer, rounded up to whole pages
  std::atomic<bool> fStop{false};
  pthread_t thread;
};

namespace {

// One slice [off, off + cbSlice) of every buffer, the bottom slice of the picture first
// (highest addresses); a kernel without page population ends the work at once.
void* PrefaultSlices(void* pv) {
  PREFAULT* pjob = static_cast<PREFAULT*>(pv);
#ifdef MADV_POPULATE_WRITE
  size_t off = pjob->cb;
  while (off > 0 && !pjob->fStop.load(std::memory_order_relaxed)) {
    size_t cbSlice = off < CB_SLICE ? off : CB_SLICE;
    off -= cbSlice;
    for (int i = 0; i < pjob->cBuffers; i++)
      if (madvise(pjob->apb[i] + off, cbSlice, MADV_POPULATE_WRITE) != 0) return NULL;
  }
#else
  (void)pjob;
#endif
  return NULL;
}

}  // namespace

PREFAULT* StartPrefault(PBYTE const* apb, int cBuffers, size_t cb) {
#ifdef MADV_POPULATE_WRITE
  size_t cbPage = (size_t)sysconf(_SC_PAGESIZE);
  // Only buffers that AllocPixelBuffer aligned and rounded to huge pages: their slices start
  // on page boundaries and the rounded length stays inside each mapping.
  if (cBuffers < 1 || cBuffers > C_MAX_BUFFERS || cb < PIXEL_BUFFER_ALIGNED_BYTES) return NULL;
  PREFAULT* pjob = new (std::nothrow) PREFAULT;
  if (!pjob) return NULL;
  pjob->cBuffers = cBuffers;
  pjob->cb = (cb + cbPage - 1) / cbPage * cbPage;
  for (int i = 0; i < cBuffers; i++) {
    pjob->apb[i] = apb[i];
    if (!apb[i]) cBuffers = 0;
  }
  if (cBuffers == 0) {
    delete pjob;
    return NULL;
  }
  if (pthread_create(&pjob->thread, NULL, PrefaultSlices, pjob) != 0) {
    delete pjob;
    return NULL;
  }
  return pjob;
#else
  (void)apb, (void)cBuffers, (void)cb;
  return NULL;
#endif
}

void StopPrefault(PREFAULT* pjob) {
  if (!pjob) return;
  pjob->fStop.store(true, std::memory_order_relaxed);
  pthread_join(pjob->thread, NULL);
  delete pjob;
}
