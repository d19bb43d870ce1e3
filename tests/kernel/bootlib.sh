# shellcheck shell=bash
# The kernel boots' library. A boot script sources it (under set -euo pipefail) and then:
#   findBootTools                  QEMU, the kernel and busybox, or skip
#   startWork NAME                 a work folder, removed at exit
#   guestRoot STEPS PROGRAM...     the guest's root: guest/init.sh starts it, guest/STEPS is what
#                                  the boot does, the programs run in it
#   guestSettings NAME=VALUE...    what the steps read of the host
#   addBroker BROKER               the card broker where the package installs it
#   packGuestRoot                  the root as the initramfs
#   boot NAME [options] QEMU-ARGUMENT...   one QEMU run, its devices on the command line
#   judge NAME VERDICTS            the guest ran to its end and its programs said VERDICTS
#   check WHAT COMMAND...          one more check of the host's, counted
#   finish WHAT                    fails the script on any failed check
# Several boots run side by side as `boot ... &` and one `wait`.

bootLibrary=$(dirname "${BASH_SOURCE[0]}")

# The kernel command line every boot starts from. Under software emulation on a loaded host the
# kernel's check that the timer reaches the IO-APIC can miss its window and, with interrupt
# remapping, panic ("timer doesn't work through Interrupt-remapped IO-APIC"); the timer works all
# the same, so the check is skipped.
guestArgs="console=ttyS0 quiet panic=-1 no_timer_check"

# The guest's settings (guestRoot): the group whose members the card broker hands cards to.
cardGroup=plxcard
cardGid=4242
# The first six bytes of card 0's RAM in a pair of model cards (modelcards.sh's startCardPair);
# card 1's start with the pattern's (makePattern), so a wrong order or base fails on word 0.
mac0=52:54:00:12:34:56
# The length of card 1's RAM, kept in a host file.
shmSize=$((1024 * 1024))

skip() {
    echo "SKIP: $*; install qemu-system-x86 linux-image-cloud-amd64 busybox-static cpio" >&2
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# findBootTools [FLAVOUR]: sets qemu, KERNEL and busybox, or skips when one is missing. FLAVOUR is
# the Debian kernel's: cloud-amd64 (the default) or amd64, the generic kernel, whose newest image
# then goes in KERNEL. QEMU, KERNEL (GENERIC_KERNEL for amd64) and BUSYBOX override where they are
# looked for.
findBootTools() {
    local flavour=${1:-cloud-amd64}
    qemu=${QEMU:-$(command -v qemu-system-x86_64 || true)}
    [[ -n $qemu && -x $qemu ]] || skip "qemu-system-x86_64 not found"
    [[ $flavour == amd64 ]] && KERNEL=${GENERIC_KERNEL:-}
    if [[ -z ${KERNEL:-} ]]; then
        # vmlinuz-6.1.0-59-amd64, vmlinuz-6.12.48+deb13-cloud-amd64: the ABI's last digit before
        # the flavour keeps the generic flavour from matching the cloud one.
        KERNEL=$(printf '%s\n' /boot/vmlinuz-*[0-9]-"$flavour" | sort -V | tail -n 1)
    fi
    [[ -n $KERNEL && -r $KERNEL ]] ||
        skip "no readable /boot/vmlinuz-*-$flavour (linux-image-$flavour)"
    busybox=${BUSYBOX:-/bin/busybox}
    [[ -x $busybox ]] || skip "busybox not found"
    # A dynamically linked busybox would need its own libraries in the initramfs.
    ldd "$busybox" >/dev/null 2>&1 && skip "$busybox is not statically linked (busybox-static)"
    command -v cpio >/dev/null || skip "cpio not found"
    command -v cmp >/dev/null || fail "cmp not found"
    echo "kernel $KERNEL, $("$qemu" --version | head -n 1)"
}

# findQboot: sets qboot, the firmware that packs the BARs, or skips. QBOOT overrides it.
findQboot() {
    qboot=${QBOOT:-/usr/share/qemu/qboot.rom}
    [[ -r $qboot ]] || skip "the qboot firmware $qboot not found"
}

# startWork NAME: sets work, a fresh folder removed at exit, and root, the guest's root in it.
startWork() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    root=$work/root
}

