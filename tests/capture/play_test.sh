#!/usr/bin/env bash
# zelvane-kit play under a display of its own: a fast run reaches the closing picture and ends by
# itself; Space pauses, the right arrow steps one frame, Escape quits. Frames are read from the
# window title. SDL2 is loaded only by play, as its window opens.
set -euo pipefail
kit=$1
assets=$2

"$kit" play --help | head -n1 | grep -q '^Usage: zelvane-kit play' || { echo "FAIL: play --help" >&2; exit 1; }
for bad in "--fps -1" "--fps 1001" "--scale 0" "--window"; do
  set +e
  # shellcheck disable=SC2086 # an option and its value, two words
  "$kit" play $bad 2>/dev/null
  code=$?
  set -e
  [ $code = 2 ] || { echo "FAIL: play $bad gave $code, not 2" >&2; exit 1; }
done

work=$(mktemp -d)
cp "$assets"/*.frm "$assets"/01.bmp "$work"/
cd "$work"
# SDL2 comes only with a window: the kit is not linked with it, and a command that opens none
# loads none of it, nor what SDL brings (X11, Wayland, sound, the session bus).
windowing='libSDL2|libX11|libxcb|libwayland|libpulse|libasound|libdbus|libsystemd'
if ldd "$kit" | grep -Eq "$windowing"; then
  echo "FAIL: zelvane-kit is linked with SDL2 or what it brings:" >&2
  ldd "$kit" | grep -E "$windowing" >&2
  exit 1
fi
loaded=$(LD_DEBUG=files "$kit" trace 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\) \[0\];  generating link map.*/\1/p')
if grep -Eq "$windowing" <<<"$loaded"; then
  echo "FAIL: zelvane-kit trace loads: $(tr '\n' ' ' <<<"$loaded")" >&2
  exit 1
fi
# No display: one line saying so and exit 3, also when SDL would fall back to a driver that
# shows nothing.
for driver in "" offscreen dummy; do
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY ${driver:+SDL_VIDEODRIVER=$driver} "$kit" play --fps 0 >out.txt 2>err.txt
  code=$?
  set -e
  [ $code = 3 ] || { echo "FAIL: play without a display ('$driver') gave $code, not 3" >&2; exit 1; }
  grep -q '^zelvane-kit play: cannot open a window' err.txt && [ "$(wc -l <err.txt)" = 1 ] ||
    { echo "FAIL: play without a display ('$driver') said:" >&2; cat err.txt >&2; exit 1; }
done
xvfb=
player=
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# :93 is ours; when another run of this test holds it, the next free one of :193, :293, ...
# -noreset: a server whose last client left resets itself, and a client connecting meanwhile (the
# next program of this script) is refused, which a loaded machine makes likely.
for number in 93 193 293 393 493 593; do
  display=:$number
  Xvfb $display -screen 0 1280x1024x24 -nolisten tcp -noreset >xvfb.log 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    kill -0 "$xvfb" 2>/dev/null || break
    [ "$(tr -d ' \n' 2>/dev/null </tmp/.X$number-lock)" = "$xvfb" ] && DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  kill -0 "$xvfb" 2>/dev/null && break
  wait "$xvfb" 2>/dev/null || true
  xvfb=
done
[ -n "$xvfb" ] || { echo "FAIL: no Xvfb could start" >&2; cat xvfb.log >&2; exit 1; }
export DISPLAY=$display SDL_VIDEODRIVER=x11
xdpyinfo >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits for the player's window and prints its id: the window of this player, not one of the
# last that the server may not have destroyed yet.
window() {
  for _ in $(seq 100); do
    id=$(xdotool search --all --pid "$player" --name '^Zelvane' 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return; }
    kill -0 "$player" 2>/dev/null || fail "the player ended before its window showed"
    sleep 0.1
  done
  fail "no window"
}
title() { xdotool getwindowname "$1"; }
frame_of() { sed -n 's/^Zelvane - frame \([0-9]*\)\/1930.*/\1/p' <<<"$1"; }

# 1. As fast as it goes: the title reaches the closing frame, then the program ends with 0.
# It loads SDL2 as its window opens.
LD_DEBUG=files LD_DEBUG_OUTPUT=$work/loaded "$kit" play --fps 0 &
player=$!
id=$(window)
seen=0
# Polled until the player ends, however slow the machine; the closing picture stays 1.5 s.
while :; do
  kill -0 "$player" 2>/dev/null || break
  t=$(title "$id" 2>/dev/null || true)
  [ "$(frame_of "$t")" = 1930 ] && seen=1
  sleep 0.05
