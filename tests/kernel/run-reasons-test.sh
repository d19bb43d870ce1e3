#!/bin/bash
# Boots a Debian kernel under QEMU (software emulation) once, with qboot, seventeen rtl8139s each
# behind a PCIe root port of its own, no IOMMU and lockdown=integrity on the kernel command line,
# and runs reasonstest, linked against the real card library, in it. Every root port wants a 4 KiB
# window of the 64 KiB I/O space, so the kernel places no I/O BAR for the first two rtl8139s
# (their `resource` lines all zeros, their BAR 0 registers still an I/O BAR); the third is set for
# vfio-pci (driver_override), which cannot take it without an IOMMU. Passes when reasonstest
# prints its pass verdict, having compared each reason word for word.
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
version=${KERNEL##*/vmlinuz-}
modules=(irqbypass vfio vfio_iommu_type1 vfio_virqfd vfio-pci-core vfio-pci)
ports=17

work=$(mktemp -d "${TMPDIR:-/tmp}/reasonstest.XXXXXX")
trap 'rm -rf "$work"' EXIT

root=$work/root
makeGuestRoot "$root" "$reasonstest"
mkdir -p "$root/modules"
for module in "${modules[@]}"; do
    file=$(find "/lib/modules/$version/kernel" -name "$module.ko*" | head -n 1)
    [[ -n $file ]] || skip "the module $module of kernel $version not found in /lib/modules/$version"
    case $file in
    *.ko) cp "$file" "$root/modules/$module.ko" ;;
    *.ko.xz) xz -dc "$file" >"$root/modules/$module.ko" ;;
    *.ko.zst) zstd -qdc "$file" >"$root/modules/$module.ko" ;;
    *.ko.gz) gzip -dc "$file" >"$root/modules/$module.ko" ;;
    *) fail "unknown module packing: $file" ;;
    esac
done
printf 'root:x:0:\nnogroup:x:65534:\n' >"$root/etc/group"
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
for device in /sys/bus/pci/devices/*; do
    [ \$(cat \$device/vendor):\$(cat \$device/device) = 0x10ec:0x8139 ] || continue
    bar0=\$(hexdump -s 16 -n 4 -e '1/4 "%08x"' \$device/config)
    echo "REASONSTEST DEVICE \${device##*/} BAR 0 register \$bar0 resource \$(head -n 1 \$device/resource)"
done
dmesg | grep -F "${unplaced##*/}" | grep -F "BAR 0" | sed 's/^/REASONSTEST KERNEL /'
# A user reaches the unplaced card's memory BAR, decoding on, as the udev rule would have it.
echo 1 > $unplaced/enable
chmod 0666 $unplaced/resource1
for module in ${modules[*]}; do
    insmod /modules/\$module.ko || echo "REASONSTEST FAIL: insmod \$module"
done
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

echo "kernel $KERNEL, $("$qemu" --version | head -n 1)"
started=$EPOCHREALTIME
console=$work/console.txt
timeout --kill-after=10 240 "$qemu" -M q35 -accel tcg -display none -monitor none \
    -serial "file:$work/raw.txt" -no-reboot -m 256M -bios "$qboot" "${devices[@]}" \
    -kernel "$KERNEL" -initrd "$work/initrd.gz" \
    -append "console=ttyS0 quiet panic=-1 lockdown=integrity" \
    -nic none </dev/null >"$work/qemu.txt" 2>&1 || true
tr -d '\r' <"$work/raw.txt" >"$console"
awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "the boot took %.1f s\n", b - a }'
sed -n '/REASONSTEST START/,/^REASONSTEST END/p' "$console" | sed 's/^.*REASONSTEST START/REASONSTEST START/'
verdict=$(grep -E '^REASONSTEST (PASS|FAIL)' "$console" || true)
if [[ $verdict != "REASONSTEST PASS" ]]; then
    [[ -n $verdict ]] || { echo "--- no verdict; console and QEMU tail:"; tail -n 30 "$console" "$work/qemu.txt"; }
    fail "${verdict:-no verdict}"
fi
echo "PASS: every reason word for word"
