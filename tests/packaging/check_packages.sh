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
CONSOLE_DEB="$(deb_of kuv-console)"
CLIENT_DEB="$(deb_of kuv-client)"

expect_files "$KUV_DEB" usr/bin/kuv usr/bin/kuvupgrade \
  usr/lib/kuv/kuv-cafe-setup usr/lib/kuv/kuv-welcome usr/lib/kuv/kuv-machine-address \
  usr/lib/systemd/system/kuv.service \
  usr/share/man/man1/kuv.1.gz usr/share/man/man1/kuvupgrade.1.gz \
  usr/share/doc/kuv/copyright usr/share/doc/kuv/changelog.gz \
  usr/share/doc/kuv/admin-guide.md usr/share/doc/kuv/console-stations.png
expect_field "$KUV_DEB" Package '^kuv$'
expect_field "$KUV_DEB" Description '^Pay-per-time computer café system: server'
expect_field "$KUV_DEB" Maintainer '^[^<]+ <[^@>]+@[^>]+>$'
if grep -q 'localhost' <<<"$(dpkg-deb -f "$KUV_DEB" Maintainer)"; then fail "kuv: Maintainer on localhost"; fi
expect_field "$KUV_DEB" Depends 'adduser'
expect_field "$KUV_DEB" Depends 'libqt6sql6-sqlite'
expect_field "$KUV_DEB" Depends 'libqt6gui6'   # found by dpkg-shlibdeps
# The headless server carries and needs nothing of the console.
if dpkg-deb -c "$KUV_DEB" | grep -Eq 'kuvconsole|kuvupgradewindow|kuv\.desktop|/kuv-console$'; then
  fail "kuv carries the console"
fi
if dpkg-deb -f "$KUV_DEB" Depends Recommends | grep -Eq 'libqt6(widgets|printsupport|multimedia)6'; then
  fail "kuv depends on the console's libraries: $(dpkg-deb -f "$KUV_DEB" Depends Recommends)"
fi
expect_files "$CONSOLE_DEB" usr/lib/kuv/kuvconsole usr/lib/kuv/kuvupgradewindow usr/lib/kuv/kuv-console \
  usr/share/applications/kuv.desktop usr/share/doc/kuv-console/copyright usr/share/doc/kuv-console/changelog.gz
expect_field "$CONSOLE_DEB" Depends "^kuv \\(= $(dpkg-deb -f "$KUV_DEB" Version)\\)"
expect_field "$CONSOLE_DEB" Depends 'libqt6widgets6'
expect_field "$CONSOLE_DEB" Depends 'libqt6printsupport6'

# Installed alone on a fresh Debian (apt's simulation from an empty system), the server
# brings no widget library and no desktop. Recommends are left out, as the server's guide
# installs it: Debian's libqt6gui6 recommends the GTK platform theme, which only a desktop
# uses; the server's own recommended database plugins are asked for by name.
if command -v apt-get >/dev/null && [ -n "$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -print -quit 2>/dev/null)" ]; then
  : >"$OUT/empty-status"
  read -ra recommended <<<"$(dpkg-deb -f "$KUV_DEB" Recommends | tr -d ',')"
  apt-get install -s --no-install-recommends -o Dir::State::status="$OUT/empty-status" -o Debug::NoLocking=1 \
    "$KUV_DEB" "${recommended[@]}" >"$OUT/closure.log" 2>&1 \
    || { cat "$OUT/closure.log" >&2; fail "apt cannot install kuv alone"; }
  closure="$(awk '/^Inst /{print $2}' "$OUT/closure.log")"
  [ -n "$closure" ] || fail "apt's simulation installs nothing"
  desktop="$(grep -E '^(libqt6(widgets|printsupport|multimedia|opengl)6|libgtk-3-0|libgstreamer1\.0-0|libavcodec[0-9]+|libpulse0|qt6-gtk-platformtheme|qt6-qpa-plugins|xserver-xorg-core)$' <<<"$closure" || true)"
  [ -z "$desktop" ] || fail "installing kuv alone brings: $(tr '\n' ' ' <<<"$desktop")"
  echo "kuv alone on a fresh Debian: $(wc -l <<<"$closure") packages"
  # The console needs the server, and brings the widget library.
  apt-get install -s --no-install-recommends -o Dir::State::status="$OUT/empty-status" -o Debug::NoLocking=1 \
    "$KUV_DEB" "$CONSOLE_DEB" \
    >"$OUT/console-closure.log" 2>&1 || fail "apt cannot install kuv with kuv-console"
  grep -q '^Inst libqt6widgets6 ' "$OUT/console-closure.log" || fail "kuv-console brings no widget library"
