# run-ctl-test.sh's boot: the rtl8139 at the lower address to vfio-pci, every other stand-in to no
# driver, then ctlguest and, when the host packed it, the benchmark. Settings: ctlbench (its
# name, or empty).
loadModules
for address in $(standIns 0x10ec:0x8139 0x1af4:0x1110 0x1498:0x30c8); do
    if [ "$address" = 0000:00:03.0 ]; then
        bind "$address" vfio-pci
    else
        unbind "$address"
    fi
    describe "$address"
done
/ctlguest /opt/bin/tarnwellctl
if [ -n "$ctlbench" ]; then
    region3=$(head -n 4 "$devices/0000:00:06.0/resource" | tail -n 1 | cut -d ' ' -f 1)
    "/$ctlbench" /opt/bin/tarnwellctl "$region3" 2>&1 | sed 's/^/CTLBENCH /'
fi
