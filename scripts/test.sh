#!/usr/bin/env bash
# Builds Tarnwell with its tests and runs the whole suite. Extra arguments go
# to CMake's configure step (for example -DTARNWELL_SANITIZE=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh build test
build=${TARNWELL_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja "$@"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure ${TARNWELL_CTEST_ARGS:-}
