# run-chipctl-test.sh's boot: tarnwellctl's bridge commands on model cards, each step's output
# on the console as "GUEST OUT STEP: LINE" as a person sees it in a terminal (stdout and stderr).
# Settings: vfio (bound to vfio-pci), stuck (its interrupt stuck, vfio-pci), files (through its
# resource files), blank (a blank EEPROM), cut (stops answering in the middle of a write);
# bridged and faulty (a data line stuck) behind a PCIe-to-PCI bridge, slotted in a root port's
# slot, all three through resource files, for the steps by address and slot and the batch.
ctl=/opt/bin/tarnwellctl
failed=0
cd /tmp || say "FAIL: no /tmp"
# step NAME STATUS TARNWELLCTL-ARGUMENT...: one run, its output shown and kept in /tmp/out, its
# exit status checked (any with -).
step() {
    name=$1 want=$2
    shift 2
    say "RUN $name: tarnwellctl $*"
    "$ctl" "$@" >/tmp/out 2>&1
    status=$?
    sed "s/^/GUEST OUT $name: /" /tmp/out
    if [ "$want" != - ] && [ "$status" != "$want" ]; then
        say "FAIL: $name: exit status $status, not $want"
        failed=1
    fi
}
# shows NAME TEXT: the step's output holds TEXT within a line.
shows() {
    grep -qF -- "$2" /tmp/out || { say "FAIL: $1: no line with '$2'"; failed=1; }
}
# words FILE: an image file's words alone.
words() { grep -v '^#' "$1" | cut -c1-4; }
# planted FILE WORD VALUE: the image of old.txt with the word (decimal) set to VALUE (4 digits).
planted() { sed "$(($2 + 3))s/^..../$3/" old.txt >"$1"; }
# backupIs NAME: the one backup the last write saved holds old.txt's words; it is then removed.
backupIs() {
    backup=$(ls eeprom-*.txt 2>/dev/null)
    words old.txt >/tmp/old.words
    if [ "$(echo "$backup" | wc -w)" != 1 ] || ! words "$backup" | cmp -s - /tmp/old.words; then
        say "FAIL: $1: the backup ($backup) is not the old image"
        failed=1
    fi
    rm -f eeprom-*.txt
}
# planting CARD NAME WORD VALUE: the image with the word changed written and reloaded.
planting() {
    planted "$2.txt" "$3" "$4"
    step "$2-write" 0 eeprom write --yes -s "$1" "$2.txt"
    shows "$2-write" "read every word back: the EEPROM holds $2.txt"
    backupIs "$2-write"
    step "$2-reload" 0 eeprom reload -s "$1"
}
# restoring CARD NAME: old.txt written back and reloaded; regs shows the sound card again.
restoring() {
    step "$2-restore" 0 eeprom write --yes -s "$1" old.txt
    rm -f eeprom-*.txt
    step "$2-restore-reload" 0 eeprom reload -s "$1"
    shows "$2-restore-reload" "local space 1 (region 3): enabled, memory, 4 KiB"
}

loadModules
bind "$vfio" vfio-pci
bind "$stuck" vfio-pci

interruptOff="  - the PCI interrupt is disabled (INTCSR bit 6 is 0): the card does not interrupt the host"
disabled="  - local space 1 (region 3) is disabled (LAS1BA bit 0 is 0): every read of region 3 gives FFFF"
narrow="  - local space 1's local bus is 8 bits wide (LAS1BRD bits 23:22), not 16"

step regs 0 regs -s "$vfio"
shows regs "registers read through region 0 (memory):"
shows regs "local space 1 (region 3): enabled, memory, 4 KiB, local base 00000000, 16-bit bus"
shows regs "$interruptOff"
step eeprom-read 0 eeprom read -s "$vfio" old.txt
shows eeprom-read "the image gives the card: IDs 10B5:9050"
step eeprom-verify 0 eeprom verify -s "$vfio" old.txt

