#!/usr/bin/env bash
# The boot library and the model cards end only processes that are still theirs. Once a process
# has ended and been reaped, the next process the system starts may get its number; in a PID
# namespace of its own this test hands such a number to a stranger at once (ns_last_pid says which
# number the next process gets) and checks that the stranger outlives the end of a boot whose host
# command had ended, and the waits and stops of card servers that had ended. No QEMU runs: the
# boot's QEMU is a stand-in that ends when the test says so.
set -euo pipefail
here=$(dirname "$0")
if [[ ${1:-} != inside ]]; then
    command -v unshare >/dev/null || { echo "SKIP: no unshare (util-linux)"; exit 77; }
    userNamespace=()
    ((EUID == 0)) || userNamespace=(--user --map-root-user)
    # Propagation left as it is: in a chroot, as in CI's clean root, "/" is no mount point and
    # cannot be made private; unshare makes the /proc it mounts private itself.
    exec unshare "${userNamespace[@]}" --pid --fork --mount-proc --propagation unchanged \
        bash "$0" inside
fi
# shellcheck source=tests/kernel/bootlib.sh
source "$here/bootlib.sh"
# shellcheck source=tests/kernel/modelcards.sh
source "$here/modelcards.sh"
startWork ownprocesses

# ended PID: waits until the process has ended and been reaped, or has turned into a sleep.
ended() {
    local comm
    while comm=$(cat "/proc/$1/comm" 2>/dev/null) && [[ $comm != sleep ]]; do
        sleep 0.01
    done
}
# gone PID: waits until the process has ended (a zombie counts), within PATIENCE seconds.
gone() {
    local stat tries
    for ((tries = 0; tries < 3000; tries++)); do
        stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
        [[ ${stat##*) } == Z* ]] && return 0
        sleep 0.01
    done
    return 1
}
# plantStranger NUMBER WHAT: starts a stranger, a process group of its own and no job of this
# shell, which gets the number NUMBER where that number is free; sets stranger to its number.
plantStranger() {
    stranger=$(bash -c 'echo "$1" >/proc/sys/kernel/ns_last_pid
        setsid sleep 1000 </dev/null >/dev/null 2>&1 &
        echo "$!"' plant $(($1 - 1)))
    # Its own group once it has run setsid and become the sleep.
    until [[ $(cat "/proc/$stranger/comm") == sleep ]]; do sleep 0.01; done
    echo "$2 $1, a stranger started as $stranger"
}
# strangerLived: the stranger is running with no signal pending (a fatal one shows as pending
# until the process has ended), and is ended now.
strangerLived() {
    local state pending
    state=$(sed -n 's/^State:\t\(.\).*/\1/p' "/proc/$stranger/status" 2>/dev/null) || true
    pending=$(sed -n 's/^S[a-z]*Pnd:\t//p' "/proc/$stranger/status" 2>/dev/null | tr -d '0\n') || true
    kill -KILL "$stranger" 2>/dev/null || true
    [[ $state == [SR] && -z $pending ]] ||
        { echo "the stranger $stranger: state '$state', pending signals '$pending'"; return 1; }
}

# A host command that ends at once: its group's number is free unless the boot keeps it.
quickHost() { echo "$BASHPID" >"$work/host-$1"; }
# A host command with a child of its own, both running until the boot ends them.
lastingHost() {
    sleep 1000 &
    echo "$!" >"$work/child-$1"
    sleep 1000
}
mkfifo "$work/quit"
cat >"$work/qemu" <<'QEMU'
#!/bin/sh
read -r line <"$STAND_IN_QUIT"
QEMU
chmod +x "$work/qemu"
export STAND_IN_QUIT=$work/quit
qemu=$work/qemu
KERNEL=none

boot quick --host quickHost --host lastingHost -M none &
booted=$!
until [[ -s $work/host-quick && -s $work/child-quick ]]; do sleep 0.01; done
ended "$(<"$work/host-quick")"
plantStranger "$(<"$work/host-quick")" "the ended host's group"
echo >"$work/quit"
wait "$booted"
check "the boot's end spared the process that took its ended host's number" strangerLived
check "the boot's end ended a host still running and its child" gone "$(<"$work/child-quick")"

# A card server that has ended, its number taken by a stranger before the script's end.
serverEnded() {
    true &
    modelCardPids=("$!")
    modelCardSockets=("$work/card0")
    ended "$!"
    plantStranger "${modelCardPids[0]}" "the ended card server"
}
serverEnded
check "waitModelCards found the ended server ended by itself" waitModelCards
check "waitModelCards spared the process that took the server's number" strangerLived
serverEnded
stopModelCards
check "stopModelCards spared the process that took the server's number" strangerLived
finish "a boot, waitModelCards and stopModelCards signal only processes still theirs"
