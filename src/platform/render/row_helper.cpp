#include "platform/render/row_helper.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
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

std::string firstLineOf(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

int processorsOfQuota(std::string_view cpuMax) {
  const size_t space = cpuMax.find(' ');
  if (space == std::string_view::npos) return 0;
  const std::string_view quotaText = cpuMax.substr(0, space);
  const std::string_view periodText = cpuMax.substr(space + 1);
  int64_t quota = 0, period = 0;
  const auto parse = [](std::string_view text, int64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
  };
  if (!parse(quotaText, quota) || !parse(periodText, period)) return 0;  // "max": no limit
  return static_cast<int>(std::min<int64_t>((quota + period - 1) / period, 1 << 20));
}

std::vector<std::string> cgroupFoldersOf(std::string_view cgroupLine, const std::string& root) {
  if (cgroupLine.substr(0, 3) != "0::") return {};
  std::string path(cgroupLine.substr(3));
  std::vector<std::string> folders;
  for (;;) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    folders.push_back(root + path);
    if (path.empty()) return folders;
    path.erase(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
  }
}

int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int processors = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
  std::ifstream cgroups("/proc/self/cgroup");
  for (std::string line; std::getline(cgroups, line);) {
    for (const std::string& folder : cgroupFoldersOf(line, "/sys/fs/cgroup")) {
      const int quota = processorsOfQuota(firstLineOf(folder + "/cpu.max"));
      if (quota > 0) processors = std::min(processors, quota);
    }
  }
  return std::max(processors, 1);
}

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
