#!/bin/bash
# Boots a Debian kernel under QEMU with an Intel IOMMU and lets the real systemd-udevd apply our
# udev rules, the files as written, alone in its rules folder, while the guest changes the machine
# under them. Behind one PCIe-to-PCI bridge sit two stand-in cards (an IOMMU group of the bridge
# and the cards); behind another a card and an rtl8139, which is no card; a second rtl8139 sits on
# the root bus. The guest:
# - triggers add for the PCI devices: the cards' resource3 goes to the rules' group, nothing else
#   changes; three more adds leave the cards' enable count where the first left it;
# - binds the first bridge's cards to vfio-pci: a member reaches them through VFIO, the third
#   card still through its resource files;
# - on the second bridge: takes the rtl8139 away, binds the card to vfio-pci, brings the rtl8139
#   back with a rescan, binds it to vfio-pci, triggers the events an install triggers, and takes
#   it away again: the group node is the group's only while the group holds nothing but the card;
#   a node given to another user stays that user's;
# - runs the package's postrm with the rules gone, and unbinds the cards: nothing is left to a
#   member of the group.
# After each step a member of the group and a user outside it try the cards through the real card
# library, by whichever access method it takes for each, or open a group node; the script compares
# what they reached with what the step must give.
#
# QEMU emulates no 10B5:9050 device. Its nearest is the TEWS TPCI200 (1498:30C8), a board built on
# the PLX PCI 9030, the 9052's successor, with an IP-OCTAL module whose ID PROM shows in region 3.
# The rules' ID matches are pointed at it; every other line runs as written.
#
# Usage: run-udev-test.sh UDEVGUEST CARDRULE VFIORULE POSTRM
# Exits 0 on pass, 1 on failure, 77 when QEMU, the kernel, its VFIO modules, busybox or udev is
# missing. KERNEL, QEMU, BUSYBOX and UDEVADM override where those are looked for.
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"

