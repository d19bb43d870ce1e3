#!/bin/bash
# Boots a Debian kernel under QEMU (software emulation) with an Intel IOMMU and five model PLX
# 9052 cards, each served by a cardserver through QEMU's vfio-user-pci client, and runs
# tarnwellctl's bridge commands there (guest/chipctl.sh): regs, eeprom read, verify, write and
# reload, and irq, on a card bound to vfio-pci and on one reached through its resource files;
# each of the bridge faults a bench meets planted through the EEPROM, found, and put right; a
# stuck interrupt, a blank EEPROM and a card that stops answering in the middle of a write. Three
# more cards, two behind a PCIe-to-PCI bridge and one in a root port's slot (which the kernel's
# pciehp names for the port's slot number: QEMU's ACPI hot-plug is off so that the port's own is
# used), are named by address in each form lspci takes and by the slot's name, against what lspci
# picks; then `test --all --report` over the cards, one with a data line stuck.
# Passes when the guest's steps all did what they must, the report parses as XML in python3 with a
# case a card and that card alone failing, and every card server ended cleanly.
#
# Usage: run-chipctl-test.sh TARNWELLCTL LIBVORDA
# Exits 0 on pass, 1 on failure, 77 when QEMU with vfio-user-pci, the card server, the kernel, its
# VFIO modules, busybox, lspci or python3 is missing.
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"
# shellcheck source=tests/kernel/modelcards.sh
source "$(dirname "$0")/modelcards.sh"

[[ $# -eq 2 && -x $1 && -f $2 ]] || fail "usage: $0 TARNWELLCTL LIBVORDA"
tarnwellctl=$(realpath "$1")
library=$(realpath "$2")
findBootTools
findModelTools
lspci=$(command -v lspci) || skip "lspci not found (pciutils)"
command -v python3 >/dev/null || skip "python3 not found"
startWork chipctltest
trap 'stopModelCards; rm -rf "$work"' EXIT

# Its server takes each first end of interrupt after a write as sent ahead of it, an order QEMU
# sometimes gives: irq must not call a cleared line stuck for the stale interrupt that leaves.
startModelCard "$work/vfio" --early-unmask
startModelCard "$work/files"
startModelCard "$work/stuck" --interrupt-stuck
startModelCard "$work/blank" --eeprom blank
# Enough accesses for the backup's read and the first words' writes. The clock moves 1 ms an access,
# never with the wall clock: the cut falls at the same step on a busy host as on a quiet one, and a
# write cycle ends within two polls, well inside the command's wait for it.
startModelCard "$work/cut" --stops-answering-at 14000 --access-ns 1000000
startModelCard "$work/bridged"
startModelCard "$work/faulty" --stuck-bit 5=0
startModelCard "$work/slotted"

guestRoot chipctl.sh "$lspci"
addTarnwellctl "$tarnwellctl" "$library"
copyModules vfio_iommu_type1 vfio-pci
guestSettings vfio=0000:00:03.0 files=0000:00:04.0 stuck=0000:00:05.0 blank=0000:00:06.0 \
    cut=0000:00:07.0 bridged=0000:01:01.0 faulty=0000:01:02.0 slotted=0000:02:00.0
packGuestRoot

# shellcheck disable=SC2046 # the devices' words
boot chipctl --append intel_iommu=on -M q35,kernel-irqchip=split \
    -global ICH9-LPC.acpi-pci-hotplug-with-bridge-support=off \
    -device intel-iommu,intremap=on,caching-mode=on \
    $(modelCardDevice "$work/vfio" addr=0x03) $(modelCardDevice "$work/files" addr=0x04) \
    $(modelCardDevice "$work/stuck" addr=0x05) $(modelCardDevice "$work/blank" addr=0x06) \
    $(modelCardDevice "$work/cut" addr=0x07) \
    -device pcie-pci-bridge,id=pcibridge,addr=0x08 \
    $(modelCardDevice "$work/bridged" bus=pcibridge addr=0x01) \
    $(modelCardDevice "$work/faulty" bus=pcibridge addr=0x02) \
    -device pcie-root-port,id=slotport,chassis=2,slot=5,addr=0x09 \
    $(modelCardDevice "$work/slotted" bus=slotport addr=0x00) &
booted=$!
# Not a bare wait: the card servers are this shell's children too.
wait "$booted"
judge chipctl "CHIPCTLTEST PASS" '^BATCHREPORT '
check "the batch's JUnit report reads in python3's XML parser: a case a card, the faulty one failing" \
    python3 "$(dirname "$0")/batch-report.py" "$(console chipctl)" 0000:01:02.0 0000:00:03.0 \
    0000:00:04.0 0000:00:05.0 0000:01:01.0 0000:02:00.0
check "every card server ended by itself, status 0, when its QEMU went" waitModelCards
((${#modelCardFailures[@]} == 0)) || printf '%s\n' "${modelCardFailures[@]}"
finish "tarnwellctl's bridge commands on model cards"