# copyLibraries PROGRAM: every shared library the program needs, each at the path the host's
# loader resolved it to, so that its RUNPATH and the loader's default paths find them again.
copyLibraries() {
    local library
    while read -r library; do
        mkdir -p "$root$(dirname "$library")"
        cp -L "$library" "$root$library"
    done < <(ldd "$1" | grep -o '/[^ ]*' | sort -u)
}

# guestRoot STEPS PROGRAM...: busybox, the start-up as /init, the boot's steps (guest/STEPS
# beside this library) as /steps.sh, the programs at the root with their libraries, the users
# root and nobody with the groups root, cardGroup and nogroup, and the settings above.
guestRoot() {
    local steps=$1 program
    shift
    mkdir -p "$root"/{bin,dev,proc,sys,tmp,run,etc}
    cp "$busybox" "$root/bin/busybox"
    install -m 755 "$bootLibrary/guest/init.sh" "$root/init"
    cp "$bootLibrary/guest/$steps" "$root/steps.sh"
    : >"$root/settings.sh"
    guestSettings "cardGroup=$cardGroup" "cardGid=$cardGid" "mac0=$mac0" "shmSize=$shmSize"
    for program in "$@"; do
        cp "$program" "$root/"
        copyLibraries "$program"
    done
    printf 'root:x:0:\n%s:x:%d:\nnogroup:x:65534:\n' "$cardGroup" "$cardGid" >"$root/etc/group"
    printf 'root:x:0:0::/:/bin/sh\nnobody:x:65534:65534::/:/bin/false\n' >"$root/etc/passwd"
}

# guestSettings NAME=VALUE...: shell variables the guest's steps read, in /settings.sh.
guestSettings() {
    local setting
    for setting in "$@"; do
        [[ $setting == [a-zA-Z]*=* && $setting != *\'* ]] || fail "not a guest setting: $setting"
        printf "%s='%s'\n" "${setting%%=*}" "${setting#*=}" >>"$root/settings.sh"
    done
}

# addBroker BROKER: the built tarnwell-broker in the guest's root under its installed name, with
# its libraries, for the guest's startBroker.
addBroker() {
    mkdir -p "$root/usr/libexec/tarnwell"
    cp "$1" "$root/usr/libexec/tarnwell/tarnwell-broker"
    copyLibraries "$1"
}

# addTarnwellctl TARNWELLCTL LIBRARY: puts tarnwellctl in the guest as /opt/bin/tarnwellctl, with
# its libraries, and the real card library where tarnwellctl finds it from its own folder, as in
# the build and install trees.
addTarnwellctl() {
    local toLibrary
    toLibrary=$(realpath --relative-to="$(dirname "$1")" "$(dirname "$2")")
    mkdir -p "$root/opt/bin" "$root/opt/bin/$toLibrary"
    cp "$1" "$root/opt/bin/tarnwellctl"
    cp "$2" "$root/opt/bin/$toLibrary/libvorda.so"
    copyLibraries "$1"
}

# addUdev: sets udevadm and puts it in the guest's root (it is systemd-udevd by that name) with
# its libraries and an empty rules folder: the package has no rule. Skips when udevadm is missing;
# UDEVADM overrides where udevadm is looked for.
addUdev() {
    udevadm=${UDEVADM:-$(command -v udevadm || true)}
    [[ -n $udevadm && -x $udevadm ]] || skip "udevadm not found (udev)"
    mkdir -p "$root"/{lib/systemd,usr/bin,usr/lib/udev/rules.d}
    cp "$udevadm" "$root/bin/udevadm"
    copyLibraries "$udevadm"
    ln -s /bin/udevadm "$root/lib/systemd/systemd-udevd"
    echo "udev $("$udevadm" --version)"
}

# copyModules MODULE...: the kernel's modules and those they need, each unpacked (busybox's
# insmod reads plain files) into the root's /modules, and their names in loading order in
# /modules/order, which the guest's loadModules reads. A module built into this kernel (trixie's
# vfio_virqfd) is passed over. Signatures come along, so a locked-down kernel takes them. The
# modules are looked for beside KERNEL: PREFIX/boot/vmlinuz-VERSION has them in
# PREFIX/lib/modules/VERSION or, in a root without the /lib link, PREFIX/usr/lib/modules/VERSION
# (another release's kernel unpacked).
copyModules() {
    local prefix=${KERNEL%/boot/vmlinuz-*} version=${KERNEL##*/vmlinuz-}
    local folder=$prefix/lib/modules/$version module pattern line file name
    [[ -d $folder ]] || folder=$prefix/usr/lib/modules/$version
    [[ -r $folder/modules.dep ]] || skip "no $folder/modules.dep"
    mkdir -p "$root/modules"
    touch "$root/modules/order"
    for module in "$@"; do
        # The kernel spells a module's name with - and _ alike.
        pattern="/${module//[-_]/[-_]}\.ko"
        line=$(grep -E "$pattern(\.[a-z]+)?:" "$folder/modules.dep" || true)
        if [[ -z $line ]]; then
            grep -qE "${pattern}\$" "$folder/modules.builtin" 2>/dev/null ||
                skip "the module $module of kernel ${folder##*/} not found"
            continue
        fi
        # modules.dep lists what a module needs last first.
        for file in $(tr ' ' '\n' <<<"${line#*:}" | tac) "${line%%:*}"; do
            name=${file##*/}
            name=${name%%.ko*}
            grep -qx "$name" "$root/modules/order" && continue
            case $file in
            *.ko) cp "$folder/$file" "$root/modules/$name.ko" ;;
            *.ko.xz) xz -dc "$folder/$file" >"$root/modules/$name.ko" ;;
            *.ko.zst) zstd -qdc "$folder/$file" >"$root/modules/$name.ko" ;;
            *.ko.gz) gzip -dc "$folder/$file" >"$root/modules/$name.ko" ;;
            *) fail "unknown module packing: $file" ;;
            esac
            echo "$name" >>"$root/modules/order"
        done
    done
}

