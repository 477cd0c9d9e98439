// Counts the C++ heap allocations made while an AllocationCount is alive, so tests can show that a
// warmed-up frame allocates nothing. Assert only after the count has been read: the test
// framework allocates too.
#pragma once

#include <cstddef>

class AllocationCount {
 public:
  AllocationCount();
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;

  // Allocations since construction.
  size_t count() const;

 private:
  size_t start_;
};
