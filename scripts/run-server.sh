#!/usr/bin/env bash
# Installs what is missing for running, builds the server and kuvupgrade (no test), creates a café database on first use, and starts kuv.
# The program folder is ./cafe unless KUV_HOME names another.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --run
bash scripts/build.sh kuv kuvupgrade
HOME_DIR="${KUV_HOME:-$PWD/cafe}"
mkdir -p "$HOME_DIR"
if [ ! -f "$HOME_DIR/var.ini" ] || ! ls "$HOME_DIR"/*.db >/dev/null 2>&1; then
  ./build/upgrade/kuvupgrade --create --home "$HOME_DIR"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/server/kuv --home "$HOME_DIR"
else
  exec ./build/server/kuv --home "$HOME_DIR" --headless
fi