# packGuestRoot: the root as the boots' initramfs.
packGuestRoot() {
    (cd "$root" && find . | cpio --quiet -o -H newc) | gzip -1 >"$work/initrd.gz"
}

# console NAME: the file the boot's console goes to, with carriage returns taken out once the boot
# has ended; while it runs, the console grows in $work/raw-NAME.txt.
console() { echo "$work/console-$1.txt"; }

# boot NAME [--append WORDS]... [--host COMMAND]... QEMU-ARGUMENT...
# One QEMU run under software emulation (256 MiB, no network, console on the first serial port)
# of the packed root, the kernel's command line guestArgs, tarnwell_boot=NAME (which the guest's
# steps pick by) and WORDS. The arguments, a -M among them, give the machine and its devices.
# Each COMMAND (words, the first a program or function) is started as `COMMAND NAME` in the
# background before QEMU, in a process group of its own, and ended with SIGTERM to that group
# after QEMU has: the host's side of the boot (a device's server, the hand that hot-plugs). QEMU's
# own output goes to qemu-NAME.txt, the boot's time to seconds-NAME.txt.
boot() {
    local name=$1 append="" hosts=()
    shift
    while (($# > 0)); do
        case $1 in
        --append) append+=" $2" ;;
        --host) hosts+=("$2") ;;
        *) break ;;
        esac
        shift 2
    done
    local raw=$work/raw-$name.txt started=$EPOCHREALTIME host words pids=() pid
    : >"$raw"
    for host in "${hosts[@]}"; do
        read -ra words <<<"$host"
        set -m
        hostGroup "${words[@]}" "$name" </dev/null &
        pids+=($!)
        set +m
    done
    timeout --kill-after=10 280 "$qemu" -accel tcg -display none -monitor none \
        -serial "file:$raw" -no-reboot -m 256M -nic none "$@" \
        -kernel "$KERNEL" -initrd "$work/initrd.gz" \
        -append "$guestArgs tarnwell_boot=$name$append" \
        </dev/null >"$work/qemu-$name.txt" 2>&1 || true
    for pid in "${pids[@]}"; do
        kill -TERM -- "-$pid" 2>/dev/null || true
        wait "$pid" || true
    done
    tr -d '\r' <"$raw" >"$(console "$name")"
    awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }' >"$work/seconds-$name.txt"
}

