#!/usr/bin/env bash
# The Windows programs' hardening, read from what ships and what was linked:
#   tests/packaging/pe_hardening.sh BUILD_WINDOWS_DIR
# Every program in the zip's folder (BUILD_WINDOWS_DIR/package/zelvane-VERSION-windows-CPU/,
# *.exe and *.scr) loads at a random address (DYNAMIC_BASE with its relocations kept;
# HIGH_ENTROPY_VA on x64), keeps data from running (NX_COMPAT), is TERMINAL_SERVICE_AWARE, and on
# x86 has NO_SEH (no handler table to abuse); its header's time is the release's (BUILD_WINDOWS_DIR/source-date-epoch, which
# scripts/windows writes), not the time of the build. The same program as linked
# (BUILD_WINDOWS_DIR/NAME.exe, with symbols) has the stack protector's check, and FORTIFY's
# checked functions where the compiler could use them. Each program's version resource gives the
# project's version.
set -euo pipefail
build=$1
version=$("$(dirname "$0")/../../scripts/version")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

mapfile -t programs < <(find "$build/package/zelvane-$version-windows-"*/ -maxdepth 1 \( -name '*.exe' -o -name '*.scr' \) | sort)
[ ${#programs[@]} -gt 0 ] || fail "no programs in $build/package/zelvane-$version-windows-*/"
epoch=$(cat "$build/source-date-epoch")
release_time=$(TZ=UTC date -d "@$epoch" '+%a %b %e %H:%M:%S %Y')
for program in "${programs[@]}"; do
  headers=$(TZ=UTC x86_64-w64-mingw32-objdump -p "$program")
  name=$(basename "$program")
  wanted=(DYNAMIC_BASE NX_COMPAT TERMINAL_SERVICE_AWARE)
  case $(awk '/^Magic/ { print $2 }' <<<"$headers") in
    020b) wanted+=(HIGH_ENTROPY_VA) prefix=x86_64-w64-mingw32 ;;
    010b) wanted+=(NO_SEH) prefix=i686-w64-mingw32 ;;
    *) fail "$name: not a PE32 or PE32+ image"; continue ;;
  esac
  missing=()
  for flag in "${wanted[@]}"; do
    grep -qE "^[[:space:]]+$flag\$" <<<"$headers" || missing+=("$flag")
  done
  # Without relocations the loader cannot move the image, whatever DYNAMIC_BASE says.
  x86_64-w64-mingw32-objdump -h "$program" | grep -q ' \.reloc ' || missing+=(.reloc)
  [ ${#missing[@]} -eq 0 ] && pass "$name: ${wanted[*]}, .reloc" || fail "$name lacks ${missing[*]}"
  stamp=$(sed -n 's/^Time\/Date[[:space:]]*//p' <<<"$headers")
  [ "$stamp" = "$release_time" ] && pass "$name: the header's time is the release's, $stamp" \
    || fail "$name: the header's time is $stamp, not the release's $release_time"

  # The resource's strings are UTF-16: each name, then its value.
  resource=$(strings -el "$program")
  for field in FileVersion ProductVersion; do
    value=$(grep -A1 -x "$field" <<<"$resource" | sed -n 2p || true)
    [ "$value" = "$version" ] && pass "$name: $field $value" || fail "$name: $field '$value', not $version"
  done

  linked=$build/$name
  if [ -f "$linked" ]; then
    symbols=$("$prefix-nm" "$linked")
    grep -qE ' T _?__stack_chk_fail$' <<<"$symbols" && pass "$name: stack protector" \
      || fail "$name: no stack protector (__stack_chk_fail not linked)"
    checked=$(grep -oE ' T _?__[a-z]+_chk$' <<<"$symbols" | sed 's/.* T _*//' | tr '\n' ' ' || true)
    echo "   $name: FORTIFY's checked functions: ${checked:-none the compiler needed}"
  else
    fail "$name: no linked program $linked to read the symbols of"
  fi
done
echo "$failures failure(s)"
[ "$failures" -eq 0 ]
