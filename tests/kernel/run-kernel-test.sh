#!/bin/bash
# Boots a Debian kernel under QEMU (software emulation) four times side by side and runs the
# real card library in it on model PLX 9052 cards (modelcards.sh), each a cardserver process
# through QEMU's vfio-user-pci client:
#   seabios, qboot  a pair of model cards (modelcards.sh's startCardPair), once under each
#                   firmware: kerneltest, then faulttest's removal of card 0 (sysfs remove, then
#                   rescan)
#   hotplug         a model card (modelcards.sh) in a PCIe hot-plug slot, which the host replaces
#                   through QEMU's monitor (device_del, then device_add of another, whose server
#                   waits from the start), each step when the guest asks for it; each card's RAM
#                   starts with six bytes of its own. And an NVMe controller that the built-in
#                   nvme driver claims while it is open: a stand-in, since no driver claims the
#                   chip
#   lockdown        one model card, the kernel booted with lockdown=integrity
# Passes when every guest program prints its pass verdict, every card server ended cleanly with
# its QEMU, the firmware left the cards as the run means to test them, and card 1's RAM file
# changed in exactly the bytes the guest wrote. The card broker (tarnwell-broker as built) runs
# beside kerneltest, which has a member of the card group handed card 0's region 3.
#
# Usage: run-kernel-test.sh KERNELTEST FAULTTEST BROKER
# Exits 0 on pass, 1 on failure, 77 when QEMU with vfio-user-pci, the card server, the kernel or
# busybox is missing. KERNEL, BUSYBOX and QBOOT override where those are looked for;
# TARNWELL_VFIO_USER_QEMU and TARNWELL_CARD_SERVER name the QEMU and the server (modelcards.sh).
set -euo pipefail
# shellcheck source=tests/kernel/bootlib.sh
source "$(dirname "$0")/bootlib.sh"
# shellcheck source=tests/kernel/modelcards.sh
source "$(dirname "$0")/modelcards.sh"

[[ $# -eq 3 && -x $1 && -x $2 && -x $3 ]] || fail "usage: $0 KERNELTEST FAULTTEST BROKER"
findBootTools
findModelTools
findQboot
startWork kerneltest
trap 'stopModelCards; rm -rf "$work"' EXIT

guestRoot kernel.sh "$(realpath "$1")" "$(realpath "$2")"
addBroker "$3"
# The hot-plug slot's card before and after the host replaces it.
hotMacOld=02:11:00:0a:0b:0c
hotMacNew=52:54:00:fe:dc:ba
guestSettings "hotMacOld=$hotMacOld" "hotMacNew=$hotMacNew"
packGuestRoot
makePattern

# The host's side of the hot-plug, one step for each request of the guest, so that what the guest
# waits to see stays until it asks for the next: on "UNPLUG" it takes the card out of the slot
# through QEMU's monitor (QMP on the pipe $work/qmp) and waits until QEMU has let it go; on
# "PLUG" it puts another card into the same slot.
hotplugHost() {
    local toQemu fromQemu line
    exec {toQemu}<>"$work/qmp.in" {fromQemu}<>"$work/qmp.out"
    qmpSend() { printf '%s\n' "$1" >&"$toQemu"; }
    # Reads QEMU's lines until one holds TEXT, or an error answer; QEMU answers within seconds or
    # not at all.
    qmpAwait() {
        while IFS= read -r -t 60 -u "$fromQemu" line; do
            [[ $line == *"$1"* ]] && return 0
            [[ $line == *'"error"'* ]] && { echo "hot-plug: QEMU said $line" >&2; return 1; }
        done
        echo "hot-plug: no $1 from QEMU" >&2
        return 1
    }
    qmpSend '{"execute": "qmp_capabilities"}'
    qmpAwait '"return"' || return 0
    tail -F -n +1 "$work/raw-$1.txt" 2>/dev/null | while IFS= read -r line; do
        case $line in
        *"KERNELTEST HOTPLUG UNPLUG"*)
            qmpSend '{"execute": "device_del", "arguments": {"id": "hotcard"}}'
            qmpAwait DEVICE_DELETED || return 0
            ;;
        *"KERNELTEST HOTPLUG PLUG"*)
            qmpSend '{"execute": "device_add", "arguments": {"driver": "vfio-user-pci", "id": "hotcard2", "bus": "hotport", "rombar": 0, "socket": {"type": "unix", "path": "'"$work/hotnew"'"}}}'
            qmpAwait '"return"' || return 0
            ;;
        esac
    done
}

