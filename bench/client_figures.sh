#!/usr/bin/env bash
# Whole-client figures against their baselines, measured in one run under Xvfb:
#  - start-up: the client's process start to its first window (the login dialog), and to the
#    logged-in panel with its three pages loaded by auto-login (the watch list read);
#  - memory: total PSS of the client and every process it started, 10 s after the pages have
#    loaded, against bench_bare_panels showing the same three pages with Qt's defaults;
#  - idle CPU over 60 s, logged in, against the bare program over the same time (the median of
#    the first three runs of each).
# Each program is measured while the other is not running: the libraries both map would
# otherwise be shared out between them and each one's PSS would come out smaller.
# Usage: bench/client_figures.sh <build>/bin [runs]   (a Release build with the bench targets)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$(cd "${1:?usage: $0 <build>/bin [runs]}" && pwd)
RUNS=${2:-5}
export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --no-sandbox"
WORK=$(mktemp -d /tmp/meridex-figures-XXXXXX)
TICK=$(getconf CLK_TCK)
XVFB_PID=
cleanup() {
    pkill -f "$WORK/" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
# -noreset: between two runs no client is connected, and a server that resets then refuses
# the next run's first connection.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>/dev/null &
XVFB_PID=$!
for _ in $(seq 1 200); do
    [ -s "$WORK/display" ] && break
    sleep 0.1
done
export DISPLAY=:$(cat "$WORK/display")

now_ms() { date +%s%3N; }
descendants() { # the process and all its descendants
    local p=$1
    echo "$p"
    for c in $(pgrep -P "$p" 2>/dev/null); do descendants "$c"; done
}
pss_kib() {
    local total=0
    for p in $(descendants "$1"); do
        v=$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)
        total=$((total + ${v:-0}))
    done
    echo "$total"
}
cpu_ticks() {
    local total=0
    for p in $(descendants "$1"); do
        v=$(awk '{print $14 + $15}' "/proc/$p/stat" 2>/dev/null || echo 0)
        total=$((total + ${v:-0}))
    done
    echo "$total"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

client_run() { # $1: run number; prints "startup_ms loggedin_ms pss_kib" and leaves pid in $WORK/pid
    local demo=$WORK/demo$1
    MERIDEX_BIN=$BIN MERIDEX_DEMO_DIR=$demo ./scripts/run.sh >"$WORK/run$1.log" 2>&1 &
    local pid=
    for _ in $(seq 1 1500); do
        pid=$(pgrep -f "^$demo/MERIDEX" | head -n1 || true)
        [ -n "$pid" ] && break
        sleep 0.02
    done
    local start_ms=$(( $(date +%s%3N) - ( $(awk '{print int($1 * 1000)}' /proc/uptime) - $(awk '{print $22}' "/proc/$pid/stat") * 1000 / TICK ) ))
    local shown=
    for _ in $(seq 1 1500); do
        xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && { shown=$(now_ms); break; }
        sleep 0.02
    done
    local loaded=
    for _ in $(seq 1 3000); do
        if grep -q 'stockmy.php' "$demo/service.log" 2>/dev/null && grep -q 'stocktop.php' "$demo/service.log" &&
            grep -q 'stocksingle.php' "$demo/service.log" && grep -q '/api/action/read' "$demo/service.log"; then
            loaded=$(now_ms)
            break
        fi
        sleep 0.02
    done
    sleep 10
    echo "$((shown - start_ms)) $((loaded - start_ms)) $(pss_kib "$pid")"
    echo "$pid" >"$WORK/pid"
}

bare_run() { # prints pss_kib and leaves pid in $WORK/pid; needs a running service at $1
    local base=$1
    "$BIN/bench_bare_panels" "$base/soft/2.10/htmls/stockmy.php" "$base/soft/2.10/htmls/stocktop.php" \
        "$base/soft/2.10/htmls/stocksingle.php" >/dev/null 2>&1 &
    local pid=$!
    sleep 12
    pss_kib "$pid"
    echo "$pid" >"$WORK/pid"
}

bare_service() { # starts a service of its own for the bare program and prints its address
    mkdir -p "$WORK/bare-data"
    "$BIN/meridex-service" --port 0 --data "$WORK/bare-data" --clock 10:30 >"$WORK/bare-service.out" 2>/dev/null &
    echo "$!" >"$WORK/bare-service.pid"
    for _ in $(seq 1 300); do
        grep -q 'listening on' "$WORK/bare-service.out" 2>/dev/null && break
        sleep 0.1
    done
    sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$WORK/bare-service.out" | head -n1
}

stop() { # ends a process and waits for it
    kill "$1" 2>/dev/null || true
    for _ in $(seq 1 250); do kill -0 "$1" 2>/dev/null || break; sleep 0.02; done
}

idle_cpu() { # per cent of one core over 60 s
    local a b
    a=$(cpu_ticks "$1")
    sleep 60
    b=$(cpu_ticks "$1")
    awk -v d=$((b - a)) -v t="$TICK" 'BEGIN {printf "%.2f", d / t / 60 * 100}'
}

: >"$WORK/client" ; : >"$WORK/bare" ; : >"$WORK/client-idle" ; : >"$WORK/bare-idle"
for r in $(seq 1 "$RUNS"); do
    client_run "$r" >>"$WORK/client"
    pid=$(cat "$WORK/pid")
    if [ "$r" -le 3 ]; then idle_cpu "$pid" >>"$WORK/client-idle"; echo >>"$WORK/client-idle"; fi
    stop "$pid"
    sleep 1
done
base=$(bare_service)
for r in $(seq 1 "$RUNS"); do
    bare_run "$base" >>"$WORK/bare"
    bpid=$(cat "$WORK/pid")
    if [ "$r" -le 3 ]; then idle_cpu "$bpid" >>"$WORK/bare-idle"; echo >>"$WORK/bare-idle"; fi
    stop "$bpid"
    sleep 1
done
stop "$(cat "$WORK/bare-service.pid")"
cat "$WORK/client" | sed 's/^/client run: shown_ms loggedin_ms pss_kib = /'
cat "$WORK/bare" | sed 's/^/bare run: pss_kib = /'
c_pss=$(awk '{print $3}' "$WORK/client" | median)
b_pss=$(median <"$WORK/bare")
echo "start-up to the login dialog: median $(awk '{print $1}' "$WORK/client" | median) ms"
echo "start-up to the logged-in panel with three pages: median $(awk '{print $2}' "$WORK/client" | median) ms"
awk -v c="$c_pss" -v b="$b_pss" 'BEGIN {printf "memory: client %.1f MiB, bare three pages %.1f MiB, ratio %.2f\n", c / 1024, b / 1024, c / b}'
echo "idle CPU over 60 s (runs: client $(tr '\n' ' ' <"$WORK/client-idle"); bare $(tr '\n' ' ' <"$WORK/bare-idle"))"
echo "idle CPU over 60 s: client $(median <"$WORK/client-idle") %, bare three pages $(median <"$WORK/bare-idle") % of one core"
