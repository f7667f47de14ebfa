#!/usr/bin/env bash
# Sets up a café station's Debian 12 machine for what the lock screen's grabs cannot block:
# the X server's own keys (Ctrl-Alt-F1.. and Ctrl-Alt-Backspace), the SysRq keys,
# Ctrl-Alt-Del, the power keys, and a desktop session that is X11 (not Wayland) with a light
# window manager, logged in automatically as the station user, which starts the station
# program (package kuv-client).
#
# Without --apply it only prints what it would write and run; nothing is changed.
#
# usage: station-setup.sh [--apply] [--user NAME] [--wm openbox|icewm] [--server ADDR]
#                         [--bind ADDR]
#   --apply        make the changes (as root); takes effect at the next start of the machine
#   --user NAME    the station user that is logged in automatically (default: station)
#   --wm NAME      the window manager of its session: openbox (default) or icewm
#   --server ADDR  the café server's numeric address, written to /etc/default/kuv-client
#   --bind ADDR    this station's own numeric address, written to /etc/default/kuv-client
set -euo pipefail

APPLY=0
STATION_USER=station
WM=openbox
SERVER=""
BIND=""

usage() { sed -n '10,16p' "$0" | sed 's/^# \{0,1\}//'; }

while [ $# -gt 0 ]; do
  case "$1" in
    --apply) APPLY=1; shift ;;
    --user) STATION_USER="$2"; shift 2 ;;
    --wm) WM="$2"; shift 2 ;;
    --server) SERVER="$2"; shift 2 ;;
    --bind) BIND="$2"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "station-setup: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done

case "$STATION_USER" in
  ''|*[!a-z0-9_-]*|[!a-z_]*) echo "station-setup: not a user name: $STATION_USER" >&2; exit 2 ;;
esac
case "$WM" in
  openbox) SESSION=openbox ;;
  icewm) SESSION=icewm-session ;;
  *) echo "station-setup: --wm must be openbox or icewm" >&2; exit 2 ;;
esac
numeric_address() { [[ "$1" =~ ^([0-9]{1,3}\.){3}[0-9]{1,3}$ ]]; }
for address in "$SERVER" "$BIND"; do
  [ -z "$address" ] || numeric_address "$address" \
    || { echo "station-setup: addresses are numeric: $address" >&2; exit 2; }
done
if [ "$APPLY" -eq 1 ] && [ "$(id -u)" -ne 0 ]; then
  echo "station-setup: --apply needs root" >&2
  exit 1
fi

step=0
section() {
  step=$((step + 1))
  echo
  echo "== $step. $1"
}

# write_file PATH MODE: the file's content comes on standard input.
write_file() {
  local path="$1" mode="$2" content
  content="$(cat)"
  if [ "$APPLY" -eq 1 ]; then
    mkdir -p "$(dirname "$path")"
    printf '%s\n' "$content" >"$path.kuv-new"
    chmod "$mode" "$path.kuv-new"
    mv "$path.kuv-new" "$path"
    echo "wrote $path"
  else
    echo "would write $path (mode $mode):"
    printf '%s\n' "$content" | sed 's/^/    /'
  fi
}

# The words of a command as a shell reads them back: a word with anything but plain
# characters in single quotes, so a line shown here can be pasted as it is.
shell_words() {
  local word shown=()
  for word in "$@"; do
    if [[ "$word" =~ ^[A-Za-z0-9_./=:@%+,-]+$ ]]; then
      shown+=("$word")
    else
      shown+=("'${word//\'/\'\\\'\'}'")
    fi
  done
  echo "${shown[*]}"
}

# run COMMAND...: one command, shown as it would be typed.
run() {
  if [ "$APPLY" -eq 1 ]; then
    echo "running: $(shell_words "$@")"
    "$@"
  else
    echo "would run: $(shell_words "$@")"
  fi
}

if [ "$APPLY" -eq 1 ]; then
  echo "station-setup: changing this machine for station user $STATION_USER"
else
  echo "station-setup: dry run (nothing is changed; add --apply to do it)"
fi

section "X server: no switching to text consoles (Ctrl-Alt-F1..), no Ctrl-Alt-Backspace"
write_file /etc/X11/xorg.conf.d/50-kuv-station.conf 0644 <<'EOF'
# KUV station: keys the X server handles itself, before any program's grab.
Section "ServerFlags"
    Option "DontVTSwitch" "true"
    Option "DontZap" "true"
