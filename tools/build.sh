#!/usr/bin/env bash
# Configures and builds into build/ (or $TOV_BUILD_DIR). Extra arguments go to
# cmake; $TOV_BUILD_TARGETS (blank-separated) builds only those targets, and
# $TOV_JOBS caps the parallel jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${TOV_BUILD_DIR:-build}
LAUNCHER=()
if command -v ccache >/dev/null; then
  # Paths below the checkout are hashed relative to it and the build folder
  # is left out of the hash, so a fresh clone of the same commit elsewhere
  # reuses the objects an earlier build of it left in the cache.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  export CCACHE_NOHASHDIR=1
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-30G}
  # Sources that load a precompiled header are cached too: the cache hashes
  # the header file itself, not the defines and times it was built with, and
  # a header the build has just written is no reason to pass the cache by.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
  # Every source is compiled with -MD, so the compiler's own dependency list
  # tells the cache what to record and a miss runs no separate preprocessor
  # pass. The precompiled headers are about 100 MB each and every object that
  # loads one would read and hash it again: the inode cache hashes each file
  # once until it changes.
  export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
  export CCACHE_INODECACHE=${CCACHE_INODECACHE:-1}
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja "${LAUNCHER[@]}" "$@" >/dev/null
TARGETS=()
for t in ${TOV_BUILD_TARGETS:-}; do TARGETS+=(--target "$t"); done
cmake --build "$BUILD_DIR" --parallel "${TOV_JOBS:-$(nproc)}" "${TARGETS[@]}"
