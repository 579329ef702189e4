#!/usr/bin/env bash
# zelvane-kit.1 holds every command and subcommand the kit lists and every row of its exit-code
# table; zelvane-saver.1 every option of the hack's --help; the pages render without a warning
# where man is installed.
set -euo pipefail
kit=$1 page=$2 showPage=$3 man=${4:-} saver=${5:-} saverPage=${6:-}
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
roff() { echo "${1//-/\\-}"; }
commands=$("$kit" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z-]*\) .*/\1/p' | grep -vx help)
[ -n "$commands" ] || fail "no commands in the kit's help"
for command in $commands; do
  grep -qxF ".SS $(roff "$command")" "$page" || fail "no section for $command"
done
for sub in $("$kit" shape --help | sed -n 's/^  \([a-z-]*\)  .*/\1/p'); do
  grep -qxF ".SS shape $(roff "$sub")" "$page" || fail "no section for shape $sub"
done
# Each exit code, then its meaning, as the help prints them.
while read -r code meaning; do
  grep -qxF ".B $(roff "$code")" "$page" || fail "no exit code $code"
  grep -qxF "$(roff "$meaning")" "$page" || fail "no meaning '$meaning' for exit code $code"
done < <("$kit" --help | sed -n '/^Exit status, the same/,$p' | tail -n +2)
pages=("$page" "$showPage")
if [ -n "$saver" ]; then
  pages+=("$saverPage")
  options=$("$saver" --help | grep -o '^  --[a-z-]*' | tr -d ' ')
  [ "$(wc -l <<<"$options")" -ge 9 ] || fail "only $(wc -l <<<"$options") options in the hack's help"
  for option in $options; do
    entry=$(roff "$option" | sed 's/\\/\\\\/g')
    grep -qE "^\.BI? $entry( |\$)" "$saverPage" || fail "no entry for $option in $saverPage"
  done
fi
if [ -n "$man" ]; then
  for p in "${pages[@]}"; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 "$man" --warnings -E UTF-8 -l -Tutf8 -Z "$p" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$p: $warnings"
  done
fi
exit $failed
