#!/usr/bin/env bash
# Start-up time to the first shown window and peak resident memory of
# tarnwell on two simulated cards, against windows without the program's own
# work: the floor (bench/floorwindow.cpp, the same window written in one file
# with no card library, its icon looked up in the icon theme), the iconless
# floor (the same without an icon: the ratio to aim at, since the program's
# icon should cost almost nothing) and a bare Qt window
# (bench/minimalwindow.cpp). All four are measured from outside under Xvfb
# and openbox, in turn, so that the machine's load falls on each alike.
#   Usage: bench/startup.sh [RUNS]   (default 11; the build folder is
#   $TARNWELL_BUILD_DIR or build)
# On a shared machine, pin it to cores others use less, raise it and give it
# more rounds, for example nice -n -15 taskset -c 12-14 bench/startup.sh 61;
# a busy machine still moves the medians by several per cent from run to run.
# bench/firstwindow.cpp takes each time, from the launch until the window
# manager lists the window and X reports it viewable, and until the program
# first draws into it, from X's events; it also reads the peak RSS and the
# processor time of the whole run. The time to the drawn window is the one
# a person waits for: a program can map its window sooner by leaving work
# to its first paint.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}
build=${TARNWELL_BUILD_DIR:-build}
scripts/setup-debian.sh build bench
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target tarnwell vorda_sim floorwindow iconlessfloor minimalwindow \
    firstwindow >/dev/null

# shellcheck source=tests/support/runningjob.sh
source tests/support/runningjob.sh
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        if runningJob "$pid"; then kill "$pid" 2>/dev/null || true; fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log" &
pids+=($!)
read -r -t 10 -u "$display_fd" number \
    || { echo "startup.sh: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$number QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work
# A desktop session has a session bus. Without one, Qt's accessibility bridge
# has libdbus try to start one: a fork of the whole program and a search for
# dbus-launch, which the window waits for (15 to 18 ms, alike in every Qt
# program). A bus address that refuses at once stands in for the session's.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
openbox --config-file tests/e2e/openbox-rc.xml >"$work/openbox.log" 2>&1 &
pids+=($!)
# On a machine where other X servers come and go, openbox has been seen to
# find no display and end: its log then says so, rather than a wait without
# end.
for ((tries = 0; ; tries++)); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    if ((tries == 1000)) || ! runningJob "${pids[-1]}"; then
        echo "startup.sh: no window manager on $DISPLAY:" >&2
        cat "$work/openbox.log" "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.01
done

# CMake names where it put the program and the simulated library. The
# library's folder leads the loader's search for every program, so that
# each pays the same look-ups for its shared libraries.
export LD_LIBRARY_PATH
LD_LIBRARY_PATH=$(sed -n 's/^sim_library_dir=//p' "$build/tarnwell-paths")
tarnwell=$(sed -n 's/^program=//p' "$build/tarnwell-paths")
# One run: appends "viewable-ms drawn-ms peak-kilobytes cpu-ms" to the named
# file.
measure() {
    local name=$1 title=$2
    shift 2
    "$build/bin/firstwindow" "$title" "$@" >>"$work/$name" 2>>"$work/$name.log" \
        || { echo "$name:" >&2; cat "$work/$name.log" >&2; exit 1; }
}
programs=(tarnwell floor iconless minimal)
declare -A titles=([tarnwell]=Tarnwell [floor]=Floor [iconless]=Floor [minimal]=Minimal)
declare -A commands=([tarnwell]=$tarnwell [floor]=$build/bin/floorwindow
                     [iconless]=$build/bin/iconlessfloor [minimal]=$build/bin/minimalwindow)
# A round runs each program once, each round starting one further along, so
# that none always follows the same one.
round() {
    local first=$1 i name
    for ((i = 0; i < ${#programs[@]}; i++)); do
        name=${programs[(first + i) % ${#programs[@]}]}
        measure "$name" "${titles[$name]}" "${commands[$name]}"
    done
}
# One round to warm the caches, then the rounds measured.
round 0
for name in "${programs[@]}"; do : >"$work/$name"; done
for ((r = 0; r < runs; r++)); do round "$r"; done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_of() { cut -d' ' -f"$2" "$work/$1"; }
echo "runs each: $runs"
for field in "1 viewable (ms)" "2 drawn (ms)" "3 peak RSS (kB)" "4 processor (ms)"; do
    for name in "${programs[@]}"; do
        printf '%-9s %-17s %s median %s\n' "$name" "${field#* }:" \
            "$(column_of "$name" "${field%% *}" | tr '\n' ' ')" \
            "$(column_of "$name" "${field%% *}" | median)"
    done
done
for base in iconless floor minimal; do
    ratio() { awk -v a="$(column_of tarnwell "$1" | median)" -v b="$(column_of "$base" "$1" | median)" \
        'BEGIN { printf "%.3f", a / b }'; }
    printf 'ratio tarnwell/%-9s drawn %s, viewable %s, peak RSS %s, processor %s\n' "$base:" \
        "$(ratio 2)" "$(ratio 1)" "$(ratio 3)" "$(ratio 4)"
done