[[ $# -eq 4 && -x $1 && -r $2 && -r $3 && -r $4 ]] ||
    fail "usage: $0 UDEVGUEST CARDRULE VFIORULE POSTRM"
findBootTools
startWork udevtest

cardVendor=0x1498
cardDevice=0x30c8
# Behind one bridge two cards, a group of bridge and cards; behind another a card and an rtl8139,
# the group that the rtl8139 leaves and joins again.
cardsBridge=0000:00:06.0
cardsA="0000:01:01.0 0000:01:02.0"
auditBridge=0000:00:07.0
cardB=0000:02:01.0
other=0000:02:02.0
beside=0000:00:03.0
cards="$cardsA $cardB"

guestRoot udev.sh "$(realpath "$1")"
addUdev
copyModules vfio_iommu_type1 vfio-pci
cp "$4" "$root/postrm"
# The rules as written, but for the emulated cards' IDs.
guestRule "$2" 2 "s/ATTR{vendor}!=\"0x10b5\"/ATTR{vendor}!=\"$cardVendor\"/" \
    "s/ATTR{device}!=\"0x9050\"/ATTR{device}!=\"$cardDevice\"/"
guestRule "$3" 1 "s/0x10b5:0x9050/$cardVendor:$cardDevice/"
guestSettings "cards=$cards" "cardsA=$cardsA" "cardB=$cardB" "other=$other" \
    "cardsBridge=$cardsBridge" "auditBridge=$auditBridge" "beside=$beside" \
    "cardVendor=$cardVendor" "cardDevice=$cardDevice"
packGuestRoot

boot udev --append intel_iommu=on -M q35,kernel-irqchip=split -device intel-iommu,intremap=on \
    -device "rtl8139,addr=${beside##*:00:}" \
    -device "pcie-pci-bridge,id=bridgeA,addr=${cardsBridge##*:00:}" \
    -device tpci200,id=card1,bus=bridgeA,addr=1 -device ipoctal232,bus=card1.0 \
    -device tpci200,id=card2,bus=bridgeA,addr=2 -device ipoctal232,bus=card2.0 \
    -device "pcie-pci-bridge,id=bridgeB,addr=${auditBridge##*:00:}" \
    -device tpci200,id=card3,bus=bridgeB,addr=1 -device ipoctal232,bus=card3.0 \
    -device rtl8139,bus=bridgeB,addr=2
judge udev "" '^GUEST FILE '
console=$(console udev)

# listing WHEN ADDRESS: each file as "name group mode", for one device at one time.
listing() { awk -v when="$1" -v address="$2" '$3 == when && $4 == address { print $5, $6, $7 }' "$console"; }
# cardFilesChanged CARD: udev changed resource3 of the card and nothing else; the table file
# resource stays root's and readable by all.
cardFilesChanged() {
    local before after changes
    before=$(listing before "$1")
    after=$(listing after "$1")
    changes=$(join <(sort <<<"$before") <(sort <<<"$after") |
        awk '$2 != $4 || $3 != $5 { print $1, $2, $3, "->", $4, $5 }')
    echo "--- the files of the card $1 that udev changed (name, group and mode before -> after): ${changes:-none}"
    [[ -n $before && $changes == "resource3 root 600 -> $cardGroup 660" ]] &&
        grep -qx "resource root 444" <<<"$after"
}
unchanged() { [[ -n $(listing before "$1") && $(listing before "$1") == "$(listing after "$1")" ]]; }
for card in $cards; do
    check "udev gave the card $card's resource3 (region 3) to the group $cardGroup, mode 0660, and changed nothing else" \
        cardFilesChanged "$card"
done
for device in $other $cardsBridge $auditBridge $beside; do
    check "the device $device, no card, keeps every file as the kernel made it" unchanged "$device"
done
enableKept() { seen udev "GUEST ENABLE once 1 1 1" && seen udev "GUEST ENABLE four times 1 1 1"; }
check "the cards' enable counts are 1 after one add and after four" enableKept
check "the postrm says it took back the three cards' resource3 and the group node it had" \
    grep -q "^tarnwell: took the cards back from the group $cardGroup: 4 files" "$console"
check "a group node given to another user is left to that user" seen udev "GUEST OTHER-OWNER 4243:4243 600"
for card in $cards; do
    check "after the postrm the card $card's resource3 is root's again, mode 0600" \
        seen udev "GUEST RESOURCE3 $card root 600"
done

# What each step must give: the member reaches the cards, and a group node exactly while its
# group holds nothing but a bridge and cards; the outsider never reaches either.
# step STEP SEEN WHAT
step() { check "$1: $3" seen udev "UDEVTEST SEEN $1 $2"; }
step added "cards member: 3 of 3 read and written; outsider: 0 opened" \
    "a member reaches the three cards through their resource files"
step bound-a "cards member: 3 of 3 read and written; outsider: 0 opened" \
    "two cards behind a bridge bound to vfio-pci: a member reaches them through VFIO, the third through its resource files"
step bound-a "node member: opens; outsider: refused" \
    "the group of the bridge and the two cards is the group's"
step card-bound "node member: opens; outsider: refused" \
    "the other device removed, the card beside it bound to vfio-pci: the node is the group's"
step other-rescanned "node member: refused; outsider: refused" \
    "the other device back in the group: the node is root's"
step other-bound "node member: refused; outsider: refused" \
    "the other device bound to vfio-pci: the node stays root's"
step retriggered "node member: refused; outsider: refused" \
    "the install's adds and a change give the node to nobody"
step other-removed "node member: opens; outsider: refused" \
    "the other device gone: the node is the group's again"
if [[ ${KERNEL##*/vmlinuz-} != 6.1.* ]]; then
    step other-removed "cards member: 3 of 3 read and written; outsider: 0 opened" \
        "the other device gone: a member reaches the card beside it through VFIO again"
fi
step postrm-a "node member: refused; outsider: refused" "the other user's node stays closed"
step postrm-b "node member: refused; outsider: refused" "the postrm took the node back"
step unbound "cards member: 0 of 3 read and written; outsider: 0 opened" \
    "the cards unbound after the postrm: their resource files reach nothing either"
finish "udev applied the rules"
