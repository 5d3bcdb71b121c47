#!/usr/bin/env bash
# start.sh <program> [arguments...]: installs what is missing, builds the program and the sample
# generator (the tests are left to scripts/run-tests), writes the sample files that build/sample
# lacks (a file there stays as it is: an author may have saved over it) and starts the program
# there, under Xvfb when there is no display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$1"; shift
"$root/scripts/setup.sh"
TARGETS="$program make_sample_data" "$root/scripts/build.sh" "$root/build/plain" plain
"$root/build/plain/tools/make_sample_data" "$root/build/sample" --only-missing
cd "$root/build/sample"
binary="$root/build/plain/apps/$program/$program"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$binary" "$@"
fi
echo "no display: starting $program under Xvfb"
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$binary" "$@"
