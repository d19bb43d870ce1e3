#!/bin/bash
# Boots a Debian kernel under QEMU and lets the real systemd-udevd apply our udev rule: the guest
# starts udevd with the rule as the only file in its rules folder, triggers the add event for the
# PCI devices and waits for udev to finish. The test then checks the group and mode of the
# board's files as udev left them, that nothing else changed, and that a member of the rule's
# group opens the board through the real card library while another user may not.
#
# QEMU emulates no 10B5:9050 device. Its nearest is the TEWS TPCI200 (1498:30C8), a board built on
# the PLX PCI 9030, the 9052's successor, with an IP-OCTAL module whose ID PROM shows in region 3.
# The rule's two ID matches are pointed at it; every other line runs as written. An rtl8139 beside
# it must stay as the kernel made it.
#
# Usage: run-udev-test.sh UDEVGUEST UDEVRULE
# Exits 0 on pass, 1 on failure, 77 when QEMU, the kernel, busybox or udev is missing.
# KERNEL, QEMU, BUSYBOX and UDEVADM override where those are looked for.
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"

[[ $# -eq 2 && -x $1 && -r $2 ]] || fail "usage: $0 UDEVGUEST UDEVRULE"
guest=$(realpath "$1")
rule=$2

findBootTools
udevadm=${UDEVADM:-$(command -v udevadm || true)}
[[ -n $udevadm && -x $udevadm ]] || skip "udevadm not found (udev)"

work=$(mktemp -d "${TMPDIR:-/tmp}/udevtest.XXXXXX")
trap 'rm -rf "$work"' EXIT

boardVendor=0x1498
boardDevice=0x30c8
boardAddress=0000:00:04.0
otherAddress=0000:00:05.0
group=plxcard

# The guest: busybox, udevadm (which is systemd-udevd by that name) and the test program, each
# with its libraries.
root=$work/root
makeGuestRoot "$root" "$guest"
mkdir -p "$root"/{run,lib/systemd,usr/lib/udev/rules.d}
cp "$udevadm" "$root/bin/udevadm"
copyLibraries "$root" "$udevadm"
ln -s /bin/udevadm "$root/lib/systemd/systemd-udevd"

# The rule as written, but for the emulated board's IDs.
sed -e "s/ATTR{vendor}!=\"0x10b5\"/ATTR{vendor}!=\"$boardVendor\"/" \
    -e "s/ATTR{device}!=\"0x9050\"/ATTR{device}!=\"$boardDevice\"/" \
    "$rule" >"$root/usr/lib/udev/rules.d/${rule##*/}"
changed=$(diff "$rule" "$root/usr/lib/udev/rules.d/${rule##*/}" | grep -c '^>' || true)
((changed == 2)) || fail "$rule does not match ATTR{vendor}!=\"0x10b5\" and ATTR{device}!=\"0x9050\" once each"
printf 'root:x:0:\n%s:x:4242:\nnogroup:x:65534:\n' "$group" >"$root/etc/group"
printf 'root:x:0:0::/:/bin/sh\nnobody:x:65534:65534::/:/bin/false\n' >"$root/etc/passwd"

cat >"$root/init" <<GUEST
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /run
# One line per file of both devices: when, device, name, group and octal mode.
files() {
    for address in $boardAddress $otherAddress; do
        for file in /sys/bus/pci/devices/\$address/*; do
            [ -f "\$file" ] && echo "UDEVTEST FILE \$1 \$address \$(stat -c '%n %G %a' "\$file" | sed 's|.*/||')"
        done
    done
}
echo UDEVTEST START
files before
/lib/systemd/systemd-udevd --daemon
udevadm trigger --action=add --subsystem-match=pci
udevadm settle --timeout=60
echo "UDEVTEST udev settled: \$?"
files after
echo "UDEVTEST enable \$(cat /sys/bus/pci/devices/$boardAddress/enable)"
/udevguest $boardVendor $boardDevice $group
echo "UDEVTEST EXIT \$?"
udevadm control --exit
poweroff -f
GUEST
chmod +x "$root/init"
packGuestRoot "$root" "$work/initrd.gz"

console=$work/console.txt
started=$EPOCHREALTIME
status=0
timeout --kill-after=10 240 "$qemu" -M q35 -accel tcg -nographic -no-reboot -m 512M \
    -kernel "$KERNEL" -initrd "$work/initrd.gz" \
    -append "console=ttyS0 quiet panic=-1" \
    -nic none \
    -device "tpci200,id=board,addr=${boardAddress##*:00:}" -device ipoctal232,bus=board.0 \
    -device "rtl8139,addr=${otherAddress##*:00:}" \
    </dev/null 2>&1 | tr -d '\r' >"$console" || status=$?
seconds=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
echo "kernel $KERNEL, $("$qemu" --version | head -n 1), udev $("$udevadm" --version)"
echo "=== guest console (boot and test took $seconds s) ==="
sed -n '/UDEVTEST START/,/^UDEVTEST EXIT/p' "$console" | grep -v '^UDEVTEST FILE' |
    sed 's/^.*UDEVTEST START/UDEVTEST START/'
grep -q '^UDEVTEST EXIT' "$console" || {
    tail -n 30 "$console"
    fail "the test in the guest did not end (QEMU exit $status)"
}

# Each file as "name group mode", for one device at one time.
listing() { awk -v when="$1" -v address="$2" '$3 == when && $4 == address { print $5, $6, $7 }' "$console"; }
failures=0
verdict() {
    if [[ $1 == ok ]]; then
        echo "CHECK ok: $2"
    else
        echo "CHECK FAIL: $2"
        failures=$((failures + 1))
    fi
}

boardBefore=$(listing before $boardAddress)
boardAfter=$(listing after $boardAddress)
[[ -n $boardBefore ]] || fail "the guest listed no files of the board $boardAddress"
echo "--- the board's files that udev changed (name, group and mode before -> after):"
changes=$(join <(sort <<<"$boardBefore") <(sort <<<"$boardAfter") |
    awk '$2 != $4 || $3 != $5 { print $1, $2, $3, "->", $4, $5 }')
echo "${changes:-none}"

result=FAIL
grep -qx "resource3 $group 660" <<<"$boardAfter" && result=ok
verdict $result "resource3 (region 3) of the board is group $group, mode 0660"
result=FAIL
[[ -n $changes ]] && awk -v group="$group" '$5 != group || $6 != "660" { bad = 1 } END { exit bad }' \
    <<<"$changes" && result=ok
verdict $result "every file udev changed is group $group, mode 0660, and nothing wider"
result=FAIL
grep -qx "resource root 444" <<<"$boardAfter" && result=ok
verdict $result "the board's table file resource stays root's and readable by all"
otherBefore=$(listing before $otherAddress)
result=FAIL
[[ -n $otherBefore && $otherBefore == "$(listing after $otherAddress)" ]] && result=ok
verdict $result "the rtl8139 beside it keeps every file as the kernel made it"
result=FAIL
grep -q '^UDEVTEST PASS' "$console" && result=ok
verdict $result "the card library's checks in the guest pass"

((failures == 0)) || fail "$failures checks failed"
echo "PASS: udev applied the rule"
