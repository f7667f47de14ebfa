#!/usr/bin/env bash
# A whole station on one machine, to try the lock as a customer would: an Xvfb display, the
# customer's session on it (the customer user, untrusted X clients, a fresh home from a
# skeleton, started anew whenever it ends, as a display manager's automatic log-in does) and
# the station program run as kuv-station the way kuv-station@N.service runs it (its session
# script, CAP_KILL, started again 2 s after it ends). As root; nothing outside the display's
# own state folder changes but the two users (made when missing) and /etc/at.deny and
# /etc/cron.deny (which get the customer user).
#
# usage: station-sandbox.sh [options] up
#        station-sandbox.sh [options] exec [--trusted] -- COMMAND...   as the customer, in the session
#        station-sandbox.sh [options] restart-station | env | down
#   --display N       the display :N (default 50)
#   --wm NAME         none (default), openbox or icewm: the customer session's window manager
#   --client PATH     the station program (default /usr/bin/client)
#   --server ADDR     the café server (default 127.0.0.1: a test's own socket, or kuv --headless)
#   --bind ADDR       the station's address (default 127.0.0.2)
#   --key-file FILE   the café key (default: one made for the sandbox, in its folder)
#   --customer NAME   the customer user (default kuv-customer)
#   --skeleton DIR    what each customer's home starts as (default: a small one of the sandbox)
#   --options TEXT    more options for the station program (default "--dry-run")
# exec --trusted runs the command as the customer with a copy of the display's own cookie,
# as every customer program had it before the session narrowed its authority (to compare);
# without it the command has the customer's untrusted authority only.
# "env" prints the state folder, the station's log and the trusted authority file.
# KUV_PORT_OFFSET in the environment moves the station's ports, as the tests' servers do.
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
SESSION_BIN="$HERE/../packaging/bin"
DISPLAY_NUMBER=50
WM=none
CLIENT=/usr/bin/client
SERVER=127.0.0.1
BIND=127.0.0.2
KEY_FILE=""
CUSTOMER=kuv-customer
SKELETON=""
OPTIONS="--dry-run"
STATION_USER=kuv-station
RESTART_SECONDS=2

die() { echo "station-sandbox: $*" >&2; exit 1; }
usage() { sed -n '10,25p' "$0" | sed 's/^# \{0,1\}//'; }

while [ $# -gt 0 ]; do
  case "$1" in
    --display) DISPLAY_NUMBER="$2"; shift 2 ;;
    --wm) WM="$2"; shift 2 ;;
    --client) CLIENT="$2"; shift 2 ;;
    --server) SERVER="$2"; shift 2 ;;
    --bind) BIND="$2"; shift 2 ;;
    --key-file) KEY_FILE="$2"; shift 2 ;;
    --customer) CUSTOMER="$2"; shift 2 ;;
    --skeleton) SKELETON="$2"; shift 2 ;;
    --options) OPTIONS="$2"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    -*) usage >&2; die "unknown option $1" ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { usage >&2; exit 2; }
ACTION="$1"
shift
case "$DISPLAY_NUMBER" in ''|*[!0-9]*) die "--display takes a number" ;; esac
case "$WM" in none|openbox|icewm) ;; *) die "--wm is none, openbox or icewm" ;; esac
case "$CUSTOMER" in ''|*[!a-z0-9_-]*|[!a-z_]*) die "not a user name: $CUSTOMER" ;; esac

DISPLAY_NAME=":$DISPLAY_NUMBER"
STATE="/run/kuv-sandbox/$DISPLAY_NUMBER"
SERVER_AUTH="$STATE/server.xauth"
CUSTOMER_AUTH="$STATE/customer/xauthority"
CUSTOMER_HOME="$STATE/home"
STATION_HOME="$STATE/station"
# The programs the two users run, copied where both can reach them (a checkout under /root
# is closed to them).
STATE_BIN="$STATE/bin"

need_root() { [ "$(id -u)" -eq 0 ] || die "runs as root (it makes users, mounts the customer's home)"; }
need_programs() {
  local missing=()
  for p in Xvfb xauth xprop xhost setpriv runuser mcookie mountpoint "$@"; do
    command -v "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] || die "missing programs: ${missing[*]} (scripts/install-deps.sh)"
}

