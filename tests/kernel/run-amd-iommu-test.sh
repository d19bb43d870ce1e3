#!/bin/bash
# Boots Debian's generic kernel (the cloud kernel has no AMD IOMMU driver) under QEMU with AMD's
# IOMMU, starts the real systemd-udevd and the card broker, and lets a member of the card group
# read and write region 3 of a stand-in card bound to vfio-pci, through the real card library.
# The card sits behind a PCIe-to-PCI bridge with an rtl8139, which is no card, in one IOMMU group;
# the guest goes through the steps that once left a member holding the rtl8139: it takes the
# rtl8139 away, binds the card to vfio-pci, and while a member holds the card brings the rtl8139
# back with a rescan and binds it to vfio-pci, then takes it away again. Passes when the IOMMU at
# work is AMD-Vi, vfio-pci holds the card, the group node stays root's, the member's descriptors
# reach nothing of the rtl8139, and the member reads the card's ID PROM and writes a register back
# exactly while the group holds nothing but the bridge and the card, while a user outside the group
# opens nothing.
# (Under Debian's 6.1 with an Intel IOMMU, the first attach of such a group after a removal is a
# kernel BUG; see run-udev-test.sh.)
#
# The stand-in card is the TEWS TPCI200 (1498:30C8), built on the PLX PCI 9030, with an IP-OCTAL
# module whose ID PROM shows in region 3; the broker is built for its IDs.
#
# Usage: run-amd-iommu-test.sh UDEVGUEST BROKER
# Exits 0 on pass, 1 on failure, 77 when QEMU, the generic kernel, its VFIO modules, busybox or
# udev is missing. GENERIC_KERNEL, QEMU, BUSYBOX and UDEVADM override where those are looked for.
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"

[[ $# -eq 2 && -x $1 && -x $2 ]] || fail "usage: $0 UDEVGUEST BROKER"
findBootTools amd64
startWork amdiommutest

cardVendor=0x1498
cardDevice=0x30c8
guestRoot amd-iommu.sh "$(realpath "$1")"
addBroker "$2"
addUdev
copyModules vfio_iommu_type1 vfio-pci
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
check "the card's group node stays root's, mode 0600, before and after the rtl8139 joins" \
    same "$(grep -c '^GUEST NODE root root 600$' "$(console amd)")" 2
check "the rtl8139 away: a member reads region 3 of the card through VFIO and writes it; an outsider opens nothing" \
    seen amd "UDEVTEST SEEN bound cards member: 1 of 1 read and written; outsider: 0 opened"
check "the rtl8139 rescanned into the group and bound while a member holds the card: no descriptor of the member's reaches it" \
    grep -Eq "^UDEVTEST SEEN nic-joins holder: group node refused; 0 of [0-9]+ descriptors reach 0000:01:02.0; card read$" "$(console amd)"
check "the rtl8139 bound to vfio-pci: the member still reaches nothing" \
    seen amd "UDEVTEST SEEN other-bound cards member: 0 of 1 read and written; outsider: 0 opened"
check "the rtl8139 gone: the member reads and writes the card again" \
    seen amd "UDEVTEST SEEN other-removed cards member: 1 of 1 read and written; outsider: 0 opened"
finish "VFIO under AMD's IOMMU"
