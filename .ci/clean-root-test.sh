#!/usr/bin/env bash
# Runs the README's test command, scripts/test.sh, in a clean root of a Debian release made with
# mmdebstrap, as on a fresh machine of that release: the set-up script installs what the suite
# needs there, and the suite runs with /proc, /sys, /dev and a writable /run. The mounts live in a
# mount namespace of their own, so they go with it on every exit and none is left busy; the root
# goes too.
#
# Usage: clean-root-test.sh SUITE ROOTDIR   (as root; DEBIAN_MIRROR and DEBIAN_SECURITY_MIRROR
# name other mirrors, which the package tests in the root take as well)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tests/support/inheritedfds.sh
source tests/support/inheritedfds.sh
[[ $# -eq 2 ]] || { echo "usage: $0 SUITE ROOTDIR" >&2; exit 2; }
suite=$1
root=$(realpath -m "$2")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}

step() {
    echo "=== $suite: $* ($(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }') s)"
}
started=$EPOCHREALTIME

# Whatever is still running in the root (a daemon a test left) would keep its files; then nothing
# may be mounted under it where this shell sees it before it is removed.
removeRoot() {
    local proc
    for proc in /proc/[0-9]*; do
        [[ $(readlink "$proc/root" 2>/dev/null) == "$root" ]] && kill -KILL "${proc#/proc/}" 2>/dev/null
    done
    if awk -v r="$root/" 'index($2, r) == 1 { found = 1 } END { exit !found }' /proc/self/mounts; then
        echo "$root: still mounted under it, left in place" >&2
        return 1
    fi
    rm -rf "$root"
}
trap removeRoot EXIT
trap 'exit 130' INT TERM HUP

[[ -e $root ]] && removeRoot
mkdir -p "$(dirname "$root")"
step "mmdebstrap --variant=apt $suite ($mirror)"
withoutInheritedFds mmdebstrap --variant=apt --mode=root --include=ca-certificates "$suite" "$root" \
    "deb $mirror $suite main" "deb $mirror $suite-updates main" \
    "deb $security $suite-security main"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# What git knows of the tree, as a clone has it.
mkdir -p "$root/src/tarnwell"
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
        [[ -e $file || -L $file ]] && printf '%s\0' "$file"
    done | tar --null -T - -cf - | tar -C "$root/src/tarnwell" -xf -

step "scripts/test.sh in the root"
status=0
unshare --mount --propagation private -- /bin/bash -euc '
    root=$1
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=755 tmpfs "$root/run"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        LANG=C.UTF-8 CI=true TERM=dumb DEBIAN_MIRROR="$2" DEBIAN_SECURITY_MIRROR="$3" \
        /bin/bash -c "cd /src/tarnwell && scripts/test.sh" </dev/null
' unshare "$root" "$mirror" "$security" || status=$?
step "scripts/test.sh ended with status $status"
exit "$status"
