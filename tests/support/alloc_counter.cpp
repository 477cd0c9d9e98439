// Replaces the global operator new of the platform test program with a counting one.
#include "support/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> g_allocations{0};
// Number of AllocationCount objects alive. Overlapping ones share a single running total, which
// grows only while this is above zero.
std::atomic<int> g_watchers{0};

void* allocate(size_t bytes) {
  if (g_watchers.load(std::memory_order_relaxed) > 0) ++g_allocations;
  // malloc(0) may return null, which would be taken for exhaustion here, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(bytes ? bytes : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

// The total is never reset; each object subtracts the value it started from.
AllocationCount::AllocationCount() : start_(g_allocations.load()) {
  ++g_watchers;
}
AllocationCount::~AllocationCount() {
  --g_watchers;
}
size_t AllocationCount::count() const {
  return g_allocations.load() - start_;
}

void* operator new(size_t bytes) {
  return allocate(bytes);
}
void* operator new[](size_t bytes) {
  return allocate(bytes);
}
// Pairs with the malloc in allocate().
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}
