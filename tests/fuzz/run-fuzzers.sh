#!/usr/bin/env bash
# Builds the libFuzzer targets of a CMake build folder (its clang build
# below it, or the folder itself when configured with TARNWELL_FUZZ) and
# runs each from a fixed seed.
#   Usage: run-fuzzers.sh BUILD_DIR [libFuzzer options...]
# Without options each runs 200000 inputs from seed 1; see docs/development.md for
# longer runs with a corpus.
set -euo pipefail
build_dir=$1
shift
options=("$@")
[[ ${#options[@]} -gt 0 ]] || options=(-seed=1 -runs=200000)

list=$build_dir/fuzzers.txt
if [[ ! -f $list ]]; then
    echo "SKIP: CMake found no clang with libFuzzer when it configured $build_dir" \
         "(scripts/setup-debian.sh test installs clang and libclang-rt-dev)"
    exit 77
fi
cmake --build "$build_dir" --target fuzzers >"$build_dir/fuzzers-build.log" 2>&1 \
    || { cat "$build_dir/fuzzers-build.log"; exit 1; }

mapfile -t fuzzers <"$list"
for binary in "${fuzzers[@]}"; do
    name=$(basename "$binary")
    echo "== $name ${options[*]}"
    "$binary" -artifact_prefix="$(dirname "$binary")/" "${options[@]}" 2>&1 \
        | grep -E '^(Done|INFO: Seed|==|SUMMARY)|ERROR|runtime error' \
        || { echo "$name failed; run $binary ${options[*]} for the whole report"; exit 1; }
done
