#!/usr/bin/env bash
# Builds Tarnwell with its tests and runs the whole suite, several tests at a
# time. Extra arguments go to CMake's configure step (for example
# -DTARNWELL_SANITIZE=ON); TARNWELL_CTEST_ARGS adds to CTest's (a -j there
# overrides the one here).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh build test
build=${TARNWELL_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja "$@"
cmake --build "$build"
# One test per processor, at most 8; the kernel boots and the package build
# count as several (their PROCESSORS).
jobs=$(nproc)
((jobs > 8)) && jobs=8
output=$build/ctest-output.txt
# shellcheck disable=SC2086 # the arguments' words
ctest --test-dir "$build" --output-on-failure -j "$jobs" ${TARNWELL_CTEST_ARGS:-} | tee "$output"
# A skipped test proves nothing. In CI the set-up installs everything every test needs, so a skip
# there is a missing step, and the run fails on it.
if [[ ${CI:-} == true ]] && grep -E '\*\*\*Skipped|\*\*\*Not Run' "$output" >&2; then
    echo "test.sh: a test skipped under CI (above); its set-up is missing" >&2
    exit 1
fi
