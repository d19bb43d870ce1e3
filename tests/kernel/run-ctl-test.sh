#!/bin/bash
# Boots a Debian kernel under QEMU (software emulation) with an Intel IOMMU, two rtl8139, one
# ivshmem and a TPCI200 carrier, binds the rtl8139 at the lower address to vfio-pci and leaves the
# other devices to no driver, and runs ctlguest, which drives tarnwellctl (laid out beside the real
# card library as in the build tree) against them. Passes when the guest prints its pass verdict,
# every --json line it relayed parses as a JSON object, the list tells the two rtl8139s apart by
# address and by method (VFIO and resource files), and the ivshmem host file changed in exactly
# the bytes of the writes after the memory test, which put every other word back.
#
# With CTLBENCH, the guest also runs that Google Benchmark program (not judged): one tarnwellctl
# dump of the carrier's 128 words of region 3 against 128 busybox devmem processes, and the
# script prints the ratio.
#
# Usage: run-ctl-test.sh CTLGUEST TARNWELLCTL [CTLBENCH]
# Exits 0 on pass, 1 on failure, 77 when QEMU, the kernel, its VFIO modules, busybox or python3 is
# missing. KERNEL, QEMU and BUSYBOX override where those are looked for.
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"

[[ ($# -eq 2 || $# -eq 3) && -x $1 && -x $2 ]] || fail "usage: $0 CTLGUEST TARNWELLCTL [CTLBENCH]"
ctlguest=$(realpath "$1")
tarnwellctl=$(realpath "$2")
ctlbench=${3:+$(realpath "$3")}

findBootTools
command -v python3 >/dev/null || skip "python3 not found"

work=$(mktemp -d "${TMPDIR:-/tmp}/ctltest.XXXXXX")
trap 'rm -rf "$work"' EXIT
shmSize=$((1024 * 1024))

root=$work/root
makeGuestRoot "$root" "$ctlguest" ${ctlbench:+"$ctlbench"}
# tarnwellctl finds the real library from its own folder, as in the build and install trees.
library=$(ldd "$ctlguest" | sed -n 's/^.*libvorda.so => \([^ ]*\) .*/\1/p')
[[ -n $library ]] || fail "ctlguest is not linked against libvorda.so"
toLibrary=$(realpath --relative-to="$(dirname "$tarnwellctl")" "$(dirname "$library")")
mkdir -p "$root/opt/bin" "$root/opt/bin/$toLibrary"
cp "$tarnwellctl" "$root/opt/bin/tarnwellctl"
cp "$library" "$root/opt/bin/$toLibrary/libvorda.so"
copyLibraries "$root" "$tarnwellctl"

copyModules "$root" vfio_iommu_type1 vfio-pci

bench=
if [[ -n $ctlbench ]]; then
    bench="/${ctlbench##*/} /opt/bin/tarnwellctl \$(head -n 4 /sys/bus/pci/devices/0000:00:07.0/resource | tail -n 1 | cut -d' ' -f1) 2>&1 | sed 's/^/CTLBENCH /'"
fi
cat >"$root/init" <<EOF
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /tmp && mount -t tmpfs tmpfs /tmp
echo KERNELTEST START
while read -r module; do
    insmod /modules/\$module.ko || echo "KERNELTEST FAIL: insmod \$module"
done </modules/order
# The rtl8139 at the lower address to vfio-pci; every other stand-in to no driver.
for device in /sys/bus/pci/devices/*; do
    address=\${device##*/}
    ids=\$(cat \$device/vendor):\$(cat \$device/device)
    case \$ids in 0x10ec:0x8139 | 0x1af4:0x1110 | 0x1498:0x30c8) ;;
    *) continue ;;
    esac
    [ -e \$device/driver ] && echo \$address > \$device/driver/unbind
    if [ \$address = 0000:00:03.0 ]; then
        echo vfio-pci > \$device/driver_override
        echo \$address > /sys/bus/pci/drivers_probe
    fi
    driver=\$(readlink \$device/driver)
    echo "KERNELTEST DEVICE \$address \$ids driver \${driver##*/}"
done
/ctlguest /opt/bin/tarnwellctl
echo "CTLTEST EXIT \$?"
$bench
poweroff -f
EOF
chmod +x "$root/init"
packGuestRoot "$root" "$work/initrd.gz"

