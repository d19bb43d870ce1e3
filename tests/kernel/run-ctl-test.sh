#!/bin/bash
# Boots a Debian kernel under QEMU (software emulation) with an Intel IOMMU and two model PLX 9052
# cards (modelcards.sh), binds card 0 to vfio-pci and leaves card 1 to no driver, and runs
# ctlguest, which drives tarnwellctl (laid out beside the real card library as in the build tree)
# against them. Card 1's region 3 is 1 MiB of RAM kept in a file on the host, filled with the
# pattern and written back by its server when QEMU goes. Passes when the guest prints its pass
# verdict, every --json line it relayed parses as a JSON object, the list tells the two cards
# apart by address and by method (VFIO and resource files; ctl-json.py), the RAM file changed in
# exactly the bytes of the writes after the memory test, which put every other word back, and
# both card servers ended cleanly.
#
# With CTLBENCH, the guest also runs that Google Benchmark program (not judged): one tarnwellctl
# dump of card 1's 128 words of region 3 against 128 busybox devmem processes, and a 64 KiB dump's
# cost a word against a bare mapped loop; the script prints the ratios.
#
# Usage: run-ctl-test.sh CTLGUEST TARNWELLCTL [CTLBENCH]
# Exits 0 on pass, 1 on failure, 77 when QEMU with vfio-user-pci, the card server, the kernel, its
# VFIO modules, busybox or python3 is missing. KERNEL and BUSYBOX override where those are looked
# for; TARNWELL_VFIO_USER_QEMU and TARNWELL_CARD_SERVER name the QEMU and the server.
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"
# shellcheck source=tests/kernel/modelcards.sh
source "$(dirname "$0")/modelcards.sh"

[[ ($# -eq 2 || $# -eq 3) && -x $1 && -x $2 ]] || fail "usage: $0 CTLGUEST TARNWELLCTL [CTLBENCH]"
ctlguest=$(realpath "$1")
tarnwellctl=$(realpath "$2")
ctlbench=${3:+$(realpath "$3")}
findBootTools
findModelTools
command -v python3 >/dev/null || skip "python3 not found"
startWork ctltest
trap 'stopModelCards; rm -rf "$work"' EXIT

guestRoot ctl.sh "$ctlguest" ${ctlbench:+"$ctlbench"}
# The real library that ctlguest is linked against.
library=$(ldd "$ctlguest" | sed -n 's/^.*libvorda.so => \([^ ]*\) .*/\1/p')
[[ -n $library ]] || fail "ctlguest is not linked against libvorda.so"
addTarnwellctl "$tarnwellctl" "$library"
copyModules vfio_iommu_type1 vfio-pci
guestSettings "ctlbench=${ctlbench##*/}"
packGuestRoot
makePattern
cp "$work/pattern.bin" "$work/shm-ctl.bin"
startModelCard "$work/card0"
startModelCard "$work/card1" --ram-file "$work/shm-ctl.bin"

# shellcheck disable=SC2046 # the devices' words
boot ctl --append intel_iommu=on -M q35,kernel-irqchip=split \
    -device intel-iommu,intremap=on,caching-mode=on \
    $(modelCardDevice "$work/card0" addr=0x03) $(modelCardDevice "$work/card1" addr=0x04) &
wait $!
check "ctl: both card servers ended by themselves, status 0, when QEMU went" waitModelCards
((${#modelCardFailures[@]} == 0)) || printf '%s\n' "${modelCardFailures[@]}"
judge ctl "CTLTEST PASS" '^CTLTEST JSON |^CTLBENCH '
check "ctl: every --json line parses, and the list and the memory test say what they must" \
    python3 "$(dirname "$0")/ctl-json.py" "$(console ctl)"
check "ctl: card 1's RAM file changed in exactly the bytes the guest wrote" sharedFileWritten ctl

if [[ -n $ctlbench ]]; then
    echo "=== benchmark (not judged) ==="
    grep '^CTLBENCH ' "$(console ctl)" | sed 's/^CTLBENCH //'
    grep '^CTLBENCH ' "$(console ctl)" | awk '
        $2 ~ /^tarnwellctlDump\// { ctl = $3 } $2 ~ /^devmemPerWord\// { devmem = $3 }
        $2 ~ /^tarnwellctlDump64KiB\// { big = $3 } $2 ~ /^bareMappedLoop\/32768\// { bare = $3 }
        END { if (ctl > 0) printf "128 words: tarnwellctl dump %.2f ms, 128 busybox devmem %.2f ms: ratio %.1f (one devmem process %.2f ms; the dump costs %.1f of them)\n", ctl, devmem, devmem / ctl, devmem / 128, ctl / (devmem / 128)
              if (big > 0 && bare > 0) printf "64 KiB: a word %.1f us in tarnwellctl dump, %.1f us in a bare mapped loop: %.2f times\n", big * 1000 / 32768, bare / 32768, big * 1000 / bare }'
fi
finish "tarnwellctl on the real kernel"
