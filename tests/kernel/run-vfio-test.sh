#!/bin/bash
# Boots a Debian kernel under QEMU (software emulation) with an Intel IOMMU that remaps
# interrupts, model PLX 9052 cards (modelcards.sh: each a cardserver process through QEMU's
# vfio-user-pci client): a pair on the root bus (startCardPair) and one behind a PCIe-to-PCI
# bridge beside an NVMe controller. It starts the real systemd-udevd and the card broker
# (tarnwell-broker as built), loads the kernel's VFIO modules, binds the devices to vfio-pci with
# the administrator's guide's commands, and runs kerneltest and then vfiotest, both linked against
# the real card library. Two boots side by side: SeaBIOS, whose layout lets VFIO map the small
# memory BARs, and qboot, whose packed layout leaves them to pread, with the kernel in
# lockdown=integrity; a third boot's IOMMU does not remap interrupts, where only vfiotest's check
# of that reason runs, on one card. Passes when the guests print their pass verdicts, every card
# server ended cleanly with its QEMU, every group node stayed root's and card 1's RAM file changed
# in exactly the bytes the guest wrote.
#
# Usage: run-vfio-test.sh KERNELTEST VFIOTEST BROKER
# Exits 0 on pass, 1 on failure, 77 when QEMU with vfio-user-pci, the card server, the kernel, its
# VFIO modules, busybox or udev is missing. KERNEL, BUSYBOX, QBOOT and UDEVADM override where those
# are looked for; TARNWELL_VFIO_USER_QEMU and TARNWELL_CARD_SERVER name the QEMU and the server
# (modelcards.sh).
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"
# shellcheck source=tests/kernel/modelcards.sh
source "$(dirname "$0")/modelcards.sh"

[[ $# -eq 3 && -x $1 && -x $2 && -x $3 ]] || fail "usage: $0 KERNELTEST VFIOTEST BROKER"
findBootTools
findModelTools
findQboot
startWork vfiotest
trap 'stopModelCards; rm -rf "$work"' EXIT

guestRoot vfio.sh "$(realpath "$1")" "$(realpath "$2")"
addBroker "$3"
addUdev
copyModules vfio_iommu_type1 vfio-pci
packGuestRoot
makePattern

# The IOMMU of every boot: QEMU takes a vfio-user device under Intel's IOMMU only in caching mode.
iommu() { echo "-device intel-iommu,intremap=$1,caching-mode=on"; }

# vfioBoot NAME [boot's options] QEMU-ARGUMENT...: a boot with an IOMMU that remaps interrupts,
# the pair of cards and the bridge with card 2 and an NVMe controller.
vfioBoot() {
    local name=$1
    shift
    # The NVMe controller stays a stand-in: a driver claims it (the group made not viable), and it
    # is the group's device that is no card.
    # shellcheck disable=SC2046 # the devices' words
    boot "$name" --append intel_iommu=on "$@" -M q35,kernel-irqchip=split $(iommu on) \
        $(cardPairDevices "$name") \
        -device pcie-pci-bridge,id=bridge,addr=0x07 \
        $(modelCardDevice "$work/$name-bridged" bus=bridge addr=0x01) \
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

for name in seabios qboot-lockdown; do
    startCardPair "$name"
    startModelCard "$work/$name-bridged"
done
startModelCard "$work/without-remapping"
vfioBoot seabios &
boots=($!)
vfioBoot qboot-lockdown --append lockdown=integrity -bios "$qboot" &
boots+=($!)
# shellcheck disable=SC2046 # the devices' words
boot without-remapping --append intel_iommu=on -M q35,kernel-irqchip=split $(iommu off) \
    $(modelCardDevice "$work/without-remapping" addr=0x03) &
boots+=($!)
# Not a bare wait: the card servers are this shell's children too.
wait "${boots[@]}"
check "every card server ended by itself, status 0, when its QEMU went" waitModelCards
((${#modelCardFailures[@]} == 0)) || printf '%s\n' "${modelCardFailures[@]}"

# judgeVfio NAME LOCKDOWN VERDICTS
judgeVfio() {
    judge "$1" "$3"
    check "$1: the kernel's lockdown is $2" lockedDown "$1" "$2"
    check "$1: every group node stays root's, mode 0600" nodesKept "$1"
    # Only kerneltest writes the shared file.
    [[ $3 != KERNELTEST* ]] ||
        check "$1: card 1's RAM file changed in exactly the bytes the guest wrote" \
            sharedFileWritten "$1"
}
judgeVfio seabios none $'KERNELTEST PASS\nVFIOTEST PASS'
judgeVfio qboot-lockdown integrity $'KERNELTEST PASS\nVFIOTEST PASS'
judgeVfio without-remapping none "VFIOTEST PASS"
finish "all three boots"
