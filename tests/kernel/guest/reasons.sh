# run-reasons-test.sh's boots. Settings: unplaced (the card whose I/O BAR got no address) and
# setForVfio (the card set for vfio-pci without an IOMMU).
if [ "$tarnwell_boot" = withheld ]; then
    loadModules
    for address in 0000:01:01.0 0000:01:02.0; do
        bind "$address" vfio-pci
        describe "$address"
    done
    ls -l /dev/vfio | sed 's/^/GUEST NODE /'
    /reasonstest withheld
else
    for address in $(devicesWith 0x10b5:0x9050); do
        say "BAR1 $address register $(hexdump -s 20 -n 4 -e '1/4 "%08x"' "$devices/$address/config")" \
            "resource $(head -n 2 "$devices/$address/resource" | tail -n 1)"
    done
    dmesg | grep -F "$unplaced" | grep -F "BAR 1" | sed 's/^/GUEST KERNEL /'
    # A user reaches the unplaced card's memory BAR, decoding on, as the udev rule would have it.
    echo 1 >"$devices/$unplaced/enable"
    chmod 0666 "$devices/$unplaced/resource0"
    loadModules
    echo vfio-pci >"$devices/$setForVfio/driver_override"
    echo "$setForVfio" >/sys/bus/pci/drivers_probe
    say "drivers_probe of $setForVfio: status $?, driver: $(linked "$setForVfio" driver || echo none)"
    /reasonstest
fi
