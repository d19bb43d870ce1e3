# run-udev-test.sh's boots. Settings: cards (in address order), cardsA (behind the first bridge),
# cardB and other (behind the second), cardVendor, cardDevice.
firstA=${cardsA%% *}
# One line per file of each card's sysfs folder and per VFIO node: when, where, name, owner, group
# and octal mode.
files() {
    for address in $cards; do
        for file in "$devices/$address"/*; do
            [ -f "$file" ] && say "FILE $1 $address $(stat -c '%n %U %G %a' "$file" | sed 's|.*/||')"
        done
    done
    for node in /dev/vfio/*; do
        [ -c "$node" ] && say "FILE $1 vfio $(stat -c '%n %U %G %a' "$node" | sed 's|.*/||')"
    done
}
# The card's number, in address order as the library counts.
index() {
    number=0
    for card in $cards; do
        [ "$card" = "$1" ] && echo $number
        number=$((number + 1))
    done
}
cards() { /udevguest words "$1" "$cardVendor" "$cardDevice" "$cardGroup"; }
refused() { /udevguest refused "$1" "$cardVendor" "$cardDevice" "$cardGroup" "$(index "$2")"; }
ask() { /udevguest ask "$1" "$cardGroup" "$2" "$3"; }
# decoding STEP ADDRESS: the card's command register's decoding bits (I/O 1, memory 2) and
# enable count.
decoding() {
    command=$(hexdump -s 4 -n 2 -e '1/2 "%04x"' "$devices/$2/config")
    say "DECODING $1 $2 bits=$((0x$command & 3)) enable=$(cat "$devices/$2/enable")"
}
# The member process that holds a card: the udevguest running as nobody.
holder() { ps -o pid,user,comm | awk '$2 == "nobody" && $3 == "udevguest" { print $1 }'; }
addAll() {
    udevadm trigger --action=add --subsystem-match=pci
    settle
}

# grants WHEN: the cards' resource3 files and the VFIO group nodes that the group has, counted and
# named.
grants() {
    given=""
    for file in "$devices"/*/resource3 /dev/vfio/[0-9]*; do
        [ -e "$file" ] && [ "$(stat -c %G "$file")" = "$cardGroup" ] && given="$given $file"
    done
    say "GRANTS $1 $(echo $given | wc -w):$given"
}

# The upgrade from the package whose udev rules gave the group the cards' files: those rules
# applied by udev to the cards, one of them bound to vfio-pci; then what dpkg does, the old rules
# removed and the new postinst configured over the old version; then the events again.
if [ "$tarnwell_boot" = upgrade ]; then
    PATH=/usr/local/bin:$PATH
    cp /previous/*.rules /usr/lib/udev/rules.d/
    startUdev
    addAll
    loadModules
    bind "$firstA" vfio-pci
    settle
    grants previous
    rm /usr/lib/udev/rules.d/*tarnwell*
    dash /postinst configure 0.1.0
    say "postinst: $?"
    grants upgraded
    addAll
    udevadm trigger --action=add --subsystem-match=vfio
    settle
    grants retriggered
    udevadm control --exit
    return
fi

startUdev
addAll
files booted
startBroker
cards added
files added

# A rescanned card, decoding off: the first open of a member works; a second session is refused
# while it is held, naming the holder; killed, its session ends and decoding goes back off.
# The card comes back from the rescan decoding, as firmware set it; its command register is cleared
# through config space, as a card is found after a reset or on a machine whose firmware leaves it
# off.
echo 1 >"$devices/$firstA/remove"
settle
echo 1 >/sys/bus/pci/rescan
settle
addAll
printf '\000\000' | dd of="$devices/$firstA/config" bs=1 seek=4 conv=notrunc 2>/dev/null
decoding rescanned "$firstA"
mkfifo /run/hold-rescanned
/udevguest hold rescanned "$cardVendor" "$cardDevice" "$cardGroup" "$(index "$firstA")" \
    /run/hold-rescanned &
holding=$!
untilSession "$firstA"
decoding held "$firstA"
refused second-session "$firstA"
kill -9 "$(holder)"
untilSession "$firstA" gone
decoding killed "$firstA"
files rescanned
wait "$holding"

loadModules
for card in $cardsA; do bind "$card" vfio-pci; done
settle
files bound-a
cards bound-a
ask driver "$firstA" resource

# The card beside the rtl8139, both bound to vfio-pci: the group holds a network card.
bind "$cardB" vfio-pci
bind "$other" vfio-pci
settle
files nic-bound
refused nic-in-group "$cardB"

# Once a device of a group behind a PCIe-to-PCI bridge has been removed, the next attach of that
# group to a container is a kernel BUG in Debian 12's 6.1 with an Intel IOMMU (list_del
# corruption in device_block_translation; 6.12 is free of it), so the rtl8139 leaves and comes
# back under a held card only on other kernels.
case $(uname -r) in
6.1.*) ;;
*)
    echo 1 >"$devices/$other/remove"
    settle
    mkfifo /run/hold-nic
    /udevguest hold nic-joins "$cardVendor" "$cardDevice" "$cardGroup" "$(index "$cardB")" \
        /run/hold-nic "$other" &
    holding=$!
    untilSession "$cardB"
    echo 1 >/sys/bus/pci/rescan
    settle
    bind "$other" vfio-pci
    settle
    files nic-joined
    release /run/hold-nic
    wait "$holding"
    untilSession "$cardB" gone
    refused nic-joined "$cardB"
    ;;
esac
for card in $cards; do bind "$card" ""; done
settle
files unbound
kill "$(pidof tarnwell-broker)"
sed 's/^/GUEST BROKER /' /run/broker.log
udevadm control --exit
