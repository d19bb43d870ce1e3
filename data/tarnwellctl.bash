# bash completion for tarnwellctl: commands, options, and the card numbers
# that the card library lists.

_tarnwellctl_cards()
{
    tarnwellctl list 2>/dev/null | sed -n 's/^card \([0-9A-F]*\):.*/\1/p'
}

_tarnwellctl()
{
    local cur prev words cword
    _init_completion || return

    case $prev in
        --region)
            COMPREPLY=($(compgen -W '0 1 2 3 4 5' -- "$cur"))
            return
            ;;
        -d | --device | --interval | --count | --seed)
            return
            ;;
    esac

    local i command= operands=0
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --region | -d | --device | --interval | --count | --seed) ((i++)) ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=${words[i]}
                else
                    ((operands++))
                fi
                ;;
        esac
    done

    if [[ $cur == -* ]]; then
        local options='--region --device --json --help --version'
        case $command in
            write) options+=' --verify' ;;
            test) options+=' --yes --seed' ;;
            watch) options+=' --interval --count' ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W 'list read write dump test watch' -- "$cur"))
        return
    fi
    if [[ $command != list && $operands -eq 0 ]]; then
        COMPREPLY=($(compgen -W "$(_tarnwellctl_cards)" -- "$cur"))
    fi
} && complete -F _tarnwellctl tarnwellctl