ensure_users() {
  if ! getent passwd "$STATION_USER" >/dev/null; then
    # As the package's postinst makes it.
    useradd --system --user-group --home-dir /var/lib/kuv-client --no-create-home \
      --shell /usr/sbin/nologin --comment "KUV station program" "$STATION_USER"
  fi
  if ! getent passwd "$CUSTOMER" >/dev/null; then
    useradd --user-group --home-dir "/home/$CUSTOMER" --no-create-home --shell /bin/bash \
      --comment "KUV customer" "$CUSTOMER"
  fi
}

make_skeleton() {
  local skel="$STATE/skel"
  mkdir -p "$skel/Desktop" "$skel/Documents" "$skel/Downloads" "$skel/.config/chromium/Default"
  cp -a /etc/skel/. "$skel/" 2>/dev/null || true
  printf '%s\n' "Welcome to the café. Files you keep go with you on your own USB stick." >"$skel/Desktop/README.txt"
  printf '%s\n' '{"bookmark_bar": {"children": [{"name": "Café", "url": "http://127.0.0.1/"}]}}' \
    >"$skel/.config/chromium/Default/Bookmarks"
  echo "$skel"
}

# The customer's sessions, one after another, as a display manager's automatic log-in: each
# starts on a fresh home; whoever ends the last one (the station, between two customers)
# starts the next.
customer_sessions() {
  local number=0 uid gid
  uid="$(id -u "$CUSTOMER")"
  gid="$(id -g "$CUSTOMER")"
  local manager=""
  [ "$WM" = none ] || manager="$WM"
  while [ -e "$STATE/up" ]; do
    number=$((number + 1))
    bash "$SESSION_BIN/kuv-customer-home" "$CUSTOMER" "$CUSTOMER_HOME" "$SKELETON" 2>>"$STATE/sessions.log" || true
    # The display manager's cookie for the user: the session narrows it at once.
    install -o "$uid" -g "$gid" -m 0600 "$SERVER_AUTH" "$CUSTOMER_AUTH"
    echo "customer session $number starting $(date +%s%3N)" >>"$STATE/sessions.log"
    setpriv --reuid="$uid" --regid="$gid" --init-groups --reset-env \
      env DISPLAY="$DISPLAY_NAME" XAUTHORITY="$CUSTOMER_AUTH" HOME="$CUSTOMER_HOME" USER="$CUSTOMER" \
      LOGNAME="$CUSTOMER" SHELL=/bin/bash PATH=/usr/local/bin:/usr/bin:/bin KUV_WINDOW_MANAGER="$manager" \
      sh -c 'cd "$HOME" && exec "$0"' "$STATE_BIN/kuv-customer-session" \
      >>"$STATE/customer.log" 2>&1 &
    echo "$!" >"$STATE/customer-session.pid"
    wait "$!" || true
    echo "customer session $number ended $(date +%s%3N)" >>"$STATE/sessions.log"
    sleep 0.2
  done
}

# The station program as kuv-station@N.service runs it: its session script, the user
# kuv-station, CAP_KILL and nothing else, started again RESTART_SECONDS after it ends.
station_unit() {
  local number=0
  while [ -e "$STATE/up" ]; do
    number=$((number + 1))
    echo "station start $number $(date +%s%3N)" >>"$STATE/station-starts.log"
    setpriv --reuid="$STATION_USER" --regid="$STATION_USER" --init-groups \
      --inh-caps=-all,+kill --ambient-caps=-all,+kill --bounding-set=-all,+kill --reset-env \
      env DISPLAY="$DISPLAY_NAME" KUV_HOME="$STATION_HOME" HOME="$STATION_HOME" \
      KUV_CLIENT_DEFAULTS="$STATE/kuv-client.default" KUV_CLIENT_PROGRAM="$CLIENT" \
      INVOCATION_ID="sandbox-$DISPLAY_NUMBER-$number" PATH=/usr/bin:/bin QT_QPA_PLATFORM=xcb \
      DBUS_SESSION_BUS_ADDRESS=disabled: KUV_PORT_OFFSET="${KUV_PORT_OFFSET:-}" \
      sh "$STATE_BIN/kuv-client-session" >>"$STATE/station.log" 2>&1 &
    echo "$!" >"$STATE/station.pid"
    wait "$!" || true
    sleep "$RESTART_SECONDS"
  done
}

