#!/bin/bash
# Runs piuparts on the two packages that run-package-test.sh built: in a clean root of this
# machine's Debian release (made with mmdebstrap from that release's archive alone) it installs
# them, removes them and purges them, and fails when a maintainer script fails or a file is left
# behind or was changed that is not the packages' own.
#
# Usage: run-piuparts.sh DEBDIR OUTDIR
# DEBDIR holds tarnwell_*.deb and tarnwell-sim_*.deb; OUTDIR receives the log. Exits 0 on pass,
# 1 on failure, 77 when piuparts or mmdebstrap is missing.
set -euo pipefail

skip() {
    echo "SKIP: $*; scripts/setup-debian.sh test installs what is missing" >&2
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[[ $# -eq 2 && -d $1 ]] || fail "usage: $0 DEBDIR OUTDIR"
for tool in piuparts mmdebstrap; do
    command -v "$tool" >/dev/null || skip "$tool not found"
done
[[ $(id -u) -eq 0 ]] || skip "piuparts needs root for its chroot"
debs=("$1"/tarnwell_*.deb "$1"/tarnwell-sim_*.deb)
# package_debian, which builds them, skips where the tools to build them are missing.
[[ ${#debs[@]} -eq 2 && -f ${debs[0]} && -f ${debs[1]} ]] || skip "no two packages in $1"
mkdir -p "$2"
log=$(realpath "$2")/piuparts.log

# shellcheck source=tests/package/release-archive.sh
source "$(dirname "$0")/release-archive.sh"
# shellcheck source=tests/support/inheritedfds.sh
source "$(dirname "$0")/../support/inheritedfds.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/piuparts.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The base piuparts would make with debootstrap, made here from the release's archive, whose
# sources piuparts keeps.
echo "=== mmdebstrap --variant=minbase $suite (${archive[*]})"
withoutInheritedFds mmdebstrap --variant=minbase --mode=root \
    "$suite" "$work/base.tar.gz" "${archive[@]}" \
    >"$work/mmdebstrap.log" 2>&1 || {
    tail -n 20 "$work/mmdebstrap.log"
    fail "the base root for piuparts failed"
}
mkdir "$work/apt"
tar -xzf "$work/base.tar.gz" -C "$work/apt" --wildcards './etc/apt/sources.list*'
find "$work/apt" -type f -exec cat {} + >"$work/sources.txt"
archiveAlone "$work/sources.txt" || fail "the base root has other apt sources than the release's"
echo "the base root's apt sources: the release's archive alone"

echo "=== piuparts ${debs[*]##*/}"
# The packages are not in the archive, so there is no older version to upgrade from.
status=0
piuparts --distribution="$suite" --basetgz="$work/base.tar.gz" --keep-sources-list \
    --no-upgrade-test --tmpdir="$work" --log-file="$log" "${debs[@]}" >/dev/null 2>&1 ||
    status=$?
# Its verdicts, and what it said went wrong with the lines that follow (the files it names).
awk '/^[0-9]+m[0-9.]+s / { show = $2 ~ /^(ERROR|FAIL|WARN)/ || / INFO: (PASS|Installation)/ } show' \
    "$log" | tail -n 40
((status == 0)) || fail "piuparts failed (exit $status, log: $log)"
grep -q 'PASS: All tests' "$log" || fail "piuparts did not say that all tests passed (log: $log)"
echo "piuparts: passed"
