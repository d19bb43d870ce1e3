#!/bin/bash
# Boots a Debian kernel under QEMU (software emulation) with an Intel IOMMU that remaps
# interrupts, two rtl8139, one ivshmem and a TPCI200 carrier on the root bus and two devices behind
# a PCIe-to-PCI bridge, starts the real systemd-udevd with the udev rule, loads the kernel's VFIO
# modules, binds the devices to vfio-pci with the administrator's guide's commands, and runs kerneltest and then
# vfiotest, both linked against the real card library. Two boots side by side: SeaBIOS, whose
# layout lets VFIO map the small memory BARs, and qboot, whose packed layout leaves them to pread,
# with the kernel in lockdown=integrity; a third boot's IOMMU does not remap interrupts, where
# only vfiotest's check of that reason runs. Passes when the guests print their pass verdicts, the
# rule gave exactly the rtl8139s' and the carrier's group nodes out and the ivshmem host file
# changed in exactly the bytes the guest wrote.
#
# Usage: run-vfio-test.sh KERNELTEST VFIOTEST UDEVRULE
# Exits 0 on pass, 1 on failure, 77 when QEMU, the kernel, its VFIO modules, busybox or udev is
# missing. KERNEL, QEMU, BUSYBOX, QBOOT and UDEVADM override where those are looked for.
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"

