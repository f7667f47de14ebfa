#!/usr/bin/env bash
# Configures and builds KUV into build/ with as many jobs as the machine has cores.
#   bash scripts/build.sh                 programs, tests and all
#   bash scripts/build.sh kuv kuvupgrade  only the named targets (and what they link)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  cmake --build build -j"$(nproc)" --target "$@"
else
  cmake --build build -j"$(nproc)"
fi