done
wait "$player" || fail "fast run exit status $?"
player=
[ $seen = 1 ] || fail "the closing frame never showed in the title"
grep -q 'file=libSDL2-2.0.so.0 \[0\];  dynamically loaded' "$work"/loaded.* ||
  fail "play did not load SDL2 on opening its window"

# A display, but SDL told to use a driver that shows nothing: refused as well.
set +e
SDL_VIDEODRIVER=offscreen "$kit" play --fps 0 >out.txt 2>err.txt
code=$?
set -e
[ $code = 3 ] && grep -q "cannot open a window: no display here (SDL's video driver is 'offscreen')" err.txt ||
  fail "play on the offscreen driver gave $code: $(cat err.txt)"

# 2. Too large for the 1280 x 1024 screen: the largest whole scale that fits, and a line saying so.
"$kit" play --fps 30 --scale 3 2>scale.txt &
player=$!
id=$(window)
# Once a frame is in the title, the window has been given its size.
for _ in $(seq 400); do
  [ -n "$(frame_of "$(title "$id" 2>/dev/null || true)")" ] && break
  sleep 0.05
done
geometry=$(xdotool getwindowgeometry "$id" | sed -n 's/^ *Geometry: //p')
xdotool key --window "$id" Escape 2>/dev/null || true
kill "$player" 2>/dev/null || true
wait "$player" 2>/dev/null || true
player=
[ "$geometry" = 1024x790 ] || fail "--scale 3 on 1280x1024 gave a window of $geometry"
grep -q -- '--scale 3 makes the window larger than the screen.*playing at --scale 1' scale.txt ||
  fail "--scale 3 did not say it plays smaller: $(cat scale.txt)"

# 3. Paused, the frame stays; each right arrow adds one; Space resumes; Escape quits with 0.
# Each key's effect is awaited (up to 20 s), not assumed after a fixed pause: a loaded machine
# may take its time.
await() {  # await DESCRIPTION TEST...: until the test holds for the window's title in $t
  local what=$1
  shift
  for _ in $(seq 400); do
    t=$(title "$id" 2>/dev/null || true)
    "$@" && return
    # A window gone from under its id: the player's window as it is now, if it has one.
    [ -n "$t" ] || id=$(xdotool search --all --pid "$player" --name '^Zelvane' 2>/dev/null | head -n1 || true)
    sleep 0.05
  done
  if kill -0 "$player" 2>/dev/null; then
    fail "$what: '$t' (the player runs; its windows: $(xdotool search --pid "$player" 2>/dev/null | tr '\n' ' '))"
  fi
  set +e
  wait "$player"
  code=$?
  set -e
  player=
  fail "$what: '$t' (the player ended with $code)"
}
is_paused() { [[ $t == *paused ]]; }
at_frame() { is_paused && [ "$(frame_of "$t")" = "$1" ]; }
running_past() { [[ $t != *paused ]] && (( $(frame_of "$t") > $1 )); }
"$kit" play --fps 30 --scale 1 &
player=$!
id=$(window)
# Keys go where the focus is: to the player's window once it shows and has it (the server keeps
# the focus of the last player's window, gone now, so none has it until then).
for _ in $(seq 200); do
  if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
    timeout 5 xdotool windowfocus "$id" 2>/dev/null || true
    [ "$(xdotool getwindowfocus 2>/dev/null || true)" = "$id" ] && break
  fi
  sleep 0.1
done
[ "$(xdotool getwindowfocus 2>/dev/null || true)" = "$id" ] || fail "the player's window never took the focus"
sleep 0.3
xdotool key space
await "not paused" is_paused
paused=$(frame_of "$t")
sleep 0.5
[ "$(frame_of "$(title "$id")")" = "$paused" ] || fail "frame moved while paused"
xdotool key Right
await "Right did not step one frame" at_frame $((paused + 1))
xdotool key Right Right
await "two more steps did not add two" at_frame $((paused + 3))
xdotool key space
await "Space did not resume, or frames do not advance" running_past $((paused + 3))
xdotool key Escape
wait "$player" || fail "Escape gave exit status $?"
player=
echo "play: closing picture reached, pause, steps, resume and quit work"
