# Sourced by the tests that run a build of the kit against the native one (tests/windows/wine-tests,
# tests/architectures/kit-tests): sample folders spoilt one way each, so the show fails. Each case
# is a name and a command run in a copy of the sample folder; $assets is the sample files' folder.
# shellcheck shell=bash disable=SC2034 # read by the scripts that source it
spoilt_folders=(
  "missing quorl.frm|rm quorl.frm"
  "missing kreis.frm, read at the first turn|rm kreis.frm"
  "missing 01.bmp|rm 01.bmp"
  "odd byte count in c64.frm|head -c 777 $assets/c64.frm > c64.frm"
  "01.bmp cut short in its rows|head -c 1100 $assets/01.bmp > 01.bmp"
  "a folder named 1.frm|rm 1.frm && mkdir 1.frm"
)
