# bash completion for zelvane-kit. The commands and options come from the kit's own help, so
# they are always the installed kit's.
_zelvane_kit() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local kit=${COMP_WORDS[0]} command=${COMP_WORDS[1]:-} words
  COMPREPLY=()
  # Commands: the indented names under "Commands:" in the kit's help.
  local commands
  commands=$("$kit" --help 2>/dev/null | sed -n '/^Commands:/,/^$/s/^  \([a-z-]*\) .*/\1/p')
  if [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands --help --version" -- "$cur")
    return
  fi
  # shape's subcommands: the indented names of its help.
  local subs="" sub=""
  if [ "$command" = shape ] || { [ "$command" = help ] && [ "${COMP_WORDS[2]:-}" = shape ]; }; then
    subs=$("$kit" shape --help 2>/dev/null | sed -n 's/^  \([a-z-]*\)  .*/\1/p')
  fi
  if [ "$command" = help ]; then
    if [ "$COMP_CWORD" -eq 2 ]; then
      mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    elif [ "$COMP_CWORD" -eq 3 ] && [ -n "$subs" ]; then
      mapfile -t COMPREPLY < <(compgen -W "$subs" -- "$cur")
    fi
    return
  fi
  if [ "$command" = shape ]; then
    if [ "$COMP_CWORD" -eq 2 ]; then
      mapfile -t COMPREPLY < <(compgen -W "$subs --help" -- "$cur")
      return
    fi
    sub=${COMP_WORDS[2]}
  fi
  # After "--" everything is an argument.
  local i
  for ((i = 2; i < COMP_CWORD; i++)); do
    [ "${COMP_WORDS[i]}" = -- ] && { mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return; }
  done
  # Options: every --name in the command's help; those shown with a FILE take a file name.
  local help
  help=$("$kit" $command $sub --help 2>/dev/null)
  if [[ $cur == -* ]]; then
    words=$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
    return
  fi
  if [[ $prev == --* ]] && grep -q -- "$prev [A-Z]" <<<"$help" &&
     ! grep -q -- "$prev [A-Z]*FILE\|$prev OTHER" <<<"$help"; then
    return  # a number follows
  fi
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -o filenames -F _zelvane_kit zelvane-kit
