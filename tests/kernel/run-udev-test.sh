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
guest=$(realpath "$1")
cardRule=$2
vfioRule=$3
postrm=$4

findBootTools

work=$(mktemp -d "${TMPDIR:-/tmp}/udevtest.XXXXXX")
trap 'rm -rf "$work"' EXIT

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
group=plxcard

# The guest: busybox, the test program with its libraries, udev, the VFIO modules and the postrm.
root=$work/root
makeGuestRoot "$root" "$guest"
addUdev "$root" "$group"
copyModules "$root" vfio_iommu_type1 vfio-pci
cp "$postrm" "$root/postrm"

# The rules as written, but for the emulated cards' IDs.
rules=$root/usr/lib/udev/rules.d
sed -e "s/ATTR{vendor}!=\"0x10b5\"/ATTR{vendor}!=\"$cardVendor\"/" \
    -e "s/ATTR{device}!=\"0x9050\"/ATTR{device}!=\"$cardDevice\"/" \
    "$cardRule" >"$rules/${cardRule##*/}"
(($(diff "$cardRule" "$rules/${cardRule##*/}" | grep -c '^>') == 2)) ||
    fail "$cardRule does not match ATTR{vendor}!=\"0x10b5\" and ATTR{device}!=\"0x9050\" once each"
sed "s/0x10b5:0x9050/$cardVendor:$cardDevice/" "$vfioRule" >"$rules/${vfioRule##*/}"
(($(diff "$vfioRule" "$rules/${vfioRule##*/}" | grep -c '^>') == 1)) ||
    fail "$vfioRule does not name 0x10b5:0x9050 on one line"

cat >"$root/init" <<GUEST
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /run
devices=/sys/bus/pci/devices
# One line per file of each device: when, device, name, group and octal mode.
files() {
    for address in $cards $other $cardsBridge $auditBridge $beside; do
        for file in \$devices/\$address/*; do
            [ -f "\$file" ] && echo "UDEVTEST FILE \$1 \$address \$(stat -c '%n %G %a' "\$file" | sed 's|.*/||')"
        done
    done
}
settle() { udevadm settle --timeout=60 || echo "UDEVTEST FAIL: udev did not settle"; }
cards() { /udevguest cards \$1 $cardVendor $cardDevice $group; }
node() { /udevguest node \$1 $group /dev/vfio/\$(basename \$(readlink \$devices/\$2/iommu_group)); }
# The administrator's guide's commands; an empty override gives the device back to no driver.
bind() {
    [ -e \$devices/\$1/driver ] && echo \$1 >\$devices/\$1/driver/unbind
    echo "\$2" >\$devices/\$1/driver_override
    echo \$1 >/sys/bus/pci/drivers_probe
}
enableCounts() { for card in $cards; do printf ' %s' \$(cat \$devices/\$card/enable); done; }

echo UDEVTEST START
files before
/lib/systemd/systemd-udevd --daemon
udevadm trigger --action=add --subsystem-match=pci
settle
files after
echo "UDEVTEST ENABLE once\$(enableCounts)"
for time in 2 3 4; do
    udevadm trigger --action=add --subsystem-match=pci
    settle
done
echo "UDEVTEST ENABLE four times\$(enableCounts)"
cards added

while read -r module; do
    insmod /modules/\$module.ko || echo "UDEVTEST FAIL: insmod \$module"
done </modules/order
for card in $cardsA; do bind \$card vfio-pci; done
settle
cards bound-a
node bound-a ${cardsA%% *}

