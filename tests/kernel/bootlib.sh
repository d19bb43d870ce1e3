# shellcheck shell=bash
# Shell functions for the kernel boots: the tools they need, the guest's root, the ivshmem host
# file's pattern and its check. Sourced by the boot scripts beside it, which set -euo pipefail.

# The kernel command line every boot starts from. Under software emulation on a loaded host the
# kernel's check that the timer reaches the IO-APIC can miss its window and, with interrupt
# remapping, panic ("timer doesn't work through Interrupt-remapped IO-APIC"); the timer works all
# the same, so the check is skipped.
guestArgs="console=ttyS0 quiet panic=-1 no_timer_check"

skip() {
    echo "SKIP: $*; install qemu-system-x86 linux-image-cloud-amd64 busybox-static cpio" >&2
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# findBootTools [FLAVOUR]: sets qemu, KERNEL and busybox, or skips when one is missing. FLAVOUR is
# the Debian kernel's: cloud-amd64 (the default) or amd64, the generic kernel, whose newest image
# then goes in KERNEL. QEMU, KERNEL (GENERIC_KERNEL for amd64) and BUSYBOX override where they are
# looked for.
findBootTools() {
    local flavour=${1:-cloud-amd64}
    qemu=${QEMU:-$(command -v qemu-system-x86_64 || true)}
    [[ -n $qemu && -x $qemu ]] || skip "qemu-system-x86_64 not found"
    [[ $flavour == amd64 ]] && KERNEL=${GENERIC_KERNEL:-}
    if [[ -z ${KERNEL:-} ]]; then
        # vmlinuz-6.1.0-59-amd64, vmlinuz-6.12.48+deb13-cloud-amd64: the ABI's last digit before
        # the flavour keeps the generic flavour from matching the cloud one.
        KERNEL=$(printf '%s\n' /boot/vmlinuz-*[0-9]-"$flavour" | sort -V | tail -n 1)
    fi
    [[ -n $KERNEL && -r $KERNEL ]] ||
        skip "no readable /boot/vmlinuz-*-$flavour (linux-image-$flavour)"
    busybox=${BUSYBOX:-/bin/busybox}
    [[ -x $busybox ]] || skip "busybox not found"
    # A dynamically linked busybox would need its own libraries in the initramfs.
    ldd "$busybox" >/dev/null 2>&1 && skip "$busybox is not statically linked (busybox-static)"
    command -v cpio >/dev/null || skip "cpio not found"
    command -v cmp >/dev/null || fail "cmp not found"
}

# copyLibraries ROOT PROGRAM: every shared library the program needs, each at the path the host's
# loader resolved it to, so that its RUNPATH and the loader's default paths find them again.
copyLibraries() {
    local root=$1 library
    while read -r library; do
        mkdir -p "$root$(dirname "$library")"
        cp -L "$library" "$root$library"
    done < <(ldd "$2" | grep -o '/[^ ]*' | sort -u)
}

# makeGuestRoot ROOT PROGRAM...: busybox, and the programs at the root with their libraries.
makeGuestRoot() {
    local root=$1 program
    shift
    mkdir -p "$root"/{bin,dev,proc,sys,tmp,etc}
    cp "$busybox" "$root/bin/busybox"
    for program in "$@"; do
        cp "$program" "$root/"
        copyLibraries "$root" "$program"
    done
}

# addUdev ROOT GROUP: sets udevadm and puts it in the guest's root (it is systemd-udevd by that
# name) with its libraries, util-linux's flock (the VFIO rule takes a lock with it; busybox lacks
# it), an empty rules folder, and the users root and nobody and the group GROUP (gid 4242). Skips
# when udevadm or flock is missing; UDEVADM overrides where udevadm is looked for.
addUdev() {
    local root=$1 group=$2 flock
    udevadm=${UDEVADM:-$(command -v udevadm || true)}
    [[ -n $udevadm && -x $udevadm ]] || skip "udevadm not found (udev)"
    flock=$(command -v flock) || skip "flock not found (util-linux)"
    mkdir -p "$root"/{run,lib/systemd,usr/bin,usr/lib/udev/rules.d}
    cp "$udevadm" "$root/bin/udevadm"
    copyLibraries "$root" "$udevadm"
    ln -s /bin/udevadm "$root/lib/systemd/systemd-udevd"
    cp "$flock" "$root/usr/bin/flock"
    copyLibraries "$root" "$flock"
    printf 'root:x:0:\n%s:x:4242:\nnogroup:x:65534:\n' "$group" >"$root/etc/group"
    printf 'root:x:0:0::/:/bin/sh\nnobody:x:65534:65534::/:/bin/false\n' >"$root/etc/passwd"
}

# copyModules ROOT MODULE...: the kernel's modules and those they need, each unpacked (busybox's
# insmod reads plain files) into ROOT/modules, and their names in loading order in
# ROOT/modules/order. A module built into this kernel (trixie's vfio_virqfd) is passed over.
# Signatures come along, so a locked-down kernel takes them. The modules are looked for beside
# KERNEL: PREFIX/boot/vmlinuz-VERSION has them in PREFIX/lib/modules/VERSION or, in a root
# without the /lib link, PREFIX/usr/lib/modules/VERSION (another release's kernel unpacked).
copyModules() {
    local root=$1 prefix=${KERNEL%/boot/vmlinuz-*} version=${KERNEL##*/vmlinuz-}
    local folder=$prefix/lib/modules/$version module pattern line file name
    [[ -d $folder ]] || folder=$prefix/usr/lib/modules/$version
    shift
    [[ -r $folder/modules.dep ]] || skip "no $folder/modules.dep"
    mkdir -p "$root/modules"
    touch "$root/modules/order"
    for module in "$@"; do
        # The kernel spells a module's name with - and _ alike.
        pattern="/${module//[-_]/[-_]}\.ko"
        line=$(grep -E "$pattern(\.[a-z]+)?:" "$folder/modules.dep" || true)
        if [[ -z $line ]]; then
            grep -qE "${pattern}\$" "$folder/modules.builtin" 2>/dev/null ||
                skip "the module $module of kernel ${folder##*/} not found"
            continue
        fi
        # modules.dep lists what a module needs last first.
        for file in $(tr ' ' '\n' <<<"${line#*:}" | tac) "${line%%:*}"; do
            name=${file##*/}
            name=${name%%.ko*}
            grep -qx "$name" "$root/modules/order" && continue
            case $file in
            *.ko) cp "$folder/$file" "$root/modules/$name.ko" ;;
            *.ko.xz) xz -dc "$folder/$file" >"$root/modules/$name.ko" ;;
            *.ko.zst) zstd -qdc "$folder/$file" >"$root/modules/$name.ko" ;;
            *.ko.gz) gzip -dc "$folder/$file" >"$root/modules/$name.ko" ;;
            *) fail "unknown module packing: $file" ;;
            esac
            echo "$name" >>"$root/modules/order"
        done
    done
}