# Every sandbox's customer is the same user, whose programs each station ends at its lock:
# a sandbox left up by a run that was killed would end this one's customer programs.
take_down_others() {
  local state number
  for state in /run/kuv-sandbox/*/; do
    [ -e "${state}up" ] || continue
    number="$(basename "$state")"
    [ "$number" != "$DISPLAY_NUMBER" ] || continue
    echo "station-sandbox: display :$number was left up; taking it down" >&2
    bash "$0" --display "$number" down || true
  done
}

up() {
  need_root
  need_programs
  [ -x "$CLIENT" ] || die "no station program at $CLIENT (--client)"
  [ ! -e "$STATE/up" ] || die "display $DISPLAY_NAME is up already (down first)"
  take_down_others
  [ ! -e "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] || die "display $DISPLAY_NAME is taken"
  ensure_users
  rm -rf "$STATE"
  mkdir -p "$STATE/customer" "$STATION_HOME" "$CUSTOMER_HOME"
  chmod 0755 "$STATE"
  chown "$CUSTOMER:$CUSTOMER" "$STATE/customer"
  chown "$STATION_USER:$STATION_USER" "$STATION_HOME"
  chmod 0700 "$STATE/customer" "$STATION_HOME"
  mkdir -p "$STATE_BIN"
  install -m 0755 "$CLIENT" "$STATE_BIN/client"
  install -m 0755 "$SESSION_BIN/kuv-client-session" "$SESSION_BIN/kuv-customer-session" "$STATE_BIN/"
  CLIENT="$STATE_BIN/client"
  [ -n "$SKELETON" ] || SKELETON="$(make_skeleton)"
  if [ -z "$KEY_FILE" ]; then
    KEY_FILE="$STATION_HOME/station.key"
    head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$KEY_FILE"
  else
    install -m 0600 "$KEY_FILE" "$STATION_HOME/station.key"
    KEY_FILE="$STATION_HOME/station.key"
  fi
  chown "$STATION_USER:$STATION_USER" "$KEY_FILE"
  chmod 0600 "$KEY_FILE"
  # Between customers the station ends the programs and the whole session (the café's
  # choice on a real station; a dry run ends nothing unless it is set).
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' '[HKEY_LOCAL_MACHINE\SOFTWARE\Kuvalon\Client]' '"CloseProgramsAtLock"=dword:00000001' \
    '"CloseProgramsHoldingInput"=dword:00000001' >"$STATION_HOME/registry.reg"
  chown "$STATION_USER:$STATION_USER" "$STATION_HOME/registry.reg"
  cat >"$STATE/kuv-client.default" <<EOF
KUV_SERVER="$SERVER"
KUV_BIND="$BIND"
KUV_KEY_FILE="$KEY_FILE"
KUV_USE_UPDATER="no"
KUV_CUSTOMER_USER="$CUSTOMER"
KUV_CLIENT_OPTIONS="$OPTIONS"
EOF
  # The X server as a display manager starts it: root's cookie, no TCP.
  : >"$SERVER_AUTH"
  chmod 0600 "$SERVER_AUTH"
  xauth -q -f "$SERVER_AUTH" add "$DISPLAY_NAME" . "$(mcookie)"
  Xvfb "$DISPLAY_NAME" -auth "$SERVER_AUTH" -screen 0 1024x768x24 -nolisten tcp -noreset \
    >"$STATE/xvfb.log" 2>&1 &
  echo "$!" >"$STATE/xvfb.pid"
  local tries=0
  until XAUTHORITY="$SERVER_AUTH" xprop -display "$DISPLAY_NAME" -root >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || die "Xvfb did not start on $DISPLAY_NAME ($STATE/xvfb.log)"
    sleep 0.05
  done
  # As the package's display hook does: the station user's access, no cookie copied.
  DISPLAY="$DISPLAY_NAME" XAUTHORITY="$SERVER_AUTH" xhost "+si:localuser:$STATION_USER" >/dev/null
  touch "$STATE/up"
  # Each supervisor in a process group of its own, so that down ends it with its children.
  setsid bash "$0" --display "$DISPLAY_NUMBER" --wm "$WM" --customer "$CUSTOMER" \
    --skeleton "$SKELETON" customer-sessions </dev/null >/dev/null 2>&1 &
  echo "$!" >"$STATE/customer-sessions.pid"
  setsid bash "$0" --display "$DISPLAY_NUMBER" --client "$CLIENT" station-unit </dev/null >/dev/null 2>&1 &
  echo "$!" >"$STATE/station-unit.pid"
  echo "station-sandbox: display $DISPLAY_NAME up (window manager: $WM, customer: $CUSTOMER, station: $STATION_USER)"
  echo "station-sandbox: station log $STATE/station.log, customer sessions $STATE/sessions.log"
}

down() {
  need_root
  [ -d "$STATE" ] || return 0
  rm -f "$STATE/up"
  local pid
  for name in station-unit customer-sessions; do
    if [ -s "$STATE/$name.pid" ]; then
      pid="$(cat "$STATE/$name.pid")"
      kill -TERM -- "-$pid" 2>/dev/null || true
    fi
  done
  # The station program and the customer's session went with their supervisors' process
  # groups; what a customer's program took out of its group (setsid) goes by its user.
  for name in customer-session station; do
    if [ -s "$STATE/$name.pid" ]; then
      kill -KILL "$(cat "$STATE/$name.pid")" 2>/dev/null || true
    fi
  done
  for pid in $(pgrep -u "$CUSTOMER" || true); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "DISPLAY=$DISPLAY_NAME"; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  if [ -s "$STATE/xvfb.pid" ]; then
    pid="$(cat "$STATE/xvfb.pid")"
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  mountpoint -q "$CUSTOMER_HOME" && umount -l "$CUSTOMER_HOME"
  rm -rf "$STATE"
}

run_as_customer() {
  need_root
  [ -e "$STATE/up" ] || die "display $DISPLAY_NAME is not up"
  local trusted=0
  if [ "${1:-}" = --trusted ]; then trusted=1; shift; fi
  [ "${1:-}" = -- ] && shift
  [ $# -gt 0 ] || die "exec needs a command after --"
  local uid gid authority="$CUSTOMER_AUTH"
  uid="$(id -u "$CUSTOMER")"
  gid="$(id -g "$CUSTOMER")"
  if [ "$trusted" -eq 1 ]; then
    # A copy of the display's own cookie, as every program of a customer had it before
    # the session narrowed its authority.
    authority="$STATE/trusted-$$.xauth"
    install -o "$uid" -g "$gid" -m 0600 "$SERVER_AUTH" "$authority"
  fi
  # Wait for the session's untrusted authority: a command run meanwhile would get the
  # display manager's cookie, which no customer program ever sees.
  local tries=0
  until [ "$(tail -n 1 "$STATE/sessions.log" | cut -d' ' -f4)" = starting ] \
    && [ "$(grep -c 'untrusted X clients' "$STATE/customer.log" 2>/dev/null)" -ge "$(grep -c starting "$STATE/sessions.log")" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || die "the customer's session did not start ($STATE/customer.log)"
    sleep 0.05
  done
  exec setpriv --reuid="$uid" --regid="$gid" --init-groups --reset-env \
    env DISPLAY="$DISPLAY_NAME" XAUTHORITY="$authority" HOME="$CUSTOMER_HOME" USER="$CUSTOMER" \
    LOGNAME="$CUSTOMER" SHELL=/bin/bash PATH=/usr/local/bin:/usr/bin:/bin \
    sh -c 'cd "$HOME" && exec "$@"' sh "$@"
}

case "$ACTION" in
  up) up ;;
  down) down ;;
  exec) run_as_customer "$@" ;;
  restart-station)
    need_root
    [ -s "$STATE/station.pid" ] || die "display $DISPLAY_NAME has no station"
    pkill -KILL -P "$(cat "$STATE/station.pid")" 2>/dev/null || true
    kill -KILL "$(cat "$STATE/station.pid")" 2>/dev/null || true ;;
  env)
    echo "STATE=$STATE"
    echo "DISPLAY=$DISPLAY_NAME"
    echo "XAUTHORITY=$SERVER_AUTH"
    echo "STATION_LOG=$STATE/station.log" ;;
  customer-sessions) customer_sessions ;;
  station-unit) station_unit ;;
  *) usage >&2; exit 2 ;;
esac
