#!/bin/bash
# Boots a Debian kernel under QEMU (software emulation) twice side by side with model PLX 9052
# cards on the bus, each served by a cardserver process of its own through QEMU's vfio-user-pci
# client, and runs chipguest, linked against the real card library, against each:
#   chip    an Intel IOMMU; a 9052 on the root bus and one with its interrupt stuck, both bound to
#           vfio-pci (VFIO's eventfd carries the interrupt), and a 9050 (revision 1, subsystem
#           10b5:1050) behind a PCIe-to-PCI bridge, through resource files: identity, regions,
#           the EEPROM through CNTRL, a reload, interrupts and their absence
#   faults  one card for each fault the model carries, through resource files
# With "amd" the chip boot alone runs, under Debian's generic kernel with AMD's IOMMU (the cloud
# kernel has no driver for it) in place of Intel's.
# Passes when each run of chipguest prints its pass verdict, lspci (pciutils, in the guest) shows
# the chip's identity and regions, and every card server ended cleanly when its QEMU went.
#
# Usage: run-chip-test.sh CHIPGUEST [amd]
# Exits 0 on pass, 1 on failure, 77 when QEMU with vfio-user-pci, the card server, the kernel, its
# VFIO modules or busybox is missing. KERNEL and BUSYBOX override where those are looked for;
# TARNWELL_VFIO_USER_QEMU and TARNWELL_CARD_SERVER name the QEMU and the server (modelcards.sh).
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"
# shellcheck source=tests/kernel/modelcards.sh
source "$(dirname "$0")/modelcards.sh"

[[ ($# -eq 1 || ($# -eq 2 && $2 == amd)) && -x $1 ]] || fail "usage: $0 CHIPGUEST [amd]"
iommu=${2:-intel}
if [[ $iommu == amd ]]; then
    findBootTools amd64
    iommuArguments=(-device amd-iommu,intremap=on,dma-remap=on)
    append=
else
    findBootTools
    iommuArguments=(-device intel-iommu,intremap=on,caching-mode=on)
    append=intel_iommu=on
fi
findModelTools
lspci=$(command -v lspci) || skip "lspci not found (pciutils)"
startWork chiptest
trap 'stopModelCards; rm -rf "$work"' EXIT

# Each fault card: its slot on the root bus, the fault's name for chipguest, the server's options
# that plant it.
faults=(
    "04 stuck-cell --stuck-bit 0x10:3=1"
    "05 data-line --stuck-bit 5=0"
    "06 shorted-lines --shorted-lines 0x30"
    "07 line-low --lines-low 0x40"
    "08 line-high --lines-high 0x80"
    "09 dead-lane --dead-lane 1"
    "0a no-ram --no-ram"
    "0b eeprom-absent --eeprom absent"
    "0c eeprom-blank --eeprom blank"
    "0d eeprom-corrupt --eeprom corrupt"
    "0e stops-answering --stops-answering-at 20"
)
plain=0000:00:03.0
stuck=0000:00:05.0
bridged=0000:01:01.0
faultDevices=()
faultNames=()
# The faults are the same under either IOMMU: their boot runs with Intel's.
if [[ $iommu == intel ]]; then
    for fault in "${faults[@]}"; do
        read -r slot name options <<<"$fault"
        # shellcheck disable=SC2086 # the options' words
        startModelCard "$work/$name" $options
        # shellcheck disable=SC2207 # the device's words
        faultDevices+=($(modelCardDevice "$work/$name" "addr=0x$slot"))
        faultNames+=("$slot:$name")
    done
fi
startModelCard "$work/plain"
startModelCard "$work/stuck" --interrupt-stuck
startModelCard "$work/bridged" --revision 1 --subsystem 10b5:1050

guestRoot chip.sh "$(realpath "$1")" "$lspci"
copyModules vfio_iommu_type1 vfio-pci
guestSettings "plain=$plain" "stuck=$stuck" "bridged=$bridged" \
    regions=0:memory:128,1:io:128,3:memory:4096 "faults=${faultNames[*]}"
packGuestRoot

started=$EPOCHREALTIME
# shellcheck disable=SC2046 # the devices' words
boot chip ${append:+--append "$append"} -M q35,kernel-irqchip=split "${iommuArguments[@]}" \
    $(modelCardDevice "$work/plain" addr=0x03) $(modelCardDevice "$work/stuck" addr=0x05) \
    -device pcie-pci-bridge,id=pcibridge,addr=0x08 \
    $(modelCardDevice "$work/bridged" bus=pcibridge addr=0x01) &
boots=($!)
if [[ $iommu == intel ]]; then
    boot faults -M q35 "${faultDevices[@]}" &
    boots+=($!)
fi
# Not a bare wait: the card servers are this shell's children too.
wait "${boots[@]}"
awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "the two boots took %.1f s\n", b - a }'

# lspciShows NAME ADDRESS REVISION SUBSYSTEM: what lspci showed of the card in the boot: the
# chip's IDs, class, revision and subsystem, interrupt pin A, and exactly its three regions as
# the chip gives them.
lspciShows() {
    local shown line
    shown=$(sed -n "s/^GUEST LSPCI $2 //p" "$(console "$1")")
    for line in "^${2#0000:} 0680: 10b5:9050 \(rev $3\)" "Subsystem: $4\$" "Interrupt: pin A" \
        "Region 0: Memory at [0-9a-f]+ \(32-bit, non-prefetchable\) \[size=128\]" \
        "Region 1: I/O ports at [0-9a-f]+ \[size=128\]" \
        "Region 3: Memory at [0-9a-f]+ \(32-bit, non-prefetchable\) \[size=4K\]"; do
        grep -qE "$line" <<<"$shown" || { echo "lspci shows no '$line'"; return 1; }
    done
    (($(grep -c 'Region' <<<"$shown") == 3))
}

judge chip "$(printf 'CHIPTEST PASS\n%.0s' {1..6})"
check "lspci shows $plain as a 9052" lspciShows chip "$plain" 02 10b5:9050
check "lspci shows $bridged as a 9050 behind the bridge" lspciShows chip "$bridged" 01 10b5:1050
[[ $iommu == amd ]] || judge faults "$(printf 'CHIPTEST PASS\n%.0s' $(seq ${#faults[@]}))"
check "every card server ended by itself, status 0, when its QEMU went" waitModelCards
((${#modelCardFailures[@]} == 0)) || printf '%s\n' "${modelCardFailures[@]}"
finish "the model cards as the chip"
