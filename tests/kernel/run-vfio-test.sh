#!/bin/bash
# Boots a Debian kernel under QEMU (software emulation) with an Intel IOMMU that remaps
# interrupts, the stand-in set (bootlib.sh) on the root bus and two devices behind a PCIe-to-PCI
# bridge, starts the real systemd-udevd with the udev rule, loads the kernel's VFIO modules,
# binds the devices to vfio-pci with the administrator's guide's commands, and runs kerneltest
# and then vfiotest, both linked against the real card library. Two boots side by side: SeaBIOS,
# whose layout lets VFIO map the small memory BARs, and qboot, whose packed layout leaves them to
# pread, with the kernel in lockdown=integrity; a third boot's IOMMU does not remap interrupts,
# where only vfiotest's check of that reason runs. Passes when the guests print their pass
# verdicts, the rule gave exactly the rtl8139s' and the carrier's group nodes out and the ivshmem
# host file changed in exactly the bytes the guest wrote.
#
# Usage: run-vfio-test.sh KERNELTEST VFIOTEST UDEVRULE
# Exits 0 on pass, 1 on failure, 77 when QEMU, the kernel, its VFIO modules, busybox or udev is
# missing. KERNEL, QEMU, BUSYBOX, QBOOT and UDEVADM override where those are looked for.
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"

[[ $# -eq 3 && -x $1 && -x $2 && -r $3 ]] || fail "usage: $0 KERNELTEST VFIOTEST UDEVRULE"
findBootTools
findQboot
startWork vfiotest

guestRoot vfio.sh "$(realpath "$1")" "$(realpath "$2")"
addUdev
copyModules vfio_iommu_type1 vfio-pci
# The rtl8139s and the carrier stand in for the cards.
guestRule "$3" 1 "s/0x10b5:0x9050)/0x10ec:0x8139 | 0x1498:0x30c8)/"
packGuestRoot
makePattern

# vfioBoot NAME INTREMAP [boot's options] QEMU-ARGUMENT...: a boot with an Intel IOMMU whose interrupt remapping
# is INTREMAP (on, off), the stand-in set and a bridge with a PCI test device and an NVMe.
vfioBoot() {
    local name=$1 intremap=$2
    shift 2
    # shellcheck disable=SC2046 # the devices' words
    boot "$name" --append intel_iommu=on "$@" -M q35,kernel-irqchip=split -device "intel-iommu,intremap=$intremap" \
        $(standIns "$name") \
        -device pcie-pci-bridge,id=bridge,addr=0x07 \
        -device pci-testdev,bus=bridge,addr=0x01 \
        -device nvme,serial=tarnwell,bus=bridge,addr=0x02
}

# lockedDown NAME LEVEL: the kernel's lockdown was LEVEL.
lockedDown() { grep -q "^GUEST lockdown: .*\\[$2\\]" "$(console "$1")"; }

# nodesGiven NAME: each rtl8139 and the carrier is alone in its group, whose node the rule gave to
# the card group; the ivshmem is not a stand-in, and the bridge's group holds other devices, so
# every other node stays as the kernel made it.
nodesGiven() {
    local file granted expected
    file=$(console "$1")
    granted=$(sed -n "s/^GUEST GROUP-NODE \\([0-9]*\\) $cardGroup 660\$/\\1/p" "$file" | sort -n | xargs)
    expected=$(sed -n 's/^GUEST DEVICE [^ ]* \(0x10ec:0x8139\|0x1498:0x30c8\) .* group=\([0-9]*\) .*/\2/p' "$file" |
        sort -n | xargs)
    echo "--- $1: group nodes given out: '$granted'; the stand-ins' groups: '$expected'"
    [[ -n $expected && $granted == "$expected" ]] &&
        ! grep '^GUEST GROUP-NODE ' "$file" | grep -v " $cardGroup 660\$" | grep -qv ' root 600$'
}

vfioBoot seabios on &
vfioBoot qboot-lockdown on --append lockdown=integrity -bios "$qboot" &
vfioBoot without-remapping off &
wait

# judgeVfio NAME LOCKDOWN VERDICTS
judgeVfio() {
    judge "$1" "$3"
    check "$1: the kernel's lockdown is $2" lockedDown "$1" "$2"
    check "$1: the rule gave out exactly the stand-ins' group nodes" nodesGiven "$1"
    # Only kerneltest writes the shared file.
    [[ $3 != KERNELTEST* ]] ||
        check "$1: the ivshmem host file changed in exactly the bytes the guest wrote" \
            sharedFileWritten "$1"
}
judgeVfio seabios none $'KERNELTEST PASS\nVFIOTEST PASS'
judgeVfio qboot-lockdown integrity $'KERNELTEST PASS\nVFIOTEST PASS'
judgeVfio without-remapping none "VFIOTEST PASS"
finish "all three boots"
