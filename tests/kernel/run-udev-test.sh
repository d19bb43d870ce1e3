#!/bin/bash
# Boots a Debian kernel under QEMU with an Intel IOMMU, the real systemd-udevd with no rule of ours
# (the package has none) and the card broker as installed, and changes the machine under them. The
# cards are model PLX 9052s under their own IDs, 10B5:9050, each a cardserver process through
# QEMU's vfio-user-pci client (modelcards.sh). Behind one PCIe-to-PCI bridge sit two cards (an
# IOMMU group of the bridge and the cards); behind another a card and an rtl8139, which is no card.
# The guest:
# - a member of the card group reaches the three cards through the broker and writes and reads
#   back region 3 (the local space's RAM) of each; a user outside it none;
# - removes the first card and rescans it: the fresh card, its decoding off, works for a member at
#   the first open, the broker turning decoding on; while the member holds it a second session is
#   refused with the holder named; the holder killed, the broker gives decoding back;
# - binds the first bridge's cards to vfio-pci: a member reaches them through VFIO; asked for one of
#   them by its resource file, the broker refuses a card that a driver holds;
# - binds the second bridge's card and the rtl8139 to vfio-pci: refused, the group holds a network
#   card;
# - (not on 6.1, whose Intel IOMMU code has a bug there) takes the rtl8139 away while a member holds
#   the card through VFIO, rescans it back and binds it to vfio-pci: no descriptor the member holds
#   reaches it, the group node stays closed, a new request is refused;
# and lists the files of the cards' sysfs folders and of /dev/vfio at every step: none changes mode
# or owner, at any event. A second boot beside it, on the same machine, upgrades from the previous
# package: its udev rules (tests/package/previous/) give the group the cards' files and a group
# node, dpkg removes them, the package's postinst runs over the old version: nothing stays given,
# also after the events that an install triggers.
#
# Usage: run-udev-test.sh UDEVGUEST BROKER POSTINST PREVIOUSRULES...
# Exits 0 on pass, 1 on failure, 77 when QEMU with vfio-user-pci, the card server, the kernel, its
# VFIO modules, busybox or udev is missing. KERNEL, BUSYBOX and UDEVADM override where those are
# looked for; TARNWELL_VFIO_USER_QEMU and TARNWELL_CARD_SERVER name the QEMU and the server
# (modelcards.sh).
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"
# shellcheck source=tests/kernel/modelcards.sh
source "$(dirname "$0")/modelcards.sh"

