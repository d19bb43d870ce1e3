#!/bin/bash
# Boots a Debian kernel under QEMU (software emulation) twice side by side and runs reasonstest,
# linked against the real card library, in it. The first boot has qboot, seventeen rtl8139s each
# behind a PCIe root port of its own, no IOMMU and lockdown=integrity on the kernel command line. Every root port wants a 4 KiB
# window of the 64 KiB I/O space, so the kernel places no I/O BAR for the first two rtl8139s
# (their `resource` lines all zeros, their BAR 0 registers still an I/O BAR); the third is set for
# vfio-pci (driver_override), which cannot take it without an IOMMU. The second has an Intel IOMMU
# an rtl8139 on the root bus, and an rtl8139 and a PCI test device behind one PCIe-to-PCI bridge,
# one IOMMU group, both bound
# to vfio-pci; without udev the group node stays root's, withheld from the card group; root then
# closes the card on one thread while another reads and writes it, and ends a process with a card
# of each access method open. Passes when
# reasonstest prints its pass verdict in both, having compared each reason word for word.
#
# Usage: run-reasons-test.sh REASONSTEST
# Exits 0 on pass, 1 on failure, 77 when QEMU, the kernel, its vfio-pci module or busybox is
# missing. KERNEL, QEMU, BUSYBOX and QBOOT override where those are looked for.
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"

[[ $# -eq 1 && -x $1 ]] || fail "usage: $0 REASONSTEST"
reasonstest=$(realpath "$1")

findBootTools
qboot=${QBOOT:-/usr/share/qemu/qboot.rom}
[[ -r $qboot ]] || skip "the qboot firmware $qboot not found"
ports=17

work=$(mktemp -d "${TMPDIR:-/tmp}/reasonstest.XXXXXX")
trap 'rm -rf "$work"' EXIT

root=$work/root
makeGuestRoot "$root" "$reasonstest"
copyModules "$root" vfio_iommu_type1 vfio-pci
printf 'root:x:0:\nplxcard:x:4242:\nnogroup:x:65534:\n' >"$root/etc/group"
printf 'root:x:0:0::/:/bin/sh\nnobody:x:65534:65534::/:/bin/false\n' >"$root/etc/passwd"

unplaced=/sys/bus/pci/devices/0000:01:00.0
setForVfio=/sys/bus/pci/devices/0000:03:00.0
cat >"$root/init" <<EOF
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t securityfs securityfs /sys/kernel/security
echo REASONSTEST START
if [ "\$tarnwell_boot" = withheld ]; then
    while read -r module; do
        insmod /modules/\$module.ko || echo "REASONSTEST FAIL: insmod \$module"
    done </modules/order
    for address in 0000:01:01.0 0000:01:02.0; do
        echo vfio-pci > /sys/bus/pci/devices/\$address/driver_override
        echo \$address > /sys/bus/pci/drivers_probe
        group=\$(readlink /sys/bus/pci/devices/\$address/iommu_group)
        echo "REASONSTEST DEVICE \$address group \${group##*/} driver \$(readlink /sys/bus/pci/devices/\$address/driver)"
    done
    ls -l /dev/vfio | sed 's/^/REASONSTEST NODE /'
    /reasonstest withheld
    echo "REASONSTEST EXIT \$?"
    echo "REASONSTEST END"
    poweroff -f
fi
for device in /sys/bus/pci/devices/*; do
    [ \$(cat \$device/vendor):\$(cat \$device/device) = 0x10ec:0x8139 ] || continue
    bar0=\$(hexdump -s 16 -n 4 -e '1/4 "%08x"' \$device/config)
    echo "REASONSTEST DEVICE \${device##*/} BAR 0 register \$bar0 resource \$(head -n 1 \$device/resource)"
done
dmesg | grep -F "${unplaced##*/}" | grep -F "BAR 0" | sed 's/^/REASONSTEST KERNEL /'
# A user reaches the unplaced card's memory BAR, decoding on, as the udev rule would have it.
echo 1 > $unplaced/enable
chmod 0666 $unplaced/resource1
while read -r module; do
    insmod /modules/\$module.ko || echo "REASONSTEST FAIL: insmod \$module"
done </modules/order
echo vfio-pci > $setForVfio/driver_override
echo ${setForVfio##*/} > /sys/bus/pci/drivers_probe
echo "REASONSTEST drivers_probe of ${setForVfio##*/}: status \$?, driver: \$(readlink $setForVfio/driver || echo none)"
/reasonstest
echo "REASONSTEST EXIT \$?"
echo "REASONSTEST END"
poweroff -f
EOF
chmod +x "$root/init"
packGuestRoot "$root" "$work/initrd.gz"

devices=()
for ((port = 1; port <= ports; port++)); do
    devices+=(-device "pcie-root-port,id=port$port,chassis=$port,addr=$(printf 0x%x $((port + 1)))"
        -device "rtl8139,bus=port$port,romfile=")
done

# Runs one boot; its console goes to console-NAME.txt.
boot() {
    local name=$1 append=$2
    shift 2
    timeout --kill-after=10 240 "$qemu" -accel tcg -display none -monitor none \
        -serial "file:$work/raw-$name.txt" -no-reboot -m 256M "$@" \
        -kernel "$KERNEL" -initrd "$work/initrd.gz" \
        -append "$guestArgs $append" \
        -nic none </dev/null >"$work/qemu-$name.txt" 2>&1 || true
    tr -d '\r' <"$work/raw-$name.txt" >"$work/console-$name.txt"
}

judge() {
    local name=$1 console=$work/console-$1.txt verdict
    echo "=== $name: guest console ==="
    sed -n '/REASONSTEST START/,/^REASONSTEST END/p' "$console" | sed 's/^.*REASONSTEST START/REASONSTEST START/'
    verdict=$(grep -E '^REASONSTEST (PASS|FAIL)' "$console" || true)
    if [[ $verdict != "REASONSTEST PASS" ]]; then
        [[ -n $verdict ]] || { echo "--- no verdict; console and QEMU tail:"; tail -n 30 "$console" "$work/qemu-$name.txt"; }
        echo "=== $name: FAIL: ${verdict:-no verdict}"
        return 1
    fi
    echo "=== $name: PASS"
}

echo "kernel $KERNEL, $("$qemu" --version | head -n 1)"
started=$EPOCHREALTIME
boot unplaced lockdown=integrity -M q35 -bios "$qboot" "${devices[@]}" &
boot withheld "tarnwell_boot=withheld intel_iommu=on" -M q35,kernel-irqchip=split \
    -device intel-iommu,intremap=on -device rtl8139,addr=0x03,romfile=,mac=02:11:00:ab:cd:ef \
    -device pcie-pci-bridge,id=bridge,addr=0x06 \
    -device rtl8139,bus=bridge,addr=0x01,romfile=,mac=52:54:00:12:34:56 \
    -device pci-testdev,bus=bridge,addr=0x02 &
wait
awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "the two boots took %.1f s\n", b - a }'
failures=0
judge unplaced || failures=$((failures + 1))
judge withheld || failures=$((failures + 1))
((failures == 0)) || fail "$failures of 2 boots failed"
echo "PASS: every reason word for word"