# layoutIs NAME LAYOUT: the firmware left the two model cards as the run means to test them:
# "own-pages", each register BAR in memory (BAR 0) on a page of its own and decoding on; "packed",
# decoding off and a register BAR that does not start on a page.
layoutIs() {
    local layout=$2 devices command bar start offPage=0
    devices=$(grep '^GUEST DEVICE [^ ]* 0x10b5:0x9050 ' "$(console "$1")" || true)
    (($(grep -c . <<<"$devices") == 2)) || return 1
    while read -r command bar; do
        start=${bar%-*}
        ((start & 0xfff)) && offPage=1
        case $layout in
        own-pages) (((0x$command & 3) == 3)) || return 1 ;;
        packed) (((0x$command & 3) == 0)) || return 1 ;;
        esac
    done < <(sed 's/.* command=\([0-9a-f]*\) .* 0:\([^ ]*\).*/\1 \2/' <<<"$devices")
    case $layout in
    own-pages) ((offPage == 0)) ;;
    packed) ((offPage == 1)) ;;
    esac
}

macRam "$work/hotold.ram" "$hotMacOld"
macRam "$work/hotnew.ram" "$hotMacNew"
startModelCard "$work/hotold" --ram-file "$work/hotold.ram"
startModelCard "$work/hotnew" --ram-file "$work/hotnew.ram"
startModelCard "$work/lockdown"
startCardPair seabios
startCardPair qboot

mkfifo "$work/qmp.in" "$work/qmp.out"
# The NVMe controller stays a stand-in: faulttest's driver step needs a device a driver claims.
# shellcheck disable=SC2046 # the devices' words
boot hotplug --host hotplugHost -M q35 \
    -chardev "pipe,id=qmp,path=$work/qmp" -mon chardev=qmp,mode=control \
    -device pcie-root-port,id=hotport,chassis=1,addr=0x07 \
    $(modelCardDevice "$work/hotold" id=hotcard bus=hotport) \
    -drive file=/dev/null,if=none,id=nvm,format=raw,readonly=on \
    -device nvme,serial=tarnwell,drive=nvm,addr=0x05 &
boots=($!)
# shellcheck disable=SC2046 # the devices' words
boot seabios -M q35 $(cardPairDevices seabios) &
boots+=($!)
# shellcheck disable=SC2046
boot qboot -M q35 -bios "$qboot" $(cardPairDevices qboot) &
boots+=($!)
# shellcheck disable=SC2046
boot lockdown --append lockdown=integrity -M q35 -bios "$qboot" \
    $(modelCardDevice "$work/lockdown" addr=0x03) &
boots+=($!)
# Not a bare wait: the card servers are this shell's children too.
wait "${boots[@]}"
check "every card server ended by itself, status 0, when its QEMU went" waitModelCards
((${#modelCardFailures[@]} == 0)) || printf '%s\n' "${modelCardFailures[@]}"

for firmware in seabios:own-pages qboot:packed; do
    name=${firmware%:*}
    judge "$name" $'KERNELTEST PASS\nFAULTTEST PASS'
    check "$name: the firmware left the model cards ${firmware#*:}" layoutIs "$name" "${firmware#*:}"
    check "$name: card 1's RAM file changed in exactly the bytes the guest wrote" \
        sharedFileWritten "$name"
done
judge hotplug $'FAULTTEST PASS\nFAULTTEST PASS'
judge lockdown 'FAULTTEST PASS'
finish "every boot"
