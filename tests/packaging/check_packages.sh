#!/usr/bin/env bash
# Builds the Debian packages from a built tree (cpack -G DEB) and checks them without
# installing them: each package's files, its control data and its maintainer scripts.
# usage: check_packages.sh BUILD_DIR
set -euo pipefail
BUILD_DIR="$1"
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# gzip keeps the test quick; the release packages use xz.
(cd "$BUILD_DIR" && cpack -G DEB -B "$OUT" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$OUT/cpack.log" 2>&1) \
  || { cat "$OUT/cpack.log" >&2; exit 1; }

deb_of() {
  local found
  found="$(find "$OUT" -maxdepth 1 -name "$1_*.deb" | head -n1)"
  [ -n "$found" ] || { fail "no package $1 (have: $(ls "$OUT"))"; return 1; }
  echo "$found"
}

# expect_files DEB PATH...: every PATH is in the package.
expect_files() {
  local deb="$1"; shift
  local listing
  listing="$(dpkg-deb -c "$deb" | awk '{print $NF}')"
  for path in "$@"; do
    grep -qxF "./$path" <<<"$listing" || fail "$(basename "$deb") lacks $path"
  done
}

# expect_field DEB FIELD REGEX: the control field matches.
expect_field() {
  local value
  value="$(dpkg-deb -f "$1" "$2")"
  grep -Eq "$3" <<<"$value" || fail "$(basename "$1"): $2 is '$value', expected /$3/"
}

KUV_DEB="$(deb_of kuv)"
CLIENT_DEB="$(deb_of kuv-client)"

expect_files "$KUV_DEB" usr/bin/kuv usr/bin/kuvupgrade usr/lib/kuv/kuv-console usr/lib/kuv/kuvconsole \
  usr/lib/systemd/system/kuv.service usr/share/applications/kuv.desktop \
  usr/share/man/man1/kuv.1 usr/share/man/man1/kuvupgrade.1 \
  usr/share/doc/kuv/admin-guide.md usr/share/doc/kuv/console-stations.png
expect_field "$KUV_DEB" Package '^kuv$'
expect_field "$KUV_DEB" Description '^Pay-per-time computer café system: server'
expect_field "$KUV_DEB" Depends 'adduser'
expect_field "$KUV_DEB" Depends 'libqt6sql6-sqlite'
expect_field "$KUV_DEB" Depends 'libqt6widgets6'   # found by dpkg-shlibdeps
expect_field "$KUV_DEB" Depends 'libsodium'

client_files=(usr/bin/client usr/lib/kuv/kuv-client-session usr/lib/kuv/kuv-station-display
  usr/lib/kuv/kuv-customer-session usr/lib/kuv/kuv-customer-home etc/X11/Xsession.d/95kuv-customer-session
  etc/default/kuv-client usr/lib/systemd/system/kuv-station@.service
  usr/share/doc/kuv-client/station-setup.md usr/share/doc/kuv-client/examples/station-setup.sh
  etc/xdg/autostart/kuv-client.desktop usr/lib/systemd/user/kuv-client.service
  usr/share/man/man1/client.1 usr/share/man/man1/kuvupdater.1)
[ -x "$BUILD_DIR/updater/kuvupdater" ] && client_files+=(usr/bin/kuvupdater)
expect_files "$CLIENT_DEB" "${client_files[@]}"
expect_field "$CLIENT_DEB" Package '^kuv-client$'
expect_field "$CLIENT_DEB" Depends 'libqt6gui6'
expect_field "$CLIENT_DEB" Depends 'x11-xserver-utils'
if dpkg-deb -c "$CLIENT_DEB" | grep -q '/usr/bin/kuv$'; then fail "kuv-client carries the server"; fi

# Maintainer scripts: present, executable, valid sh; the café database is never removed.
mkdir -p "$OUT/kuv.control" "$OUT/client.control"
dpkg-deb -e "$KUV_DEB" "$OUT/kuv.control"
dpkg-deb -e "$CLIENT_DEB" "$OUT/client.control"
for script in postinst prerm postrm; do
  file="$OUT/kuv.control/$script"
  [ -x "$file" ] || { fail "kuv: $script missing or not executable"; continue; }
  sh -n "$file" || fail "kuv: $script is not valid sh"
done
if grep -Eq 'rm[[:space:]]+(-[a-zA-Z]+[[:space:]]+)*[^#]*/var/lib/kuv' "$OUT/kuv.control/postrm" "$OUT/kuv.control/prerm"; then
  fail "kuv: a removal script deletes /var/lib/kuv"
fi
grep -q 'kuvupgrade --create' "$OUT/kuv.control/postinst" || fail "kuv: postinst makes no café database"
grep -q 'adduser --system' "$OUT/kuv.control/postinst" || fail "kuv: postinst makes no system user"
grep -qxF /etc/default/kuv-client "$OUT/client.control/conffiles" || fail "kuv-client: /etc/default/kuv-client is no conffile"
[ -x "$OUT/client.control/postinst" ] && sh -n "$OUT/client.control/postinst" || fail "kuv-client: postinst missing or invalid"
{ grep -q 'adduser --system' "$OUT/client.control/postinst" \
  && grep -q 'getent passwd kuv-station' "$OUT/client.control/postinst"; } || fail "kuv-client: postinst makes no station user"
grep -q 'chmod 0700 "$FOLDER"' "$OUT/client.control/postinst" || fail "kuv-client: the station's folder is open to others"

# The unit runs the headless server as its own user on /var/lib/kuv.
mkdir -p "$OUT/kuv.root"
dpkg-deb -x "$KUV_DEB" "$OUT/kuv.root"
unit="$OUT/kuv.root/usr/lib/systemd/system/kuv.service"
grep -qx 'User=kuv' "$unit" || fail "kuv.service: not run as user kuv"
grep -qx 'ExecStart=/usr/bin/kuv --headless --home /var/lib/kuv' "$unit" || fail "kuv.service: ExecStart"
for script in "$OUT/kuv.root/usr/lib/kuv/kuv-console"; do sh -n "$script" || fail "$script is not valid sh"; done
mkdir -p "$OUT/client.root"
dpkg-deb -x "$CLIENT_DEB" "$OUT/client.root"
sh -n "$OUT/client.root/usr/lib/kuv/kuv-client-session" || fail "kuv-client-session is not valid sh"
# Every start of the station goes through the user unit, which starts it again when it ends.
client_unit="$OUT/client.root/usr/lib/systemd/user/kuv-client.service"
grep -qx 'Restart=always' "$client_unit" || fail "kuv-client.service: not Restart=always"
grep -qx 'StartLimitIntervalSec=0' "$client_unit" || fail "kuv-client.service: gives up restarting"
grep -qx 'ExecStart=/usr/lib/kuv/kuv-client-session' "$client_unit" || fail "kuv-client.service: ExecStart"
grep -qx 'Exec=/usr/lib/kuv/kuv-client-session' "$OUT/client.root/etc/xdg/autostart/kuv-client.desktop" \
  || fail "kuv-client.desktop: Exec"
grep -q 'systemctl --user start kuv-client.service' "$OUT/client.root/usr/lib/kuv/kuv-client-session" \
  || fail "kuv-client-session: the autostart does not start the unit"
# The station's own user runs it for a display; the customer's programs cannot signal it.
station_unit="$OUT/client.root/usr/lib/systemd/system/kuv-station@.service"
for line in 'User=kuv-station' 'Environment=DISPLAY=:%i' 'Environment=KUV_HOME=/var/lib/kuv-client' \
  'Restart=always' 'RestartPreventExitStatus=78' 'AmbientCapabilities=CAP_KILL'; do
  grep -qxF "$line" "$station_unit" || fail "kuv-station@.service: no $line"
done
sh -n "$OUT/client.root/usr/lib/kuv/kuv-station-display" || fail "kuv-station-display is not valid sh"
for script in usr/lib/kuv/kuv-customer-session usr/lib/kuv/kuv-customer-home etc/X11/Xsession.d/95kuv-customer-session; do
  sh -n "$OUT/client.root/$script" || fail "$script is not valid sh"
done
# Without a server address or a readable key the station does not start, and says why.
session="$OUT/client.root/usr/lib/kuv/kuv-client-session"
defaults="$OUT/kuv-client.defaults"
expect_refusal() { # DEFAULTS-LINE MESSAGE
  printf '%s\n' "$1" >"$defaults"
  local status=0 message
  message="$(env -i PATH="$PATH" HOME="$OUT" KUV_SUPERVISED=test KUV_CLIENT_DEFAULTS="$defaults" \
    sh "$session" 2>&1)" || status=$?
  [ "$status" -eq 78 ] || fail "kuv-client-session with '$1': exit $status, expected 78"
  grep -q "$2" <<<"$message" || fail "kuv-client-session with '$1' says: $message"
}
expect_refusal 'KUV_SERVER=""' 'KUV_SERVER is not set'
expect_refusal 'KUV_SERVER="10.0.0.1"; KUV_KEY_FILE="/nonexistent/station.key"' 'cannot be read; the station will not start unsigned'
grep -qx 'KUV_KEY_FILE="/var/lib/kuv-client/station.key"' "$OUT/client.root/etc/default/kuv-client" \
  || fail "/etc/default/kuv-client: no KUV_KEY_FILE"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$OUT/kuv.root/usr/share/applications/kuv.desktop" || fail "kuv.desktop"
  desktop-file-validate "$OUT/client.root/etc/xdg/autostart/kuv-client.desktop" || fail "kuv-client.desktop"
fi
# The man pages render without warnings.
for page in "$OUT"/kuv.root/usr/share/man/man1/*.1 "$OUT"/client.root/usr/share/man/man1/*.1; do
  warnings="$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1)"
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "packages checked: $(basename "$KUV_DEB") $(basename "$CLIENT_DEB")"
