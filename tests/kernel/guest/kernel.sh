# run-kernel-test.sh's boots. Settings: hotMacOld, hotMacNew.
for address in $(devicesWith 0x10b5:0x9050 0x1b36:0x0010); do
    describe "$address"
done
case $tarnwell_boot in
seabios | qboot)
    # qboot leaves the cards' decoding off.
    decoding=on
    [ "$tarnwell_boot" = qboot ] && decoding=off
    startBroker
    /kerneltest 2 "$mac0" "$shmSize" "$cardGid" files "$decoding"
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
