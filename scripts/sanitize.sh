#!/usr/bin/env bash
# The unit and component tests (tests/common, tests/upgrade, tests/server) built with
# AddressSanitizer and UndefinedBehaviorSanitizer (gcc, Debug) in build-asan, and run
# through CTest. Whole-program end-to-end and browser tests are left to scripts/test.sh.
# Leaks inside Qt's and the system's own libraries are suppressed (scripts/lsan.supp); a
# leak, memory fault or undefined behaviour in KUV's code fails its test.
# Usage: bash scripts/sanitize.sh [extra ctest arguments, e.g. -R common_]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$ROOT/build-asan
LABELS=${KUV_SANITIZE_LABELS:-'^(common|upgrade|server)$'}

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKUV_SANITIZE=ON >/dev/null
# The PostgreSQL runs repeat the same executables: one run of each is enough here.
mapfile -t tests < <(cd "$BUILD" && ctest -N -L "$LABELS" -LE postgres "$@" | sed -n 's/^ *Test *#[0-9]*: *//p')
if [ ${#tests[@]} -eq 0 ]; then
  echo "sanitize.sh: no test matches" >&2
  exit 1
fi
# The tests, and the two programs that some upgrade and server tests start.
programs=()
if printf '%s\n' "${tests[@]}" | grep -qE '^(upgrade|server)_'; then programs=(kuv kuvupgrade); fi
cmake --build "$BUILD" -j2 --target "${programs[@]}" "${tests[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$BUILD"
ctest --output-on-failure -j2 -L "$LABELS" -LE postgres "$@"
