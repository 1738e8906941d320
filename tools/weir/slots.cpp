// slots.cpp: who gets a connection slot: one peer address holds at most its share of the
// slots, and when a new client finds no free slot the oldest idle connection makes room, so
// that clients holding connections open without using them cannot lock others out.
#include <cstddef>
#include <vector>

#include "tools/weir/weir.h"

namespace {

// The idle connection (not evicted, not answering) that has waited longest, among those of
// `address` when `same_address`; slots.size() when there is none.
size_t oldest_idle(const std::vector<WeirSlot>& slots, uint32_t address, bool same_address) {
  size_t found = slots.size();
  for (size_t i = 0; i < slots.size(); ++i) {
    const WeirSlot& s = slots[i];
    if (s.evicted || s.answering || (same_address && s.address != address)) continue;
    if (found == slots.size() || s.waiting_since < slots[found].waiting_since) found = i;
  }
  return found;
}

}  // namespace

WeirAdmission weir_admit(const std::vector<WeirSlot>& slots, uint32_t address, long max_connections,
                         long per_address) {
  long open = 0, mine = 0;
  for (const WeirSlot& s : slots) {
    if (s.evicted) continue;
    ++open;
    if (s.address == address) ++mine;
  }
  WeirAdmission admission = {ADMIT, slots.size()};
  if (mine >= per_address) {
    admission.what = ADMIT_IN_PLACE_OF_SAME_ADDRESS;
    admission.victim = oldest_idle(slots, address, true);
  } else if (open >= max_connections) {
    admission.what = ADMIT_IN_PLACE_OF_OLDEST;
    admission.victim = oldest_idle(slots, address, false);
  }
  if (admission.what != ADMIT && admission.victim == slots.size()) admission.what = REFUSE;
  return admission;
}
