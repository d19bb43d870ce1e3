# run-chip-test.sh's boots. Settings: plain, stuck and bridged (the chip boot's cards), regions
# (the regions each card shows), faults ("SLOT:NAME ...", the faults boot's cards on the root
# bus).
for address in $(devicesWith 0x10b5:0x9050); do
    /lspci -n -vv -s "$address" | sed "s/^/GUEST LSPCI $address /"
done
# run CHIPGUEST-ARGUMENT...: one run of chipguest, named on the console before its checks.
run() {
    say "RUN $*"
    /chipguest "$@"
}
if [ "$tarnwell_boot" = chip ]; then
    loadModules
    for address in "$plain" "$stuck"; do
        bind "$address" vfio-pci
        describe "$address"
    done
    run identity "$plain" 0x02 0x10b5:0x9050 "$regions"
    run identity "$bridged" 0x01 0x10b5:0x1050 "$regions"
    run eeprom "$plain"
    run eeprom "$bridged"
    run interrupt "$plain"
    run fault "$stuck" interrupt-stuck
else
    for fault in $faults; do
        run fault "0000:00:${fault%%:*}.0" "${fault#*:}"
    done
fi
