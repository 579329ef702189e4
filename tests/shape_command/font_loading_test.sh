#!/usr/bin/env bash
# FreeType comes only with from-text: the kit is not linked with it, the commands that draw no
# text load none of it nor what it brings (libpng, Brotli), and from-text loads it and works.
set -euo pipefail
kit=$(realpath "$1")
assets=$2
fonts='libfreetype|libpng|libbrotli'
fail() { echo "FAIL: $*" >&2; exit 1; }
if ldd "$kit" | grep -Eq "$fonts"; then
  fail "zelvane-kit is linked with FreeType or what it brings: $(ldd "$kit" | grep -E "$fonts" | tr -s '\n\t' '  ')"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$assets"/*.frm "$assets"/01.bmp "$work"/
cd "$work"
loaded() { LD_DEBUG=files "$@" 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\) \[0\];  generating link map.*/\1/p'; }
for command in "trace --frames 1" "frame 3 out.png" "shape info 1.frm" "shape from-image --help"; do
  # shellcheck disable=SC2086 # a command and its arguments
  libraries=$(loaded "$kit" $command)
  [ -n "$libraries" ] || fail "$command: LD_DEBUG shows no libraries at all"
  if grep -Eq "$fonts" <<<"$libraries"; then
    fail "zelvane-kit $command loads: $(grep -E "$fonts" <<<"$libraries" | tr '\n' ' ')"
  fi
done
debug=$(LD_DEBUG=files "$kit" shape from-text Hallo hallo.frm 2>&1 >/dev/null)
grep -q 'file=libfreetype.so.6 \[0\];  dynamically loaded' <<<"$debug" ||
  fail "shape from-text did not load FreeType when it ran"
"$kit" shape info hallo.frm >/dev/null || fail "the shape from-text made is not one the show loads"
echo "FreeType loaded only by from-text"