[[ $# -eq 3 && -x $1 && -x $2 && -r $3 ]] || fail "usage: $0 KERNELTEST VFIOTEST UDEVRULE"
kerneltest=$(realpath "$1")
vfiotest=$(realpath "$2")
rule=$3

findBootTools
qboot=${QBOOT:-/usr/share/qemu/qboot.rom}
[[ -r $qboot ]] || skip "the qboot firmware $qboot not found"
udevadm=${UDEVADM:-$(command -v udevadm || true)}
[[ -n $udevadm && -x $udevadm ]] || skip "udevadm not found (udev)"
version=${KERNEL##*/vmlinuz-}
modules=(irqbypass vfio vfio_iommu_type1)
# Kernels before 6.2 have the eventfd helpers in a module of their own; later ones build them into vfio.
grep -q '^CONFIG_VFIO_VIRQFD=m' "$(dirname "$KERNEL")/config-$version" 2>/dev/null && modules+=(vfio_virqfd)
modules+=(vfio-pci-core vfio-pci)

work=$(mktemp -d "${TMPDIR:-/tmp}/vfiotest.XXXXXX")
trap 'rm -rf "$work"' EXIT

mac0=52:54:00:12:34:56
mac1=02:11:00:ab:cd:ef
shmSize=$((1024 * 1024))
cardGroup=4242

root=$work/root
makeGuestRoot "$root" "$kerneltest" "$vfiotest"
# udevadm is systemd-udevd by that name.
mkdir -p "$root"/{run,lib/systemd,usr/lib/udev/rules.d}
cp "$udevadm" "$root/bin/udevadm"
ln -s /bin/udevadm "$root/lib/systemd/systemd-udevd"
copyLibraries "$root" "$udevadm"
# The modules as the kernel packs them, unpacked here: busybox's insmod reads plain files. Their
# signatures come along, so a locked-down kernel takes them.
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

# The rule as written, with the IDs of the devices that stand in for the cards in place of the
# cards' (a shell pattern of both): the rtl8139s and a TPCI200 carrier (its bridge a PLX 9030,
# BAR 3 its local space 1 as on the tool's cards).
group=plxcard
copy=$root/usr/lib/udev/rules.d/${rule##*/}
sed "s/0x10b5:0x9050)/0x10ec:0x8139 | 0x1498:0x30c8)/" "$rule" >"$copy"
(($(diff "$rule" "$copy" | grep -c '^>') == 1)) || fail "$rule does not name 0x10b5:0x9050) on one line"
# The rule takes a lock with util-linux's flock, which busybox lacks.
flock=$(command -v flock) || skip "flock not found (util-linux)"
mkdir -p "$root/usr/bin"
cp "$flock" "$root/usr/bin/flock"
copyLibraries "$root" "$flock"
printf 'root:x:0:\n%s:x:%d:\nnogroup:x:65534:\n' "$group" "$cardGroup" >"$root/etc/group"
printf 'root:x:0:0::/:/bin/sh\nnobody:x:65534:65534::/:/bin/false\n' >"$root/etc/passwd"

cat >"$root/init" <<EOF
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t securityfs securityfs /sys/kernel/security
mount -t tmpfs tmpfs /run
echo KERNELTEST START
/lib/systemd/systemd-udevd --daemon
echo "KERNELTEST lockdown: \$(cat /sys/kernel/security/lockdown)"
for module in ${modules[*]}; do
    insmod /modules/\$module.ko || echo "KERNELTEST FAIL: insmod \$module"
done
for device in /sys/bus/pci/devices/*; do
    ids=\$(cat \$device/vendor):\$(cat \$device/device)
    case \$ids in 0x10ec:0x8139 | 0x1af4:0x1110 | 0x1b36:0x0005 | 0x1b36:0x0010 | 0x1498:0x30c8) ;;
    *) continue ;;
    esac
    address=\${device##*/}
    [ -e \$device/driver ] && echo \$address > \$device/driver/unbind
    echo vfio-pci > \$device/driver_override
    echo \$address > /sys/bus/pci/drivers_probe
    bars=\$(head -n 6 \$device/resource | awk '\$1 != "0x0000000000000000" { printf " %d:%s-%s", NR - 1, \$1, \$2 }')
    group=\$(readlink \$device/iommu_group)
    driver=\$(readlink \$device/driver)
    echo "KERNELTEST DEVICE \$address \$ids group \${group##*/} driver \${driver##*/} BARs\$bars"
done
udevadm settle --timeout=60 || echo "KERNELTEST FAIL: udev did not settle"
for node in /dev/vfio/[0-9]*; do
    echo "KERNELTEST GROUP-NODE \${node##*/} \$(stat -c '%G %a' \$node)"
done
# The kernel hands unknown name=value parameters to init as environment variables.
if [ "\$checks" = without-remapping ]; then
    /vfiotest --without-remapping
    echo "VFIOTEST EXIT \$?"
else
    /kerneltest $mac0 $mac1 $shmSize $cardGroup
    echo "KERNELTEST EXIT \$?"
    /vfiotest $cardGroup
    echo "VFIOTEST EXIT \$?"
fi
poweroff -f
EOF
chmod +x "$root/init"
packGuestRoot "$root" "$work/initrd.gz"

pattern=$work/pattern.bin
makePattern "$pattern" "$shmSize"

# Runs one boot; its console goes to console-NAME.txt and its time to seconds-NAME.txt. IOMMU
# is the intel-iommu device's settings.
boot() {
    local name=$1 append=$2 iommu=$3
    shift 3
    local shm=$work/shm-$name.bin started=$EPOCHREALTIME
    cp "$pattern" "$shm"
    timeout --kill-after=10 240 "$qemu" -M q35,kernel-irqchip=split -accel tcg -nographic \
        -no-reboot -m 256M "$@" \
        -device "intel-iommu,$iommu" \
        -kernel "$KERNEL" -initrd "$work/initrd.gz" \
        -append "$guestArgs intel_iommu=on $append" \
        -nic none \
        -object "memory-backend-file,id=shm,mem-path=$shm,size=$shmSize,share=on" \
        -device ivshmem-plain,memdev=shm,addr=0x05 \
        -device "rtl8139,mac=$mac1,addr=0x04" \
        -device "rtl8139,mac=$mac0,addr=0x03" \
        -device pcie-pci-bridge,id=bridge,addr=0x06 \
        -device tpci200,id=carrier,addr=0x07 -device ipoctal232,bus=carrier.0 \
        -device pci-testdev,bus=bridge,addr=0x01 \
        -device nvme,serial=tarnwell,bus=bridge,addr=0x02 \
        </dev/null 2>&1 | tr -d '\r' >"$work/console-$name.txt" || true
    awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }' >"$work/seconds-$name.txt"
}

# Judges one boot from its console and, when it ran kerneltest, its host file. VERDICTS are the
# verdict lines that must appear, in order.
judge() {
    local name=$1 lockdown=$2 wanted=$3 console=$work/console-$1.txt
    echo "=== $name: guest console (boot and test took $(cat "$work/seconds-$name.txt") s) ==="
    sed -n '/KERNELTEST START/,/^VFIOTEST EXIT/p' "$console" | sed 's/^.*KERNELTEST START/KERNELTEST START/'
    local verdicts
    verdicts=$(grep -E '^(KERNELTEST|VFIOTEST) (PASS|FAIL)' "$console" || true)
    if [[ $verdicts != "$wanted" ]]; then
        [[ -n $verdicts ]] || { echo "--- no verdict; console tail:"; tail -n 30 "$console"; }
        echo "=== $name: FAIL: ${verdicts:-no verdict}"
        return 1
    fi
    if ! grep -q "^KERNELTEST lockdown: .*\\[$lockdown\\]" "$console"; then
        echo "=== $name: FAIL: the kernel's lockdown is not [$lockdown]"
        return 1
    fi
    # Each rtl8139 and the carrier is alone in its group; the ivshmem is not a stand-in, and the
    # bridge's group holds other devices.
    local granted expected
    granted=$(sed -n "s/^KERNELTEST GROUP-NODE \\([0-9]*\\) $group 660\$/\\1/p" "$console" | sort -n | xargs)
    if grep '^KERNELTEST GROUP-NODE ' "$console" | grep -v " $group 660\$" | grep -qv ' root 600$'; then
        echo "=== $name: FAIL: a group node neither given to $group nor left as the kernel made it"
        return 1
    fi
    expected=$(sed -n 's/^KERNELTEST DEVICE [^ ]* \(0x10ec:0x8139\|0x1498:0x30c8\) group \([0-9]*\) .*/\2/p' "$console" | sort -n | xargs)
    if [[ -z $expected || $granted != "$expected" ]]; then
        echo "=== $name: FAIL: the rule gave out group nodes '$granted', not the stand-ins' '$expected'"
        return 1
    fi
    if [[ $wanted == KERNELTEST* ]] && ! checkSharedFile "$pattern" "$work/shm-$name.bin" "$console"; then
        echo "=== $name: FAIL: ivshmem host file"
        return 1
    fi
    echo "=== $name: PASS"
}

echo "kernel $KERNEL, $("$qemu" --version | head -n 1)"
both=$'KERNELTEST PASS\nVFIOTEST PASS'
boot seabios "" intremap=on &
boot qboot-lockdown "lockdown=integrity" intremap=on -bios "$qboot" &
boot seabios-without-remapping "checks=without-remapping" intremap=off &
wait
failures=0
judge seabios none "$both" || failures=$((failures + 1))
judge qboot-lockdown integrity "$both" || failures=$((failures + 1))
judge seabios-without-remapping none "VFIOTEST PASS" || failures=$((failures + 1))
((failures == 0)) || fail "$failures of 3 boots failed"
echo "PASS: all three boots"
