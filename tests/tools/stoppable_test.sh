#!/usr/bin/env bash
# stoppable_test.sh STOPPABLE: a script that sources the run scripts' stop handling (stoppable.sh)
# runs a command through it and is stopped by SIGINT, SIGTERM or SIGHUP sent to the script alone
# (not to its process group, as a process manager or `kill` sends it). The command is a shell that
# waits for a program of its own, as xvfb-run waits for the program it starts: such a shell takes
# an interrupt only once its program has ended, so the interrupt goes to the program as well, as an
# interrupt typed at a terminal would. The program leaves a temporary file in TMPDIR, which it does
# not remove when it is stopped. The script ends with 128 + the signal's number, and nothing of it
# is left running nor in the temporary folder it was given. A clean-up the script added runs too.
# Every process of the run carries a variable of this test's own, and only those are looked at.
set -uo pipefail
stoppable="$1"
tmp="$(mktemp -d)"
mark="STOPPABLE_TEST=$tmp"
source "$(dirname "$0")/stop_checks.sh"

mkdir "$tmp/run" "$tmp/notes"
# The program: notes the signal that ends it, after it has left a file in TMPDIR.
cat >"$tmp/program.sh" <<'EOF'
notes="$1"
mktemp >/dev/null
trap 'echo INT >"$notes/signal"; exit 130' INT
trap 'echo TERM >"$notes/signal"; exit 143' TERM
trap 'echo HUP >"$notes/signal"; exit 129' HUP
touch "$notes/ready"
sleep 600 &
wait
EOF
# The script: a shell that waits for the program (the "; true" keeps it from taking the program's
# place), and a clean-up of its own.
cat >"$tmp/script.sh" <<EOF
set -euo pipefail
source "$stoppable"
stop_at_exit+=('touch "$tmp/notes/cleaned"')
stoppable sh -c 'bash "$tmp/program.sh" "$tmp/notes"; true'
EOF

set -m  # the script is a job of its own, as at a terminal: SIGINT not ignored
for signal in INT TERM HUP; do
  echo "--- SIG$signal to the script"
  rm -f "$tmp/notes/"*
  env "$mark" TMPDIR="$tmp/run" bash "$tmp/script.sh" >"$tmp/out.txt" 2>&1 &
  run=$!
  await '[ -e "$tmp/notes/ready" ] && [ -n "$(find "$tmp/run" -type f)" ]' || { cat "$tmp/out.txt"; exit 1; }
  kill -"$signal" "$run"
  expect_stopped "the script" "$signal"
  [ -z "$(ls -A "$tmp/run")" ] || fail "left in the temporary folder: $(find "$tmp/run" | head -5)"
  [ -e "$tmp/notes/cleaned" ] || fail "the script's own clean-up did not run"
  # An interrupt reaches the program itself; the other signals end it in the sweep.
  if [ "$signal" = INT ]; then
    [ "$(cat "$tmp/notes/signal" 2>/dev/null)" = INT ] ||
      fail "the program got $(cat "$tmp/notes/signal" 2>/dev/null || echo nothing) where an interrupt was sent"
  fi
  if [ "$fails" -ne 0 ]; then
    cat "$tmp/out.txt"
    exit 1
  fi
done
