#!/usr/bin/env bash
# Start-up time to the first shown window and peak resident memory of
# tarnwell on two simulated cards, against a minimal Qt Widgets program with
# one window, both measured from outside under Xvfb and openbox.
#   Usage: bench/startup.sh [RUNS]   (default 7; the build folder is
#   $TARNWELL_BUILD_DIR or build)
# The time runs from the launch until the window manager lists the window
# and X reports it viewable, polled: each figure is late by at most one poll
# (a few milliseconds).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
build=${TARNWELL_BUILD_DIR:-build}
scripts/setup-debian.sh build bench
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target tarnwell vorda_sim minimalwindow >/dev/null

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

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# One run: prints "milliseconds-to-window peak-kilobytes".
measure() {
    local title=$1
    shift
    local start probe id deadline
    start=$(now_ms)
    deadline=$((start + 10000))
    /usr/bin/time -f %M -o "$work/rss" "$@" &
    local pid=$!
    while :; do
        probe=$(now_ms)
        id=$(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
        [[ -n $id ]] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && break
        ((probe < deadline)) || { echo "$title: no window within 10 s" >&2; exit 1; }
        sleep 0.001
    done
    [[ $(xprop -id "$id" -notype WM_NAME) == "WM_NAME = \"$title\"" ]] \
        || { echo "$title: another window came up: $(xprop -id "$id" WM_NAME)" >&2; exit 1; }
    xdotool windowactivate --sync "$id" key alt+F4
    wait "$pid"
    echo "$((probe - start)) $(tail -n1 "$work/rss")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# CMake names where it put the program and the simulated library.
tarnwell=(env LD_LIBRARY_PATH="$(sed -n 's/^sim_library_dir=//p' "$build/tarnwell-paths")"
          "$(sed -n 's/^program=//p' "$build/tarnwell-paths")")
minimal=("$build/bin/minimalwindow")
# One run of each to warm the caches, then the two in turn.
measure Tarnwell "${tarnwell[@]}" >/dev/null
measure Minimal "${minimal[@]}" >/dev/null
for ((i = 0; i < runs; i++)); do
    measure Tarnwell "${tarnwell[@]}" >>"$work/tarnwell"
    measure Minimal "${minimal[@]}" >>"$work/minimal"
done

report() {
    local t_ms t_kb m_ms m_kb
    t_ms=$(cut -d' ' -f1 "$work/tarnwell" | median)
    t_kb=$(cut -d' ' -f2 "$work/tarnwell" | median)
    m_ms=$(cut -d' ' -f1 "$work/minimal" | median)
    m_kb=$(cut -d' ' -f2 "$work/minimal" | median)
    echo "runs each:                     $runs"
    echo "tarnwell start-up (ms):        $(cut -d' ' -f1 "$work/tarnwell" | tr '\n' ' ')median $t_ms"
    echo "minimal start-up (ms):         $(cut -d' ' -f1 "$work/minimal" | tr '\n' ' ')median $m_ms"
    echo "tarnwell peak RSS (kB):        $(cut -d' ' -f2 "$work/tarnwell" | tr '\n' ' ')median $t_kb"
    echo "minimal peak RSS (kB):         $(cut -d' ' -f2 "$work/minimal" | tr '\n' ' ')median $m_kb"
    awk -v a="$t_ms" -v b="$m_ms" -v c="$t_kb" -v d="$m_kb" \
        'BEGIN { printf "ratio tarnwell/minimal:        start-up %.2f, peak RSS %.2f\n", a / b, c / d }'
}
report
