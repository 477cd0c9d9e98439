// What filtering the effects costs, measured in one process: the same drawing with the effects
// filtered and at their nearest texel (the same blocks, no magnified copies), one of each every
// iteration, the one that goes first alternating. This machine's speed drifts by a fifth within
// seconds, far more than the difference; taken by turns a few milliseconds apart, both halves
// of a pair see the same drift, so the median of the pairs' ratios holds still where two runs of
// two builds do not.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/render/render_state.h"

namespace filter_cost {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// `setUp(filtered)` runs untimed before each drawing, `draw(filtered)` is timed. Reports the
// medians of both times (ms) and `filter_cost`, the median of filtered / nearest over the pairs.
template <class SetUp, class Draw>
void byTurns(benchmark::State& state, SetUp setUp, Draw draw) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> filtered, nearest, ratios;
  bool filteredFirst = true;
  for (auto _ : state) {
    double ms[2] = {};  // filtered, nearest
    for (int k = 0; k < 2; ++k) {
      const bool filter = (k == 0) == filteredFirst;
      platform::setEffectFiltering(filter);
      setUp(filter);
      const auto start = Clock::now();
      draw(filter);
      ms[filter ? 0 : 1] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    filteredFirst = !filteredFirst;
    filtered.push_back(ms[0]);
    nearest.push_back(ms[1]);
    ratios.push_back(ms[0] / ms[1]);
  }
  platform::setEffectFiltering(true);
  state.counters["filtered_ms"] = median(filtered);
  state.counters["nearest_ms"] = median(nearest);
  state.counters["filter_cost"] = median(ratios);
}

}  // namespace filter_cost
