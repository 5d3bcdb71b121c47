#!/bin/sh
# killed_program_test.sh PROGRAM: a window test program that runs on an X server of its own is
# killed with every process below it, as a test runner's timeout does; its server, the server's
# socket and the program's temporary folder go all the same.
set -eu
program="$1"
tmp="$(mktemp -d)"
pid=""
trap '[ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true; rm -rf "$tmp"' EXIT

# The program and every process started by it, deepest first.
tree() {
  for child in $(ps -o pid= --ppid "$1"); do tree "$child"; done
  echo "$1"
}
# Waits (up to 30 s) for a condition.
await() {
  i=0
  until eval "$1"; do
    i=$((i + 1))
    [ $i -lt 300 ] || { echo "not so: $1"; exit 1; }
    sleep 0.1
  done
}

# The program's temporary folder lies in $tmp, and its server carries the same TMPDIR.
TMPDIR="$tmp" "$program" --gtest_filter='MeshRowBoxes.*' --gtest_repeat=-1 >/dev/null 2>&1 &
pid=$!
server=""
find_server() {
  for p in $(pgrep -x Xvfb); do
    if tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qx "TMPDIR=$tmp"; then server="$p"; return 0; fi
  done
  return 1
}
await find_server
display="$(tr '\0' '\n' < "/proc/$server/cmdline" | grep '^:')"
socket="/tmp/.X11-unix/X${display#:}"
await '[ -S "$socket" ] && [ -n "$(ls "$tmp")" ]'

kill -9 $(tree "$pid")
wait "$pid" 2>/dev/null || true
pid=""
await '! kill -0 "$server" 2>/dev/null'
await '[ ! -e "$socket" ] && [ -z "$(ls "$tmp")" ]'
