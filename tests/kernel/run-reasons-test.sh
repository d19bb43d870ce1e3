#!/bin/bash
# Boots a Debian kernel under QEMU (software emulation) twice side by side with model PLX 9052
# cards (modelcards.sh) and runs reasonstest, linked against the real card library, in it:
#   unplaced  qboot, seventeen cards each behind a PCIe root port of its own, no IOMMU and
#             lockdown=integrity. Every root port wants a 4 KiB window of the 64 KiB I/O space, so
#             the kernel places no I/O BAR for the first two cards (the I/O BAR 1's `resource`
#             line all zeros, its register still an I/O BAR); the third is set for vfio-pci
#             (driver_override), which cannot take it without an IOMMU.
#   withheld  an Intel IOMMU, a card on the root bus, and a card and a PCI test device behind one
#             PCIe-to-PCI bridge, one IOMMU group, both bound to vfio-pci; without udev the group
#             node stays root's, withheld from the card group; root then closes the card on one
#             thread while another reads and writes it, and ends a process with a card of each
#             access method open. The PCI test device stays a stand-in: it is the device in the
#             group that is not a card.
# Passes when reasonstest prints its pass verdict in both, having compared each reason word for
# word.
#
# Usage: run-reasons-test.sh REASONSTEST
# Exits 0 on pass, 1 on failure, 77 when QEMU with vfio-user-pci, the card server, the kernel, its
# vfio-pci module or busybox is missing. KERNEL, BUSYBOX and QBOOT override where those are looked
# for; TARNWELL_VFIO_USER_QEMU and TARNWELL_CARD_SERVER name the QEMU and the server.
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"
# shellcheck source=tests/kernel/modelcards.sh
source "$(dirname "$0")/modelcards.sh"

[[ $# -eq 1 && -x $1 ]] || fail "usage: $0 REASONSTEST"
findBootTools
findModelTools
findQboot
startWork reasonstest
trap 'stopModelCards; rm -rf "$work"' EXIT

guestRoot reasons.sh "$(realpath "$1")"
copyModules vfio_iommu_type1 vfio-pci
guestSettings unplaced=0000:01:00.0 setForVfio=0000:03:00.0
packGuestRoot

ports=()
for ((port = 1; port <= 17; port++)); do
    startModelCard "$work/port$port"
    # shellcheck disable=SC2207 # the device's words
    ports+=(-device "pcie-root-port,id=port$port,chassis=$port,addr=$(printf 0x%x $((port + 1)))"
        $(modelCardDevice "$work/port$port" "bus=port$port"))
done
startModelCard "$work/rootbus"
startModelCard "$work/bridged"
boot unplaced --append lockdown=integrity -M q35 -bios "$qboot" "${ports[@]}" &
boots=($!)
# shellcheck disable=SC2046 # the devices' words
boot withheld --append intel_iommu=on -M q35,kernel-irqchip=split \
    -device intel-iommu,intremap=on,caching-mode=on $(modelCardDevice "$work/rootbus" addr=0x03) \
    -device pcie-pci-bridge,id=bridge,addr=0x06 \
    $(modelCardDevice "$work/bridged" bus=bridge addr=0x01) \
    -device pci-testdev,bus=bridge,addr=0x02 &
boots+=($!)
# Not a bare wait: the card servers are this shell's children too.
wait "${boots[@]}"
check "every card server ended by itself, status 0, when its QEMU went" waitModelCards
((${#modelCardFailures[@]} == 0)) || printf '%s\n' "${modelCardFailures[@]}"

judge unplaced "REASONSTEST PASS"
judge withheld "REASONSTEST PASS"
finish "every reason word for word"