# packGuestRoot ROOT INITRD
packGuestRoot() {
    (cd "$1" && find . | cpio --quiet -o -H newc) | gzip -1 >"$2"
}

# makePattern FILE SIZE: byte i = i & 0x7f, which the guest checks its reads of the ivshmem
# host file against.
makePattern() {
    local file=$1 size=$2 i
    for ((i = 0; i < 128; i++)); do printf '%b' "\\$(printf %03o "$i")"; done >"$file"
    while (($(stat -c %s "$file") < size)); do
        cat "$file" "$file" >"$file.double" && mv "$file.double" "$file"
    done
}

# Prints the bytes that the guest's announced writes must have changed, as `cmp -l` lists them:
# 1-based position, old and new value in octal.
expectedChanges() {
    local offset value
    while read -r _ _ offset value; do
        for byte in 0 1; do
            local position=$((offset + byte))
            printf "%d %o %o\n" $((position + 1)) $((position & 0x7f)) \
                $(((value >> (8 * byte)) & 0xff))
        done
    done < <(grep '^KERNELTEST SHM-WRITE ' "$1") | sort -n
}

# checkSharedFile PATTERN SHM CONSOLE: the host file changed in exactly the bytes the guest wrote.
checkSharedFile() {
    local changed expected
    changed=$(cmp -l "$1" "$2" | awk '{ print $1, $2 + 0, $3 + 0 }' | sort -n || true)
    expected=$(expectedChanges "$3")
    if [[ -z $expected || $changed != "$expected" ]]; then
        echo "--- ivshmem host file: changed bytes (cmp -l: position from 1, old, new in octal) differ from the guest's writes"
        diff <(echo "$expected") <(echo "$changed") | sed 's/^</  expected/; s/^>/  changed /' || true
        return 1
    fi
    echo "--- ivshmem host file: exactly the $(wc -l <<<"$changed") written bytes changed"
}
