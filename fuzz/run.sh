#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset: clang with the address and undefined-behaviour
# sanitizers) and runs them side by side for SECONDS each (default 60), starting from the seeds in
# fuzz/corpus. Fails if any target finds a crash, a leak, a hang or a runaway allocation.
# Usage: bash fuzz/run.sh [SECONDS [TARGET...]]   (targets: config png replay_script game render2d render3d)
# New inputs go to build/fuzz/corpus/<target>, logs and reproducers to build/fuzz/findings/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(config png replay_script game render2d render3d)

export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

declare -A pids
# Paths are absolute: the game target runs in a working folder of its own.
for target in "${targets[@]}"; do
  corpus=$PWD/build/fuzz/corpus/$target
  findings=$PWD/build/fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  dictionary=()
  [ -f "fuzz/$target.dict" ] && dictionary=(-dict="$PWD/fuzz/$target.dict")
  build/fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=512 \
    -malloc_limit_mb=256 -print_final_stats=1 -artifact_prefix="$findings/" \
    "${dictionary[@]}" "$corpus" "$PWD/fuzz/corpus/$target" >"$findings/log.txt" 2>&1 &
  pids[$target]=$!
done

status=0
for target in "${targets[@]}"; do
  log=build/fuzz/findings/$target/log.txt
  if wait "${pids[$target]}"; then
    echo "fuzz_$target: no findings in ${seconds} s ($(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') runs, $(grep -E 'DONE' "$log" | grep -o 'cov: [0-9]* ft: [0-9]*'))"
  else
    tail -n 30 "$log"
    echo "fuzz_$target: FOUND A FAULT; reproducer and log in build/fuzz/findings/$target"
    status=1
  fi
done
exit "$status"
