# Sourced by the packaging tests: starts a server on a café folder with ports of its own (a
# taken offset is tried again) and waits, through kuv-welcome, until its web console answers.
#   serve_cafe WORK CAFE WELCOME COMMAND...   sets server (the pid) and port (the web port);
#                                             WORK/kuv.log and WORK/welcome.log keep the output
# The caller stops the server (kill -TERM "$server").
serve_cafe() {
  local work="$1" cafe="$2" welcome="$3" attempt
  shift 3
  server=""
  for attempt in 1 2 3 4 5; do
    export KUV_PORT_OFFSET=$((10000 + RANDOM % 20000))
    "$@" >"$work/kuv.log" 2>&1 &
    server=$!
    if KUV_WELCOME_WAIT=120 "$welcome" "$cafe" --pid "$server" >"$work/welcome.log" 2>&1; then
      port=$((5161 + KUV_PORT_OFFSET))
      return 0
    fi
    wait "$server" 2>/dev/null || true
    server=""
    grep -q 'cannot listen' "$work/kuv.log" || break
  done
  cat "$work/kuv.log" "$work/welcome.log" >&2
  return 1
}
