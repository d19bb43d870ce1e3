#!/bin/bash
# Boots a Debian kernel under QEMU (software emulation) four times side by side and runs the
# real card library in it:
#   seabios, qboot  two rtl8139, one ivshmem and a TPCI200 carrier, once under each firmware:
#                   kerneltest, then faulttest's removal of card 0 (sysfs remove, then rescan)
#   hotplug         an rtl8139 in a PCIe hot-plug slot, which the host replaces through QEMU's
#                   monitor (device_del, then device_add of another), each step when the guest
#                   asks for it, and an NVMe controller that the built-in nvme driver claims
#                   while it is open
#   lockdown        one rtl8139, the kernel booted with lockdown=integrity
# Passes when every guest program prints its pass verdict, the firmware left the devices as the
# run means to test them, and the ivshmem host file changed in exactly the bytes the guest wrote.
# The udev rule's settings and command are applied, as udev would, to the TPCI200 carrier (its
# bridge a PLX 9030, BAR 3 its local space 1 as on the tool's cards) with an IP-Octal module
# before kerneltest.
#
# Usage: run-kernel-test.sh KERNELTEST FAULTTEST UDEVRULE
# Exits 0 on pass, 1 on failure, 77 when QEMU, the kernel or busybox is missing.
# KERNEL, QEMU, BUSYBOX and QBOOT override where those are looked for.
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"

[[ $# -eq 3 && -x $1 && -x $2 && -r $3 ]] || fail "usage: $0 KERNELTEST FAULTTEST UDEVRULE"
kerneltest=$(realpath "$1")
faulttest=$(realpath "$2")
rule=$3

findBootTools
qboot=${QBOOT:-/usr/share/qemu/qboot.rom}
[[ -r $qboot ]] || skip "the qboot firmware $qboot not found"

work=$(mktemp -d "${TMPDIR:-/tmp}/kerneltest.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The rtl8139 at the lower address is card 0. The devices are created in the opposite order, and
# the two addresses differ in their first two bytes, so a wrong order or base fails on word 0.
mac0=52:54:00:12:34:56
mac1=02:11:00:ab:cd:ef
shmSize=$((1024 * 1024))

# The guest: busybox, both programs and every shared library they need.
root=$work/root
makeGuestRoot "$root" "$kerneltest" "$faulttest"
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
printf 'root:x:0:\n%s:x:%d:\nnogroup:x:65534:\n' "$group" "$cardGroup" >"$root/etc/group"
printf 'root:x:0:0::/:/bin/sh\nnobody:x:65534:65534::/:/bin/false\n' >"$root/etc/passwd"

# The hot-plug slot's card before and after the host replaces it.
hotMacOld=02:11:00:0a:0b:0c
hotMacNew=52:54:00:fe:dc:ba

# One init for every boot; the kernel hands the unknown parameter tarnwell_boot=NAME to it as an
# environment variable, and NAME picks the programs.
cat >"$root/init" <<EOF
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t securityfs securityfs /sys/kernel/security
echo KERNELTEST START
for device in /sys/bus/pci/devices/*; do
    ids=\$(cat \$device/vendor):\$(cat \$device/device)
    case \$ids in 0x10ec:0x8139 | 0x1af4:0x1110 | 0x1498:0x30c8 | 0x1b36:0x0010) ;; *) continue ;; esac
    command=\$(hexdump -s 4 -n 2 -e '1/2 "%04x"' \$device/config)
    bars=\$(head -n 6 \$device/resource | awk '\$1 != "0x0000000000000000" { printf " %d:%s-%s", NR - 1, \$1, \$2 }')
    echo "KERNELTEST DEVICE \${device##*/} \$ids command=\$command enable=\$(cat \$device/enable) BARs\$bars"
done
case \$tarnwell_boot in
firmware)
    echo "KERNELTEST udev rule for ${ruled##*/}:"
    sh -ex /udev-rule.sh
    /kerneltest $mac0 $mac1 $shmSize $cardGroup carrier
    echo "KERNELTEST EXIT \$?"
    /faulttest removal $mac0
    ;;
hotplug)
    /faulttest hotplug $hotMacOld $hotMacNew
    /faulttest driver
    ;;
lockdown)
    /faulttest lockdown $mac0
    ;;
esac
echo "KERNELTEST END"
poweroff -f
EOF
chmod +x "$root/init"
packGuestRoot "$root" "$work/initrd.gz"

pattern=$work/pattern.bin
makePattern "$pattern" "$shmSize"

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

# The host's side of the hot-plug, one step for each request of the guest, so that what the guest
# waits to see stays until it asks for the next: on "UNPLUG" it takes the card out of the slot
# through QEMU's monitor (QMP on the pipe QMP.in, QMP.out) and waits until QEMU has let it go; on
# "PLUG" it puts another card into the same slot. Ends with QEMU (PID).
hotplugHost() {
    local console=$1 qmp=$2 pid=$3 toQemu fromQemu line
    exec {toQemu}<>"$qmp.in" {fromQemu}<>"$qmp.out"
    qmpSend() { printf '%s\n' "$1" >&"$toQemu"; }
    # Reads QEMU's lines until one holds TEXT, or an error answer; QEMU answers within seconds or
    # not at all.
    qmpAwait() {
        while IFS= read -r -t 60 -u "$fromQemu" line; do
            [[ $line == *"$1"* ]] && return 0
            [[ $line == *'"error"'* ]] && { echo "hot-plug: QEMU said $line" >&2; return 1; }
        done
        echo "hot-plug: no $1 from QEMU" >&2
        return 1
    }
    qmpSend '{"execute": "qmp_capabilities"}'
    qmpAwait '"return"' || return 0
    tail -F --pid="$pid" -n +1 "$console" 2>/dev/null | while IFS= read -r line; do
        case $line in
        *"KERNELTEST HOTPLUG UNPLUG"*)
            qmpSend '{"execute": "device_del", "arguments": {"id": "hotcard"}}'
            qmpAwait DEVICE_DELETED || return 0
            ;;
        *"KERNELTEST HOTPLUG PLUG"*)
            qmpSend '{"execute": "device_add", "arguments": {"driver": "rtl8139", "id": "hotcard2", "bus": "hotport", "mac": "'"$hotMacNew"'"}}'
            qmpAwait '"return"' || return 0
            ;;
        esac
    done
}

