#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs the client against the local web
# service: the service on loopback, a demo program folder with the demo account saved for
# auto-login, MERIDEX started there. The service ends when the client ends.
#
# Without a display the client runs under Xvfb for a minute; then a screenshot of the
# logged-in client is saved and its path printed with the alerts that fired.
#
#   scripts/run.sh             the client (headless when DISPLAY is unset)
#   scripts/run.sh --headless  the minute under Xvfb even with a display
#   scripts/run.sh --replay    the alert engine without windows over a sample trading day
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
MODE=auto
case "${1:-}" in
--headless) MODE=headless ;;
--replay) MODE=replay ;;
"") ;;
*)
    echo "usage: $0 [--headless | --replay]" >&2
    exit 2
    ;;
esac
[ -z "${DISPLAY:-}" ] && [ "$MODE" = auto ] && MODE=headless
[ "$MODE" = auto ] && MODE=window

BUILD=${MERIDEX_RELEASE_BUILD:-build/release}
if [ -n "${MERIDEX_BIN:-}" ]; then
    # Programs of an existing build (its bin/ folder); nothing is installed or built.
    BIN=$(cd "$MERIDEX_BIN" && pwd)
    BUILD=$(dirname "$BIN")
else
    ./scripts/install-deps.sh
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DMERIDEX_BUILD_TESTS=OFF -DMERIDEX_BUILD_BENCH=OFF >/dev/null
    cmake --build "$BUILD" -j"$(nproc)"
    BIN=$ROOT/$BUILD/bin
fi

if [ "$MODE" = replay ]; then
    exec "$BIN/meridex-replay" --stats tools/replay/sample tools/replay/sample/day.txt
fi

DEMO=${MERIDEX_DEMO_DIR:-$BUILD/demo}
case "$DEMO" in /*) ;; *) DEMO=$ROOT/$DEMO ;; esac
RUNTIME=$(mktemp -d "${TMPDIR:-/tmp}/meridex-run-XXXXXX")
SERVICE_PID=
XVFB_PID=
cleanup() {
    [ -n "$SERVICE_PID" ] && kill "$SERVICE_PID" 2>/dev/null && wait "$SERVICE_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    rm -rf "$RUNTIME"
}
trap cleanup EXIT

# The service on loopback, on a free port, trading hours of the latest trading day on its clock
# (the Friday before at the weekend) so quotes move; 600000 of the demo watch list runs to its
# limit after half a minute, so an alert fires.
cat >"$RUNTIME/scenario.txt" <<'EOF'
+30 600000 - 10.00 - -
EOF
mkdir -p "$DEMO/service-data"
# The market must be open on that clock (the page hands the client only live quotes).
"$BIN/meridex-service" --port 0 --data "$DEMO/service-data" --clock "trading 10:30" \
    --scenario "$RUNTIME/scenario.txt" >"$RUNTIME/service.out" 2>"$DEMO/service.log" &
SERVICE_PID=$!
for _ in $(seq 1 300); do
    grep -q 'listening on' "$RUNTIME/service.out" 2>/dev/null && break
    kill -0 "$SERVICE_PID" 2>/dev/null || { echo "meridex-service did not start; see $DEMO/service.log" >&2; exit 1; }
    sleep 0.1
done
BASE=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$RUNTIME/service.out" | head -n1)
[ -n "$BASE" ] || { echo "meridex-service did not start; see $DEMO/service.log" >&2; exit 1; }

# The demo program folder: programs, skin with the sounds, settings, stock database.
mkdir -p "$DEMO/Set"
cp -f "$BIN/MERIDEX" "$BIN/Update" "$DEMO/"
rm -rf "$DEMO/skin"
cp -r "$ROOT/skin" "$DEMO/skin"
# Private from the first byte: the saved password goes into this file below.
rm -f "$DEMO/Set/Set.ini"
VERSION=$("$BIN/MERIDEX" --version | sed -n 's/^MERIDEX //p')
(umask 077 && sed "s/@MERIDEX_VERSION@/$VERSION/" "$ROOT/install/Set/Set.ini" >"$DEMO/Set/Set.ini")
[ -f "$DEMO/service-data/meridex.db" ] && cp -f "$DEMO/service-data/meridex.db" "$DEMO/meridex.db"
# The settings: the service's address and the demo account saved for auto-login. The saved
# password is each byte complemented: "meridex" is 92 9A 8D 96 9B 9A 87.
python3 - "$DEMO/Set/Set.ini" "$BASE" <<'EOF'
import re, sys
path, base = sys.argv[1], sys.argv[2]
text = open(path, 'rb').read().decode('gb18030')
text = re.sub(r'(?m)^(home|page|main)=.*$', lambda m: m.group(1) + '=' + base, text)
text = re.sub(r'(?m)^\[update\][^\[]*', '', text)
password = bytes(255 - b for b in 'meridex'.encode('gb18030'))
data = (text.rstrip('\n') + '\n[update]\nnum=1\n[user]\nn=demo\nauto=1\nrember=1\n').encode('gb18030')
data += b'p=' + password + b'\n'
open(path, 'wb').write(data)
EOF

export QTWEBENGINE_DISABLE_SANDBOX=${QTWEBENGINE_DISABLE_SANDBOX:-1}
export QTWEBENGINE_CHROMIUM_FLAGS=${QTWEBENGINE_CHROMIUM_FLAGS:-"--disable-gpu --no-sandbox"}
echo "service: $BASE   program folder: $DEMO"

if [ "$MODE" = window ]; then
    "$DEMO/MERIDEX"
    exit 0
fi

# Headless: a virtual display for a minute; alerts open their pop-up at once (nobody is there
# to click a tray icon) and are logged.
ALERTS=$DEMO/alerts.txt
: >"$ALERTS"
python3 - "$DEMO/Set/Set.ini" <<'EOF'
import re, sys
path = sys.argv[1]
# Bytes: the saved password is no text in any code page.
data = open(path, 'rb').read()
# The installed file carries the switches already: change them where they stand.
for key in (b'bIconCheck', b'bSoundCheck'):
    data, found = re.subn(rb'(?m)^' + key + rb'=.*$', key + b'=0', data)
    if not found:
        data = data.rstrip(b'\n') + b'\n[WarnSet]\n' + key + b'=0\n'
open(path, 'wb').write(data)
EOF
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$RUNTIME/display" 2>/dev/null &
XVFB_PID=$!
for _ in $(seq 1 100); do
    [ -s "$RUNTIME/display" ] && break
    sleep 0.1
done
export DISPLAY=:$(cat "$RUNTIME/display")
SECONDS_TO_RUN=${MERIDEX_RUN_SECONDS:-60}
MERIDEX_ALERT_LOG=$ALERTS QT_QPA_PLATFORM=xcb "$DEMO/MERIDEX" >"$DEMO/client.log" 2>&1 &
CLIENT_PID=$!
sleep "$SECONDS_TO_RUN" || true
SHOT=$DEMO/screenshot.png
import -window root "$SHOT" 2>/dev/null || true
kill "$CLIENT_PID" 2>/dev/null || true
wait "$CLIENT_PID" 2>/dev/null || true
echo "screenshot: $SHOT"
echo "alerts that fired:"
if [ -s "$ALERTS" ]; then sed 's/^/  /' "$ALERTS"; else echo "  none"; fi
