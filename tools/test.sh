#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
export TOV_BUILD_DIR=${TOV_BUILD_DIR:-build-test}
bash tools/build.sh -DCMAKE_BUILD_TYPE=Debug -DTOV_SANITIZE=ON
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
ctest --test-dir "$TOV_BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600
