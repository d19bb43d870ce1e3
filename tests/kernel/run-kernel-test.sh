#!/bin/bash
# Boots a Debian kernel under QEMU (software emulation) with two rtl8139 and one ivshmem device,
# once under each firmware, and runs kerneltest, linked against the real card library, as the
# guest's only program. Passes when the guest prints its pass verdict under both firmwares and
# the ivshmem host file changed in exactly the bytes the guest wrote. The udev rule's settings
# and command are applied, as udev would, to a TPCI200 carrier (its bridge a PLX 9030, BAR 3 its
# local space 1 as on the tool's cards) with an IP-Octal module before the test.
#
# Usage: run-kernel-test.sh KERNELTEST UDEVRULE
# Exits 0 on pass, 1 on failure, 77 when QEMU, the kernel or busybox is missing.
# KERNEL, QEMU, BUSYBOX and QBOOT override where those are looked for.
set -euo pipefail

skip() {
    echo "SKIP: $*; install qemu-system-x86 linux-image-cloud-amd64 busybox-static cpio" >&2
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[[ $# -eq 2 && -x $1 && -r $2 ]] || fail "usage: $0 KERNELTEST UDEVRULE"
kerneltest=$(realpath "$1")
rule=$2

qemu=${QEMU:-$(command -v qemu-system-x86_64 || true)}
[[ -n $qemu && -x $qemu ]] || skip "qemu-system-x86_64 not found"
qboot=${QBOOT:-/usr/share/qemu/qboot.rom}
[[ -r $qboot ]] || skip "the qboot firmware $qboot not found"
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

work=$(mktemp -d "${TMPDIR:-/tmp}/kerneltest.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The rtl8139 at the lower address is card 0. The devices are created in the opposite order, and
# the two addresses differ in their first two bytes, so a wrong order or base fails on word 0.
mac0=52:54:00:12:34:56
mac1=02:11:00:ab:cd:ef
shmSize=$((1024 * 1024))

# The guest: busybox, kerneltest and every shared library it needs, each at the path the host's
# loader resolved it to, so that its RUNPATH and the loader's default paths find them again.
root=$work/root
mkdir -p "$root"/{bin,dev,proc,sys,tmp}
cp "$busybox" "$root/bin/busybox"
cp "$kerneltest" "$root/kerneltest"
while read -r library; do
    mkdir -p "$root$(dirname "$library")"
    cp -L "$library" "$root$library"
done < <(ldd "$kerneltest" | grep -o '/[^ ]*' | sort -u)
# The rule's ATTR{...}="..." settings and its RUN+="/bin/sh -c '...'" command, for the carrier.
ruled=/sys/bus/pci/devices/0000:00:06.0
cardGroup=4242
{
    echo '#!/bin/busybox sh'
    sed -n 's|^ATTR{\([a-z_]*\)}="\(.*\)"$|echo \2 > '"$ruled"'/\1|p' "$rule"
    sed -n "s|^RUN+=\"/bin/sh -c '\\(.*\\)'\"\$|\\1|p" "$rule" | sed "s|%S%p|$ruled|g"
} >"$root/udev-rule.sh"
grep -q "^cd $ruled " "$root/udev-rule.sh" || fail "no RUN+=\"/bin/sh -c '...'\" command found in $rule"
group=$(grep -o 'chgrp [a-z_][a-z0-9_-]*' "$root/udev-rule.sh" | head -n 1 | cut -d ' ' -f 2)
[[ -n $group ]] || fail "no chgrp GROUP found in the command of $rule"
mkdir -p "$root/etc"
printf 'root:x:0:\n%s:x:%d:\nnogroup:x:65534:\n' "$group" "$cardGroup" >"$root/etc/group"
printf 'root:x:0:0::/:/bin/sh\nnobody:x:65534:65534::/:/bin/false\n' >"$root/etc/passwd"

cat >"$root/init" <<EOF
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
echo KERNELTEST START
for device in /sys/bus/pci/devices/*; do
    ids=\$(cat \$device/vendor):\$(cat \$device/device)
    case \$ids in 0x10ec:0x8139 | 0x1af4:0x1110 | 0x1498:0x30c8) ;; *) continue ;; esac
    command=\$(hexdump -s 4 -n 2 -e '1/2 "%04x"' \$device/config)
    bars=\$(head -n 6 \$device/resource | awk '\$1 != "0x0000000000000000" { printf " %d:%s-%s", NR - 1, \$1, \$2 }')
    echo "KERNELTEST DEVICE \${device##*/} \$ids command=\$command enable=\$(cat \$device/enable) BARs\$bars"
done
echo "KERNELTEST udev rule for ${ruled##*/}:"
sh -ex /udev-rule.sh
/kerneltest $mac0 $mac1 $shmSize $cardGroup carrier
echo "KERNELTEST EXIT \$?"
poweroff -f
EOF
chmod +x "$root/init"
(cd "$root" && find . | cpio --quiet -o -H newc) | gzip -1 >"$work/initrd.gz"

# The host fills the shared file with byte i = i & 0x7f; the guest checks its reads against that.
pattern=$work/pattern.bin
for ((i = 0; i < 128; i++)); do printf '%b' "\\$(printf %03o "$i")"; done >"$pattern"
while (($(stat -c %s "$pattern") < shmSize)); do
    cat "$pattern" "$pattern" >"$work/double" && mv "$work/double" "$pattern"
done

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

# Checks that the firmware left the two rtl8139 as the run means to test them: "own-pages", each
# memory BAR on a page of its own and decoding on; "packed", decoding off and a memory BAR that
# does not start on a page.
checkLayout() {
    local console=$1 layout=$2 devices command bar1 start offPage=0
    devices=$(grep '^KERNELTEST DEVICE [^ ]* 0x10ec:0x8139 ' "$console" || true)
    (($(grep -c . <<<"$devices") == 2)) || return 1
    while read -r _ _ _ _ command _ _ _ bar1; do
        start=${bar1#1:}
        start=${start%-*}
        ((start & 0xfff)) && offPage=1
        case $layout in
        own-pages) (((0x${command#command=} & 3) == 3)) || return 1 ;;
        packed) (((0x${command#command=} & 3) == 0)) || return 1 ;;
        esac
    done <<<"$devices"
    case $layout in
    own-pages) ((offPage == 0)) ;;
    packed) ((offPage == 1)) ;;
    esac
}

failures=0
boot() {
    local name=$1 layout=$2
    shift 2
    local console=$work/console-$name.txt shm=$work/shm-$name.bin
    cp "$pattern" "$shm"
    local started=$EPOCHREALTIME status=0
    timeout --kill-after=10 240 "$qemu" -M q35 -accel tcg -nographic -no-reboot -m 256M "$@" \
        -kernel "$KERNEL" -initrd "$work/initrd.gz" \
        -append "console=ttyS0 quiet panic=-1" \
        -nic none \
        -object "memory-backend-file,id=shm,mem-path=$shm,size=$shmSize,share=on" \
        -device ivshmem-plain,memdev=shm,addr=0x05 \
        -device "rtl8139,mac=$mac1,addr=0x04" \
        -device tpci200,id=carrier,addr=0x06 -device ipoctal232,bus=carrier.0 \
        -device "rtl8139,mac=$mac0,addr=0x03" \
        </dev/null 2>&1 | tr -d '\r' >"$console" || status=$?
    local seconds
    seconds=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')

    echo "=== $name: guest console (boot and test took $seconds s) ==="
    sed -n '/KERNELTEST START/,/^KERNELTEST EXIT/p' "$console" | sed 's/^.*KERNELTEST START/KERNELTEST START/'
    local verdict
    verdict=$(grep -E '^KERNELTEST (PASS|FAIL)' "$console" || true)
    if [[ $verdict != "KERNELTEST PASS" ]]; then
        [[ -n $verdict ]] || { echo "--- no verdict (QEMU exit $status); console tail:"; tail -n 30 "$console"; }
        echo "=== $name: FAIL: ${verdict:-no verdict}"
        failures=$((failures + 1))
        return
    fi

    if ! checkLayout "$console" "$layout"; then
        echo "=== $name: FAIL: the firmware did not leave the devices $layout"
        failures=$((failures + 1))
        return
    fi

    local changed expected
    changed=$(cmp -l "$pattern" "$shm" | awk '{ print $1, $2 + 0, $3 + 0 }' | sort -n || true)
    expected=$(expectedChanges "$console")
    if [[ -z $expected || $changed != "$expected" ]]; then
        echo "--- ivshmem host file: changed bytes (cmp -l: position from 1, old, new in octal) differ from the guest's writes"
        diff <(echo "$expected") <(echo "$changed") | sed 's/^</  expected/; s/^>/  changed /' || true
        echo "=== $name: FAIL: ivshmem host file"
        failures=$((failures + 1))
        return
    fi
    echo "--- ivshmem host file: exactly the $(wc -l <<<"$changed") written bytes changed"
    echo "=== $name: PASS"
}

echo "kernel $KERNEL, $("$qemu" --version | head -n 1)"
boot seabios own-pages
boot qboot packed -bios "$qboot"
((failures == 0)) || fail "$failures of 2 boots failed"
echo "PASS: both firmwares"
