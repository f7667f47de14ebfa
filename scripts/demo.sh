#!/usr/bin/env bash
# A demo café on this one machine: a fresh café database with five stations (PC01..PC05 on
# 127.0.0.2..127.0.0.6), a few members, rates and price-list rows; the server `kuv` and one
# `client --dry-run` per station, each station on an X server of its own (Xvfb). Everything
# stays on 127.0.0.0/8 and no station ever powers off, renames or re-clocks the machine
# (--dry-run). Ctrl-C (or the end of this script for any reason) ends them all.
#
# usage: scripts/demo.sh [--build DIR] [--dir DIR] [--offset N] [--keep] [--headless]
#   --build DIR   where kuv, client and kuvupgrade were built (default: ./build of the
#                 source tree, built first when neither it nor installed programs exist;
#                 else the installed programs on PATH are used)
#   --dir DIR     the demo's folder (default: a new folder under /tmp); must be empty or new
#   --offset N    added to every port (also taken from KUV_PORT_OFFSET; default 0)
#   --keep        leave the demo's folder in place at the end
#   --headless    run `kuv --headless` even when a display is set
# Environment: KUV_ADMIN_PASSWORD chooses the admin password (else one is generated).
set -euo pipefail

SOURCE_DIR="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="$SOURCE_DIR/build"
BUILD_GIVEN=""
DEMO_DIR=""
OFFSET="${KUV_PORT_OFFSET:-0}"
KEEP=0
HEADLESS=0

usage() { sed -n '8,16p' "$0" | sed 's/^# \{0,1\}//'; }

while [ $# -gt 0 ]; do
  case "$1" in
    --build) BUILD_DIR="$2"; BUILD_GIVEN=1; shift 2 ;;
    --dir) DEMO_DIR="$2"; shift 2 ;;
    --offset) OFFSET="$2"; shift 2 ;;
    --keep) KEEP=1; shift ;;
    --headless) HEADLESS=1; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "demo: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done
[ -d "$BUILD_DIR" ] && BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"
case "$OFFSET" in
  ''|*[!0-9]*) echo "demo: the port offset must be a whole number: $OFFSET" >&2; exit 2 ;;
esac

# On a fresh machine, one command: what is missing is installed and built first.
if [ -z "$BUILD_GIVEN" ] && [ ! -x "$BUILD_DIR/server/kuv" ] && ! command -v kuv >/dev/null 2>&1; then
  bash "$SOURCE_DIR/scripts/install-deps.sh" --run
  bash "$SOURCE_DIR/scripts/build.sh" kuv kuvupgrade client
fi

program() {
  if [ -x "$BUILD_DIR/$1" ]; then
    echo "$BUILD_DIR/$1"
  elif command -v "$(basename "$1")" >/dev/null 2>&1; then
    command -v "$(basename "$1")"
  else
    echo "demo: $(basename "$1") not found in $BUILD_DIR nor on PATH (build first: bash scripts/build.sh)" >&2
    exit 1
  fi
}
KUV="$(program server/kuv)"
CLIENT="$(program client/client)"
KUVUPGRADE="$(program upgrade/kuvupgrade)"
for tool in sqlite3 Xvfb; do
  command -v "$tool" >/dev/null || { echo "demo: $tool is missing (bash scripts/install-deps.sh)" >&2; exit 1; }
done

if [ -z "$DEMO_DIR" ]; then
  DEMO_DIR="$(mktemp -d /tmp/kuv-demo.XXXXXX)"
else
  mkdir -p "$DEMO_DIR"
  [ -z "$(ls -A "$DEMO_DIR")" ] || { echo "demo: $DEMO_DIR is not empty" >&2; exit 2; }
fi
DEMO_DIR="$(cd "$DEMO_DIR" && pwd)"
SERVER_HOME="$DEMO_DIR/server"
LOGS="$DEMO_DIR/logs"
mkdir -p "$SERVER_HOME" "$LOGS"