# Local space 1 disabled: LAS1BA's low word (21) without its enable bit.
planting "$vfio" disabled 21 0000
shows disabled-reload "local space 1 (region 3): DISABLED, memory, 4 KiB"
step disabled-regs 0 regs -s "$vfio"
shows disabled-regs "$disabled"
step disabled-read - read -s "$vfio" 0
step disabled-eeprom 0 eeprom read -s "$vfio"
shows disabled-eeprom "15  0000  LAS1BA bits 15:0"
shows disabled-eeprom "$disabled"
restoring "$vfio" disabled

# The wrong bus width: LAS1BRD's high word (30) with 8 bits.
planting "$vfio" narrow 30 0000
step narrow-regs 0 regs -s "$vfio"
shows narrow-regs "$narrow"
step narrow-eeprom 0 eeprom read -s "$vfio"
shows narrow-eeprom "$narrow"
restoring "$vfio" narrow

# The interrupt as found, disabled; then enabled by the EEPROM: INTCSR's low word (47) with
# LINTi1 active high (its input idles high on the model) and the PCI interrupt on.
step irq-disabled 0 irq --timeout 300 -s "$vfio"
shows irq-disabled "as found the PCI interrupt is DISABLED (bit 6)"
shows irq-disabled "software interrupt: seen through the eventfd, and gone once cleared"
shows irq-disabled "LINTi1: enabled (active low, level): none came in 300 ms"
shows irq-disabled "INTCSR put back as found (0000)"
planting "$vfio" interrupt 47 0043
step irq-enabled 0 irq --timeout 1000 -s "$vfio"
shows irq-enabled "LINTi1: enabled (active high, level): seen through the eventfd, and gone once disabled"
shows irq-enabled "LINTi2: enabled (active low, level): none came in 1000 ms"
shows irq-enabled "INTCSR put back as found (0043)"
restoring "$vfio" interrupt
step irq-stuck 1 irq --timeout 300 -s "$stuck"
shows irq-stuck "software interrupt: STUCK: INTA# stays asserted with every source in INTCSR off"

# Through resource files: no interrupt; the EEPROM written, reloaded and put back all the same.
step files-irq 1 irq -s "$files"
shows files-irq "the card is reached through its resource files, which carry no interrupt to a program"
step files-regs 0 regs -s "$files"
planting "$files" files-disabled 21 0000
step files-disabled-regs 0 regs -s "$files"
shows files-disabled-regs "$disabled"
restoring "$files" files-disabled
step files-verify 0 eeprom verify -s "$files" old.txt

# A blank EEPROM.
step blank-regs 0 regs -s "$blank"
shows blank-regs "  - the registers were not loaded from a serial EEPROM (CNTRL bit 28 is 0"
step blank-eeprom 0 eeprom read -s "$blank"
shows blank-eeprom "  - the EEPROM is blank (every word FFFF)"

# A card that stops answering in the middle of the write: the backup, and what the EEPROM holds.
planted changed.txt 48 1234
step cut-write 1 eeprom write --yes -s "$cut" changed.txt
shows cut-write "ERROR: the write did not finish; "
shows cut-write "to put the old image back: tarnwellctl eeprom write -s $cut eeprom-"
backupIs cut-write

