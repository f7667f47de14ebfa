#!/usr/bin/env bash
# scripts/station-setup.sh without --apply: it shows every setting a station needs and runs
# nothing that changes the machine. The commands it would use are replaced by stand-ins that
# record any call, so a dry run that ran one fails here. Never run with --apply.
# usage: station_setup_dry_test.sh SOURCE_DIR
set -euo pipefail
SCRIPT="$1/scripts/station-setup.sh"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/bin"
for command in systemctl sysctl adduser apt-get mv chmod; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\n' "$command" "$WORK" >"$WORK/bin/$command"
  chmod +x "$WORK/bin/$command"
done
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# expect_in OUTPUT LINE...: each LINE is a whole line of OUTPUT (leading blanks ignored).
expect_in() {
  local output="$1"; shift
  for line in "$@"; do
    sed 's/^ *//' <<<"$output" | grep -qxF -- "$line" || fail "missing line: $line"
  done
}

output="$(PATH="$WORK/bin:$PATH" bash "$SCRIPT" --user kiosk --wm icewm --server 10.0.0.1 --bind 10.0.0.21)" \
  || fail "dry run ended with status $?"
expect_in "$output" \
  'station-setup: dry run (nothing is changed; add --apply to do it)' \
  'would write /etc/X11/xorg.conf.d/50-kuv-station.conf (mode 0644):' \
  'Option "DontVTSwitch" "true"' \
  'Option "DontZap" "true"' \
  'kernel.sysrq = 0' \
  'would run: systemctl mask ctrl-alt-del.target' \
  'HandlePowerKey=ignore' 'HandleSuspendKey=ignore' 'HandleHibernateKey=ignore' \
  'autologin-user=kiosk' 'autologin-session=icewm-session' 'user-session=icewm-session' \
  'would run: systemctl enable --force lightdm.service' \
  'display-setup-script=/usr/lib/kuv/kuv-station-display' \
  'if (subject.user == "kuv-station" &&' \
  'KUV_SERVER="10.0.0.1"' 'KUV_BIND="10.0.0.21"' \
  'KUV_CUSTOMER_USER="kiosk"' 'session-setup-script=/usr/lib/kuv/kuv-customer-home' \
  'kernel.yama.ptrace_scope = 1' \
  'station-setup: dry run done; nothing was changed'
if grep -Eq '^(wrote|running:) ' <<<"$output"; then fail "the dry run changed something"; fi
[ ! -e "$WORK/called" ] || fail "the dry run ran: $(cat "$WORK/called")"

# Each "would run:" line, pasted into a shell, calls its command with the words meant: the
# stand-ins here write one word a line.
mkdir "$WORK/words"
for command in systemctl sysctl adduser apt-get; do
  printf '#!/bin/sh\nprintf "%%s\\n" "$0" "$@" >>"%s/pasted"\n' "$WORK" >"$WORK/words/$command"
  chmod +x "$WORK/words/$command"
done
while IFS= read -r line; do
  PATH="$WORK/words:$PATH" bash -c "${line#*would run: }" || fail "pasted, fails: $line"
done < <(sed -n 's/^ *would run: /would run: /p' <<<"$output")
if id kiosk >/dev/null 2>&1; then
  echo "user kiosk exists here: the pasted adduser line is not checked"
else
  grep -qxF "would run: adduser --disabled-password --gecos 'KUV station' kiosk" <<<"$output" \
    || fail "adduser line: $(grep 'adduser' <<<"$output")"
  expected="$(printf '%s\n' "$WORK/words/adduser" --disabled-password --gecos 'KUV station' kiosk)"
  [[ "$(cat "$WORK/pasted")" == *"$expected"* ]] || fail "the pasted adduser line gave: $(cat "$WORK/pasted")"
fi

default_output="$(PATH="$WORK/bin:$PATH" bash "$SCRIPT")"
expect_in "$default_output" 'autologin-user=station' 'user-session=openbox'
if grep -q 'KUV_SERVER=' <<<"$default_output"; then fail "addresses written without --server/--bind"; fi

# Refused input: nothing is printed as done and the status says so.
for arguments in "--user Root;rm" "--wm gnome" "--server cafe.example" "--bogus"; do
  # shellcheck disable=SC2086
  if PATH="$WORK/bin:$PATH" bash "$SCRIPT" $arguments >/dev/null 2>&1; then
    fail "accepted: $arguments"
  fi
done
[ ! -e "$WORK/called" ] || fail "a refused run ran: $(cat "$WORK/called")"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "station-setup dry run checked"