[[ $# -ge 4 && -x $1 && -x $2 && -r $3 ]] ||
    fail "usage: $0 UDEVGUEST BROKER POSTINST PREVIOUSRULES..."
findBootTools
findModelTools
startWork udevtest
trap 'stopModelCards; rm -rf "$work"' EXIT

cardsA="0000:01:01.0 0000:01:02.0"
cardB=0000:02:01.0
other=0000:02:02.0
cards="$cardsA $cardB"

guestRoot udev.sh "$(realpath "$1")"
addBroker "$2"
addUdev
copyModules vfio_iommu_type1 vfio-pci
# The postinst, with Debian's /bin/sh to run it (busybox's shell would run its own dpkg, which
# compares no versions) and what it calls that busybox lacks, in /usr/local/bin, which the guest
# puts first on its PATH; the previous rules, and util-linux's flock, which their VFIO rule takes a
# lock with.
cp "$3" "$root/postinst"
mkdir -p "$root/usr/local/bin"
for tool in dash dpkg getent flock; do
    program=$(command -v "$tool") || skip "$tool not found"
    cp "$program" "$root/usr/local/bin/$tool"
    copyLibraries "$program"
done
ln -sf /usr/local/bin/flock "$root/usr/bin/flock"
mkdir -p "$root/previous"
cp "${@:4}" "$root/previous/"
guestSettings "cards=$cards" "cardsA=$cardsA" "cardB=$cardB" "other=$other" \
    cardVendor=0x10b5 cardDevice=0x9050
packGuestRoot

# machine NAME: the boot's three model cards, each on a card server of its own, and the rtl8139. The
# rtl8139 stays an emulated device: what joins a card's group must be a device that is no card,
# which a model card cannot be.
machine() {
    # shellcheck disable=SC2046 # the devices' words
    boot "$1" --append intel_iommu=on -M q35,kernel-irqchip=split \
        -device intel-iommu,intremap=on,caching-mode=on \
        -device pcie-pci-bridge,id=bridgeA,addr=0x06 \
        $(modelCardDevice "$work/$1-1" bus=bridgeA addr=0x01) \
        $(modelCardDevice "$work/$1-2" bus=bridgeA addr=0x02) \
        -device pcie-pci-bridge,id=bridgeB,addr=0x07 \
        $(modelCardDevice "$work/$1-3" bus=bridgeB addr=0x01) \
        -device rtl8139,bus=bridgeB,addr=0x02
}
for name in udev upgrade; do
    for card in 1 2 3; do startModelCard "$work/$name-$card"; done
done
machine udev &
boots=($!)
machine upgrade &
boots+=($!)
# Not a bare wait: the card servers are this shell's children too.
wait "${boots[@]}"
judge udev "" '^GUEST FILE '
judge upgrade ""
console=$(console udev)
firstA=${cardsA%% *}
check "every card server ended by itself, status 0, when its QEMU went" waitModelCards
((${#modelCardFailures[@]} == 0)) || printf '%s\n' "${modelCardFailures[@]}"

# Every file of the cards' folders and every VFIO group node is root's at every step, each with the
# one mode it had at its first listing; the container node /dev/vfio/vfio is open to all, as the
# kernel makes it.
filesUntouched() {
    local listed changed
    listed=$(awk '$1 == "GUEST" && $2 == "FILE" { print $3, $4, $5, $6, $7, $8 }' "$console")
    [[ -n $listed ]] || return 1
    changed=$(awk '{ key = $2 " " $3 }
        $4 != "root" || $5 != "root" { print "owner", $0; next }
        key in mode && mode[key] != $6 { print "mode", $0, "was", mode[key] }
        { mode[key] = $6 }
        $2 == "vfio" && $3 != "vfio" && $6 != "600" { print "node", $0 }' <<<"$listed")
    echo "--- $(wc -l <<<"$listed") files listed over $(awk '{ print $1 }' <<<"$listed" | sort -u | wc -l) steps; changed: ${changed:-none}"
    [[ -z $changed ]]
}
check "nothing in the cards' sysfs folders or in /dev/vfio changes owner or mode at any event" \
    filesUntouched

step() { check "$1: $3" seen udev "UDEVTEST SEEN $1 $2"; }
step added "words member: 3 of 3 written and read back; outsider: 0 opened" \
    "a member reaches the three cards through the broker and keeps words in their RAM, a user outside the card group none"
check "rescanned: the fresh card's decoding is off" seen udev "GUEST DECODING rescanned $firstA bits=0 enable=0"
check "rescanned: the member's first open works" grep -q "^UDEVTEST HELD rescanned pid [0-9]*: opened" "$console"
check "rescanned: the broker turned decoding on for the session" \
    seen udev "GUEST DECODING held $firstA bits=3 enable=1"
check "second-session: refused while the card is held, the holder named" \
    grep -Eq "^UDEVTEST SEEN second-session refused: libvorda: $firstA: .*in use.*(pid|process) [0-9]+" "$console"
check "killed: the holder killed, the broker gave the card's decoding back" \
    seen udev "GUEST DECODING killed $firstA bits=0 enable=0"
step bound-a "words member: 3 of 3 written and read back; outsider: 0 opened" \
    "two cards behind a bridge bound to vfio-pci: a member reaches them through VFIO, the third through its resource file"
check "driver: a card that a driver holds (vfio-pci) is refused by its resource file, no descriptor given" \
    grep -q "^UDEVTEST SEEN driver answer: refused is held by the driver vfio-pci, .*; no descriptor$" "$console"
check "nic-in-group: a card whose group holds a network card is refused, the device named" \
    grep -q "^UDEVTEST SEEN nic-in-group refused: libvorda: $cardB: shares IOMMU group [0-9]* with $other (10ec:8139, vfio-pci), which is not a card" "$console"
if [[ ${KERNEL##*/vmlinuz-} != 6.1.* ]]; then
    check "nic-joins: the network card rescanned into the held card's group reaches nothing of the member's" \
        grep -Eq "^UDEVTEST SEEN nic-joins holder: group node refused; 0 of [0-9]+ descriptors reach $other; card kept words$" "$console"
    check "nic-joined: a new request for the card is refused" \
        grep -q "^UDEVTEST SEEN nic-joined refused: libvorda: $cardB: shares IOMMU group" "$console"
fi
grantsSeen() { grep -q "^GUEST GRANTS $1 $2" "$(console upgrade)"; }
check "upgrade: the previous rules gave the group the three cards' resource3 and the group node" \
    grantsSeen previous 4:
check "upgrade: the postinst took every one back" grantsSeen upgraded "0:"
check "upgrade: the events an install triggers give nothing again" grantsSeen retriggered "0:"
check "upgrade: the postinst ended with 0" seen upgrade "GUEST postinst: 0"
finish "no standing grant: the broker hands out the cards, checked at each request"
