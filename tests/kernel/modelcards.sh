# shellcheck shell=bash
# Model PLX 9052 cards on a guest's PCI bus: each card a cardserver process of its own on a UNIX
# socket, which QEMU's vfio-user-pci client connects to when it starts. Sourced by the boot
# scripts beside it after bootlib.sh.
#
# A boot with model cards:
#   findBootTools; findModelTools        # the second sets qemu (the QEMU with the client)
#   startWork NAME; startModelCard "$work/card0" --ram 4096 --stuck-bit 0x10:3=1
#   boot NAME -M q35 $(modelCardDevice "$work/card0" addr=0x03) &
#   boots=($!); wait "${boots[@]}"       # not a bare wait: the servers are children too
#   check "..." waitModelCards           # each ended by itself when its QEMU went
# The QEMU runs with -nodefaults, so a boot names its serial port itself (bootlib's boot does). A
# card behind a PCIe-to-PCI bridge: -device pcie-pci-bridge,id=pcibridge,addr=0x08 and
# $(modelCardDevice "$work/card1" bus=pcibridge addr=0x01). The interrupt reaches a guest's VFIO
# with -M q35,kernel-irqchip=split -device intel-iommu,intremap=on,caching-mode=on (QEMU refuses a
# vfio-user device under that IOMMU without caching mode).

# shellcheck source=tests/support/runningjob.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/runningjob.sh"

modelCardPids=()
modelCardSockets=()

# findModelTools: sets qemu to the QEMU with vfio-user-pci that qemu-vfio-user.sh made
# (TARNWELL_VFIO_USER_QEMU) and cardServer (TARNWELL_CARD_SERVER); skips when either is missing.
findModelTools() {
    qemu=${TARNWELL_VFIO_USER_QEMU:-}
    [[ -n $qemu && -x $qemu ]] ||
        skip "no QEMU with vfio-user-pci (TARNWELL_VFIO_USER_QEMU, made by qemu-vfio-user.sh: mmdebstrap)"
    cardServer=${TARNWELL_CARD_SERVER:-}
    [[ -n $cardServer && -x $cardServer ]] || skip "no cardserver (TARNWELL_CARD_SERVER)"
    echo "model cards: $("$qemu" --version | head -n 1)"
}

# startModelCard SOCKET [CARDSERVER-OPTION...]: starts a card server listening on SOCKET, its
# messages in SOCKET.log, and waits until it listens. The server ends when its QEMU goes.
startModelCard() {
    local socket=$1 tries
    shift
    "$cardServer" --socket "$socket" "$@" >"$socket.log" 2>&1 &
    modelCardPids+=($!)
    modelCardSockets+=("$socket")
    for ((tries = 0; tries < 100; tries++)); do
        [[ -S $socket ]] && return 0
        runningJob "${modelCardPids[-1]}" || break
        sleep 0.05
    done
    cat "$socket.log" >&2
    fail "the card server for $socket did not start"
}

# modelCardDevice SOCKET [PROPERTY=VALUE...]: QEMU's -device argument for the card on SOCKET,
# with bus=, addr= or id= as given. The card has no expansion ROM.
modelCardDevice() {
    local socket=$1 property json
    shift
    json='{"driver":"vfio-user-pci","socket":{"type":"unix","path":"'$socket'"},"rombar":0'
    for property in "$@"; do
        json+=',"'${property%%=*}'":"'${property#*=}'"'
    done
    echo "-device $json}"
}

# macRam FILE MAC: 4 KiB of RAM for a model card (--ram-file), its first six bytes the MAC's.
macRam() {
    local byte
    for byte in ${2//:/ }; do printf '%b' "\\x$byte"; done >"$1"
    head -c $((4096 - 6)) /dev/zero >>"$1"
}

# startCardPair NAME: the servers of a boot's two model cards, on the sockets $work/NAME-card0 and
# $work/NAME-card1: card 0's 4 KiB of RAM start with mac0's bytes, card 1's RAM is a fresh copy of
# bootlib's pattern (makePattern) in $work/shm-NAME.bin, which its server writes back when it ends
# (bootlib's sharedFileWritten then compares it).
# shellcheck disable=SC2154 # work and mac0 are bootlib.sh's
startCardPair() {
    macRam "$work/$1-card0.ram" "$mac0"
    cp "$work/pattern.bin" "$work/shm-$1.bin"
    startModelCard "$work/$1-card0" --ram-file "$work/$1-card0.ram"
    startModelCard "$work/$1-card1" --ram-file "$work/shm-$1.bin"
}

# cardPairDevices NAME: QEMU's arguments for the pair, card 0 at 00:03.0 and card 1 at 00:04.0,
# created in the opposite order of their addresses.
cardPairDevices() {
    modelCardDevice "$work/$1-card1" addr=0x04
    modelCardDevice "$work/$1-card0" addr=0x03
}

# stopModelCards: ends the card servers still running (their QEMU never came or is still up) and
# waits for them.
stopModelCards() {
    local pid
    for pid in "${modelCardPids[@]}"; do
        if runningJob "$pid"; then
            kill "$pid" 2>/dev/null || true
        fi
        wait "$pid" 2>/dev/null || true
    done
    modelCardPids=()
    modelCardSockets=()
}

# waitModelCards: waits a few seconds for each card server to end by itself, as it does when its
# QEMU goes, and fails when one is still running (it is ended) or ended with a failure; then
# modelCardFailures has a line for each, with the server's messages.
waitModelCards() {
    local i pid tries status
    modelCardFailures=()
    for i in "${!modelCardPids[@]}"; do
        pid=${modelCardPids[$i]}
        for ((tries = 0; tries < 100; tries++)); do
            runningJob "$pid" || break
            sleep 0.05
        done
        if runningJob "$pid"; then
            kill "$pid"
            wait "$pid" 2>/dev/null || true
            modelCardFailures+=("${modelCardSockets[$i]}: still running after its QEMU went")
            continue
        fi
        status=0
        wait "$pid" || status=$?
        ((status == 0)) ||
            modelCardFailures+=("${modelCardSockets[$i]}: status $status: $(cat "${modelCardSockets[$i]}.log")")
    done
    modelCardPids=()
    modelCardSockets=()
    ((${#modelCardFailures[@]} == 0))
}
