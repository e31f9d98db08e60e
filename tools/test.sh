#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test,
# then runs the foundation's tests in an optimised build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
export TOV_BUILD_DIR=${TOV_BUILD_DIR:-build-test}
bash tools/build.sh -DCMAKE_BUILD_TYPE=Debug -DTOV_SANITIZE=ON
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
ctest --test-dir "$TOV_BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600
# The foundation's tests once more in an optimised build without sanitizers,
# where the compiler inlines, folds and turns calls into jumps: the allocation
# tracking and its leak reports must hold there too. Only that test binary and
# the modules it loads are built.
REL_DIR=${TOV_REL_BUILD_DIR:-$TOV_BUILD_DIR-rel}
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$REL_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOV_SANITIZE=OFF "${LAUNCHER[@]}" >/dev/null
cmake --build "$REL_DIR" --parallel "$(nproc)" --target foundation_tests
ctest --test-dir "$REL_DIR" -L '^foundation_tests$' --output-on-failure -j "$(nproc)" --timeout 600
# Where clang is installed, its coverage-guided fuzzer of the EMF spool
# reader and player runs for a fixed time in that same build (it carries its
# own address and undefined-behaviour checks; the mutation driver among the
# platform tests covers the sanitizer build).
if { command -v clang++ || command -v clang++-16 || command -v clang++-15 || command -v clang++-14; } >/dev/null; then
  cmake --build "$REL_DIR" --parallel "$(nproc)" --target spool_fuzzer
  ctest --test-dir "$REL_DIR" -L '^spool_fuzzer$' --output-on-failure --timeout 600
fi
