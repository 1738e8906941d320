// slots.cpp: who gets a connection slot: one peer address holds at most its share of the
// slots, and when a new client finds no free slot the oldest idle connection (of the addresses
// holding the most) makes room, so that clients holding connections open without using them
// cannot lock others out.
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "tools/weir/weir.h"

namespace {

// The idle connection (not evicted, not answering) of `address` that has waited longest;
// slots.size() when there is none.
size_t oldest_idle_of(const std::vector<WeirSlot>& slots, uint32_t address) {
  size_t found = slots.size();
  for (size_t i = 0; i < slots.size(); ++i) {
    const WeirSlot& s = slots[i];
    if (s.evicted || s.answering || s.address != address) continue;
    if (found == slots.size() || s.waiting_order < slots[found].waiting_order) found = i;
  }
  return found;
}

// The idle connection that makes room on a full server: of the addresses holding the most
// connections, the one that has waited longest. A client holding one connection is not closed
// while an address holding more has an idle one. slots.size() when nothing is idle.
size_t oldest_idle_of_the_busiest(const std::vector<WeirSlot>& slots) {
  std::unordered_map<uint32_t, long> held;
  for (const WeirSlot& s : slots)
    if (!s.evicted) ++held[s.address];
  size_t found = slots.size();
  long found_held = 0;
  for (size_t i = 0; i < slots.size(); ++i) {
    const WeirSlot& s = slots[i];
    if (s.evicted || s.answering) continue;
    long h = held[s.address];
    if (found == slots.size() || h > found_held || (h == found_held && s.waiting_order < slots[found].waiting_order)) {
      found = i;
      found_held = h;
    }
  }
  return found;
}

}  // namespace

WeirAdmission weir_admit(const std::vector<WeirSlot>& slots, uint32_t address, long max_connections, long per_address) {
  long open = 0, mine = 0;
  for (const WeirSlot& s : slots) {
    if (s.evicted) continue;
    ++open;
    if (s.address == address) ++mine;
  }
  WeirAdmission admission = {ADMIT, slots.size()};
  if (mine >= per_address) {
    admission.what = ADMIT_IN_PLACE_OF_SAME_ADDRESS;
    admission.victim = oldest_idle_of(slots, address);
  } else if (open >= max_connections) {
    admission.what = ADMIT_IN_PLACE_OF_OLDEST;
    admission.victim = oldest_idle_of_the_busiest(slots);
  }
  if (admission.what != ADMIT && admission.victim == slots.size()) admission.what = REFUSE;
  return admission;
}