# Once a device of a group behind a PCIe-to-PCI bridge has been removed, the next attach of that
# group to a container is a kernel BUG in Debian 12's 6.1 with an Intel IOMMU (list_del
# corruption in device_block_translation; 6.12 is free of it). So from here on a member opens the
# group nodes, and attaches the cards' groups through the library only on other kernels.
echo 1 >\$devices/$other/remove
settle
bind $cardB vfio-pci
settle
node card-bound $cardB
echo 1 >/sys/bus/pci/rescan
settle
node other-rescanned $cardB
bind $other vfio-pci
settle
node other-bound $cardB
udevadm trigger --action=add --subsystem-match=pci
udevadm trigger --action=add --subsystem-match=vfio
udevadm trigger --action=change --subsystem-match=vfio
settle
node retriggered $cardB
echo 1 >\$devices/$other/remove
settle
node other-removed $cardB
case \$(uname -r) in 6.1.*) ;; *) cards other-removed ;; esac
# A node that another user was given (a virtual machine's) stays that user's.
nodeA=/dev/vfio/\$(basename \$(readlink \$devices/${cardsA%% *}/iommu_group))
chown 4243:4243 \$nodeA && chmod 0600 \$nodeA
udevadm trigger --action=add --subsystem-match=pci
settle
echo "UDEVTEST OTHER-OWNER \$(stat -c '%u:%g %a' \$nodeA)"

