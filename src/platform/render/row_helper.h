// A second thread for big polygons: the polygon's rows are dealt out in two parts, one drawn by
// the caller and one by the helper at the same time. Each row is drawn by one thread with the
// same loops, so the pixels do not depend on which thread drew them.
#pragma once
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

// The processors a cgroup v2 CPU quota leaves, from the text of its cpu.max ("max 100000", or the
// quota and the period in microseconds): the quota over the period rounded up, at least 1; 0 where
// it sets no limit or cannot be read.
int processorsOfQuota(std::string_view cpuMax);

// The cgroup v2 folders a process in cgroup `cgroupLine` (its line "0::/path" of
// /proc/self/cgroup) is limited by: its own under `root` and each one above it.
std::vector<std::string> cgroupFoldersOf(std::string_view cgroupLine, const std::string& root);

// Processors this process may run on at once: its affinity mask (sched_getaffinity), capped by
// the CPU quota of its cgroup and of every cgroup above it. A helper thread beside the caller on
// a process held to one processor would take turns with it instead of working beside it.
int usableProcessors();

class RowHelper {
 public:
  // Part 0 or 1 of one job's rows, with a scratch row of the thread's own.
  using Job = void (*)(const void* context, int part, uint32_t* scratch);

  RowHelper() = default;
  RowHelper(const RowHelper&) = delete;
  RowHelper& operator=(const RowHelper&) = delete;
  ~RowHelper() { stop(); }

  // Starts the thread where the process may use a second processor; `scratchSize` pixels of its
  // own.
  void start(size_t scratchSize);
  void stop();
  bool available() const { return thread_.joinable(); }

  // Part 0 here and part 1 on the helper; returns when both are done. Without a helper, or when
  // the helper has not taken part 1 by the time part 0 is done, the caller draws both.
  void split(Job job, const void* context, uint32_t* callerScratch);

 private:
  void run();
  bool claim(uint32_t number);

  std::thread thread_;
  std::atomic<uint32_t> posted_{0};    // number of the last job handed over
  std::atomic<uint32_t> claimed_{0};   // number of the last job whose part 1 was taken
  std::atomic<uint32_t> finished_{0};  // number of the last job the helper finished
  std::atomic<bool> quit_{false};
  Job job_ = nullptr;
  const void* context_ = nullptr;
  std::vector<uint32_t> scratch_;
};

}  // namespace platform
