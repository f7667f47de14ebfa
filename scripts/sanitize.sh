#!/usr/bin/env bash
# Every unit and component test (tests/common, tests/upgrade, tests/server, tests/updater and
# the station tests that need no X server) built with AddressSanitizer and
# UndefinedBehaviorSanitizer (gcc, Debug) in build-asan, and run through CTest. Whole-program
# end-to-end and browser tests are left to scripts/test.sh. A test that cannot run under the
# sanitizers carries the label no-sanitize, with the reason beside it in tests/CMakeLists.txt.
# Leaks inside Qt's and the system's own libraries are suppressed (scripts/lsan.supp); a
# leak, memory fault or undefined behaviour in KUV's code fails its test.
# Usage: bash scripts/sanitize.sh [extra ctest arguments, e.g. -R common_]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$ROOT/build-asan
LABELS=${KUV_SANITIZE_LABELS:-'^(common|upgrade|server|updater|client)$'}
EXCLUDED_LABELS='^(postgres|x11|no-sanitize)$'

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKUV_SANITIZE=ON >/dev/null
# The test executables of those areas, and the programs that some of their tests start.
cmake --build "$BUILD" -j"$(nproc)" --target kuv kuvupgrade kuvupdater client \
  kuv_tests_common kuv_tests_upgrade kuv_tests_server_core_db kuv_tests_server kuv_tests_updater \
  kuv_tests_client

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$BUILD"
# The PostgreSQL twins repeat the same code on another engine: one run of each is enough here.
ctest --output-on-failure -j2 -L "$LABELS" -LE "$EXCLUDED_LABELS" "$@"
