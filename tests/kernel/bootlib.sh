# shellcheck shell=bash
# Shell functions for the kernel boots: the tools they need, the guest's root, the ivshmem host
# file's pattern and its check. Sourced by the boot scripts beside it, which set -euo pipefail.

skip() {
    echo "SKIP: $*; install qemu-system-x86 linux-image-cloud-amd64 busybox-static cpio" >&2
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Sets qemu, KERNEL and busybox, or skips when one is missing. QEMU, KERNEL and BUSYBOX override
# where they are looked for.
findBootTools() {
    qemu=${QEMU:-$(command -v qemu-system-x86_64 || true)}
    [[ -n $qemu && -x $qemu ]] || skip "qemu-system-x86_64 not found"
    if [[ -z ${KERNEL:-} ]]; then
        KERNEL=$(printf '%s\n' /boot/vmlinuz-*-cloud-amd64 | sort -V | tail -n 1)
    fi
    [[ -n $KERNEL && -r $KERNEL ]] || skip "no readable /boot/vmlinuz-*-cloud-amd64"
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

# unpackModules FOLDER MODULE...: the kernel's modules as it packs them, unpacked into FOLDER as
# MODULE.ko (busybox's insmod reads plain files); their signatures come along, so a locked-down
# kernel takes them. Skips when one is missing.
unpackModules() {
    local folder=$1 module file version=${KERNEL##*/vmlinuz-}
    shift
    mkdir -p "$folder"
    for module in "$@"; do
        file=$(find "/lib/modules/$version/kernel" -name "$module.ko*" | head -n 1)
        [[ -n $file ]] || skip "the module $module of kernel $version not found in /lib/modules/$version"
        case $file in
        *.ko) cp "$file" "$folder/$module.ko" ;;
        *.ko.xz) xz -dc "$file" >"$folder/$module.ko" ;;
        *.ko.zst) zstd -qdc "$file" >"$folder/$module.ko" ;;
        *.ko.gz) gzip -dc "$file" >"$folder/$module.ko" ;;
        *) fail "unknown module packing: $file" ;;
        esac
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
