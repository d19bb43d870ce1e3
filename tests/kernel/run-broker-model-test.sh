#!/bin/bash
# Boots a Debian kernel under QEMU with an Intel IOMMU and two model PLX 9052 cards (10B5:9050,
# each a cardserver process through QEMU's vfio-user-pci client), and the card broker as it is
# built and installed, the chip's own IDs and all: one card bound to vfio-pci, one reached through
# its resource files. A member of the card group is handed both and writes and reads back region 3
# (the local space's RAM) of each, a user outside the group none; the group node and the cards'
# files stay root's. Root then reaches both itself, the resource-file card found with its
# decoding off, and closes them: that card's decoding is given back as found, the command
# register's bits as well as the enable count. Last, a member's session ends while the broker is
# stopped: root is refused that card until the broker has heard the end and given it back.
#
# Usage: run-broker-model-test.sh UDEVGUEST BROKER
# Exits 0 on pass, 1 on failure, 77 when QEMU with vfio-user-pci, the card server, the kernel, its
# VFIO modules or busybox is missing. KERNEL and BUSYBOX override where those are looked for;
# TARNWELL_VFIO_USER_QEMU and TARNWELL_CARD_SERVER name the QEMU and the server (modelcards.sh).
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"
# shellcheck source=tests/kernel/modelcards.sh
source "$(dirname "$0")/modelcards.sh"

[[ $# -eq 2 && -x $1 && -x $2 ]] || fail "usage: $0 UDEVGUEST BROKER"
findBootTools
findModelTools
startWork brokermodeltest
trap 'stopModelCards; rm -rf "$work"' EXIT

bound=0000:00:03.0
files=0000:00:04.0
startModelCard "$work/bound"
startModelCard "$work/files"
guestRoot brokermodel.sh "$(realpath "$1")"
addBroker "$2"
copyModules vfio_iommu_type1 vfio-pci
guestSettings "bound=$bound" "files=$files"
packGuestRoot

# shellcheck disable=SC2046 # the devices' words
boot model --append intel_iommu=on -M q35,kernel-irqchip=split \
    -device intel-iommu,intremap=on,caching-mode=on \
    $(modelCardDevice "$work/bound" addr=0x03) $(modelCardDevice "$work/files" addr=0x04) &
boots=($!)
# Not a bare wait: the card servers are this shell's children too.
wait "${boots[@]}"
judge model ""
check "the card servers ended cleanly with their QEMU" waitModelCards
check "the member is handed both model cards, VFIO and resource file, and writes and reads region 3; an outsider none" \
    seen model "UDEVTEST SEEN model words member: 2 of 2 written and read back; outsider: 0 opened"
check "the broker handed the bound card's VFIO device" \
    grep -q "^GUEST BROKER tarnwell-broker: handed $bound (vfio) to pid" "$(console model)"
check "the broker handed the other card's resource file" \
    grep -q "^GUEST BROKER tarnwell-broker: handed $files (resource) to pid" "$(console model)"
check "the bound card's group node and both cards' resource3 stay root's, mode 0600" \
    same "$(grep -c '^GUEST KEPT root root 600$' "$(console model)")" 3
check "root-found: the resource-file card's decoding is off before root opens it" \
    seen model "GUEST DECODING root-found bits=0 enable=0"
check "root opens both model cards itself, no broker, and writes and reads region 3" \
    seen model "UDEVTEST SEEN root root: 2 of 2 written and read back"
check "root-closed: root's close gives the decoding back as found, the command register's bits too" \
    seen model "GUEST DECODING root-closed bits=0 enable=0"
check "a member's session whose end the broker has not heard keeps the card locked: root's open of it is refused, naming the lock" \
    seen model "UDEVTEST SEEN late-unheard root: 1 of 2 written and read back"
check "late-unheard: the refusal names the card's lock" seen model "GUEST LATE refusals 1"
check "once the broker has given the card back, root opens both cards" \
    seen model "UDEVTEST SEEN late-heard root: 2 of 2 written and read back"
finish "the installed broker hands out model PLX 9052 cards by their own IDs"
