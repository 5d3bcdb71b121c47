#!/usr/bin/env bash
# start.sh <program> [arguments...]: installs what is missing, builds the program and the sample
# generator (the tests are left to scripts/run-tests), writes the sample files that build/sample
# lacks (a file there stays as it is: an author may have saved over it) and starts the program
# there, under Xvfb when there is no display. SIGTERM, SIGINT or SIGHUP stops the build or ends the
# program with its X server (see stoppable.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$1"; shift
"$root/scripts/setup.sh"
# After the set-up: a package installation is left to finish.
source "$root/scripts/stoppable.sh"
TARGETS="$program make_sample_data" stoppable "$root/scripts/build.sh" "$root/build/plain" plain
stoppable "$root/build/plain/tools/make_sample_data" "$root/build/sample" --only-missing
cd "$root/build/sample"
binary="$root/build/plain/apps/$program/$program"
# Qt keeps its runtime files in XDG_RUNTIME_DIR; where the session has none (as under Xvfb from a
# plain shell), the program gets a folder of its own in the run's temporary folder, removed with it.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$TMPDIR/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
status=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  stoppable "$binary" "$@" || status=$?
else
  echo "no display: starting $program under Xvfb (see the README, \"Seeing a program under Xvfb\")"
  stoppable xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$binary" "$@" || status=$?
fi
exit $status
