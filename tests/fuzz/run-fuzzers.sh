#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each from a fixed seed.
#   Usage: run-fuzzers.sh SOURCE_DIR OUTPUT_DIR [libFuzzer options...]
# Without options each runs 200000 inputs from seed 1; see the README for
# longer runs with a corpus.
set -euo pipefail
source_dir=$1 output_dir=$2
shift 2
options=("$@")
[[ ${#options[@]} -gt 0 ]] || options=(-seed=1 -runs=200000)
cxx=${TARNWELL_FUZZ_CXX:-clang++}

if ! command -v "$cxx" >/dev/null || ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' \
        | "$cxx" -fsanitize=fuzzer -x c++ - -o /dev/null 2>/dev/null; then
    echo "SKIP: $cxx with libFuzzer is not installed (scripts/setup-debian.sh test installs clang and libclang-rt-14-dev)"
    exit 77
fi

mkdir -p "$output_dir"
flags=(-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -Wall -Wextra -Wpedantic -I"$source_dir/src/register")
read -r -a qt <<<"$(pkg-config --cflags --libs Qt6Core)"

declare -A tested=([readhexfield]=readhexfield.cpp [hexkeyrule]=hexkeyrule.cpp)
for target in "${!tested[@]}"; do
    binary=$output_dir/fuzz_$target
    "$cxx" "${flags[@]}" -o "$binary" "$source_dir/tests/fuzz/fuzz_$target.cpp" \
        "$source_dir/src/register/${tested[$target]}" "${qt[@]}"
    echo "== fuzz_$target ${options[*]}"
    "$binary" -artifact_prefix="$output_dir/" "${options[@]}" 2>&1 | grep -E '^(Done|INFO: Seed|==|SUMMARY)|ERROR|runtime error' \
        || { echo "fuzz_$target failed; run $binary ${options[*]} for the whole report"; exit 1; }
done
