# shellcheck shell=bash
# Sourced by the Wine tests. start_xvfb N: an Xvfb of our own on :N, or on :N+100, :N+200, ...
# while another holds the number (another run of these tests on the machine); sets display,
# DISPLAY and xvfb_pid. -noreset: a client connecting as the server resets would be refused.
start_xvfb() {
  local number
  for number in "$1" $(($1 + 100)) $(($1 + 200)) $(($1 + 300)) $(($1 + 400)); do
    Xvfb ":$number" -screen 0 1280x1024x24 -br -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      # Ours only if the lock names our process.
      if [ "$(tr -d ' \n' 2>/dev/null </tmp/.X"$number"-lock)" = "$xvfb_pid" ] &&
        xdpyinfo -display ":$number" >/dev/null 2>&1; then
        display=:$number
        export DISPLAY=$display
        return 0
      fi
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  done
  echo "FAIL: no Xvfb could start on :$1 or the numbers after it" >&2
  exit 1
}
