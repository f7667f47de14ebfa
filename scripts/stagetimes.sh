# Sourced by the CI and test scripts: `stage NAME COMMAND...` runs a command and notes how
# long it took; `print_stage_times` prints every stage noted so far and their total.
# KUV_STAGE_TIMES names the file the times go to, shared with the scripts a stage runs.
if [ -z "${KUV_STAGE_TIMES:-}" ]; then
  KUV_STAGE_TIMES=$(mktemp -t kuv-stage-times.XXXXXX)
  export KUV_STAGE_TIMES
fi

stage() {
  local name=$1
  shift
  local start=$SECONDS
  local status=0
  "$@" || status=$?
  local took=$((SECONDS - start))
  printf '%s\t%d\n' "$name" "$took" >>"$KUV_STAGE_TIMES"
  printf '== stage "%s": %dm%02ds%s\n' "$name" $((took / 60)) $((took % 60)) \
    "$([ $status -eq 0 ] || echo " (failed, status $status)")"
  return $status
}

print_stage_times() {
  echo "== stage times"
  awk -F '\t' '{ printf "%-28s %4dm%02ds\n", $1, $2 / 60, $2 % 60 }' "$KUV_STAGE_TIMES"
  awk -F '\t' '$1 !~ /^  / { t += $2 } END { printf "%-28s %4dm%02ds\n", "total", t / 60, t % 60 }' "$KUV_STAGE_TIMES"
}
