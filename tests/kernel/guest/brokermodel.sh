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
kill "$(pidof tarnwell-broker)"
sed 's/^/GUEST BROKER /' /run/broker.log
