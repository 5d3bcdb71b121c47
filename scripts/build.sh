#!/usr/bin/env bash
# build.sh <build folder> [cmake options...]: configures and builds one tree, with JOBS parallel
# jobs (all processors unless set). TARGETS names the targets to build (separated by spaces), with
# what they need; unset, everything is built.
# A tree that is configured already is not configured again when no options are given, or the same
# ones as last time (kept in the tree's .build-options): a configure run costs a second, and the
# build runs cmake by itself when a CMakeLists.txt has changed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The compiler cache keys on paths below the checkout taken relative to it, and not on the build
# folder: a fresh clone elsewhere finds what an earlier checkout compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
dir="$1"; shift
options="$(printf '%q ' "$@")"
if [ ! -f "$dir/build.ninja" ] || { (($#)) && [ "$(cat "$dir/.build-options" 2>/dev/null)" != "$options" ]; }; then
  rm -f "$dir/.build-options"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  if (($#)); then printf '%s' "$options" >"$dir/.build-options"; fi
fi
read -r -a targets <<<"${TARGETS:-}"
# Ninja itself: cmake --build would only start it, a quarter of a second later.
ninja -C "$dir" -j"${JOBS:-$(nproc)}" ${targets[@]+"${targets[@]}"}
