#!/bin/bash
# Boots Debian's generic kernel (the cloud kernel has no AMD IOMMU driver) under QEMU with AMD's
# IOMMU, starts the real systemd-udevd with the VFIO udev rule, and lets a member of the rule's
# group read and write region 3 of a stand-in card bound to vfio-pci, through the real card library.
# The card sits behind a PCIe-to-PCI bridge with an rtl8139, which is no card, in one IOMMU group;
# the guest goes through the steps that once left a member holding the rtl8139: it takes the
# rtl8139 away, binds the card to vfio-pci, brings the rtl8139 back with a rescan, binds it to
# vfio-pci and takes it away again. Passes when the IOMMU at work is AMD-Vi, vfio-pci holds the
# card, and the member reads the card's ID PROM and writes a register back exactly while the group
# holds nothing but the bridge and the card, while a user outside the group opens nothing.
# (Under Debian's 6.1 with an Intel IOMMU, the first attach of such a group after a removal is a
# kernel BUG; see run-udev-test.sh.)
#
# The stand-in card is the TEWS TPCI200 (1498:30C8), built on the PLX PCI 9030, with an IP-OCTAL
# module whose ID PROM shows in region 3; the rule's IDs are pointed at it.
#
# Usage: run-amd-iommu-test.sh UDEVGUEST VFIORULE
# Exits 0 on pass, 1 on failure, 77 when QEMU, the generic kernel, its VFIO modules, busybox or
# udev is missing. GENERIC_KERNEL, QEMU, BUSYBOX and UDEVADM override where those are looked for.
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"

[[ $# -eq 2 && -x $1 && -r $2 ]] || fail "usage: $0 UDEVGUEST VFIORULE"
guest=$(realpath "$1")
rule=$2

findBootTools amd64

work=$(mktemp -d "${TMPDIR:-/tmp}/amdiommutest.XXXXXX")
trap 'rm -rf "$work"' EXIT

cardVendor=0x1498
cardDevice=0x30c8
bridge=0000:00:06.0
card=0000:01:01.0
other=0000:01:02.0
group=plxcard

root=$work/root
makeGuestRoot "$root" "$guest"
addUdev "$root" "$group"
copyModules "$root" vfio_iommu_type1 vfio-pci
sed "s/0x10b5:0x9050/$cardVendor:$cardDevice/" "$rule" >"$root/usr/lib/udev/rules.d/${rule##*/}"
(($(diff "$rule" "$root/usr/lib/udev/rules.d/${rule##*/}" | grep -c '^>') == 1)) ||
    fail "$rule does not name 0x10b5:0x9050 on one line"

cat >"$root/init" <<GUEST
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /run
devices=/sys/bus/pci/devices
settle() { udevadm settle --timeout=60 || echo "AMDTEST FAIL: udev did not settle"; }
# The administrator's guide's commands.
bind() {
    [ -e \$devices/\$1/driver ] && echo \$1 >\$devices/\$1/driver/unbind
    echo vfio-pci >\$devices/\$1/driver_override
    echo \$1 >/sys/bus/pci/drivers_probe
}
cards() { /udevguest cards \$1 $cardVendor $cardDevice $group; }
echo AMDTEST START
echo "AMDTEST IOMMU \$(ls /sys/class/iommu | xargs)"
/lib/systemd/systemd-udevd --daemon
while read -r module; do
    insmod /modules/\$module.ko || echo "AMDTEST FAIL: insmod \$module"
done </modules/order
echo 1 >\$devices/$other/remove
settle
bind $card
settle
echo "AMDTEST DRIVER \$(basename \$(readlink \$devices/$card/driver))"
echo "AMDTEST NODE \$(stat -c '%G %a' /dev/vfio/\$(basename \$(readlink \$devices/$card/iommu_group)))"
cards bound
echo 1 >/sys/bus/pci/rescan
settle
cards other-rescanned
bind $other
settle
cards other-bound
echo 1 >\$devices/$other/remove
settle
cards other-removed
echo "AMDTEST EXIT"
udevadm control --exit
poweroff -f
GUEST
chmod +x "$root/init"
packGuestRoot "$root" "$work/initrd.gz"

console=$work/console.txt
started=$EPOCHREALTIME
status=0
timeout --kill-after=10 240 "$qemu" -M q35,kernel-irqchip=split -accel tcg -nographic -no-reboot \
    -m 256M -device amd-iommu,intremap=on \
    -kernel "$KERNEL" -initrd "$work/initrd.gz" \
    -append "$guestArgs" \
    -nic none \
    -device "pcie-pci-bridge,id=bridge,addr=${bridge##*:00:}" \
    -device tpci200,id=card,bus=bridge,addr=1 -device ipoctal232,bus=card.0 \
    -device rtl8139,bus=bridge,addr=2 \
    </dev/null 2>&1 | tr -d '\r' >"$console" || status=$?
seconds=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
echo "kernel $KERNEL, $("$qemu" --version | head -n 1), udev $("$udevadm" --version)"
echo "=== guest console (boot and test took $seconds s) ==="
sed -n '/AMDTEST START/,/^AMDTEST EXIT/p' "$console" | sed 's/^.*AMDTEST START/AMDTEST START/'
grep -q '^AMDTEST EXIT' "$console" || {
    tail -n 30 "$console"
    fail "the test in the guest did not end (QEMU exit $status)"
}

failures=0
check() {
    local result=FAIL
    grep -qx "$1" "$console" && result=ok
    echo "CHECK $result: $2"
    [[ $result == ok ]] || failures=$((failures + 1))
}
if grep -q '^AMDTEST FAIL' "$console"; then
    echo "CHECK FAIL: every command in the guest did its work"
    failures=$((failures + 1))
fi
# QEMU's AMD IOMMU shows as ivhd0; Intel's would be dmar0.
check "AMDTEST IOMMU ivhd0" "the IOMMU at work is AMD-Vi, alone"
check "AMDTEST DRIVER vfio-pci" "vfio-pci holds the card"
check "AMDTEST NODE $group 660" "the rule gave the card's group node to $group, mode 0660"
check "UDEVTEST SEEN bound cards member: 1 of 1 read and written; outsider: 0 opened" \
    "the rtl8139 away: a member reads region 3 of the card through VFIO and writes it; an outsider opens nothing"
check "UDEVTEST SEEN other-rescanned cards member: 0 of 1 read and written; outsider: 0 opened" \
    "the rtl8139 back in the group: the member reaches nothing"
check "UDEVTEST SEEN other-bound cards member: 0 of 1 read and written; outsider: 0 opened" \
    "the rtl8139 bound to vfio-pci: the member still reaches nothing"
check "UDEVTEST SEEN other-removed cards member: 1 of 1 read and written; outsider: 0 opened" \
    "the rtl8139 gone: the member reads and writes the card again"
((failures == 0)) || fail "$failures checks failed"
echo "PASS: VFIO under AMD's IOMMU"
