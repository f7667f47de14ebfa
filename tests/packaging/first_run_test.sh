#!/usr/bin/env bash
# The café run-server.sh makes on first use answers a browser on this machine: the set-up
# (packaging/bin/kuv-cafe-setup with the built kuvupgrade), the built server started on it
# without windows, the welcome lines it prints, and the administration page fetched from
# 127.0.0.1, as plain HTTP or through the redirect to HTTPS.
# usage: first_run_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD_DIR="$1"
BIN="$2/packaging/bin"
WORK="$(mktemp -d)"
server=""
cleanup() {
  [ -z "$server" ] || { kill -TERM "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; }
  rm -rf "$WORK"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
CAFE="$WORK/cafe"

"$BIN/kuv-cafe-setup" "$CAFE" "$BUILD_DIR/upgrade/kuvupgrade" >"$WORK/setup.log"
grep -qx 'ALLOWEDHOSTS=127\.0\.0\.1\(,[0-9.]*\)\{0,1\}' "$CAFE/var.ini" || fail "var.ini: $(cat "$CAFE/var.ini")"
machine="$("$BIN/kuv-machine-address")"
[ -z "$machine" ] || grep -qx "ALLOWEDHOSTS=127.0.0.1,$machine" "$CAFE/var.ini" || fail "ALLOWEDHOSTS lacks $machine"
grep -qx '"ServerIP"="0.0.0.0"' "$CAFE/registry.reg" || fail "registry.reg has no ServerIP 0.0.0.0"
grep -q '"CafeKey"=' "$CAFE/registry.reg" || fail "the set-up lost the café key"
password_line="$(grep -m1 '^admin password: ' "$CAFE/first-login.txt")" || fail "first-login.txt has no admin password"
[ "$(stat -c %a "$CAFE/first-login.txt")" = 600 ] || fail "first-login.txt is readable by others"
"$BIN/kuv-cafe-setup" "$CAFE" "$BUILD_DIR/upgrade/kuvupgrade" | grep -q 'left as they are' \
  || fail "a second set-up did not leave the café alone"
[ "$(grep -c '^ALLOWEDHOSTS=' "$CAFE/var.ini")" = 1 ] || fail "a second set-up changed var.ini"

source "$(dirname "$0")/serve_cafe.sh"
serve_cafe "$WORK" "$CAFE" "$BIN/kuv-welcome" "$BUILD_DIR/server/kuv" --headless --home "$CAFE" || exit 1
cat "$WORK/welcome.log"

admin_url="$(sed -n 's/^kuv: administration pages: //p' "$WORK/welcome.log")"
[[ "$admin_url" =~ ^https?://127\.0\.0\.1:$port/admin/$ ]] || fail "administration URL: '$admin_url'"
grep -qxE "kuv: API: https?://127\.0\.0\.1:$port/api/v1/" "$WORK/welcome.log" || fail "no API URL"
grep -qF "$password_line" "$WORK/welcome.log" || fail "the admin password line is not shown"
grep -q '^kuv: from another computer: add its address to ALLOWEDHOSTS' "$WORK/welcome.log" || fail "no hint for another computer"
grep -q "listens on 127.0.0.1${machine:+ and $machine} " "$WORK/welcome.log" || fail "addresses not named"

# Plain HTTP gives the page, or a redirect to the HTTPS URL printed above, which gives it.
http_answer="$(curl -s -o "$WORK/plain.html" -w '%{http_code} %{redirect_url}' "http://127.0.0.1:$port/admin/")" \
  || fail "curl http://127.0.0.1:$port/admin/ failed"
page="$WORK/plain.html"
case "$http_answer" in
  200*) [[ "$admin_url" == http://* ]] || fail "the page is served over HTTP, but $admin_url was printed" ;;
  30[1278]" https://"*)
    [ "${http_answer#* }" = "$admin_url" ] || fail "redirected to ${http_answer#* }, printed $admin_url"
    page="$WORK/tls.html"
    [ "$(curl -sk -o "$page" -w '%{http_code}' "$admin_url")" = 200 ] || fail "$admin_url gives no page" ;;
  *) fail "http://127.0.0.1:$port/admin/ answered '$http_answer'" ;;
esac
grep -qi '<html' "$page" || fail "no page at $admin_url"
if grep -q 'does not have access' "$page"; then fail "the browser on 127.0.0.1 was refused"; fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "the first run answers at $admin_url"
