#!/bin/bash
# Makes a QEMU with the vfio-user-pci client ready for the kernel boots that serve model cards,
# and writes DIR/qemu, a command that runs it. Where the machine's qemu-system-x86_64 has the
# client, DIR/qemu runs that. Otherwise (Debian 12 and 13: their QEMU lacks it, and Debian 12
# cannot install trixie-backports' QEMU, which needs trixie's libc) it runs QEMU out of a Debian 13
# root in DIR/root, made with mmdebstrap and `-t trixie-backports qemu-system-x86`, through that
# root's own loader and libraries, so that neither chroot nor root's rights are needed to run
# it. The root is kept while its recipe is the one below and it is less than a week old, so that
# the backports' fixes come in.
#
# Usage: qemu-vfio-user.sh DIR
# Exits 0 when DIR/qemu runs such a QEMU, 1 on failure, 77 when there is none and mmdebstrap is
# missing. DEBIAN_MIRROR names another mirror; QEMU overrides the machine's QEMU.
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 DIR" >&2; exit 2; }
dir=$(realpath -m "$1")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
mkdir -p "$dir"
# shellcheck source=tests/support/inheritedfds.sh
source "$(dirname "$0")/../support/inheritedfds.sh"

hasClient() {
    "$@" -device vfio-user-pci,help 2>/dev/null | grep -q '^vfio-user-pci options:'
}

# QEMU's own modules (display, audio) are looked for in its build's folder first; -nodefaults
# keeps it from loading any, so the machine's QEMU of another build is never mixed in.
writeCommand() {
    local tmp=$dir/qemu.new
    { echo '#!/bin/sh'; echo "$1"; } >"$tmp"
    chmod +x "$tmp"
    mv "$tmp" "$dir/qemu"
}

machineQemu=${QEMU:-$(command -v qemu-system-x86_64 || true)}
if [[ -n $machineQemu ]] && hasClient "$machineQemu"; then
    writeCommand "exec '$machineQemu' -nodefaults \"\$@\""
    echo "the machine's $("$machineQemu" --version | head -n 1) has vfio-user-pci"
    exit 0
fi

root=$dir/root
recipe="trixie trixie-backports qemu-system-x86 $mirror"
stamp=$root/.tarnwell-recipe
loader=$root/lib64/ld-linux-x86-64.so.2
run=("$loader" --library-path "$root/usr/lib/x86_64-linux-gnu" "$root/usr/bin/qemu-system-x86_64")

current() {
    [[ -r $stamp && $(head -n 1 "$stamp") == "$recipe" ]] &&
        [[ -n $(find "$stamp" -mtime -7) ]] && hasClient "${run[@]}"
}

if ! current; then
    command -v mmdebstrap >/dev/null ||
        { echo "SKIP: mmdebstrap not found; install mmdebstrap" >&2; exit 77; }
    started=$EPOCHREALTIME
    rm -rf "$root" "$root.new"
    withoutInheritedFds mmdebstrap --variant=apt --quiet \
        --aptopt='APT::Install-Recommends "false"' \
        --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-exclude=/usr/share/man/*' \
        --dpkgopt='path-exclude=/usr/share/locale/*' \
        --customize-hook='chroot "$1" apt-get install -y -q -t trixie-backports qemu-system-x86' \
        trixie "$root.new" "deb $mirror trixie main" "deb $mirror trixie-backports main"
    echo "$recipe" >"$root.new/.tarnwell-recipe"
    mv "$root.new" "$root"
    awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "the root took %.1f s\n", b - a }'
    hasClient "${run[@]}" || { echo "FAIL: the root's QEMU has no vfio-user-pci" >&2; exit 1; }
fi
writeCommand "exec '${run[0]}' --library-path '$root/usr/lib/x86_64-linux-gnu' '${run[3]}' \
-L '$root/usr/share/qemu' -L '$root/usr/share/seabios' -nodefaults \"\$@\""
echo "$root: $("$dir/qemu" --version | head -n 1), vfio-user-pci"
