#!/usr/bin/env bash
# Builds tezmo (installing what it needs) and starts it in the current working directory,
# where it keeps its save files, recordings and mods.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
tezmo_install_packages packages-build.txt
tezmo_build -DTEZMO_BUILD_TESTS=OFF -DTEZMO_BUILD_BENCH=OFF
exec "$TEZMO_BUILD/tezmo"