else
  echo "no apt package lists here (apt-get update): the dependency closure is not checked"
fi
expect_field "$KUV_DEB" Depends 'libsodium'

client_files=(usr/bin/client usr/lib/kuv/kuv-client-session usr/lib/kuv/kuv-station-display
  usr/lib/kuv/kuv-customer-session usr/lib/kuv/kuv-customer-home etc/X11/Xsession.d/95kuv-customer-session
  etc/default/kuv-client usr/lib/systemd/system/kuv-station@.service
  usr/share/doc/kuv-client/station-setup.md usr/share/doc/kuv-client/examples/station-setup.sh
  etc/xdg/autostart/kuv-client.desktop usr/lib/systemd/user/kuv-client.service
  usr/share/man/man1/client.1.gz usr/share/man/man1/kuvupdater.1.gz
  usr/share/doc/kuv-client/copyright usr/share/doc/kuv-client/changelog.gz)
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
grep -q '/usr/lib/kuv/kuv-cafe-setup "$FOLDER"' "$OUT/kuv.control/postinst" || fail "kuv: postinst makes no café"
grep -q 'adduser --system' "$OUT/kuv.control/postinst" || fail "kuv: postinst makes no system user"
grep -qxF /etc/default/kuv-client "$OUT/client.control/conffiles" || fail "kuv-client: /etc/default/kuv-client is no conffile"
[ -x "$OUT/client.control/postinst" ] && sh -n "$OUT/client.control/postinst" || fail "kuv-client: postinst missing or invalid"
{ grep -q 'adduser --system' "$OUT/client.control/postinst" \
  && grep -q 'getent passwd kuv-station' "$OUT/client.control/postinst"; } || fail "kuv-client: postinst makes no station user"
grep -q 'chmod 0700 "$FOLDER"' "$OUT/client.control/postinst" || fail "kuv-client: the station's folder is open to others"
# adduser is given a home that exists, so it has nothing to warn about.
for control in kuv.control client.control; do
  made="$(grep -n 'mkdir -p "$FOLDER"' "$OUT/$control/postinst" | head -n1 | cut -d: -f1)"
  added="$(grep -n 'adduser --system' "$OUT/$control/postinst" | head -n1 | cut -d: -f1)"
  [ -n "$made" ] && [ "$made" -lt "$added" ] || fail "$control/postinst: adduser runs before the folder is made"
done
grep -q 'kuv --station-key' "$OUT/client.control/postinst" || fail "kuv-client: postinst does not say where the key comes from"
[ -x "$OUT/client.control/postrm" ] && sh -n "$OUT/client.control/postrm" || fail "kuv-client: postrm missing or invalid"
grep -q 'café key' "$OUT/client.control/postrm" || fail "kuv-client: postrm keeps the key without a word"
if grep -Eq 'rm[[:space:]]+-[a-z]*r[a-z]*[[:space:]]+("?\$FOLDER|/var/lib/kuv-client)' \
  <(grep -v '^ *#\|echo' "$OUT/client.control/postrm"); then
  fail "kuv-client: postrm deletes the station's folder"
fi

