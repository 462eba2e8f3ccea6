#!/usr/bin/env bash
# Builds tezmo with its tests and benchmarks (installing what they need) and runs every test.
# The end-to-end tests start their own virtual display and JACK server.
# Then a second build, with AddressSanitizer and UndefinedBehaviorSanitizer, runs the whole
# suite again together with a fixed number of runs of every fuzz target (see fuzz/).
# The tests run with TMPDIR at a folder of this run's own, which must be empty after each ctest:
# whatever a test, a fuzz run or a server they start leaves in the temp folder fails the run.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
tezmo_install_packages packages-build.txt packages-test.txt

run_tmp="$(mktemp -d -t tezmo-run-XXXXXX)"
trap 'rm -rf "$run_tmp"' EXIT
tezmo_ctest() {
    TMPDIR="$run_tmp" ctest -j "$(nproc)" --output-on-failure || return
    local left
    left="$(cd "$run_tmp" && find . -mindepth 1 | sort)"
    if [[ -n "$left" ]]; then
        echo "The tests left this in the temp folder ($run_tmp):" >&2
        echo "$left" >&2
        return 1
    fi
}

tezmo_build -DTEZMO_BUILD_TESTS=ON -DTEZMO_BUILD_BENCH=ON
(cd "$TEZMO_BUILD" && tezmo_ctest)

# Light optimisation and line tables only: stack traces keep their lines, the build stays short.
TEZMO_BUILD="$TEZMO_ROOT/build-sanitize" CC=clang CXX=clang++ \
    tezmo_build -DTEZMO_BUILD_TESTS=ON -DTEZMO_BUILD_BENCH=OFF -DTEZMO_ASAN=ON -DTEZMO_BUILD_FUZZ=ON \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG"
cd "$TEZMO_ROOT/build-sanitize"
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$TEZMO_ROOT/scripts/lsan-suppressions.txt:${LSAN_OPTIONS:-}"
tezmo_ctest
