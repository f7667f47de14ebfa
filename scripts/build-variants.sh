#!/usr/bin/env bash
# Builds the programs two more ways, to show the tree builds so, and runs nothing:
#   build-without-optional  gcc, without Qt TextToSpeech and Multimedia (KUV_WITH_SPEECH=OFF,
#                           KUV_WITH_MULTIMEDIA=OFF): both modules are optional;
#   build-clang             clang++ (Debian's clang 14) with everything.
# Tests are not built (BUILD_TESTING=OFF): the test stages build and run them with gcc.
# Usage: bash scripts/build-variants.sh [without-optional|clang]...
set -euo pipefail
cd "$(dirname "$0")/.."
variants=("$@")
[ ${#variants[@]} -gt 0 ] || variants=(without-optional clang)
for variant in "${variants[@]}"; do
  case "$variant" in
    without-optional)
      cmake -S . -B build-without-optional -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
        -DKUV_WITH_SPEECH=OFF -DKUV_WITH_MULTIMEDIA=OFF >/dev/null ;;
    clang)
      CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBUILD_TESTING=OFF >/dev/null ;;
    *) echo "build-variants: unknown variant $variant (without-optional, clang)" >&2; exit 2 ;;
  esac
  cmake --build "build-$variant" -j"$(nproc)"
done
