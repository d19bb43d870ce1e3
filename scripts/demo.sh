#!/usr/bin/env bash
# Builds Tarnwell and starts it on two simulated cards (VORDA_SIM_CARDS and
# the other VORDA_SIM_ variables in the README change that).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh build demo
build=${TARNWELL_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target tarnwell vorda_sim
# The library folder follows the install layout (lib/x86_64-linux-gnu with
# prefix /usr); CMake names it in tarnwell-paths.
program=$(sed -n 's/^program=//p' "$build/tarnwell-paths")
sim_library_dir=$(sed -n 's/^sim_library_dir=//p' "$build/tarnwell-paths")
LD_LIBRARY_PATH="$sim_library_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" exec "$program"
