#!/usr/bin/env bash
# Builds tezmo with its tests and benchmarks (installing what they need) and runs every test.
# The end-to-end tests start their own virtual display and JACK server.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
tezmo_install_packages packages-build.txt packages-test.txt
tezmo_build -DTEZMO_BUILD_TESTS=ON -DTEZMO_BUILD_BENCH=ON
cd "$TEZMO_BUILD"
ctest -j "$(nproc)" --output-on-failure
