# stop_checks.sh: what the tests of a stopped run share (sourced by bash). The test sets tmp (its
# temporary folder), run (the process it stops, the leader of a process group of its own, or empty)
# and, where it marks the processes of the run, mark (a NAME=VALUE every one of them carries in its
# environment). At its end, the run and every marked process are killed and tmp goes.
fails=0
run=""
fail() {
  echo "$1"
  fails=$((fails + 1))
}
# await CONDITION [SECONDS]: waits for a condition (60 s unless told: a sanitizer build starts
# slowly), and says which one did not come.
await() {
  local i=0 tries=$((${2:-60} * 10))
  until eval "$1"; do
    i=$((i + 1))
    [ $i -lt $tries ] || { echo "not so: $1"; return 1; }
    sleep 0.1
  done
}
# The processes that carry the mark.
marked() { grep -lzxF "$mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3; }
# expect_stopped WHAT SIGNAL: waits for the run that SIGNAL was sent to; it ends with 128 + the
# signal's number and leaves no process that carries the mark.
expect_stopped() {
  local status=0 left
  wait "$run" || status=$?
  run=""
  [ "$status" -eq $((128 + $(kill -l "$2"))) ] || fail "$1 ended with status $status"
  left=$(marked)
  [ -z "$left" ] || fail "left running: $(for p in $left; do tr '\0' ' ' <"/proc/$p/cmdline"; echo; done)"
}
stop_checks_cleanup() {
  [ -z "$run" ] || kill -KILL -- "-$run" "$run" 2>/dev/null
  if [ -n "${mark:-}" ]; then
    local left
    left=$(marked)
    [ -z "$left" ] || kill -KILL $left 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap stop_checks_cleanup EXIT
