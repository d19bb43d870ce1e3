# run-broker-model-test.sh's boot. Settings: bound (the card bound to vfio-pci), files (the card
# reached through its resource files).
loadModules
bind "$bound" vfio-pci
/usr/libexec/tarnwell/tarnwell-broker 2>/run/broker.log &
for try in $(seq 100); do
    [ -S /run/tarnwell-broker.socket ] && break
    sleep 0.1
done
/udevguest words model 0x10b5 0x9050 "$cardGroup"
for file in "/dev/vfio/$(linked "$bound" iommu_group)" "$devices/$bound/resource3" \
    "$devices/$files/resource3"; do
    say "KEPT $(stat -c '%U %G %a' "$file")"
done
# Root's own path, no broker: the resource-file card found with its decoding off (its command
# register cleared through config space, as after a reset), turned on for root's session and
# given back as found, the kernel's enable count and the command register's bits.
decoding() {
    command=$(hexdump -s 4 -n 2 -e '1/2 "%04x"' "$devices/$files/config")
    say "DECODING $1 bits=$((0x$command & 3)) enable=$(cat "$devices/$files/enable")"
}
# The member's session ended first, so that the broker's give-back cannot fall inside root's.
untilSession "$files" gone
printf '\000\000' | dd of="$devices/$files/config" bs=1 seek=4 conv=notrunc 2>/dev/null
decoding root-found
/udevguest root root 0x10b5 0x9050
decoding root-closed
# A member's session whose end the broker has not yet heard (the broker stopped meanwhile): the
# broker keeps the member's lock on the card until it has given the card back, so root's open in
# between is refused, naming the lock, instead of having the card's decoding turned off under it.
mkfifo /run/hold-late
/udevguest hold late 0x10b5 0x9050 "$cardGroup" 1 /run/hold-late &
holding=$!
untilSession "$files"
kill -STOP "$(pidof tarnwell-broker)"
release /run/hold-late
wait "$holding"
/udevguest root late-unheard 0x10b5 0x9050 2>/run/late-unheard.err
say "LATE refusals $(grep -c "$files: in use by .*, which holds the lock on $devices/$files/config" \
    /run/late-unheard.err)"
kill -CONT "$(pidof tarnwell-broker)"
untilSession "$files" gone
/udevguest root late-heard 0x10b5 0x9050
kill "$(pidof tarnwell-broker)"
sed 's/^/GUEST BROKER /' /run/broker.log