export KUV_PORT_OFFSET="$OFFSET"
unset KUV_HOME KUV_REGISTRY KUV_DEV_HOME
WEB_PORT=$((5161 + OFFSET))
SERVER_IP=127.0.0.1
STATIONS=(PC01:127.0.0.2 PC02:127.0.0.3 PC03:127.0.0.4 PC04:127.0.0.5 PC05:127.0.0.6)

PIDS=()
cleanup() {
  trap - EXIT INT TERM
  local pid
  for pid in "${PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "$KEEP" -eq 1 ]; then
    echo "demo: ended; its folder is kept: $DEMO_DIR"
  else
    rm -rf "$DEMO_DIR"
    echo "demo: ended"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- the café database ------------------------------------------------------------------

"$KUVUPGRADE" --create --home "$SERVER_HOME" | tee "$LOGS/kuvupgrade.log"
ADMIN_PASSWORD="${KUV_ADMIN_PASSWORD:-$(sed -n 's/^admin password: //p' "$LOGS/kuvupgrade.log")}"
DB="$SERVER_HOME/$(sed -n 's/^DATABASENAME=//p' "$SERVER_HOME/var.ini")"

# The web console answers browsers on this machine only.
echo "ALLOWEDHOSTS=$SERVER_IP" >>"$SERVER_HOME/var.ini"
# The server's sockets stay on the loopback, never on the machine's network address.
cat >"$SERVER_HOME/registry.reg" <<EOF
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\Software\\ZOPServer]
"ServerIP"="$SERVER_IP"
EOF
chmod 600 "$SERVER_HOME/registry.reg"

# A member's password is stored as the same kind of hash the server checks: the hash
# kuvupgrade makes for an administrator's password, made in a scratch folder.
password_hash() {
  local scratch
  scratch="$(mktemp -d "$DEMO_DIR/hash.XXXXXX")"
  KUV_ADMIN_PASSWORD="$1" "$KUVUPGRADE" --create --home "$scratch" >/dev/null
  sqlite3 "$scratch/kuv.db" "SELECT PASSWORD FROM USERS WHERE USERNAME = 'admin'"
  rm -rf "$scratch"
}

MEMBERS=("maria:maria123:120" "jose:jose123:60" "ana:ana123:30")
declare -A MEMBER_HASH
for member in "${MEMBERS[@]}"; do
  IFS=: read -r name password _ <<<"$member"
  MEMBER_HASH[$name]="$(password_hash "$password")"
  [ -n "${MEMBER_HASH[$name]}" ] || { echo "demo: no password hash for $name" >&2; exit 1; }
done
{
  echo "BEGIN;"
  for station in "${STATIONS[@]}"; do
    echo "INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) VALUES ('${station%%:*}', '${station#*:}', 0, 0, 0, '', 'STOP');"
  done
  for member in "${MEMBERS[@]}"; do
    IFS=: read -r name _ minutes <<<"$member"
    echo "INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) VALUES ('$name', '${MEMBER_HASH[$name]}', $minutes, $minutes);"
  done
  cat <<'EOF'
INSERT INTO RATES (DESCRIPT, RATE) VALUES ('Regular', 20), ('Student', 15), ('Gaming', 30);
INSERT INTO OTHERSDESC (DESCRIPT, UNITPRICE) VALUES
  ('Printing black and white', 2), ('Printing colour', 10), ('Scanning', 5),
  ('Bottled water', 15), ('CD burning', 25);
DELETE FROM INITVAR WHERE ID = 'RATEPERHR';
INSERT INTO INITVAR (ID, VAL) VALUES ('RATEPERHR', '20');
UPDATE INITVAR SET VAL = '5000' WHERE ID = 'TIMERINTERVAL';
COMMIT;
EOF
} | sqlite3 "$DB"

# --- the server -------------------------------------------------------------------------

