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
findBootTools amd64
startWork amdiommutest

cardVendor=0x1498
cardDevice=0x30c8
guestRoot amd-iommu.sh "$(realpath "$1")"
addUdev
copyModules vfio_iommu_type1 vfio-pci
guestRule "$2" 1 "s/0x10b5:0x9050/$cardVendor:$cardDevice/"
guestSettings card=0000:01:01.0 other=0000:01:02.0 "cardVendor=$cardVendor" "cardDevice=$cardDevice"
packGuestRoot

boot amd -M q35,kernel-irqchip=split -device amd-iommu,intremap=on \
    -device pcie-pci-bridge,id=bridge,addr=0x06 \
    -device tpci200,id=card,bus=bridge,addr=1 -device ipoctal232,bus=card.0 \
    -device rtl8139,bus=bridge,addr=2
judge amd ""
# QEMU's AMD IOMMU shows as ivhd0; Intel's would be dmar0.
check "the IOMMU at work is AMD-Vi, alone" seen amd "GUEST IOMMU ivhd0"
check "vfio-pci holds the card" seen amd "GUEST DRIVER vfio-pci"
check "the rule gave the card's group node to $cardGroup, mode 0660" seen amd "GUEST NODE $cardGroup 660"
check "the rtl8139 away: a member reads region 3 of the card through VFIO and writes it; an outsider opens nothing" \
    seen amd "UDEVTEST SEEN bound cards member: 1 of 1 read and written; outsider: 0 opened"
check "the rtl8139 back in the group: the member reaches nothing" \
    seen amd "UDEVTEST SEEN other-rescanned cards member: 0 of 1 read and written; outsider: 0 opened"
check "the rtl8139 bound to vfio-pci: the member still reaches nothing" \
    seen amd "UDEVTEST SEEN other-bound cards member: 0 of 1 read and written; outsider: 0 opened"
check "the rtl8139 gone: the member reads and writes the card again" \
    seen amd "UDEVTEST SEEN other-removed cards member: 1 of 1 read and written; outsider: 0 opened"
finish "VFIO under AMD's IOMMU"
