#!/usr/bin/env bash
# stopped_run_test.sh RUN_SUITES X_DISPLAYS WINDOW_PROGRAM: the test command's run of the suites is
# stopped while its tests run: by SIGTERM to it (as a CI runner's stop sends), by SIGINT to it, and
# by SIGINT to its whole process group (an interrupt typed at its terminal). It ends with the
# signal's status, and then nothing of the run is left: no test runner, no test program, no process
# a test started, no X server (those handed to the window tests, and the one a window program
# started for itself), no X server's socket, no temporary folder. The run is on a build folder of
# its own, with two tests that run until they are stopped: a window test on a display the run hands
# out, and a shell test with a temporary folder of its own that starts a window program, which runs
# on a server of its own and would outlive the shell. A copy of run-suites outside the source tree
# (a run with filters of its own) stops the same way: it takes the stop handling from the source
# tree its build folder was configured from.
# Every process of the run carries a variable of this test's own, and only those are looked at.
set -uo pipefail
run_suites="$1" x_displays="$2" program="$3"
tmp="$(mktemp -d)"
mark="STOPPED_RUN_TEST=$tmp"
source "$(dirname "$0")/stop_checks.sh"

mkdir -p "$tmp/build/tests" "$tmp/run" "$tmp/elsewhere"
ln -s "$x_displays" "$tmp/build/tests/x_displays"
printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\n' "$(cd "$(dirname "$run_suites")/.." && pwd)" >"$tmp/build/CMakeCache.txt"
cp "$run_suites" "$tmp/elsewhere/run-suites"
cat >"$tmp/shell_test.sh" <<'EOF'
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
touch "$folder/left"
"$1" --gtest_filter='MeshRowBoxes.*' --gtest_repeat=-1 >/dev/null 2>&1 &
wait
EOF
cat >"$tmp/build/CTestTestfile.cmake" <<EOF
add_test(handed "$program" "--gtest_filter=MeshRowBoxes.*" "--gtest_repeat=-1")
set_tests_properties(handed PROPERTIES RESOURCE_GROUPS "displays:1")
add_test(shell sh "$tmp/shell_test.sh" "$program")
EOF

# The displays of the run's X servers.
servers() {
  for p in $(marked); do
    [ "$(cat "/proc/$p/comm" 2>/dev/null)" = Xvfb ] && tr '\0' '\n' <"/proc/$p/cmdline" 2>/dev/null | grep '^:'
  done
}

# Each row: the signal, whom it goes to, and the run-suites that runs.
set -m  # the run is a job of its own, as at a terminal: its own process group, SIGINT not ignored
for row in "TERM run $run_suites" "INT run $run_suites" "INT group $run_suites" "TERM run $tmp/elsewhere/run-suites"; do
  read -r signal whom script <<<"$row"
  echo "--- SIG$signal to the $whom, $script"
  env "$mark" TMPDIR="$tmp/run" bash "$script" 2 "$tmp/build" >"$tmp/out.txt" 2>&1 &
  run=$!
  # Running: two servers handed out and the shell's program's own, both programs' temporary
  # folders and the shell test's folder.
  if ! await '[ "$(servers | wc -l)" -eq 3 ] &&
              [ "$(find "$tmp/run" -maxdepth 3 -name "corvane-tests-*" | wc -l)" -eq 2 ] &&
              [ -n "$(find "$tmp/run" -name left)" ]'; then
    tail -40 "$tmp/out.txt"
    exit 1
  fi
  sockets=$(servers | sed 's|^:|/tmp/.X11-unix/X|')
  if [ "$whom" = group ]; then kill -"$signal" -- "-$run"; else kill -"$signal" "$run"; fi
  expect_stopped "the run" "$signal"
  for socket in $sockets; do
    [ ! -e "$socket" ] || fail "left the socket $socket"
  done
  [ -z "$(ls -A "$tmp/run")" ] || fail "left in the temporary folder: $(find "$tmp/run" | head -5)"
  if [ "$fails" -ne 0 ]; then
    tail -40 "$tmp/out.txt"
    exit 1
  fi
done
