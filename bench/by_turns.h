// Variants of one drawing measured by turns in one process: every iteration draws each variant
// once, the order turning round from one iteration to the next. This machine's speed drifts by a
// fifth within seconds, far more than the differences looked for; taken by turns a few
// milliseconds apart, the variants of one iteration see the same drift, so the median of their
// ratios holds still where two runs of two builds do not.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/render/render_state.h"

namespace by_turns {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// `setUp(i)` runs untimed before each drawing of variant i, `draw(i)` is timed. Reports, for
// each variant named names[i], the median of its times ("<name>_ms") and, past the first, the
// median of its iterations' ratios to the first ("<name>_x").
template <class SetUp, class Draw>
void measure(benchmark::State& state, const std::vector<std::string>& names, SetUp setUp,
             Draw draw) {
  using Clock = std::chrono::steady_clock;
  const size_t n = names.size();
  std::vector<std::vector<double>> times(n), ratios(n);
  std::vector<double> ms(n);
  size_t first = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < n; ++k) {
      const size_t i = (first + k) % n;
      setUp(i);
      const auto start = Clock::now();
      draw(i);
      ms[i] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    first = (first + 1) % n;
    for (size_t i = 0; i < n; ++i) {
      times[i].push_back(ms[i]);
      ratios[i].push_back(ms[i] / ms[0]);
    }
  }
  for (size_t i = 0; i < n; ++i) {
    state.counters[names[i] + "_ms"] = median(times[i]);
    if (i > 0) state.counters[names[i] + "_x"] = median(ratios[i]);
  }
}

// What filtering the effects costs: the drawing with them at their nearest texel (the same
// blocks, no magnified copies) and filtered; `filter_cost` is filtered over nearest.
template <class SetUp, class Draw>
void filterCost(benchmark::State& state, SetUp setUp, Draw draw) {
  const auto filteredOf = [](size_t i) { return i == 1; };
  measure(
      state, {"nearest", "filtered"},
      [&](size_t i) {
        platform::setEffectFiltering(filteredOf(i));
        setUp(filteredOf(i));
      },
      [&](size_t i) { draw(filteredOf(i)); });
  platform::setEffectFiltering(true);
  state.counters["filter_cost"] = state.counters["filtered_x"];
  state.counters.erase("filtered_x");
}

}  // namespace by_turns
