# shellcheck shell=bash
# Sourced by the tests and CI steps that need a display of their own. start_xvfb N [SCREEN]: an
# Xvfb with SCREEN (default 1280x1024x24) on :N, or on :N+100, :N+200, ... while another holds the
# number (another run of the same tests on the machine); sets display, DISPLAY and xvfb_pid, and
# adds the server to xvfb_pids, which stop_xvfb ends. -noreset: a client connecting as the server
# resets would be refused.
xvfb_pids=()
start_xvfb() {
  local number screen=${2:-1280x1024x24}
  for number in "$1" $(($1 + 100)) $(($1 + 200)) $(($1 + 300)) $(($1 + 400)); do
    Xvfb ":$number" -screen 0 "$screen" -br -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      # Ours only if the lock names our process.
      if [ "$(tr -d ' \n' 2>/dev/null </tmp/.X"$number"-lock)" = "$xvfb_pid" ] &&
        xdpyinfo -display ":$number" >/dev/null 2>&1; then
        display=:$number
        export DISPLAY=$display
        xvfb_pids+=("$xvfb_pid")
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
stop_xvfb() {
  local server
  for server in "${xvfb_pids[@]}"; do
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  done
  xvfb_pids=()
}
