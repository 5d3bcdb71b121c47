#!/usr/bin/env bash
# killed_displays_test.sh X_DISPLAYS: the test command's X servers (x_displays) are killed with the
# whole process group they were started in, as a stop by SIGKILL sends it; the servers end all the
# same, and remove their sockets.
set -uo pipefail
x_displays="$1"
tmp="$(mktemp -d)"
source "$(dirname "$0")/stop_checks.sh"

set -m  # the servers' starter is a job of its own: its own process group
mkfifo "$tmp/in"
"$x_displays" 2 <"$tmp/in" >"$tmp/numbers" 2>&1 &
run=$!
exec {keep}>"$tmp/in"  # open until the kill: the servers run until their starter's input ends
await '[ "$(wc -l <"$tmp/numbers")" -eq 2 ]' || { cat "$tmp/numbers"; exit 1; }
sockets=$(sed 's|^|/tmp/.X11-unix/X|' "$tmp/numbers")
for socket in $sockets; do
  [ -S "$socket" ] || { echo "no socket $socket while its server runs"; exit 1; }
done
kill -KILL -- "-$run"
wait "$run" 2>/dev/null
run=""
exec {keep}>&-
for socket in $sockets; do
  await "[ ! -e '$socket' ]" || { echo "the socket $socket was left"; exit 1; }
done
