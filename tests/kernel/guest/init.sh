#!/bin/busybox sh
# The start-up of every boot's guest: the kernel's file systems, the helpers below, the host's
# settings (/settings.sh), then the boot's own steps (/steps.sh), which the kernel's parameter
# tarnwell_boot=NAME (handed to init as a variable, as every parameter the kernel does not know)
# tells apart where one root serves several boots. Nothing is mounted over the root's own
# folders: the host's programs and libraries sit in it at the host's paths, /tmp among them.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t securityfs securityfs /sys/kernel/security
devices=/sys/bus/pci/devices

# A line for the host's checks: "GUEST WORDS"; "GUEST FAIL: ..." fails the boot.
say() { echo "GUEST $*"; }

# The modules the host packed, in their loading order.
loadModules() {
    while read -r module; do
        insmod "/modules/$module.ko" || say "FAIL: insmod $module"
    done </modules/order
}

startUdev() { /lib/systemd/systemd-udevd --daemon; }
settle() { udevadm settle --timeout=60 || say "FAIL: udev did not settle"; }

# unbind ADDRESS: the device away from its driver, if it has one.
unbind() {
    if [ -e "$devices/$1/driver" ]; then echo "$1" >"$devices/$1/driver/unbind"; fi
}
# bind ADDRESS DRIVER: the administrator's guide's commands; an empty DRIVER gives the device back
# to the driver the kernel picks, none for a model card.
bind() {
    unbind "$1"
    echo "$2" >"$devices/$1/driver_override"
    echo "$1" >/sys/bus/pci/drivers_probe
}

# ids ADDRESS: the device's "vendor:device", as 0x10ec:0x8139.
ids() { echo "$(cat "$devices/$1/vendor"):$(cat "$devices/$1/device")"; }
# linked ADDRESS NAME: the last part of the device's link NAME (driver, iommu_group), if any.
linked() {
    target=$(readlink "$devices/$1/$2") && echo "${target##*/}"
}
# describe ADDRESS: what the host checks of a device, on one line: its IDs, command register,
# enable count, IOMMU group, driver and placed BARs (" 0:START-END ...").
describe() {
    command=$(hexdump -s 4 -n 2 -e '1/2 "%04x"' "$devices/$1/config")
    bars=$(head -n 6 "$devices/$1/resource" |
        awk '$1 != "0x0000000000000000" { printf " %d:%s-%s", NR - 1, $1, $2 }')
    say "DEVICE $1 $(ids "$1") command=$command enable=$(cat "$devices/$1/enable")" \
        "group=$(linked "$1" iommu_group) driver=$(linked "$1" driver) BARs$bars"
}
# devicesWith IDS...: the addresses of the devices with one of the IDs ("0x10b5:0x9050 ...").
devicesWith() {
    for device in "$devices"/*; do
        case " $* " in *" $(ids "${device##*/}") "*) echo "${device##*/}" ;; esac
    done
}

# The card broker where the package installs it (the host's addBroker puts it there).
broker=/usr/libexec/tarnwell/tarnwell-broker
# startBroker: the card broker, run as root in the background as systemd would start it, its lines
# in /run/broker.log; returns once it listens.
startBroker() {
    $broker --group "$cardGroup" 2>/run/broker.log &
    for try in $(seq 100); do
        [ -S /run/tarnwell-broker.socket ] && return
        sleep 0.1
    done
    say "FAIL: the broker does not listen"
}
# untilSession ADDRESS [gone]: waits, a while at most, until the broker holds a session of the
# card (or, with gone, holds none).
untilSession() {
    for try in $(seq 100); do
        if $broker --sessions | grep -q "^$1 "; then
            [ "$2" != gone ] && return
        elif [ "$2" = gone ]; then
            return
        fi
        sleep 0.1
    done
    say "FAIL: the broker's sessions never came to ${2:-hold} $1"
}

# release FIFO: the line a holder waits for on FIFO. A holder that failed never reads it, so the
# write gives up after a while rather than hold the boot until QEMU's time runs out.
release() {
    timeout 10 sh -c "echo go >$1" || say "FAIL: no holder read the line on $1"
}

. /settings.sh
echo "GUEST START $tarnwell_boot"
. /steps.sh
echo "GUEST END"
poweroff -f
