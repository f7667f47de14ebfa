#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
# Extra arguments go to ctest, e.g. `bash scripts/test.sh -LE slow` for the quick run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stagetimes.sh
bash scripts/install-deps.sh
stage "  build" bash scripts/build.sh
cd build
stage "  tests" ctest --output-on-failure -j2 "$@"
