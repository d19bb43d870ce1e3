#!/bin/bash
# tarnwellctl's bash completion in a real bash with bash-completion loaded:
# commands, the options of each as the program's table gives them, and the
# card numbers the library lists.
# Usage: completion.sh COMPLETION_FILE PROGRAM_FOLDER SIM_LIBRARY_FOLDER
set -u
completion=$1
export PATH="$2:$PATH"
export LD_LIBRARY_PATH=$3
export VORDA_SIM_CARDS=12
# shellcheck disable=SC1091
. /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
. "$completion"

failures=0
expect() {
    local line=$1 want=$2
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _tarnwellctl tarnwellctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got="${COMPREPLY[*]}"
    if [[ $got == "$want" ]]; then
        echo "ok: '$line' -> '$got'"
    else
        echo "FAIL: '$line' -> '$got', wanted '$want'"
        failures=$((failures + 1))
    fi
}

expect 'tarnwellctl ' 'list read write dump compare test watch regs eeprom irq script restore'
expect 'tarnwellctl w' 'write watch'
expect 'tarnwellctl --json d' 'dump'
expect 'tarnwellctl test --' '--region --device --address --slot --all --report --json --verbose --yes --seed --backup --passes --duration --help --version'
expect 'tarnwellctl test --all --report /dev/nul' '/dev/null'
expect 'tarnwellctl -d 10b5:9050 d' 'dump'
expect 'tarnwellctl write 0 10 --ve' '--verbose --verify --version'
expect 'tarnwellctl -v read 0 --c' ''
expect 'tarnwellctl watch -v 0 0 --c' '--count'
expect 'tarnwellctl write 0 10 --veri' '--verify'
expect 'tarnwellctl --region ' '0 1 2 3 4 5'
expect 'tarnwellctl dump ' '0 1 2 3 4 5 6 7 8 9 A B'
expect 'tarnwellctl --region 2 read 1' '1'
expect 'tarnwellctl dump 0 ' ''
expect 'tarnwellctl list ' ''
expect 'tarnwellctl read -w ' '1 2 4'
expect 'tarnwellctl dump --width ' '1 2 4'
expect 'tarnwellctl compare 0 /dev/nul' '/dev/null'
expect 'tarnwellctl script /dev/nul' '/dev/null'
# bash puts back what stands before the colon.
expect 'tarnwellctl read -s sim:' '0 1 2 3 4 5 6 7 8 9 A B'
expect 'tarnwellctl read -s s' 'sim:0 sim:1 sim:2 sim:3 sim:4 sim:5 sim:6 sim:7 sim:8 sim:9 sim:A sim:B'
expect 'tarnwellctl -s sim:1 read ' ''
expect 'tarnwellctl --slot=3 dump ' ''
expect 'tarnwellctl --slot ' ''
exit $((failures > 0))
