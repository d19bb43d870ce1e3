# run-kernel-test.sh's boots. Settings: carrier (the TPCI200's address), hotMacOld, hotMacNew.
for address in $(standIns 0x10ec:0x8139 0x1af4:0x1110 0x1498:0x30c8 0x1b36:0x0010 0x10b5:0x9050); do
    describe "$address"
done
case $tarnwell_boot in
seabios | qboot)
    startBroker
    /kerneltest "$mac0" "$mac1" "$shmSize" "$cardGid" carrier
    /faulttest removal "$mac0"
    ;;
hotplug)
    /faulttest hotplug "$hotMacOld" "$hotMacNew"
    /faulttest driver
    ;;
lockdown)
    /faulttest lockdown
    ;;
esac
