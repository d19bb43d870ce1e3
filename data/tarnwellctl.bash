# bash completion for tarnwellctl: the commands and options as its --help
# tells them (made from the program's own table, so they cannot drift), and
# the card numbers that the card library lists.

_tarnwellctl_cards()
{
    tarnwellctl list 2>/dev/null | sed -n 's/^card \([0-9A-F]*\):.*/\1/p'
}

# The option lines of the usage, "-d, --device VENDOR:DEVICE  the cards ...",
# as "--device VENDOR:DEVICE" and "--json", one a line.
_tarnwellctl_options()
{
    tarnwellctl "$@" --help 2>/dev/null |
        sed -n '/^Options:/,/^$/s/^  \(-[^-], \)\{0,1\}\(--[a-z-]*\)\( [^ ]\{1,\}\)\{0,1\}  .*/\2\3/p'
}

_tarnwellctl()
{
    local cur prev words cword
    _init_completion || return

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
    esac
    if [[ $prev == -* ]] && grep -qx -e "$prev" <<<"$valued"$'\n'"$short"; then
        return
    fi

    local i command= operands=0
    for ((i = 1; i < cword; i++)); do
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
    if [[ $command != list && $operands -eq 0 ]]; then
        COMPREPLY=($(compgen -W "$(_tarnwellctl_cards)" -- "$cur"))
    fi
} && complete -F _tarnwellctl tarnwellctl
