#include "platform/row_helper.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {
namespace {

// How long either side polls before it sleeps: the polygons of one frame follow one another
// closely, and a wake-up from sleep costs more than a whole small polygon.
constexpr int kPolls = 4000;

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

}  // namespace

void RowHelper::start(size_t scratchSize) {
  stop();
  if (std::thread::hardware_concurrency() < 2) return;
  scratch_.assign(scratchSize, 0u);
  quit_.store(false, std::memory_order_relaxed);
  posted_.store(0, std::memory_order_relaxed);
  finished_.store(0, std::memory_order_relaxed);
  thread_ = std::thread([this] { run(); });
}

void RowHelper::stop() {
  if (!thread_.joinable()) return;
  quit_.store(true, std::memory_order_relaxed);
  posted_.fetch_add(1, std::memory_order_release);
  posted_.notify_one();
  thread_.join();
  std::vector<uint32_t>().swap(scratch_);
}

void RowHelper::run() {
  uint32_t seen = 0;
  for (;;) {
    seen = waitChange(posted_, seen);
    if (quit_.load(std::memory_order_relaxed)) return;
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
  for (uint32_t done = finished_.load(std::memory_order_acquire); done != number;) {
    done = waitChange(finished_, done);
  }
}

}  // namespace platform
