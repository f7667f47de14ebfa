#!/usr/bin/env bash
# The web console's browser tests, as ctest runs them: Playwright (playwright-core from this
# folder's package-lock.json) drives Debian's chromium against kuv --headless on 127.0.0.1.
# KUV_BINARY_DIR names the build folder. Exit 77 (skipped) only when chromium is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
CHROMIUM="${CHROMIUM:-$(command -v chromium || true)}"
if [ -z "$CHROMIUM" ]; then
  echo "SKIPPED: chromium is not installed (Debian package chromium, see scripts/install-deps.sh);" \
       "the web console's browser tests did not run"
  exit 77
fi
export CHROMIUM
if [ ! -f "$here/node_modules/playwright-core/package.json" ]; then
  (cd "$here" && npm ci --no-audit --no-fund)
fi
exec node --test "$here"/*.test.mjs
