# run-udev-test.sh's boot. Settings: cards, cardsA (behind the first bridge), cardB and other
# (behind the second), cardsBridge, auditBridge, beside (an rtl8139 on the root bus), cardVendor,
# cardDevice.
firstA=${cardsA%% *}
# One line per file of each device: when, device, name, group and octal mode.
files() {
    for address in $cards $other $cardsBridge $auditBridge $beside; do
        for file in "$devices/$address"/*; do
            [ -f "$file" ] && say "FILE $1 $address $(stat -c '%n %G %a' "$file" | sed 's|.*/||')"
        done
    done
}
cards() { /udevguest cards "$1" "$cardVendor" "$cardDevice" "$cardGroup"; }
node() { /udevguest node "$1" "$cardGroup" "/dev/vfio/$(linked "$2" iommu_group)"; }
enableCounts() { for card in $cards; do printf ' %s' "$(cat "$devices/$card/enable")"; done; }
addAll() {
    udevadm trigger --action=add --subsystem-match=pci
    settle
}

files before
startUdev
addAll
files after
say "ENABLE once$(enableCounts)"
for time in 2 3 4; do addAll; done
say "ENABLE four times$(enableCounts)"
cards added

loadModules
for card in $cardsA; do bind "$card" vfio-pci; done
settle
cards bound-a
node bound-a "$firstA"

# Once a device of a group behind a PCIe-to-PCI bridge has been removed, the next attach of that
# group to a container is a kernel BUG in Debian 12's 6.1 with an Intel IOMMU (list_del
# corruption in device_block_translation; 6.12 is free of it). So from here on a member opens the
# group nodes, and attaches the cards' groups through the library only on other kernels.
echo 1 >"$devices/$other/remove"
settle
bind "$cardB" vfio-pci
settle
node card-bound "$cardB"
echo 1 >/sys/bus/pci/rescan
settle
node other-rescanned "$cardB"
bind "$other" vfio-pci
settle
node other-bound "$cardB"
udevadm trigger --action=add --subsystem-match=pci
udevadm trigger --action=add --subsystem-match=vfio
udevadm trigger --action=change --subsystem-match=vfio
settle
node retriggered "$cardB"
echo 1 >"$devices/$other/remove"
settle
node other-removed "$cardB"
case $(uname -r) in 6.1.*) ;; *) cards other-removed ;; esac
# A node that another user was given (a virtual machine's) stays that user's.
nodeA=/dev/vfio/$(linked "$firstA" iommu_group)
chown 4243:4243 "$nodeA" && chmod 0600 "$nodeA"
addAll
say "OTHER-OWNER $(stat -c '%u:%g %a' "$nodeA")"

rm /usr/lib/udev/rules.d/*
sh /postrm remove
say "postrm: $?"
node postrm-a "$firstA"
node postrm-b "$cardB"
for card in $cards; do bind "$card" ""; done
settle
for card in $cards; do say "RESOURCE3 $card $(stat -c '%G %a' "$devices/$card/resource3")"; done
cards unbound
udevadm control --exit
