#!/usr/bin/env bash
# Start-up time to the first shown window and peak resident memory of
# tarnwell on two simulated cards, against two windows without the program's
# own work: the floor (bench/floorwindow.cpp, the same window written in one
# file with no card library) and a bare Qt window (bench/minimalwindow.cpp).
# All three are measured from outside under Xvfb and openbox, in turn, so
# that the machine's load falls on each alike.
#   Usage: bench/startup.sh [RUNS]   (default 11; the build folder is
#   $TARNWELL_BUILD_DIR or build)
# On a shared machine, pin it to cores others leave alone, for example
# taskset -c 12-14 bench/startup.sh 21.
# bench/firstwindow.cpp takes each time, from the launch until the window
# manager lists the window and X reports it viewable, from X's events.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}
build=${TARNWELL_BUILD_DIR:-build}
scripts/setup-debian.sh build bench
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target tarnwell vorda_sim floorwindow minimalwindow firstwindow >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log" &
pids+=($!)
read -r -t 10 -u "$display_fd" number
export DISPLAY=:$number QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work
openbox --config-file tests/e2e/openbox-rc.xml >"$work/openbox.log" 2>&1 &
pids+=($!)
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.01; done

# CMake names where it put the program and the simulated library. The
# library's folder leads the loader's search for all three programs, so that
# each pays the same look-ups for its shared libraries.
export LD_LIBRARY_PATH
LD_LIBRARY_PATH=$(sed -n 's/^sim_library_dir=//p' "$build/tarnwell-paths")
tarnwell=$(sed -n 's/^program=//p' "$build/tarnwell-paths")
# One run: appends "milliseconds-to-window peak-kilobytes" to the named file.
measure() {
    local name=$1 title=$2
    shift 2
    "$build/bin/firstwindow" "$title" "$@" >>"$work/$name" 2>>"$work/$name.log" \
        || { echo "$name:" >&2; cat "$work/$name.log" >&2; exit 1; }
}
run_all() {
    measure tarnwell Tarnwell "$tarnwell"
    measure floor Floor "$build/bin/floorwindow"
    measure minimal Minimal "$build/bin/minimalwindow"
}
# One round to warm the caches, then the three in turn.
run_all
: >"$work/tarnwell" >"$work/floor" >"$work/minimal"
for ((i = 0; i < runs; i++)); do run_all; done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_of() { cut -d' ' -f"$2" "$work/$1"; }
echo "runs each: $runs"
for name in tarnwell floor minimal; do
    printf '%-9s start-up (ms):     %s median %s\n' "$name" \
        "$(column_of $name 1 | tr '\n' ' ')" "$(column_of $name 1 | median)"
done
for name in tarnwell floor minimal; do
    printf '%-9s peak RSS (kB):     %s median %s\n' "$name" \
        "$(column_of $name 2 | tr '\n' ' ')" "$(column_of $name 2 | median)"
done
for base in floor minimal; do
    awk -v a="$(column_of tarnwell 1 | median)" -v b="$(column_of $base 1 | median)" \
        -v c="$(column_of tarnwell 2 | median)" -v d="$(column_of $base 2 | median)" -v n="$base" \
        'BEGIN { printf "ratio tarnwell/%-8s start-up %.3f, peak RSS %.3f\n", n ":", a / b, c / d }'
done