EndSection
EOF

section "Kernel: the SysRq keys off"
write_file /etc/sysctl.d/50-kuv-station.conf 0644 <<'EOF'
# KUV station: Alt-SysRq combinations do nothing.
kernel.sysrq = 0
# A customer's program may not trace the session's window manager (a trusted X client of
# the same user) to use its connection.
kernel.yama.ptrace_scope = 1
EOF
run sysctl --load=/etc/sysctl.d/50-kuv-station.conf

section "systemd: Ctrl-Alt-Del does not restart the machine"
run systemctl mask ctrl-alt-del.target

section "logind: the power, suspend, hibernate and reboot keys are ignored"
write_file /etc/systemd/logind.conf.d/50-kuv-station.conf 0644 <<'EOF'
# KUV station: a customer cannot end the machine with its keys; the café server powers
# stations off and restarts them through its commands (logind PowerOff and Reboot).
[Login]
HandlePowerKey=ignore
HandlePowerKeyLongPress=ignore
HandleSuspendKey=ignore
HandleHibernateKey=ignore
HandleRebootKey=ignore
EOF

section "The station user $STATION_USER"
if id "$STATION_USER" >/dev/null 2>&1; then
  echo "user $STATION_USER exists"
else
  run adduser --disabled-password --gecos "KUV station" "$STATION_USER"
fi

section "Display manager: LightDM (X11 sessions only) logs $STATION_USER in to $WM"
missing=()
for package in lightdm "$WM" kuv-client; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "missing packages: ${missing[*]} (kuv-client: apt install ./kuv-client_*.deb)"
  apt_packages=()
  for package in "${missing[@]}"; do
    [ "$package" = kuv-client ] || apt_packages+=("$package")
  done
  if [ "${#apt_packages[@]}" -gt 0 ]; then
    run env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${apt_packages[@]}"
  fi
fi
write_file /etc/lightdm/lightdm.conf.d/50-kuv-station.conf 0644 <<EOF
# KUV station: the station user's X11 session starts at once, without a greeter.
[Seat:*]
autologin-user=$STATION_USER
autologin-user-timeout=0
autologin-session=$SESSION
user-session=$SESSION
# The station program runs as its own user kuv-station, started for the display here.
display-setup-script=/usr/lib/kuv/kuv-station-display
# Every customer's session starts on a fresh home from /etc/kuv-client/skel; the X cookie
# is kept outside the home.
session-setup-script=/usr/lib/kuv/kuv-customer-home
user-authority-in-system-dir=true
EOF
write_file /etc/X11/default-display-manager 0644 <<'EOF'
/usr/sbin/lightdm
EOF
run systemctl enable --force lightdm.service

section "polkit: the station program (user kuv-station) may set the computer name and the clock (server commands)"
write_file /etc/polkit-1/rules.d/50-kuv-station.rules 0644 <<EOF
// KUV station: the station program carries out the server's COMPUTERNAME, SETDATE and
// SETTIME through systemd-hostnamed and systemd-timedated.
polkit.addRule(function(action, subject) {
    if (subject.user == "kuv-station" &&
        (action.id == "org.freedesktop.hostname1.set-static-hostname" ||
         action.id == "org.freedesktop.timedate1.set-time"))
        return polkit.Result.YES;
});
EOF

if [ -n "$SERVER$BIND" ]; then
  section "The station program's addresses"
  write_file /etc/default/kuv-client 0644 <<EOF
# Settings of the KUV station program, read by /usr/lib/kuv/kuv-client-session at log-on.
KUV_SERVER="$SERVER"
KUV_BIND="$BIND"
KUV_KEY_FILE="/var/lib/kuv-client/station.key"
KUV_USE_UPDATER="no"
# Between two customers every process of this user ends.
KUV_CUSTOMER_USER="$STATION_USER"
KUV_CLIENT_OPTIONS=""
EOF
  echo "next: copy the café key (kuv --station-key on the server) to /var/lib/kuv-client/station.key,"
  echo "      owned by kuv-station, mode 0600"
fi

echo
if [ "$APPLY" -eq 1 ]; then
  echo "station-setup: done; the X server, logind and LightDM settings apply from the next start of the machine"
else
  echo "station-setup: dry run done; nothing was changed"
fi
