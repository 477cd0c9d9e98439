#include "platform/row_helper.h"

#include <sched.h>

#include <system_error>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {
namespace {

// How long either side polls before it sleeps: the polygons of one frame follow one another
// closely, and a wake-up from sleep costs more than a whole small polygon.
constexpr int kPolls = 2000;

inline void relax() {
#if defined(__x86_64__)
  _mm_pause();
#endif
}

// Waits until `value` no longer holds `old`, polling first; returns the new value.
uint32_t waitChange(const std::atomic<uint32_t>& value, uint32_t old) {
  for (int i = 0; i < kPolls; ++i) {
    const uint32_t now = value.load(std::memory_order_acquire);
    if (now != old) return now;
    relax();
  }
  uint32_t now = old;
  while ((now = value.load(std::memory_order_acquire)) == old) {
    value.wait(old, std::memory_order_acquire);
  }
  return now;
}

// Processors this process may run on: a helper pinned to the caller's only processor would take
// turns with it instead of working beside it.
int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  return CPU_COUNT(&set);
}

}  // namespace

void RowHelper::start(size_t scratchSize) {
  stop();
  if (usableProcessors() < 2) return;
  scratch_.assign(scratchSize, 0u);
  quit_.store(false, std::memory_order_relaxed);
  posted_.store(0, std::memory_order_relaxed);
  claimed_.store(0, std::memory_order_relaxed);
  finished_.store(0, std::memory_order_relaxed);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    std::vector<uint32_t>().swap(scratch_);  // no thread to be had: the caller draws every row
  }
}

void RowHelper::stop() {
  if (!thread_.joinable()) return;
  quit_.store(true, std::memory_order_relaxed);
  posted_.fetch_add(1, std::memory_order_release);
  posted_.notify_one();
  thread_.join();
  std::vector<uint32_t>().swap(scratch_);
}

// Part 1 of job `number` goes to whichever side claims it first.
bool RowHelper::claim(uint32_t number) {
  uint32_t unclaimed = number - 1;
  return claimed_.compare_exchange_strong(unclaimed, number, std::memory_order_acq_rel);
}

void RowHelper::run() {
  uint32_t seen = 0;
  for (;;) {
    seen = waitChange(posted_, seen);
    if (quit_.load(std::memory_order_relaxed)) return;
    if (!claim(seen)) continue;  // the caller got there first
    job_(context_, 1, scratch_.data());
    finished_.store(seen, std::memory_order_release);
    finished_.notify_one();
  }
}

void RowHelper::split(Job job, const void* context, uint32_t* callerScratch) {
  if (!available()) {
    job(context, 0, callerScratch);
    job(context, 1, callerScratch);
    return;
  }
  job_ = job;
  context_ = context;
  const uint32_t number = posted_.load(std::memory_order_relaxed) + 1;
  posted_.store(number, std::memory_order_release);
  posted_.notify_one();
  job(context, 0, callerScratch);
  // A helper that has not started yet (its processor busy elsewhere) is not waited for.
  if (claim(number)) {
    job(context, 1, callerScratch);
    return;
  }
  for (uint32_t done = finished_.load(std::memory_order_acquire); done != number;) {
    done = waitChange(finished_, done);
  }
}

}  // namespace platform
