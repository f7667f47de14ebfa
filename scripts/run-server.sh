#!/usr/bin/env bash
# Installs what is missing for running, builds the server and kuvupgrade (no test), makes a
# development café on first use and starts kuv; once the web console answers, prints where
# the café can be reached (addresses, the URLs of /admin/ and the API, the admin password)
# and how to reach it from another computer.
# The program folder is ./cafe unless KUV_HOME names another. A new café listens on every
# address of the machine (the loopback and its own address) and lets in browsers from both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --run
bash scripts/build.sh kuv kuvupgrade
HOME_DIR="${KUV_HOME:-$PWD/cafe}"
if [ ! -f "$HOME_DIR/var.ini" ]; then
  packaging/bin/kuv-cafe-setup "$HOME_DIR" ./build/upgrade/kuvupgrade
elif ! ls "$HOME_DIR"/*.db >/dev/null 2>&1; then
  ./build/upgrade/kuvupgrade --create --home "$HOME_DIR"
fi
options=(--home "$HOME_DIR")
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || options+=(--headless)
./build/server/kuv "${options[@]}" &
server=$!
# A script's background job ignores Ctrl-C: hand it on, and wait for the server to end.
trap 'kill -TERM "$server" 2>/dev/null || true' INT TERM
packaging/bin/kuv-welcome "$HOME_DIR" --pid "$server" || true
status=0
while kill -0 "$server" 2>/dev/null; do
  wait "$server" || status=$?
done
exit "$status"
