# run-vfio-test.sh's boots: every stand-in to vfio-pci under the real systemd-udevd, then the
# programs beside the card broker.
startUdev
say "lockdown: $(cat /sys/kernel/security/lockdown)"
loadModules
for address in $(standIns 0x10ec:0x8139 0x1af4:0x1110 0x1b36:0x0005 0x1b36:0x0010 0x1498:0x30c8); do
    bind "$address" vfio-pci
    describe "$address"
done
settle
for node in /dev/vfio/[0-9]*; do
    say "GROUP-NODE ${node##*/} $(stat -c '%U %G %a' "$node")"
done
startBroker
if [ "$tarnwell_boot" = without-remapping ]; then
    /vfiotest --without-remapping
else
    /kerneltest "$mac0" "$mac1" "$shmSize" "$cardGid"
    /vfiotest "$cardGid"
fi