# The maintainer scripts leave units to deb-systemd-helper and deb-systemd-invoke.
for script in "$OUT"/kuv.control/post* "$OUT"/kuv.control/prerm "$OUT"/client.control/post*; do
  if grep -v '^ *#' "$script" | grep 'systemctl' | grep -qv 'systemctl --system daemon-reload'; then
    fail "$(basename "$(dirname "$script")")/$(basename "$script") calls systemctl for more than a reload"
  fi
done
grep -q 'deb-systemd-helper enable kuv.service' "$OUT/kuv.control/postinst" || fail "kuv: postinst does not enable kuv.service"
grep -q 'deb-systemd-invoke stop kuv.service' "$OUT/kuv.control/prerm" || fail "kuv: prerm does not stop kuv.service"

# The unit runs the headless server as its own user on /var/lib/kuv.
mkdir -p "$OUT/kuv.root"
dpkg-deb -x "$KUV_DEB" "$OUT/kuv.root"
unit="$OUT/kuv.root/usr/lib/systemd/system/kuv.service"
grep -qx 'User=kuv' "$unit" || fail "kuv.service: not run as user kuv"
grep -qx 'RuntimeDirectoryMode=0700' "$unit" || fail "kuv.service: /run/kuv is open to others"
grep -qx 'ExecStart=/usr/bin/kuv --headless --home /var/lib/kuv' "$unit" || fail "kuv.service: ExecStart"
mkdir -p "$OUT/console.root"
dpkg-deb -x "$CONSOLE_DEB" "$OUT/console.root"
sh -n "$OUT/console.root/usr/lib/kuv/kuv-console" || fail "kuv-console is not valid sh"
for script in kuv-cafe-setup kuv-machine-address; do
  sh -n "$OUT/kuv.root/usr/lib/kuv/$script" || fail "$script is not valid sh"
done
bash -n "$OUT/kuv.root/usr/lib/kuv/kuv-welcome" || fail "kuv-welcome is not valid bash"
grep -qx 'ExecStartPost=-/usr/lib/kuv/kuv-welcome /var/lib/kuv' "$unit" || fail "kuv.service: the journal is not told where the café answers"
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
  'Restart=always' 'RestartPreventExitStatus=78' 'AmbientCapabilities=CAP_KILL' \
  'Environment=XDG_RUNTIME_DIR=/run/kuv-station-%i' 'RuntimeDirectory=kuv-station-%i' \
  'RuntimeDirectoryMode=0700' 'PrivateTmp=yes' 'BindReadOnlyPaths=-/tmp/.X11-unix'; do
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
  desktop-file-validate "$OUT/console.root/usr/share/applications/kuv.desktop" || fail "kuv.desktop"
  desktop-file-validate "$OUT/client.root/etc/xdg/autostart/kuv-client.desktop" || fail "kuv-client.desktop"
