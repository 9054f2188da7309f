#!/usr/bin/env bash
# CPU of the client's frame while the tray icon flashes for N seconds (default 60), against
# the same frame idle, on an Xvfb display with trayer as the notification area.
#   bench/tray_flash_cpu.sh <build folder> [seconds]
set -euo pipefail
BUILD=${1:?build folder}
SECONDS_PER_PHASE=${2:-60}
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 24 &
  host=$!
  trap "kill $host" EXIT
  "$0/bin/bench_tray_flash" "$0/bin" "$1" "$host"
' "$BUILD" "$SECONDS_PER_PHASE"
