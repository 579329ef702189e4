#!/usr/bin/env bash
# The kit's bash completion, as bash calls it, against the kit it completes for: commands,
# shape's subcommands, each command's options, the words an option takes, and nothing after an
# option that takes a number.
set -euo pipefail
kit=$1
completion=$2
PATH="$(cd "$(dirname "$kit")" && pwd):$PATH"
export PATH
# shellcheck source=/dev/null
source "$completion"
failed=0
check() {
  local expected=$1
  shift
  COMP_WORDS=(zelvane-kit "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _zelvane_kit
  local got="${COMPREPLY[*]}"
  if [ "$got" != "$expected" ]; then
    echo "FAIL: zelvane-kit $* -> '$got', not '$expected'" >&2
    failed=1
  fi
}
check "render record" re
check "--help --version" --
check "shape" help sh
check "from-image from-text" help shape fr
check "from-image from-text" shape fr
check "--mosaic" frame 383 x.png --m
check "--scale" frame 383 x.png --s
check "--fit --fps --from" record out.mp4 --f
check "--font" shape from-text Hallo out.frm --fo
check "--max-pixels" shape from-image x.png y.frm --ma
check "" record out.mp4 --fps ""
check "" play --scale ""
check "--dir" trace --d
# After an option of a few words: those words.
check "window show" play --view ""
check "whole sharp" play --scaling ""
check "sharp" play --fps 30 --scaling sh
check "show" frame 383 x.png --view s
check "window show" record out.mp4 --view ""
# After -C or --dir only folders; after --font any file.
cd "$(mktemp -d)"
mkdir show-folder
touch show-file font.ttf
check "show-folder" trace -C sh
check "show-folder" frame 1 x.png --dir sh
check "font.ttf" shape from-text Hallo out.frm --font fo
rm -r "$PWD"
exit $failed