rm /usr/lib/udev/rules.d/*
sh /postrm remove
echo "UDEVTEST postrm: \$?"
node postrm-a ${cardsA%% *}
node postrm-b $cardB
for card in $cards; do bind \$card ""; done
settle
for card in $cards; do echo "UDEVTEST RESOURCE3 \$card \$(stat -c '%G %a' \$devices/\$card/resource3)"; done
cards unbound
echo "UDEVTEST EXIT"
udevadm control --exit
poweroff -f
GUEST
chmod +x "$root/init"
packGuestRoot "$root" "$work/initrd.gz"

console=$work/console.txt
started=$EPOCHREALTIME
status=0
timeout --kill-after=10 240 "$qemu" -M q35,kernel-irqchip=split -accel tcg -nographic -no-reboot \
    -m 256M -device intel-iommu,intremap=on \
    -kernel "$KERNEL" -initrd "$work/initrd.gz" \
    -append "$guestArgs intel_iommu=on" \
    -nic none \
    -device "rtl8139,addr=${beside##*:00:}" \
    -device "pcie-pci-bridge,id=bridgeA,addr=${cardsBridge##*:00:}" \
    -device tpci200,id=card1,bus=bridgeA,addr=1 -device ipoctal232,bus=card1.0 \
    -device tpci200,id=card2,bus=bridgeA,addr=2 -device ipoctal232,bus=card2.0 \
    -device "pcie-pci-bridge,id=bridgeB,addr=${auditBridge##*:00:}" \
    -device tpci200,id=card3,bus=bridgeB,addr=1 -device ipoctal232,bus=card3.0 \
    -device rtl8139,bus=bridgeB,addr=2 \
    </dev/null 2>&1 | tr -d '\r' >"$console" || status=$?
seconds=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
echo "kernel $KERNEL, $("$qemu" --version | head -n 1), udev $("$udevadm" --version)"
echo "=== guest console (boot and test took $seconds s) ==="
sed -n '/UDEVTEST START/,/^UDEVTEST EXIT/p' "$console" | grep -v '^UDEVTEST FILE' |
    sed 's/^.*UDEVTEST START/UDEVTEST START/'
grep -q '^UDEVTEST EXIT' "$console" || {
    tail -n 30 "$console"
    fail "the test in the guest did not end (QEMU exit $status)"
}

failures=0
verdict() {
    if [[ $1 == ok ]]; then
        echo "CHECK ok: $2"
    else
        echo "CHECK FAIL: $2"
        failures=$((failures + 1))
    fi
}
! grep -q '^UDEVTEST FAIL' "$console" || verdict FAIL "every command in the guest did its work"

# Each file as "name group mode", for one device at one time.
listing() { awk -v when="$1" -v address="$2" '$3 == when && $4 == address { print $5, $6, $7 }' "$console"; }
for card in $cards; do
    before=$(listing before "$card")
    after=$(listing after "$card")
    [[ -n $before ]] || fail "the guest listed no files of the card $card"
    echo "--- the files of the card $card that udev changed (name, group and mode before -> after):"
    changes=$(join <(sort <<<"$before") <(sort <<<"$after") |
        awk '$2 != $4 || $3 != $5 { print $1, $2, $3, "->", $4, $5 }')
    echo "${changes:-none}"
    result=FAIL
    [[ $changes == "resource3 root 600 -> $group 660" ]] && result=ok
    verdict $result "udev gave the card $card's resource3 (region 3) to the group $group, mode 0660, and changed nothing else"
    result=FAIL
    grep -qx "resource root 444" <<<"$after" && result=ok
    verdict $result "the card $card's table file resource stays root's and readable by all"
done
for device in $other $cardsBridge $auditBridge $beside; do
    before=$(listing before "$device")
    result=FAIL
    [[ -n $before && $before == "$(listing after "$device")" ]] && result=ok
    verdict $result "the device $device, no card, keeps every file as the kernel made it"
done

once=$(sed -n 's/^UDEVTEST ENABLE once //p' "$console")
four=$(sed -n 's/^UDEVTEST ENABLE four times //p' "$console")
result=FAIL
[[ $once == "1 1 1" && $four == "$once" ]] && result=ok
verdict $result "the cards' enable counts are 1 after one add and after four (once: $once; four times: $four)"

result=FAIL
grep -q "^tarnwell: took the cards back from the group $group: 4 files" "$console" && result=ok
verdict $result "the postrm says it took back the three cards' resource3 and the group node it had"
result=FAIL
grep -qx "UDEVTEST OTHER-OWNER 4243:4243 600" "$console" && result=ok
verdict $result "a group node given to another user is left to that user"
for card in $cards; do
    result=FAIL
    grep -qx "UDEVTEST RESOURCE3 $card root 600" "$console" && result=ok
    verdict $result "after the postrm the card $card's resource3 is root's again, mode 0600"
done

# What each step must give: the member reaches the cards, and a group node exactly while its
# group holds nothing but a bridge and cards; the outsider never reaches either.
# expectStep STEP SEEN WHAT
expectStep() {
    local seen result=FAIL
    seen=$(grep "^UDEVTEST SEEN $1 ${2%% *} " "$console" | sed "s/^UDEVTEST SEEN $1 //")
    [[ $seen == "$2" ]] && result=ok
    verdict $result "$1: $3 (${seen:-nothing seen})"
}
expectStep added "cards member: 3 of 3 read and written; outsider: 0 opened" \
    "a member reaches the three cards through their resource files"
expectStep bound-a "cards member: 3 of 3 read and written; outsider: 0 opened" \
    "two cards behind a bridge bound to vfio-pci: a member reaches them through VFIO, the third through its resource files"
expectStep bound-a "node member: opens; outsider: refused" \
    "the group of the bridge and the two cards is the group's"
expectStep card-bound "node member: opens; outsider: refused" \
    "the other device removed, the card beside it bound to vfio-pci: the node is the group's"
expectStep other-rescanned "node member: refused; outsider: refused" \
    "the other device back in the group: the node is root's"
expectStep other-bound "node member: refused; outsider: refused" \
    "the other device bound to vfio-pci: the node stays root's"
expectStep retriggered "node member: refused; outsider: refused" \
    "the install's adds and a change give the node to nobody"
expectStep other-removed "node member: opens; outsider: refused" \
    "the other device gone: the node is the group's again"
if [[ ${KERNEL##*/vmlinuz-} != 6.1.* ]]; then
    expectStep other-removed "cards member: 3 of 3 read and written; outsider: 0 opened" \
        "the other device gone: a member reaches the card beside it through VFIO again"
fi
expectStep postrm-a "node member: refused; outsider: refused" "the other user's node stays closed"
expectStep postrm-b "node member: refused; outsider: refused" "the postrm took the node back"
expectStep unbound "cards member: 0 of 3 read and written; outsider: 0 opened" \
    "the cards unbound after the postrm: their resource files reach nothing either"

((failures == 0)) || fail "$failures checks failed"
echo "PASS: udev applied the rules"