# hostGroup COMMAND...: COMMAND as a member of the process group this background shell leads,
# which then stays until the boot's SIGTERM ends it. A leader that had ended with its command
# would be reaped at once, and by the boot's end the group's number could be another program's.
hostGroup() {
    "$@" || true
    exec sleep infinity
}

failures=0

# check WHAT COMMAND...: runs the command and says "CHECK ok: WHAT" or "CHECK FAIL: WHAT"; a
# failure counts against the script's verdict. The command runs where errexit does not hold, so
# a check function ends in the test that decides it.
check() {
    local what=$1
    shift
    if "$@"; then
        echo "CHECK ok: $what"
    else
        echo "CHECK FAIL: $what"
        failures=$((failures + 1))
    fi
}

# seen NAME LINE: the boot's console holds LINE, whole.
seen() { grep -qxF -- "$2" "$(console "$1")"; }
# unseen NAME PATTERN: no line of the boot's console matches the extended pattern.
unseen() { ! grep -qE -- "$2" "$(console "$1")"; }
same() { [[ $1 == "$2" ]]; }

# judge NAME VERDICTS [HIDE]: shows the boot's console from the guest's start to its end, but the
# lines that match the extended pattern HIDE, and checks that the guest ran its steps to their
# end, each of its commands did its work, and its programs' verdict lines were VERDICTS (lines,
# in order; none where empty).
judge() {
    local name=$1 wanted=$2 hide=${3:-'^$'} file verdicts
    file=$(console "$name")
    echo "=== $name: guest console (boot and test took $(cat "$work/seconds-$name.txt") s) ==="
    sed -n '/GUEST START/,/^GUEST END/p' "$file" | sed 's/^.*GUEST START/GUEST START/' |
        grep -Ev -- "$hide" || true
    if ! grep -q '^GUEST END' "$file"; then
        echo "--- the guest did not end; console and QEMU tail:"
        tail -n 30 "$file" "$work/qemu-$name.txt"
    fi
    verdicts=$(grep -E '^[A-Z]+TEST (PASS|FAIL)' "$file" || true)
    check "$name: the guest ran its steps to the end" seen "$name" "GUEST END"
    check "$name: every command in the guest did its work" unseen "$name" '^GUEST FAIL'
    check "$name: the programs' verdicts are '${wanted//$'\n'/, }' (${verdicts//$'\n'/, })" \
        same "$verdicts" "$wanted"
}

# finish WHAT: fails the script when a check failed, or says PASS: WHAT.
finish() {
    ((failures == 0)) || fail "$failures checks failed"
    echo "PASS: $*"
}

# makePattern: the pattern of a model card's RAM file in $work/pattern.bin, byte i = i & 0x7f, which
# the guest checks its reads against.
makePattern() {
    local file=$work/pattern.bin i
    for ((i = 0; i < 128; i++)); do printf '%b' "\\$(printf %03o "$i")"; done >"$file"
    while (($(stat -c %s "$file") < shmSize)); do
        cat "$file" "$file" >"$file.double" && mv "$file.double" "$file"
    done
}

# Prints the bytes that the guest's announced writes must have changed, as `cmp -l` lists them:
# 1-based position, old and new value in octal.
expectedChanges() {
    local offset value byte position
    while read -r _ _ offset value; do
        for byte in 0 1; do
            position=$((offset + byte))
            printf "%d %o %o\n" $((position + 1)) $((position & 0x7f)) \
                $(((value >> (8 * byte)) & 0xff))
        done
    done < <(grep '^KERNELTEST SHM-WRITE ' "$(console "$1")") | sort -n
}

# sharedFileWritten NAME: the boot's RAM file $work/shm-NAME.bin, which began as the pattern,
# changed in exactly the bytes the guest announced it wrote, and in some.
sharedFileWritten() {
    local changed expected
    changed=$(cmp -l "$work/pattern.bin" "$work/shm-$1.bin" | awk '{ print $1, $2 + 0, $3 + 0 }' |
        sort -n || true)
    expected=$(expectedChanges "$1")
    if [[ -z $expected || $changed != "$expected" ]]; then
        echo "--- $1: the RAM file's changed bytes (cmp -l: position from 1, old, new in octal) differ from the guest's writes"
        diff <(echo "$expected") <(echo "$changed") | sed 's/^</  expected/; s/^>/  changed /' || true
        return 1
    fi
}
