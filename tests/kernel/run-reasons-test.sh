#!/bin/bash
# Boots a Debian kernel under QEMU (software emulation) twice side by side and runs reasonstest,
# linked against the real card library, in it:
#   unplaced  qboot, seventeen rtl8139s each behind a PCIe root port of its own, no IOMMU and
#             lockdown=integrity. Every root port wants a 4 KiB window of the 64 KiB I/O space, so
#             the kernel places no I/O BAR for the first two rtl8139s (their `resource` lines all
#             zeros, their BAR 0 registers still an I/O BAR); the third is set for vfio-pci
#             (driver_override), which cannot take it without an IOMMU.
#   withheld  an Intel IOMMU, an rtl8139 on the root bus, and an rtl8139 and a PCI test device
#             behind one PCIe-to-PCI bridge, one IOMMU group, both bound to vfio-pci; without udev
#             the group node stays root's, withheld from the card group; root then closes the card
#             on one thread while another reads and writes it, and ends a process with a card of
#             each access method open.
# Passes when reasonstest prints its pass verdict in both, having compared each reason word for
# word.
#
# Usage: run-reasons-test.sh REASONSTEST
# Exits 0 on pass, 1 on failure, 77 when QEMU, the kernel, its vfio-pci module or busybox is
# missing. KERNEL, QEMU, BUSYBOX and QBOOT override where those are looked for.
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"

[[ $# -eq 1 && -x $1 ]] || fail "usage: $0 REASONSTEST"
findBootTools
findQboot
startWork reasonstest

guestRoot reasons.sh "$(realpath "$1")"
copyModules vfio_iommu_type1 vfio-pci
guestSettings unplaced=0000:01:00.0 setForVfio=0000:03:00.0
packGuestRoot

ports=()
for ((port = 1; port <= 17; port++)); do
    ports+=(-device "pcie-root-port,id=port$port,chassis=$port,addr=$(printf 0x%x $((port + 1)))"
        -device "rtl8139,bus=port$port,romfile=")
done
boot unplaced --append lockdown=integrity -M q35 -bios "$qboot" "${ports[@]}" &
boot withheld --append intel_iommu=on -M q35,kernel-irqchip=split \
    -device intel-iommu,intremap=on -device "rtl8139,addr=0x03,romfile=,mac=$mac1" \
    -device pcie-pci-bridge,id=bridge,addr=0x06 \
    -device "rtl8139,bus=bridge,addr=0x01,romfile=,mac=$mac0" \
    -device pci-testdev,bus=bridge,addr=0x02 &
wait

judge unplaced "REASONSTEST PASS"
judge withheld "REASONSTEST PASS"
finish "every reason word for word"
