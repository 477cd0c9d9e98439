// The helper thread that shares a big polygon's rows: every part runs once per split, the second
// on the helper when it gets there first, and splits in quick succession never lose or repeat a
// part.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/render/row_helper.h"

namespace {

struct Record {
  std::atomic<int> runs[2] = {0, 0};
  std::thread::id where[2];
  uint32_t* scratch[2] = {nullptr, nullptr};
};

void recordPart(const void* context, int part, uint32_t* scratch) {
  auto& record = *const_cast<Record*>(static_cast<const Record*>(context));
  record.where[part] = std::this_thread::get_id();
  record.scratch[part] = scratch;
  record.runs[part].fetch_add(1);
}

// Part 0 takes its time (until part 1 has run, for at most two seconds), so a helper that is
// there takes part 1 before the caller could.
void slowFirstPart(const void* context, int part, uint32_t* scratch) {
  const auto& record = *static_cast<const Record*>(context);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (part == 0 && record.runs[1].load() == 0 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::yield();
  }
  recordPart(context, part, scratch);
}

TEST(RowHelper, EachPartRunsOnceAndTheSecondOnTheHelper) {
  platform::RowHelper helper;
  helper.start(16);
  uint32_t callerScratch[16];
  Record record;
  helper.split(&slowFirstPart, &record, callerScratch);
  EXPECT_EQ(record.runs[0].load(), 1);
  EXPECT_EQ(record.runs[1].load(), 1);
  EXPECT_EQ(record.where[0], std::this_thread::get_id());
  EXPECT_EQ(record.scratch[0], callerScratch);
  if (helper.available()) {
    EXPECT_NE(record.where[1], std::this_thread::get_id());
    EXPECT_NE(record.scratch[1], callerScratch);  // each thread its own scratch row
  }
  helper.stop();
  EXPECT_FALSE(helper.available());
  Record alone;
  helper.split(&recordPart, &alone, callerScratch);  // stopped: the caller draws both parts
  EXPECT_EQ(alone.runs[0].load(), 1);
  EXPECT_EQ(alone.runs[1].load(), 1);
  EXPECT_EQ(alone.where[1], std::this_thread::get_id());
}

void countPart(const void* context, int part, uint32_t*) {
  auto& counts = *const_cast<std::atomic<int>*>(static_cast<const std::atomic<int>*>(context));
  counts.fetch_add(part == 0 ? 1 : 1000);
}

TEST(RowHelper, ManySplitsAndRestartsFinishEveryPart) {
  platform::RowHelper helper;
  uint32_t scratch[4];
  std::atomic<int> counts{0};
  for (int restart = 0; restart < 20; ++restart) {
    helper.start(4);
    for (int i = 0; i < 500; ++i) helper.split(&countPart, &counts, scratch);
    // Back to back, and with the helper gone to sleep in between.
    if (restart % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    helper.split(&countPart, &counts, scratch);
  }
  helper.stop();
  EXPECT_EQ(counts.load(), 20 * 501 * 1001);
}

}  // namespace

namespace {

// The quota of a cgroup's cpu.max, rounded up to whole processors; no limit, or text that is not
// a quota, leaves the count alone (0).
TEST(UsableProcessorsTest, CpuQuotaCapsTheCount) {
  struct Case {
    const char* cpuMax;
    int processors;
  };
  for (const Case& c :
       {Case{"max 100000", 0}, Case{"100000 100000", 1}, Case{"50000 100000", 1},
        Case{"150000 100000", 2}, Case{"400000 100000", 4}, Case{"", 0}, Case{"max", 0},
        Case{"0 100000", 0}, Case{"-5 100000", 0}, Case{"200000 0", 0}, Case{"12x 100", 0}}) {
    EXPECT_EQ(platform::processorsOfQuota(c.cpuMax), c.processors) << '"' << c.cpuMax << '"';
  }
  using Folders = std::vector<std::string>;
  EXPECT_EQ(platform::cgroupFoldersOf("0::/", "/cg"), Folders{"/cg"});
  EXPECT_EQ(platform::cgroupFoldersOf("0::/a/b\n", "/cg"), (Folders{"/cg/a/b\n", "/cg/a", "/cg"}));
  EXPECT_EQ(platform::cgroupFoldersOf("0::/user.slice/game.scope", "/cg"),
            (Folders{"/cg/user.slice/game.scope", "/cg/user.slice", "/cg"}));
  EXPECT_TRUE(platform::cgroupFoldersOf("4:memory:/x", "/cg").empty());  // a version 1 line
}

// Held to one processor, the process counts one and starts no helper: the helper would only take
// turns with the caller.
TEST(UsableProcessorsTest, AffinityOfOneProcessorStartsNoHelper) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  EXPECT_EQ(platform::usableProcessors(), 1);
  platform::RowHelper helper;
  helper.start(16);
  EXPECT_FALSE(helper.available());
  ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
  EXPECT_EQ(platform::usableProcessors() >= 2, CPU_COUNT(&saved) >= 2);
}

}  // namespace
