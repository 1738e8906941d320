// prefault.h: the pages of large pixel buffers faulted in on a thread of their own, ahead of
// the decoder that fills them, so that the decoding thread does not stop for the kernel at
// every new page of a buffer it writes for the first time.
#pragma once

#include <cstddef>

#include "viewer/image/imagerec.h"

struct PREFAULT;

// Starts faulting in the pages of cBuffers buffers (at most 2) of cb bytes each, as
// AllocPixelBuffer made them, from their ends toward their starts (the order in which a
// decoder writes bottom-up rows), a slice of each buffer in turn. The thread touches a page
// only below what the decoder has claimed (PrefaultClaim), so the two never write the same
// bytes. NULL when there is nothing worth doing (small buffers) or no thread could start.
PREFAULT* StartPrefault(PBYTE const* apb, int cBuffers, size_t cb);

// The decoder will write the bytes from offset offLow upward (in every buffer), lower than
// before: the thread keeps away from them, and is stopped first when it may be touching them.
// Called before those bytes are written. NULL is allowed.
void PrefaultClaim(PREFAULT* pjob, size_t offLow);

// Stops the thread and waits for it; the buffers may be freed or written anywhere afterwards.
// NULL is allowed.
void StopPrefault(PREFAULT* pjob);
