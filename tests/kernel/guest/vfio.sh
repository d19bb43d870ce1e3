# run-vfio-test.sh's boots: every card and the NVMe controller to vfio-pci under the real
# systemd-udevd, then the programs beside the card broker.
startUdev
say "lockdown: $(cat /sys/kernel/security/lockdown)"
loadModules
for address in $(devicesWith 0x10b5:0x9050 0x1b36:0x0010); do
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
    # qboot leaves the cards' decoding off.
    decoding=on
    [ "$tarnwell_boot" = qboot-lockdown ] && decoding=off
    /kerneltest 3 "$mac0" "$shmSize" "$cardGid" vfio "$decoding"
    /vfiotest "$cardGid" "$mac0"
fi