fi
# The man pages render without warnings.
for page in "$OUT"/kuv.root/usr/share/man/man1/*.1.gz "$OUT"/client.root/usr/share/man/man1/*.1.gz; do
  warnings="$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# Debian's own checks: not one error or warning.
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$KUV_DEB" "$CONSOLE_DEB" "$CLIENT_DEB" >"$OUT/lintian.log" 2>&1 || true
  if grep -E '^[EW]: ' "$OUT/lintian.log" >&2; then fail "lintian reports errors or warnings (above)"; fi
else
  fail "lintian is not installed (bash scripts/install-deps.sh installs it)"
fi

# The programs are stripped, position-independent, fortified, with relocations read-only and
# bound at start; their debug information is in the -dbgsym packages, found by build id.
programs=(kuv.root/usr/bin/kuv kuv.root/usr/bin/kuvupgrade console.root/usr/lib/kuv/kuvconsole
  console.root/usr/lib/kuv/kuvupgradewindow client.root/usr/bin/client)
for program in "${programs[@]}"; do
  path="$OUT/$program"
  name="$(basename "$path")"
  headers="$(readelf -W -S -l -d "$path")"
  if grep -q '\.debug_info' <<<"$headers"; then fail "$name is not stripped"; fi
  grep -Eq 'Type:[[:space:]]+DYN' <(readelf -h "$path") || fail "$name is not position-independent"
  grep -q 'GNU_RELRO' <<<"$headers" || fail "$name has no read-only relocations"
  grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$headers" || fail "$name does not bind at start"
  grep -Eq '__[a-z]+_chk' <(readelf -W --dyn-syms "$path") || fail "$name calls no fortified function"
done
for package in kuv kuv-console kuv-client; do
  dbgsym="$(find "$OUT" -maxdepth 1 -name "${package}-dbgsym_*.ddeb" -o -maxdepth 1 -name "${package}-dbgsym_*.deb" | head -n1)"
  [ -n "$dbgsym" ] || { fail "no ${package}-dbgsym package"; continue; }
  dpkg-deb -c "$dbgsym" >"$OUT/$package-dbgsym.list"
  grep -q '/usr/lib/debug/\.build-id/.*\.debug$' "$OUT/$package-dbgsym.list" || fail "$(basename "$dbgsym") holds no debug information"
done
build_id="$(readelf -n "$OUT/kuv.root/usr/bin/kuv" | sed -n 's/.*Build ID: //p')"
grep -q "/usr/lib/debug/\.build-id/${build_id:0:2}/${build_id:2}\.debug$" "$OUT/kuv-dbgsym.list" \
  || fail "kuv's debug information is not found by its build id ($build_id)"

# The server as its unit starts it: the unit's environment and command line, the package's
# files where it puts them, and a café of the package's own making in place of /var/lib/kuv.
source "$(dirname "$0")/serve_cafe.sh"
cafe="$OUT/var/lib/kuv"
runtime="$OUT/run/kuv"
mkdir -p "$runtime" && chmod 0700 "$runtime"
"$OUT/kuv.root/usr/lib/kuv/kuv-cafe-setup" "$cafe" "$OUT/kuv.root/usr/bin/kuvupgrade" >/dev/null \
  || fail "the packaged kuv-cafe-setup made no café"
unit_environment=()
while IFS= read -r line; do
  unit_environment+=("$(sed "s|/run/kuv|$runtime|" <<<"${line#Environment=}")")
done < <(grep '^Environment=' "$unit")
read -ra unit_command <<<"$(sed -n 's/^ExecStart=//p' "$unit" | sed "s|/var/lib/kuv|$cafe|g")"
unit_command[0]="$OUT/kuv.root${unit_command[0]}"
if serve_cafe "$OUT" "$cafe" "$OUT/kuv.root/usr/lib/kuv/kuv-welcome" \
    bash -c 'exec env -i PATH=/usr/bin:/bin KUV_PORT_OFFSET="$KUV_PORT_OFFSET" "$@"' unit \
      "${unit_environment[@]}" "${unit_command[@]}"; then
  grep -q "^kuv: started in $cafe\$" "$OUT/kuv.log" || fail "the packaged server did not say it started"
  grep -q "^kuv: administration pages: https\?://127.0.0.1:$port/admin/\$" "$OUT/welcome.log" \
    || fail "the packaged kuv-welcome says: $(cat "$OUT/welcome.log")"
  answer="$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/admin/")" || true
  [[ "$answer" =~ ^(200|30[1278])$ ]] || fail "the packaged server answers /admin/ with '$answer'"
  if grep -q 'wrong permissions on runtime directory' "$OUT/kuv.log"; then fail "the runtime folder's mode is refused"; fi
  kill -TERM "$server"
  status=0
  wait "$server" || status=$?
  [ "$status" -eq 0 ] || fail "the packaged server ended with $status on SIGTERM"
else
  fail "the packaged server does not start as its unit would"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "packages checked: $(basename "$KUV_DEB") $(basename "$CONSOLE_DEB") $(basename "$CLIENT_DEB")"
