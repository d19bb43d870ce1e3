#!/bin/bash
# Boots a Debian kernel under QEMU (software emulation) with an Intel IOMMU that remaps
# interrupts, the stand-in set (bootlib.sh) on the root bus and two devices behind a PCIe-to-PCI
# bridge, starts the real systemd-udevd and the card broker (built for the stand-in carrier's
# IDs), loads the kernel's VFIO modules,
# binds the devices to vfio-pci with the administrator's guide's commands, and runs kerneltest
# and then vfiotest, both linked against the real card library. Two boots side by side: SeaBIOS,
# whose layout lets VFIO map the small memory BARs, and qboot, whose packed layout leaves them to
# pread, with the kernel in lockdown=integrity; a third boot's IOMMU does not remap interrupts,
# where only vfiotest's check of that reason runs. Passes when the guests print their pass
# verdicts, every group node stayed root's and the ivshmem host file changed in exactly the bytes
# the guest wrote.
#
# Usage: run-vfio-test.sh KERNELTEST VFIOTEST BROKER
# Exits 0 on pass, 1 on failure, 77 when QEMU, the kernel, its VFIO modules, busybox or udev is
# missing. KERNEL, QEMU, BUSYBOX, QBOOT and UDEVADM override where those are looked for.
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"

[[ $# -eq 3 && -x $1 && -x $2 && -x $3 ]] || fail "usage: $0 KERNELTEST VFIOTEST BROKER"
findBootTools
findQboot
startWork vfiotest

guestRoot vfio.sh "$(realpath "$1")" "$(realpath "$2")"
addBroker "$3"
addUdev
copyModules vfio_iommu_type1 vfio-pci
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

# nodesKept NAME: every group node is root's, mode 0600, as the kernel made it: the broker hands
# out a card's device, never its group.
nodesKept() {
    local file
    file=$(console "$1")
    grep -q '^GUEST GROUP-NODE ' "$file" && ! grep '^GUEST GROUP-NODE ' "$file" | grep -qv ' root root 600$'
}

vfioBoot seabios on &
vfioBoot qboot-lockdown on --append lockdown=integrity -bios "$qboot" &
vfioBoot without-remapping off &
wait

# judgeVfio NAME LOCKDOWN VERDICTS
judgeVfio() {
    judge "$1" "$3"
    check "$1: the kernel's lockdown is $2" lockedDown "$1" "$2"
    check "$1: every group node stays root's, mode 0600" nodesKept "$1"
    # Only kerneltest writes the shared file.
    [[ $3 != KERNELTEST* ]] ||
        check "$1: the ivshmem host file changed in exactly the bytes the guest wrote" \
            sharedFileWritten "$1"
}
judgeVfio seabios none $'KERNELTEST PASS\nVFIOTEST PASS'
judgeVfio qboot-lockdown integrity $'KERNELTEST PASS\nVFIOTEST PASS'
judgeVfio without-remapping none "VFIOTEST PASS"
finish "all three boots"
