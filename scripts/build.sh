#!/usr/bin/env bash
# build.sh <build folder> <plain|sanitize>: configures and builds one tree, with JOBS parallel jobs
# (all processors unless set). TARGETS names the targets to build (separated by spaces), with what
# they need; unset, everything is built.
#   plain     gcc: the programs, the tools, the tests and the benchmarks
#   sanitize  clang with AddressSanitizer, UndefinedBehaviorSanitizer and the libFuzzer targets;
#             each test program runs as one process
# A tree has one set of options whichever script builds it (the run scripts, the test command,
# the benchmarks, the fuzzers), so the next script reuses what an earlier one compiled. A tree that
# is configured with the same options already is not configured again: a configure run costs a
# second, and the build runs cmake by itself when a CMakeLists.txt has changed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The compiler cache keys on paths below the checkout taken relative to it, and not on the build
# folder: a fresh clone elsewhere finds what an earlier checkout compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
if [ $# -ne 2 ]; then
  echo "usage: build.sh <build folder> <plain|sanitize>" >&2
  exit 2
fi
dir="$1" kind="$2"
# Line tables only (enough for every stack trace and sanitizer report, a quarter less compile time
# than full debug information), linked with lld.
options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
         -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
         -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)
case "$kind" in
  plain) ;;
  sanitize)
    export CC=clang CXX=clang++
    options+=(-DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON -DCORVANE_BENCH=OFF -DCORVANE_TESTS_AS_ONE_PROCESS=ON) ;;
  *) echo "build.sh: unknown kind of tree: $kind (plain or sanitize)" >&2; exit 2 ;;
esac
wanted="$kind $(printf '%q ' "${options[@]}")"
if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$dir/.build-options" 2>/dev/null)" != "$wanted" ]; then
  rm -f "$dir/.build-options"
  cmake -S "$root" -B "$dir" "${options[@]}" >/dev/null
  printf '%s' "$wanted" >"$dir/.build-options"
fi
read -r -a targets <<<"${TARGETS:-}"
# Ninja itself: cmake --build would only start it, a quarter of a second later. In this process's
# place, so that a signal to the build reaches ninja, which stops its compilers.
exec ninja -C "$dir" -j"${JOBS:-$(nproc)}" ${targets[@]+"${targets[@]}"}
