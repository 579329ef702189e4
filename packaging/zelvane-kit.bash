# bash completion for zelvane-kit. The commands come from the kit's help, the options and the
# words they take from its tables ('zelvane-kit help --options'), so they are always the
# installed kit's.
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
  # Each option a line: command, option, value, help, by tabs.
  local table
  table=$("$kit" help --options 2>/dev/null)
  # shape's subcommands: the second words of its rows.
  local subs="" sub=""
  if [ "$command" = shape ] || { [ "$command" = help ] && [ "${COMP_WORDS[2]:-}" = shape ]; }; then
    subs=$(awk -F '\t' '$1 ~ /^shape / { split($1, w, " "); print w[2] }' <<<"$table" | sort -u)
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
  local rows
  rows=$(awk -F '\t' -v name="$command${sub:+ $sub}" '$1 == name' <<<"$table")
  if [[ $cur == -* ]]; then
    words=$(cut -f 2 <<<"$rows" | grep -- '^--' | sort -u)
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
    return
  fi
  # After an option with a value: its words when it names them, a folder for DIR, a file for a
  # FILE, nothing for a number.
  local value choices
  value=$(awk -F '\t' -v option="$prev" '$2 == option { print $3; exit }' <<<"$rows")
  choices=$(awk -F '\t' -v option="$prev" '$2 == option { print $5; exit }' <<<"$rows")
  if [ -n "$choices" ]; then
    mapfile -t COMPREPLY < <(compgen -W "$choices" -- "$cur")
    return
  fi
  case $value in
    "") ;;
    DIR) mapfile -t COMPREPLY < <(compgen -d -- "$cur"); return ;;
    *FILE | *.frm) mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
    *) return ;;  # a number follows
  esac
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -o filenames -F _zelvane_kit zelvane-kit
