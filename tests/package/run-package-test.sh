#!/bin/bash
# Builds the Debian packages from a copy of the source tree, runs lintian on them, and installs them
# with mmdebstrap into a clean root of this machine's Debian release made from that release's
# archive alone (release-archive.sh), which proves their Depends complete. In that root it checks
# the group, the files where Debian puts them and the installed desktop entry and metainfo, starts
# the installed tarnwell-sim as an ordinary user under Qt's offscreen platform, then on Xvfb, where
# its window must show (the screen comes back as OUTDIR/screen.xwd, and .png), and removes the
# packages, which must leave the group.
#
# Usage: run-package-test.sh SOURCEDIR OUTDIR
# OUTDIR receives the packages and the logs. Exits 0 on pass, 1 on failure, 77 when debhelper,
# lintian, mmdebstrap or the validators are missing.
set -euo pipefail

skip() {
    echo "SKIP: $*; install debhelper lintian mmdebstrap appstream desktop-file-utils" >&2
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[[ $# -eq 2 && -d $1 ]] || fail "usage: $0 SOURCEDIR OUTDIR"
source=$(realpath "$1")
out=$2
for tool in dpkg-buildpackage dh lintian mmdebstrap appstreamcli desktop-file-validate; do
    command -v "$tool" >/dev/null || skip "$tool not found"
done
[[ $(id -u) -eq 0 ]] || skip "mmdebstrap needs root here to mount /proc and /dev in the new root"

mkdir -p "$out"
out=$(realpath "$out")
rm -f "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo "$out"/screen.*
work=$(mktemp -d "${TMPDIR:-/tmp}/packagetest.XXXXXX")
trap 'rm -rf "$work"' EXIT
step() {
    echo "=== $* ($(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }') s)"
}
started=$EPOCHREALTIME

# A copy of what git knows (committed or not, never ignored build output), so that the build
# leaves the source tree as it was.
copy=$work/tarnwell
mkdir -p "$copy"
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    # ls-files also names files deleted from the work tree but not from the index.
    (cd "$source" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do
            [[ -e $file || -L $file ]] && printf '%s\0' "$file"
        done | tar --null -T - -cf -) | tar -C "$copy" -xf -
else
    tar -C "$source" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$copy" -xf -
fi
[[ -x $copy/debian/rules ]] || fail "no debian/rules in the copy of $source"

step "dpkg-buildpackage -b -us -uc"
jobs=$(nproc)
((jobs > 8)) && jobs=8
if ! (cd "$copy" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -us -uc) \
    >"$out/build.log" 2>&1; then
    tail -n 40 "$out/build.log"
    fail "dpkg-buildpackage failed (log: $out/build.log)"
fi
mv "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out"/
debs=("$out/tarnwell_"*.deb "$out/tarnwell-sim_"*.deb)
[[ ${#debs[@]} -eq 2 && -f ${debs[0]} && -f ${debs[1]} ]] || fail "the two packages were not built"
ls -l "${debs[@]}"

step "lintian --fail-on error,warning"
# Info and pedantic tags are shown too, but only errors and warnings fail.
lintianStatus=0
lintian --fail-on error,warning --display-info --pedantic "${debs[@]}" >"$out/lintian.txt" 2>&1 ||
    lintianStatus=$?
grep -v '^running with root privileges' "$out/lintian.txt" || true
((lintianStatus == 0)) || fail "lintian found errors or warnings (exit $lintianStatus)"
echo "lintian: no errors, no warnings"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
# The root is of this machine's own release, whose packages the build linked against.
# shellcheck source=tests/package/release-archive.sh
source "$(dirname "$0")/release-archive.sh"
# shellcheck source=tests/support/inheritedfds.sh
source "$(dirname "$0")/../support/inheritedfds.sh"

step "mmdebstrap --variant=apt $suite with the two packages (${archive[*]})"
# Hooks get the new root as $1; "upload" copies a host file into it.
if ! withoutInheritedFds mmdebstrap --variant=apt --mode=root \
    --hook-dir=/usr/share/mmdebstrap/hooks/file-mirror-automount \
    --include="${debs[0]}" --include="${debs[1]}" \
    --customize-hook='desktop-file-validate "$1"/usr/share/applications/tarnwell.desktop &&
        echo "desktop-file-validate: tarnwell.desktop valid"' \
    --customize-hook='appstreamcli validate --no-net "$1"/usr/share/metainfo/*.metainfo.xml' \
    --customize-hook="upload $(dirname "$0")/check-installed.sh /check-installed.sh" \
    --customize-hook="upload $(dirname "$0")/../support/runningjob.sh /runningjob.sh" \
    --customize-hook="chroot \"\$1\" bash /check-installed.sh $multiarch" \
    --customize-hook="download /tmp/screen.xwd $out/screen.xwd" \
    --customize-hook='rm "$1"/check-installed.sh "$1"/runningjob.sh' \
    --customize-hook="cat \"\$1\"/etc/apt/sources.list \"\$1\"/etc/apt/sources.list.d/* >$out/sources.txt 2>/dev/null || true" \
    "$suite" /dev/null "${archive[@]}" >"$out/mmdebstrap.log" 2>&1; then
    grep -E '^(CHECK|FAIL|TRACE|OUT|POSTINST|W:|E:)|Error|error' "$out/mmdebstrap.log" | tail -n 40
    fail "the clean root failed (log: $out/mmdebstrap.log)"
fi
grep -E '^(CHECK|TRACE|OUT|POSTINST|desktop-file-validate)|Validation' "$out/mmdebstrap.log"
archiveAlone "$out/sources.txt" || fail "the clean root has other apt sources than the release's"
echo "the clean root's apt sources: the release's archive alone"
if command -v convert >/dev/null && convert "$out/screen.xwd" "$out/screen.png" 2>/dev/null; then
    echo "the screen with the installed window: $out/screen.png"
fi
step "PASS"
