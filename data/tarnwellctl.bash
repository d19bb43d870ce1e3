# bash completion for tarnwellctl: the commands and options as its --help
# tells them (made from the program's own table, so they cannot drift), and
# the card numbers that the card library lists.

# The cards that the card library lists, by number, by address or by slot.
_tarnwellctl_cards()
{
    tarnwellctl --json list 2>/dev/null |
        sed -n 's/.*"'"$1"'":\(\([0-9]\{1,\}\)\|"\([^"\\]*\)"\).*/\2\3/p'
}

# The option lines of the usage, "-d, --device VENDOR:DEVICE  the cards ...",
# as "--device VENDOR:DEVICE" and "--json", one a line.
_tarnwellctl_options()
{
    tarnwellctl "$@" --help 2>/dev/null |
        sed -n '/^Options:/,/^$/s/^  \(-[^-], \)\{0,1\}\(--[a-z-]*\)\( [^ ]\{1,\}\)\{0,1\}  .*/\2\3/p'
}

# The name of an option's value as the usage gives it: "1|2|4" for -w or
# --width, "FILE" for --report.
_tarnwellctl_value()
{
    local line
    while IFS= read -r line; do
        if [[ $line == "  $1, --"* ]]; then
            line=${line#"  $1, "}
            line=${line#* }
            printf '%s\n' "${line%%  *}"
            return
        elif [[ $line == "  "*"$1 "* && $1 == --* ]]; then
            line=${line#*"$1 "}
            printf '%s\n' "${line%%  *}"
            return
        fi
    done < <(tarnwellctl --help 2>/dev/null | sed -n '/^Options:/,/^$/p')
}

_tarnwellctl()
{
    local cur prev words cword
    # Addresses hold colons: keep them inside the word.
    _init_completion -n : || return

    local options valued
    options=$(_tarnwellctl_options)
    valued=$(sed -n 's/ .*//p' <<<"$options")
    local short
    short=$(tarnwellctl --help 2>/dev/null |
        sed -n '/^Options:/,/^$/s/^  \(-[^-]\), \(--[a-z-]*\) [^ ]\{1,\}  .*/\1/p')

    case $prev in
        --region)
            COMPREPLY=($(compgen -W '0 1 2 3 4 5' -- "$cur"))
            return
            ;;
        -s | --address)
            COMPREPLY=($(compgen -W "$(_tarnwellctl_cards address)" -- "$cur"))
            __ltrim_colon_completions "$cur"
            return
            ;;
        --slot)
            COMPREPLY=($(compgen -W "$(_tarnwellctl_cards slot)" -- "$cur"))
            return
            ;;
    esac
    if [[ $prev == -* ]] && grep -qx -e "$prev" <<<"$valued"$'\n'"$short"; then
        # A value of alternatives offers them; one named FILE is a file's name.
        local value
        value=$(_tarnwellctl_value "$prev")
        if [[ $value == *'|'* ]]; then
            COMPREPLY=($(compgen -W "${value//|/ }" -- "$cur"))
        elif [[ $value == FILE ]]; then
            _filedir
        fi
        return
    fi

    local i command= operands=0 card_named=
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -s | --address | --address=* | --slot | --slot=*) card_named=yes ;;
        esac
        if [[ ${words[i]} == -[!0-9]* ]]; then
            grep -qx -e "${words[i]}" <<<"$valued"$'\n'"$short" && ((i++))
            continue
        fi
        if [[ -z $command ]]; then
            command=${words[i]}
        else
            ((operands++))
        fi
    done

    if [[ $cur == -* ]]; then
        [[ -n $command ]] && options=$(_tarnwellctl_options "$command")
        COMPREPLY=($(compgen -W "$(sed 's/ .*//' <<<"$options")" -- "$cur"))
        return
    fi
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$(tarnwellctl --help 2>/dev/null |
            sed -n '/^Commands:/,/^$/s/^  \([a-z]*\).*/\1/p')" -- "$cur"))
        return
    fi
    # compare CARD FILE and script [SCRIPT] end in a file's name.
    if [[ ($command == compare && $operands -ge 1) || $command == script ]]; then
        _filedir
        return
    fi
    if [[ $command != list && $operands -eq 0 && $card_named != yes ]]; then
        COMPREPLY=($(compgen -W "$(_tarnwellctl_cards card | while read -r n; do
            printf '%X\n' "$n"
        done)" -- "$cur"))
    fi
} && complete -F _tarnwellctl tarnwellctl