# Runs one boot; its console goes to console-NAME.txt and its time to seconds-NAME.txt. APPEND
# adds to the kernel's command line.
boot() {
    local name=$1 append=$2
    shift 2
    local raw=$work/raw-$name.txt started=$EPOCHREALTIME
    timeout --kill-after=10 240 "$qemu" -M q35 -accel tcg -display none -monitor none \
        -serial "file:$raw" -no-reboot -m 256M "$@" \
        -kernel "$KERNEL" -initrd "$work/initrd.gz" \
        -append "$guestArgs $append" \
        -nic none </dev/null >"$work/qemu-$name.txt" 2>&1 || true
    tr -d '\r' <"$raw" >"$work/console-$name.txt"
    awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }' >"$work/seconds-$name.txt"
}

# The devices of a firmware boot, its ivshmem on a fresh copy of the pattern.
firmwareDevices() {
    local shm=$work/shm-$1.bin
    cp "$pattern" "$shm"
    echo -object "memory-backend-file,id=shm,mem-path=$shm,size=$shmSize,share=on" \
        -device ivshmem-plain,memdev=shm,addr=0x05 \
        -device "rtl8139,mac=$mac1,addr=0x04" \
        -device tpci200,id=carrier,addr=0x06 -device ipoctal232,bus=carrier.0 \
        -device "rtl8139,mac=$mac0,addr=0x03"
}

# Judges one boot from its console: VERDICTS are the verdict lines that must appear, in order.
# LAYOUT, for the firmware boots, is how the firmware must have left the rtl8139s.
judge() {
    local name=$1 wanted=$2 layout=${3:-} console=$work/console-$1.txt
    echo "=== $name: guest console (boot and test took $(cat "$work/seconds-$name.txt") s) ==="
    sed -n '/KERNELTEST START/,/^KERNELTEST END/p' "$console" | sed 's/^.*KERNELTEST START/KERNELTEST START/'
    local verdicts
    verdicts=$(grep -E '^(KERNELTEST|FAULTTEST) (PASS|FAIL)' "$console" || true)
    if [[ $verdicts != "$wanted" ]]; then
        [[ -n $verdicts ]] || { echo "--- no verdict; console and QEMU tail:"; tail -n 30 "$console" "$work/qemu-$name.txt"; }
        echo "=== $name: FAIL: ${verdicts:-no verdict}"
        return 1
    fi
    if [[ -n $layout ]]; then
        if ! checkLayout "$console" "$layout"; then
            echo "=== $name: FAIL: the firmware did not leave the devices $layout"
            return 1
        fi
        if ! checkSharedFile "$pattern" "$work/shm-$name.bin" "$console"; then
            echo "=== $name: FAIL: ivshmem host file"
            return 1
        fi
    fi
    echo "=== $name: PASS"
}

echo "kernel $KERNEL, $("$qemu" --version | head -n 1)"
started=$EPOCHREALTIME
qmp=$work/qmp
mkfifo "$qmp.in" "$qmp.out"
: >"$work/raw-hotplug.txt"
boot hotplug tarnwell_boot=hotplug \
    -chardev "pipe,id=qmp,path=$qmp" -mon chardev=qmp,mode=control \
    -device pcie-root-port,id=hotport,chassis=1,addr=0x07 \
    -device "rtl8139,id=hotcard,bus=hotport,mac=$hotMacOld" \
    -drive file=/dev/null,if=none,id=nvm,format=raw,readonly=on \
    -device nvme,serial=tarnwell,drive=nvm,addr=0x05 &
hotplugBoot=$!
hotplugHost "$work/raw-hotplug.txt" "$qmp" "$hotplugBoot" &
# shellcheck disable=SC2046 # the devices' words
boot seabios tarnwell_boot=firmware $(firmwareDevices seabios) &
# shellcheck disable=SC2046
boot qboot tarnwell_boot=firmware -bios "$qboot" $(firmwareDevices qboot) &
boot lockdown "tarnwell_boot=lockdown lockdown=integrity" -bios "$qboot" \
    -device "rtl8139,mac=$mac0,addr=0x03" &
wait
awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "the four boots took %.1f s\n", b - a }'

failures=0
judge seabios $'KERNELTEST PASS\nFAULTTEST PASS' own-pages || failures=$((failures + 1))
judge qboot $'KERNELTEST PASS\nFAULTTEST PASS' packed || failures=$((failures + 1))
judge hotplug $'FAULTTEST PASS\nFAULTTEST PASS' || failures=$((failures + 1))
judge lockdown 'FAULTTEST PASS' || failures=$((failures + 1))
((failures == 0)) || fail "$failures of 4 boots failed"
echo "PASS: every boot"
