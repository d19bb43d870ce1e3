# run-chipctl-test.sh's boot: tarnwellctl's bridge commands on model cards, each step's output
# on the console as "GUEST OUT STEP: LINE" as a person sees it in a terminal (stdout and stderr).
# Settings: vfio (bound to vfio-pci), stuck (its interrupt stuck, vfio-pci), files (through its
# resource files), blank (a blank EEPROM), cut (stops answering in the middle of a write).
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

if [ "$failed" = 0 ]; then echo "CHIPCTLTEST PASS"; else echo "CHIPCTLTEST FAIL"; fi
