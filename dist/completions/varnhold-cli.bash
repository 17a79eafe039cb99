# bash completion for varnhold-cli: commands, their options, folders, the formats export --as
# takes and the names of the cached files (both as varnhold-cli itself gives them: its help, and
# `varnhold-cli list` for the game named by --game if any).

_varnhold_cli_cached_names() {
    local game=$1 current=$2 name
    local -a list=(list)
    [[ -n $game ]] && list+=(--game "$game")
    while IFS=$'\t' read -r name _; do
        # list shows a control character or the like in a name as an escape ("\t", "\x1b",
        # "\u202e"): "?" stands for it, a wildcard that matches the real name.
        name=${name//\\u[0-9a-f][0-9a-f][0-9a-f][0-9a-f]/?}
        name=${name//\\x[0-9a-f][0-9a-f]/?}
        name=${name//\\[tnr]/?}
        [[ ${name,,} == "${current,,}"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
    done < <(varnhold-cli "${list[@]}" 2>/dev/null)
}

# The formats export --as takes, as varnhold-cli's help lists them ("--as FORMAT:{zip,...}"): its
# table of export formats is the one list of them.
_varnhold_cli_export_formats() {
    varnhold-cli export --help 2>/dev/null |
        sed -n 's/^ *--as FORMAT:{\([^}]*\)}.*/\1/p' | tr ',' ' '
}

_varnhold_cli() {
    local cur prev words cword
    _init_completion -s || return

    local commands="where list install export unpack info preview check deps"
    local command="" game="" positionals=0 i word
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ -z $command ]]; then
            [[ $word != -* ]] && command=$word
            continue
        fi
        case $word in
            --game | --overwrite | --as | --to) ((i++)); [[ $word == --game ]] && game=${words[i]} ;;
            --game=*) game=${word#--game=} ;;
            -*) ;;
            *) ((positionals++)) ;;
        esac
    done
    [[ $game == \~* ]] && game=${game/#\~/$HOME}

    case $prev in
        --game | --to)
            _filedir -d
            return
            ;;
        --as)
            COMPREPLY=($(compgen -W "$(_varnhold_cli_export_formats)" -- "$cur"))
            return
            ;;
        --overwrite)
            COMPREPLY=($(compgen -W "ask never always" -- "$cur"))
            return
            ;;
    esac

    local options
    case $command in
        "") options="--help --version" ;;
        where) options="--all --json --help" ;;
        list) options="--game --json --at-risk --help" ;;
        check) options="--game --json --help" ;;
        install) options="--game --overwrite --all --with-deps --damaged --help" ;;
        export) options="--game --overwrite --all --as --damaged --help" ;;
        unpack) options="--to --overwrite --help" ;;
        info | deps) options="--game --json --help" ;;
        preview) options="--game --to --overwrite --help" ;;
        *) return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    elif [[ $command == export && $positionals -eq 0 ]]; then
        _filedir -d
    elif [[ $command == unpack ]]; then
        _filedir '@(uz|uz2)'
    elif [[ $command == install || $command == export || $command == info ||
        $command == deps || $command == preview ]]; then
        _varnhold_cli_cached_names "$game" "$cur"
    fi
}

complete -F _varnhold_cli varnhold-cli
