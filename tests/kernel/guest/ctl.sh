# run-ctl-test.sh's boot: model card 0 (00:03.0) to vfio-pci, card 1 (00:04.0) to no driver,
# then ctlguest and, when the host packed it, the benchmark on card 1's region 3. Settings:
# ctlbench (its name, or empty).
loadModules
for address in $(devicesWith 0x10b5:0x9050); do
    if [ "$address" = 0000:00:03.0 ]; then
        bind "$address" vfio-pci
    else
        unbind "$address"
    fi
    describe "$address"
done
/ctlguest /opt/bin/tarnwellctl
if [ -n "$ctlbench" ]; then
    region3=$(head -n 4 "$devices/0000:00:04.0/resource" | tail -n 1 | cut -d ' ' -f 1)
    "/$ctlbench" /opt/bin/tarnwellctl "$region3" 2>&1 | sed 's/^/CTLBENCH /'
fi