# Cards by where they are: besides the five on the root bus, bridged and faulty behind the
# PCIe-to-PCI bridge (bus 1) and slotted in the root port whose slot the kernel names 5 (bus 2).
# picks NAME FORM: list -s FORM names, first on each line, the very cards lspci -s FORM shows.
picks() {
    step "$1" 0 list -s "$2"
    /lspci -D -n -d 10b5:9050 -s "$2" | cut -d ' ' -f 1 >/tmp/lspci.picked
    grep '^0000:' /tmp/out | cut -d ' ' -f 1 >/tmp/ctl.picked
    if [ ! -s /tmp/lspci.picked ] || ! cmp -s /tmp/lspci.picked /tmp/ctl.picked; then
        say "FAIL: $1: -s $2 picks '$(echo $(cat /tmp/ctl.picked))', lspci '$(echo $(cat /tmp/lspci.picked))'"
        failed=1
    fi
}
# is NAME TEXT: the step printed TEXT alone.
is() {
    [ "$(cat /tmp/out)" = "$2" ] || { say "FAIL: $1: printed '$(cat /tmp/out)', not '$2'"; failed=1; }
}
picks by-bus 01:02.0
picks by-domain 0000:01:01.0
# DEVICE.FUNCTION on any bus: 00:00.0 is the host bridge, so among the cards 02:00.0 alone.
picks by-device 00.0
picks by-wildcard '01:*'
picks by-domain-wildcard '0000:*:03.0'
step wildcard-read 2 read -s '01:*' 0
shows wildcard-read 'names 2 cards (0000:01:01.0, 0000:01:02.0): name one'
# A word written through one form is read back through another, and not from the next card.
step mark-bridged 0 write -s "$bridged" 0 1101
step mark-slotted 0 write -s 2:0 0 1200
step read-bridged 0 read -s 01:01 0
is read-bridged 1101
step read-next 0 read -s "$faulty" 0
[ "$(cat /tmp/out)" != 1101 ] || { say "FAIL: read-next: the write to $bridged reached $faulty"; failed=1; }
[ "$(cat /sys/bus/pci/slots/5/address)" = 0000:02:00 ] ||
    { say "FAIL: no slot 5 holding 0000:02:00 (pciehp)"; failed=1; }
step slot-list 0 list --slot 5
shows slot-list "$slotted  card 7: slot 5, "
step slot-read 0 read --slot 5 0
is slot-read 1200
every="0000:00:03.0, 0000:00:04.0, 0000:00:05.0, 0000:00:06.0, 0000:00:07.0, $bridged, $faulty, $slotted"
step no-card 1 read -s 01:03.0 0
shows no-card "-s \"01:03.0\": no such card among the 8 cards 10B5:9050 counted ($every)"
step bridge-no-card 1 read -s 00:08.0 0
shows bridge-no-card "-s \"00:08.0\": no such card among the 8 cards"
step no-slot 1 read --slot 6 0
shows no-slot "--slot \"6\": no such card among the 8 cards"

# The batch: the blank and the cut card have had their steps and leave the bus, as a bench takes
# out the cards it is done with; five sound cards and the one with a data line stuck remain. The
# first 64 words of each show the fault as well as every word would, in a 64th of the time.
echo 1 >"$devices/$blank/remove"
echo 1 >"$devices/$cut/remove"
step batch 1 test --yes --all --report /tmp/batch.xml 0 7E
shows batch "6 cards: 5 passed, 1 not; FAIL"
# The closing table's rows, "ADDRESS SLOT VERDICT", against lspci's addresses and slot names.
sed -n '/^card  *address  *slot  /,/^6 cards: /p' /tmp/out | sed '1d;$d' |
    awk '{ print $2, $3, $6 }' >/tmp/table
/lspci -vmm -D -n -d 10b5:9050 | awk -v faulty="$faulty" '
    /^Slot:/ { if (address) print address, slot, verdict; address = $2; slot = "-"
               verdict = address == faulty ? "FAIL" : "PASS" }
    /^PhySlot:/ { slot = $2 }
    END { print address, slot, verdict }' >/tmp/lspci.table
if ! cmp -s /tmp/table /tmp/lspci.table; then
    say "FAIL: batch: the table's rows are '$(echo $(cat /tmp/table))', lspci's '$(echo $(cat /tmp/lspci.table))'"
    failed=1
fi
# The report goes to the host, whose XML parser reads it.
sed 's/^/BATCHREPORT /' /tmp/batch.xml

if [ "$failed" = 0 ]; then echo "CHIPCTLTEST PASS"; else echo "CHIPCTLTEST FAIL"; fi
