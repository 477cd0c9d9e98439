// What the bullet and smoke pools share: fixed arrays of entries with an `active` byte, and a
// ring index where the next search for an idle entry starts.
#pragma once

#include <cstdint>

// From `next` on, the first idle entry, looking at `limit` entries at most. Leaves `next` on the
// entry found and returns true, or, when all `limit` are busy, leaves it `limit` places on.
template <class Entry, int N>
bool findIdle(const Entry (&entries)[N], int32_t& next, int limit) {
  int looked = 0;
  while (entries[next].active) {
    next = (next + 1) % N;
    if (++looked == limit) return false;
  }
  return true;
}

// The entry after `next` on the ring.
template <int N>
int32_t ringNext(int32_t next) {
  return (next + 1) % N;
}

template <class Entry, int N>
int countActive(const Entry (&entries)[N]) {
  int count = 0;
  for (const Entry& entry : entries) count += entry.active ? 1 : 0;
  return count;
}
