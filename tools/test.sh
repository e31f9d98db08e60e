#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test,
# then runs the foundation's tests in an optimised build. At its end it prints
# the wall time of each build and test run and the ten slowest tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
export TOV_BUILD_DIR=${TOV_BUILD_DIR:-build-test}
TIMES=()
LOGS=()
now() { date +%s; }
# Runs "$@", adds its wall time to the summary under the label $1.
timed() {
  local label=$1 start=$(now) status=0
  shift
  "$@" || status=$?
  TIMES+=("$(printf '%-34s %6d s%s' "$label" $(( $(now) - start )) "$([ $status -eq 0 ] || echo "  (failed: $status)")")")
  return $status
}
summary() {
  echo
  echo "== wall times"
  printf '%s\n' "${TIMES[@]}"
  if [ ${#LOGS[@]} -gt 0 ]; then
    echo "== the ten slowest tests"
    # ctest's lines: "  12/2691 Test  #345: Suite.Case ....   Passed   12.34 sec"
    cat "${LOGS[@]}" 2>/dev/null |
      sed -nE 's/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: +([^ ]+) .* ([0-9]+\.[0-9]+) sec$/\2 \1/p' |
      sort -rn | awk 'NR <= 10 { printf "%9.2f s  %s\n", $1, $2 }'
  fi
}
# The summary never changes the script's own exit status.
trap 'status=$?; summary || true; exit $status' EXIT
# The reports of a failing test name files and lines, which line tables give;
# full debug info (variables and types, for a debugger) costs a tenth of the
# sanitizer build's compile time and a fifth of the optimised build's.
timed "sanitizer build" bash tools/build.sh -DCMAKE_BUILD_TYPE=Debug -DTOV_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
LOG_DIR=$(mktemp -d)
LOGS+=("$LOG_DIR/sanitizer.log")
timed "sanitizer tests" bash -o pipefail -c \
  'ctest --test-dir "$0" --output-on-failure -j "$(nproc)" --timeout 600 | tee "$1"' \
  "$TOV_BUILD_DIR" "$LOG_DIR/sanitizer.log"
# The tests of the code that reaches devices once more, in a network of their
# own with only loopback: none may send a packet off the machine or ask the
# machine's resolver a name (tools/offline-check.sh), where this machine lets
# a network namespace be made and traced.
if command -v strace >/dev/null && command -v unshare >/dev/null && unshare -n true 2>/dev/null; then
  timed "offline tests" tools/offline-check.sh ctest --test-dir "$TOV_BUILD_DIR" -L '^(bidi_tests|hub_tests|services_tests)$' \
    --output-on-failure -j "$(nproc)" --timeout 600
  # Of the whole-system tests, those of queues that pick and reach devices
  # through the hub; the rest print to files and would only add time.
  timed "offline host tests" tools/offline-check.sh ctest --test-dir "$TOV_BUILD_DIR" -L '^integration_tests$' \
    -R '^Hub' --output-on-failure -j "$(nproc)" --timeout 600
fi
# The foundation's tests once more in an optimised build without sanitizers,
# where the compiler inlines, folds and turns calls into jumps: the allocation
# tracking and its leak reports must hold there too. Only that test binary and
# the modules it loads are built.
REL_DIR=${TOV_REL_BUILD_DIR:-$TOV_BUILD_DIR-rel}
rel_build() {
  TOV_BUILD_DIR=$REL_DIR TOV_BUILD_TARGETS="$*" bash tools/build.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOV_SANITIZE=OFF \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
}
timed "optimised build (foundation)" rel_build foundation_tests
LOGS+=("$LOG_DIR/rel.log")
timed "optimised foundation tests" bash -o pipefail -c \
  'ctest --test-dir "$0" -L "^foundation_tests$" --output-on-failure -j "$(nproc)" --timeout 600 | tee "$1"' \
  "$REL_DIR" "$LOG_DIR/rel.log"
# Where clang is installed, its coverage-guided fuzzer of the EMF spool
# reader and player runs for a fixed time in that same build (it carries its
# own address and undefined-behaviour checks; the mutation driver among the
# platform tests covers the sanitizer build).
if { command -v clang++ || command -v clang++-16 || command -v clang++-15 || command -v clang++-14; } >/dev/null; then
  timed "spool fuzzer build" rel_build spool_fuzzer
  timed "spool fuzzer" ctest --test-dir "$REL_DIR" -L '^spool_fuzzer$' --output-on-failure --timeout 600
  # The readers' fuzz targets linked with libFuzzer, in a clang build of
  # their own, each mutated from its seeds for twenty seconds.
  FUZZ_DIR=${TOV_FUZZ_BUILD_DIR:-$TOV_BUILD_DIR-fuzz}
  CLANGXX=$(command -v clang++ || command -v clang++-16 || command -v clang++-15 || command -v clang++-14)
  CLANGC=$(command -v "${CLANGXX%++*}" || command -v clang)
  timed "reader fuzzers build" env CC="$CLANGC" CXX="$CLANGXX" TOV_BUILD_DIR="$FUZZ_DIR" \
    TOV_BUILD_TARGETS="fuzz_monitor_message fuzz_bidi_cache_values fuzz_description_file fuzz_job_capability_archive fuzz_dns_sd_answers" \
    bash tools/build.sh -DCMAKE_BUILD_TYPE=Debug -DTOV_SANITIZE=ON -DTOV_FUZZ=ON
  timed "reader fuzzers" ctest --test-dir "$FUZZ_DIR" -L '^fuzz_mutation$' --output-on-failure -j 2 --timeout 600
fi
