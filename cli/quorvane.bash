# Bash completion of the quorvane program: its commands, each command's
# options, and file names for the rest.
_quorvane() {
  local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD-1]}
  local commands="extract merge verify preview events resources scan export import pseudo stats update register unregister help"
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$current"))
    return
  fi
  local options
  case ${COMP_WORDS[1]} in
    extract) options="--output --source-language" ;;
    merge) options="--output --language --source --source-language --add" ;;
    verify) options="--source --json" ;;
    preview) options="--at --output --language --dual --source-side" ;;
    events) options="--interactive --source-language" ;;
    resources | scan | stats) options="--json" ;;
    export) options="--output --xliff --source-language --language" ;;
    import) options="--output --fuzzy" ;;
    pseudo) options="--output --expand --language" ;;
    update) options="--output --source-language" ;;
    help)
      COMPREPLY=($(compgen -W "$commands" -- "$current"))
      return
      ;;
  esac
  case $previous in
    --language | --source-language | --at | --expand) return ;;
    --xliff)
      COMPREPLY=($(compgen -W "1.2 2.0" -- "$current"))
      return
      ;;
  esac
  if [[ $current == -* ]]; then
    COMPREPLY=($(compgen -W "$options --help" -- "$current"))
  else
    COMPREPLY=($(compgen -f -- "$current"))
  fi
}
complete -o filenames -F _quorvane quorvane