SERVER_ARGS=(--home "$SERVER_HOME")
if [ "$HEADLESS" -eq 1 ] || [ -z "${DISPLAY:-}" ]; then
  SERVER_ARGS+=(--headless)
  CONSOLE="none (kuv --headless); its activity log: $LOGS/kuv.log"
else
  CONSOLE="on $DISPLAY: the tray icon \"KUV SERVER\" > Open Window (or the login window)"
fi
# A server with a display registers an autostart entry at its first start: in the demo's
# folder, not in the desktop's.
XDG_CONFIG_HOME="$DEMO_DIR/config" "$KUV" "${SERVER_ARGS[@]}" >"$LOGS/kuv.log" 2>&1 &
PIDS+=($!)

web_answers() { (exec 3<>"/dev/tcp/$SERVER_IP/$WEB_PORT") 2>/dev/null; }
for _ in $(seq 1 300); do
  web_answers && break
  kill -0 "${PIDS[0]}" 2>/dev/null || { echo "demo: kuv ended:" >&2; cat "$LOGS/kuv.log" >&2; exit 1; }
  sleep 0.1
done
web_answers || { echo "demo: the web console does not answer on port $WEB_PORT" >&2; exit 1; }

# --- the stations -----------------------------------------------------------------------

# An X server of the station's own, so its lock screen is a real full-screen window that
# holds keyboard and pointer without touching the desktop this script runs on.
start_xvfb() {
  local numberFile="$1"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numberFile" </dev/null >>"$LOGS/xvfb.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 1 100); do
    if [ -s "$numberFile" ]; then
      XVFB_DISPLAY=":$(head -n1 "$numberFile")"
      return 0
    fi
    sleep 0.1
  done
  echo "demo: Xvfb did not start (see $LOGS/xvfb.log)" >&2
  exit 1
}

declare -A STATION_DISPLAY
for station in "${STATIONS[@]}"; do
  pcno="${station%%:*}"
  address="${station#*:}"
  home="$DEMO_DIR/stations/$pcno"
  mkdir -p "$home"
  start_xvfb "$home/display"
  display="$XVFB_DISPLAY"
  STATION_DISPLAY[$pcno]="$display"
  # The dry run reads its lock-screen script from standard input: a named pipe, so one can
  # type at a station from another terminal.
  mkfifo "$home/input"
  env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb \
    "$CLIENT" --dry-run --home "$home" --bind "$address" --server "$SERVER_IP" \
    0<>"$home/input" >"$LOGS/$pcno.log" 2>&1 &
  PIDS+=($!)
done

cat <<EOF

KUV demo café is running (folder $DEMO_DIR)
  console:      $CONSOLE
  web console:  https://$SERVER_IP:$WEB_PORT/   (from this machine only)
  admin login:  admin / $ADMIN_PASSWORD
  members:      maria/maria123 (120 min), jose/jose123 (60 min), ana/ana123 (30 min)
  stations:
EOF
for station in "${STATIONS[@]}"; do
  pcno="${station%%:*}"
  printf '    %s  %-10s display %-5s log %s\n' "$pcno" "${station#*:}" "${STATION_DISPLAY[$pcno]}" "$LOGS/$pcno.log"
done
cat <<EOF
  work a station's lock screen (after the server allowed member login):
    echo 'type txtUsername maria' >$DEMO_DIR/stations/PC01/input
    echo 'type txtPassword maria123' >$DEMO_DIR/stations/PC01/input
    echo 'click cmdLogin' >$DEMO_DIR/stations/PC01/input
  picture of a station's screen (x11-apps):  xwd -root -display ${STATION_DISPLAY[PC01]} -out PC01.xwd
demo ready
Press Ctrl-C to end the demo.
EOF

# Ends when any of the programs ends (or at Ctrl-C); the EXIT trap ends the others.
set +e
wait -n "${PIDS[@]}"
echo "demo: a program of the demo ended; see $LOGS" >&2
exit 1
