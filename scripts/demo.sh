#!/usr/bin/env bash
# Builds Tarnwell and starts it on two simulated cards (VORDA_SIM_CARDS and
# the other VORDA_SIM_ variables in the README change that).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh build demo
build=${TARNWELL_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target tarnwell vorda_sim
LD_LIBRARY_PATH="$PWD/$build/lib/tarnwell-sim${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    exec "$build/bin/tarnwell"
