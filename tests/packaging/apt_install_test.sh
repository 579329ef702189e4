#!/usr/bin/env bash
# scripts/apt-install against stand-ins for dpkg-query, apt-get and sudo: nothing said or run
# when every package is there; one line naming what is missing, apt's chatter hidden, the lock's
# wait asked for; apt's output and exit 1 when it fails.
#   tests/packaging/apt_install_test.sh SCRIPTS_DIR
set -euo pipefail
scripts=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# Installed: the names in $work/installed, one a line.
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
grep -qx "${!#}" "$FAKE_DIR/installed" && echo "install ok installed" || exit 1
FAKE
# Every call's arguments go to $work/calls; "install" fails while $work/fail exists.
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >>"$FAKE_DIR/calls"
echo "Get:1 http://deb.example bookworm InRelease [151 kB]"
if [[ " $* " == *" install "* ]] && [ -e "$FAKE_DIR/fail" ]; then
  echo "E: Unable to locate package ${!#}"
  exit 100
fi
FAKE
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*
export FAKE_DIR=$work PATH="$work/bin:$PATH"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

run() {  # run ARGS...: output and exit code of scripts/apt-install into $out and $code
  code=0
  out=$("$scripts/apt-install" "$@" 2>&1) || code=$?
}

printf 'cmake\nmake\n' >"$work/installed"
: >"$work/calls"
run --for "a test" cmake make
[ "$code" = 0 ] && [ -z "$out" ] && [ ! -s "$work/calls" ] ||
  fail "all installed: exit $code, said '$out', apt-get called with '$(cat "$work/calls")'"

run --for "a test" cmake g++ zlib1g-dev
[ "$code" = 0 ] && [ "$out" = "scripts/apt-install: installing 2 Debian packages (a test): g++ zlib1g-dev" ] ||
  fail "two missing: exit $code, said '$out'"
grep -q -- "-o DPkg::Lock::Timeout=900 .*update" "$work/calls" &&
  grep -q -- "-o DPkg::Lock::Timeout=900 .*install --no-install-recommends g++ zlib1g-dev$" "$work/calls" ||
  fail "apt-get was called with: $(cat "$work/calls")"

touch "$work/fail"
run nosuch
[ "$code" = 1 ] && grep -q "E: Unable to locate package nosuch" <<<"$out" &&
  [ "$(tail -1 <<<"$out")" = "scripts/apt-install: installing nosuch failed (apt-get's output above)" ] ||
  fail "a failing install: exit $code, said '$out'"

run --bogus
[ "$code" = 2 ] || fail "an unknown option: exit $code"

[ "$failures" = 0 ] && echo "apt-install: quiet when all is there, one line when it installs, apt's output when it fails"
[ "$failures" = 0 ]
