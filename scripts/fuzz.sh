#!/usr/bin/env bash
# Bounded fuzzing of every reader of outside input (fuzz/): builds the targets with clang
# (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in build-fuzz, replays each
# target's regression inputs (fuzz/regressions/<target>/), then fuzzes it for FUZZ_SECONDS
# (default 45) starting from its committed corpus (fuzz/corpus/<target>/). New inputs the
# fuzzer finds go to build-fuzz/corpus/, never into the repository; a crash is saved as
# build-fuzz/crashes/<target>/crash-* and fails the run: copy it into fuzz/regressions/.
# Usage: bash scripts/fuzz.sh [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$ROOT/build-fuzz
SECONDS_EACH=${FUZZ_SECONDS:-45}

CC=clang CXX=clang++ cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
status=0
summary=()
for target in "${targets[@]}"; do
  exe=$BUILD/$target
  work=$BUILD/corpus/$target
  crashes=$BUILD/crashes/$target
  mkdir -p "$work" "$crashes"
  regressions=(fuzz/regressions/$target/*)
  if [ -e "${regressions[0]}" ]; then
    echo "== $target: replaying ${#regressions[@]} regression input(s)"
    if ! "$exe" "${regressions[@]}" >"$BUILD/$target.replay.log" 2>&1; then
      tail -n 40 "$BUILD/$target.replay.log"
      echo "FAIL $target: a regression input fails again"
      status=1
      continue
    fi
  fi
  echo "== $target: fuzzing for ${SECONDS_EACH}s"
  log=$BUILD/$target.log
  if "$exe" -max_total_time="$SECONDS_EACH" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$crashes/" "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || echo '?')
    cov=$(grep -Eo 'cov: [0-9]+' "$log" | tail -n 1 | grep -Eo '[0-9]+' || echo '?')
    summary+=("$target: $runs inputs, coverage $cov edges, no fault")
  else
    tail -n 60 "$log"
    echo "FAIL $target: see $log and $crashes"
    summary+=("$target: FAULT (see $crashes)")
    status=1
  fi
done
printf '%s\n' "--- fuzzing summary (${SECONDS_EACH}s each)" "${summary[@]}"
exit $status
