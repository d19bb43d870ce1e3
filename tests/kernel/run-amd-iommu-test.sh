#!/bin/bash
# Boots Debian's generic kernel (the cloud kernel has no AMD IOMMU driver) under QEMU with AMD's
# IOMMU, starts the real systemd-udevd and the card broker as installed, and lets a member of the
# card group write and read back region 3 (the local space's RAM) of a model PLX 9052 card
# (10B5:9050, a cardserver process through QEMU's vfio-user-pci client) bound to vfio-pci, through
# the real card library. The card sits behind a PCIe-to-PCI bridge with an rtl8139, which is no
# card, in one IOMMU group; the guest goes through the steps that once left a member holding the
# rtl8139: it takes the rtl8139 away, binds the card to vfio-pci, and while a member holds the card
# brings the rtl8139 back with a rescan and binds it to vfio-pci, then takes it away again. Passes
# when the IOMMU at work is AMD-Vi, vfio-pci holds the card, the group node stays root's, the
# member's descriptors reach nothing of the rtl8139, and the member keeps words in the card exactly
# while the group holds nothing but the bridge and the card, while a user outside the group opens
# nothing.
# (Under Debian's 6.1 with an Intel IOMMU, the first attach of such a group after a removal is a
# kernel BUG; see run-udev-test.sh.)
#
# Usage: run-amd-iommu-test.sh UDEVGUEST BROKER
# Exits 0 on pass, 1 on failure, 77 when QEMU with vfio-user-pci, the card server, the generic
# kernel, its VFIO modules, busybox or udev is missing. GENERIC_KERNEL, BUSYBOX and UDEVADM override
# where those are looked for; TARNWELL_VFIO_USER_QEMU and TARNWELL_CARD_SERVER name the QEMU and
# the server (modelcards.sh).
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"
# shellcheck source=tests/kernel/modelcards.sh
source "$(dirname "$0")/modelcards.sh"

[[ $# -eq 2 && -x $1 && -x $2 ]] || fail "usage: $0 UDEVGUEST BROKER"
findBootTools amd64
findModelTools
startWork amdiommutest
trap 'stopModelCards; rm -rf "$work"' EXIT

startModelCard "$work/card"
guestRoot amd-iommu.sh "$(realpath "$1")"
addBroker "$2"
addUdev
copyModules vfio_iommu_type1 vfio-pci
guestSettings card=0000:01:01.0 other=0000:01:02.0 cardVendor=0x10b5 cardDevice=0x9050
packGuestRoot

# QEMU's AMD IOMMU takes a vfio-user device with dma-remap off too (this boot passes so, the card
# doing no DMA), unlike Intel's without caching mode; it is on so that the guest's IOMMU mappings
# reach the card server, as caching mode makes them under Intel's and as kernel_chip_amd runs.
# The rtl8139 stays an emulated device: what joins the card's group must be a device that is no
# card, which a model card cannot be.
# shellcheck disable=SC2046 # the device's words
boot amd -M q35,kernel-irqchip=split -device amd-iommu,intremap=on,dma-remap=on \
    -device pcie-pci-bridge,id=bridge,addr=0x06 \
    $(modelCardDevice "$work/card" bus=bridge addr=0x01) \
    -device rtl8139,bus=bridge,addr=0x02 &
boots=($!)
# Not a bare wait: the card server is this shell's child too.
wait "${boots[@]}"
judge amd ""
check "the card server ended by itself, status 0, when its QEMU went" waitModelCards
((${#modelCardFailures[@]} == 0)) || printf '%s\n' "${modelCardFailures[@]}"
# QEMU's AMD IOMMU shows as ivhd0; Intel's would be dmar0.
check "the IOMMU at work is AMD-Vi, alone" seen amd "GUEST IOMMU ivhd0"
check "vfio-pci holds the card" seen amd "GUEST DRIVER vfio-pci"
check "the card's group node stays root's, mode 0600, before and after the rtl8139 joins" \
    same "$(grep -c '^GUEST NODE root root 600$' "$(console amd)")" 2
check "the rtl8139 away: a member writes and reads back region 3 of the card through VFIO; an outsider opens nothing" \
    seen amd "UDEVTEST SEEN bound words member: 1 of 1 written and read back; outsider: 0 opened"
check "the rtl8139 rescanned into the group and bound while a member holds the card: no descriptor of the member's reaches it" \
    grep -Eq "^UDEVTEST SEEN nic-joins holder: group node refused; 0 of [0-9]+ descriptors reach 0000:01:02.0; card kept words$" "$(console amd)"
check "the rtl8139 bound to vfio-pci: the member still reaches nothing" \
    seen amd "UDEVTEST SEEN other-bound words member: 0 of 1 written and read back; outsider: 0 opened"
check "the rtl8139 gone: the member writes and reads back the card again" \
    seen amd "UDEVTEST SEEN other-removed words member: 1 of 1 written and read back; outsider: 0 opened"
finish "VFIO under AMD's IOMMU"