pattern=$work/pattern.bin
makePattern "$pattern" "$shmSize"
shm=$work/shm.bin
cp "$pattern" "$shm"
console=$work/console.txt
started=$EPOCHREALTIME
timeout --kill-after=10 280 "$qemu" -M q35,kernel-irqchip=split -accel tcg -nographic \
    -no-reboot -m 256M \
    -device intel-iommu,intremap=on \
    -kernel "$KERNEL" -initrd "$work/initrd.gz" \
    -append "$guestArgs intel_iommu=on" \
    -nic none \
    -object "memory-backend-file,id=shm,mem-path=$shm,size=$shmSize,share=on" \
    -device ivshmem-plain,memdev=shm,addr=0x05 \
    -device rtl8139,mac=02:11:00:ab:cd:ef,addr=0x04 \
    -device rtl8139,mac=52:54:00:12:34:56,addr=0x03 \
    -device tpci200,id=carrier,addr=0x07 -device ipoctal232,bus=carrier.0 \
    </dev/null 2>&1 | tr -d '\r' >"$console" || true
echo "kernel $KERNEL, $("$qemu" --version | head -n 1); boot and test took $(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }') s"
sed -n '/KERNELTEST START/,/^CTLTEST EXIT/p' "$console" | sed 's/^.*KERNELTEST START/KERNELTEST START/' | grep -v '^CTLTEST JSON '

failures=0
verdict=$(grep -E '^CTLTEST (PASS|FAIL)' "$console" || true)
if [[ $verdict != "CTLTEST PASS" ]]; then
    [[ -n $verdict ]] || { echo "--- no verdict; console tail:"; tail -n 30 "$console"; }
    echo "FAIL: ${verdict:-no verdict}"
    failures=$((failures + 1))
fi

# Every relayed --json line through Python's JSON parser; the list of the rtl8139s tells them
# apart by address and method, as the kernel bound them.
if ! python3 - "$console" <<'PY'; then
import json, sys
lines = [l[len("CTLTEST JSON "):] for l in open(sys.argv[1], encoding="utf-8", errors="replace").read().splitlines()
         if l.startswith("CTLTEST JSON ")]
objects = [json.loads(l) for l in lines]
print(f"--- {len(objects)} --json lines parsed by python3's json")
rtl = sorted((o for o in objects if "library" in o and o["address"] in ("0000:00:03.0", "0000:00:04.0")),
             key=lambda o: o["card"])
want = [(0, "0000:00:03.0", "vfio", "vfio-pci"), (1, "0000:00:04.0", "resource files", None)]
got = [(o["card"], o["address"], o["method"], o["driver"]) for o in rtl]
if got != want:
    sys.exit(f"FAIL: the rtl8139s listed as {got}, not {want}")
for o in rtl:
    if o["region"] != 3 or o["subsystem"] is None or o["revision"] is None:
        sys.exit(f"FAIL: a list line lacks its fields: {o}")
print("--- list: the rtl8139s told apart by address and method:", got)
tests = [o for o in objects if "result" in o]
if [t["result"] for t in tests] != ["pass"] or tests[0]["restored"] is not True:
    sys.exit(f"FAIL: the --json memory test said {tests}")
PY
    failures=$((failures + 1))
fi
checkSharedFile "$pattern" "$shm" "$console" || failures=$((failures + 1))

if [[ -n $ctlbench ]]; then
    echo "=== benchmark (not judged) ==="
    grep '^CTLBENCH ' "$console" | sed 's/^CTLBENCH //'
    grep '^CTLBENCH ' "$console" | awk '
        $2 ~ /^tarnwellctlDump/ { ctl = $3 } $2 ~ /^devmemPerWord/ { devmem = $3 }
        END { if (ctl > 0) printf "128 words: tarnwellctl dump %.2f ms, 128 busybox devmem %.2f ms: ratio %.1f (one devmem process %.2f ms; the dump costs %.1f of them)\n", ctl, devmem, devmem / ctl, devmem / 128, ctl / (devmem / 128) }'
fi
((failures == 0)) || fail "$failures checks failed"
echo "PASS"
