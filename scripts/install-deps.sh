#!/usr/bin/env bash
# Installs the Debian 12 packages that KUV needs.
#   bash scripts/install-deps.sh          what building and running every test needs
#   bash scripts/install-deps.sh --run    only what building and running the programs needs
set -euo pipefail
RUN_PACKAGES=(
  cmake ninja-build g++ pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-odbc libqt6sql6-psql
  qt6-speech-dev qt6-speech-flite-plugin qt6-declarative-dev qt6-multimedia-dev
  libsodium-dev libssl-dev libqrencode-dev libxcb1-dev libxcb-ewmh-dev libxcb-keysyms1-dev libxcb-res0-dev
  sqlite3 xvfb xauth
)
TEST_PACKAGES=(
  libxcb-xtest0-dev libgtest-dev libgmock-dev libbenchmark-dev
  unixodbc-dev odbc-postgresql postgresql poppler-utils faketime zbar-tools nftables iproute2
  icewm openbox dbus python3-dbusmock
  dpkg-dev x11-utils xterm groff-base desktop-file-utils curl lintian
  x11-xserver-utils xdotool xclip at cron
  chromium chromium-driver nodejs npm
  clang libclang-rt-dev
)
PACKAGES=("${RUN_PACKAGES[@]}")
if [ "${1:-}" != "--run" ]; then
  PACKAGES+=("${TEST_PACKAGES[@]}")
fi
missing=()
for p in "${PACKAGES[@]}"; do
  # A nodejs that brings its own npm (and conflicts with Debian's) serves as well.
  [ "$p" = npm ] && command -v npm >/dev/null 2>&1 && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
