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
kill "$(pidof tarnwell-broker)"
sed 's/^/GUEST BROKER /' /run/broker.log
