// prefault.h: the pages of large pixel buffers faulted in on a thread of their own, ahead of
// the decoder that fills them, so that the decoding thread does not stop for the kernel at
// every new page of a buffer it writes for the first time.
#pragma once

#include <cstddef>

#include "viewer/image/imagerec.h"

struct PREFAULT;

// Starts faulting in the pages of cBuffers buffers (at most 2) of cb bytes each, as
// AllocPixelBuffer made them, from their ends toward their starts (the order in which a
// decoder writes bottom-up rows), one slice of each buffer in turn. The contents are left as
// they are, so the decoder may write the same pages meanwhile. NULL when there is nothing
// worth doing (small buffers, a kernel that cannot populate pages) or no thread could start.
PREFAULT* StartPrefault(PBYTE const* apb, int cBuffers, size_t cb);

// Stops the thread and waits for it; the buffers may be freed afterwards. NULL is allowed.
void StopPrefault(PREFAULT* pjob);
