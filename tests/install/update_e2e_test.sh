#!/usr/bin/env bash
# The whole update as a user meets it. This build's release is installed into a scratch
# HOME; the next release (the same tree, its client and updater linked with the next version)
# is made into a packet and served by the installed service from a folder of releases. The
# installed client, started by the meridex command (which starts the service), announces the
# update; OK hands over to Update, which installs the packet and starts the new client. The
# user's Set/ stays as it was. Then a packet cut short, one with a wrong checksum and one
# whose install fails half-way each leave the installed version working.
. "$(dirname "$0")/release_lib.sh"
: "${MERIDEX_NEXT_VERSION:?}" "${MERIDEX_NEXT_DIR:?}"
NEXT=$MERIDEX_NEXT_VERSION
if [ -z "${DISPLAY:-}" ]; then
    echo "skipped: needs an X display (run under xvfb-run)"
    exit 0
fi

release=$(make_release "$SCRATCH/unpacked") || { echo "cannot lay out the release" >&2; exit 1; }
next=$SCRATCH/next/MERIDEX-$NEXT-linux-$MERIDEX_ARCH
mkdir -p "$SCRATCH/next" && cp -a "$release" "$next" &&
    cp -f "$MERIDEX_NEXT_DIR/MERIDEX" "$MERIDEX_NEXT_DIR/Update" "$next/" || exit 1
releases=$SCRATCH/releases
packet_name=MERIDEX-$NEXT-linux-$MERIDEX_ARCH-update.sh
mkdir -p "$releases"
sh "$MERIDEX_SOURCE_DIR/install/release/make-packet.sh" "$next" "$NEXT" "$SCRATCH/good.sh" || exit 1

home=$(new_home)
prog=$home/.local/share/meridex
in_home "$home" sh "$release/install.sh" >"$SCRATCH/install.log" 2>&1 || { cat "$SCRATCH/install.log" >&2; exit 1; }
user_env="env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME='$home' XDG_RUNTIME_DIR='$home/run' DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/meridex-test-bus"
# The programs run in a process namespace of their own where possible: the client's
# one-per-user check and the updater's search for a running client then see only this
# test's processes, and ending the namespace ends all of them.
isolated() { # command (in the background; its pid in $!)
    if can_mount; then
        unshare --pid --mount-proc --kill-child --propagation private bash -c "$1" &
    else
        bash -c "$1" &
    fi
}
end_isolated() { # pid
    # unshare's child, the namespace's first process, goes with it, and all it holds.
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    can_mount || end_processes_of "$prog/MERIDEX" "$prog/Update" "$prog/meridex-service"
}

# The service on a port of its own, serving the folder of releases; the client pointed at it.
port=$(free_port)
echo "MERIDEX_SERVICE_OPTIONS=--port $port --packets $releases" >"$home/.config/meridex/service.conf"
sed -i "s#^\(home\|page\|main\)=.*#\1=http://127.0.0.1:$port#" "$prog/Set/Set.ini"
# What the user keeps: a watch list, alert conditions, a saved login (the password is each
# byte complemented).
printf '[update]\r\nnum=1\r\n[user]\r\nn=demo\r\nrember=1\r\nauto=0\r\np=' >>"$prog/Set/Set.ini"
printf '\222\232\215\226\233\232\207\r\n' >>"$prog/Set/Set.ini"
printf '[SelfStock]\r\nnum=600000|000001|i000001\r\n' >"$prog/Set/SelfStock.ini"
printf '[浦发银行]\r\nbUpCheck=1\r\nfUp=5.00\r\n' >"$prog/Set/WarnSet.ini"
# The number in section Version of Set.ini.
installed_version() {
    tr -d '\r' <"$prog/Set/Set.ini" | awk '/^\[/ { inside = ($0 == "[Version]") } inside && /^num=/ { print substr($0, 5) }'
}
# Everything of Set/ but the version number (and Softname, which the client rewrites at
# every start); line ends as the INI component writes them.
user_settings() {
    tree_digest "$prog/Set" | grep -v -e '^\./Set\.ini ' -e '\.lock '
    tr -d '\r' <"$prog/Set/Set.ini" |
        awk '/^\[/ { inside = ($0 == "[Version]") } !(inside && /^(num|Softname)=/)'
}
kept=$(user_settings)
service_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

# Polls `condition` up to `seconds`; false when it never held.
wait_for() { # seconds condition...
    local seconds=$1
    shift
    for _ in $(seq 1 $((seconds * 5))); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}
# Presses Return in the visible window named $1 (a message box), once it is there.
answer_box() {
    local id
    for _ in $(seq 1 300); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        if [ -n "$id" ] && xdotool windowfocus --sync "$id" 2>/dev/null; then
            xdotool key Return && return 0
        fi
        sleep 0.2
    done
    return 1
}
client_running() { [ -n "$(pids_of "$prog/MERIDEX")" ]; }
client_gone() { ! client_running; }
updated() {
    [ "$("$prog/MERIDEX" --version 2>/dev/null)" = "MERIDEX $NEXT" ] &&
        [ "$(installed_version)" = "$NEXT" ] && client_running
}

# The update itself.
cp "$SCRATCH/good.sh" "$releases/$packet_name"
# The namespace's first process stays as long as the test needs the ones it holds, and
# collects the client as soon as it ends, as a session's init does.
isolated "$user_env '$home/.local/bin/meridex' >'$SCRATCH/client.log' 2>&1 & while :; do wait; sleep 0.2; done"
session=$!
CLEANUPS+=("end_isolated $session")
wait_for 60 service_answers || fail "the meridex command did not start the service"
answer_box MERIDEX || fail "no update prompt"
wait_for 240 updated || fail "not updated to $NEXT: $("$prog/MERIDEX" --version), $(installed_version)"
expect_eq "$("$prog/Update" --version)" "Update $NEXT" "updater after the update"
expect_eq "$(user_settings)" "$kept" "the user's Set/ after the update"
end_processes_of "$prog/MERIDEX"
wait_for 30 client_gone || fail "the client did not end"
service_answers || fail "the service ended with the client"

echo "----- the update: client, updater and packet output"
cat "$SCRATCH/client.log"
echo "----- the update: the service's requests"
grep -a -E 'lastversion|/soft/Update/' "$prog/service.log"

# Back to this version for the failures.
in_home "$home" sh "$release/install.sh" >"$SCRATCH/install.log" 2>&1 || fail "reinstall: $(cat "$SCRATCH/install.log")"
expect_eq "$("$prog/MERIDEX" --version)" "MERIDEX $VERSION" "reinstalled over $NEXT"
kept=$(user_settings)

# The damage is found before anything else, so these two need no programs in their payload:
# a small packet keeps their downloads short.
mkdir -p "$SCRATCH/small/MERIDEX-small" && cp "$release/install.sh" "$SCRATCH/small/MERIDEX-small/" &&
    head -c 200000 /dev/urandom >"$SCRATCH/small/MERIDEX-small/NEWS" &&
    sh "$MERIDEX_SOURCE_DIR/install/release/make-packet.sh" "$SCRATCH/small/MERIDEX-small" "$NEXT" "$SCRATCH/small.sh" || exit 1
size=$(wc -c <"$SCRATCH/small.sh")
head -c $((size - 1000)) "$SCRATCH/small.sh" >"$SCRATCH/cut.sh"
cp "$SCRATCH/small.sh" "$SCRATCH/flipped.sh"
printf 'X' | dd of="$SCRATCH/flipped.sh" bs=1 seek=$((size - 5000)) conv=notrunc 2>/dev/null
program_files() { # the program folder but what the service and the updater write as they run
    tree_digest "$prog" | grep -v -e '^\./service-data/' -e '^\./service\.log ' -e '^\./update/'
}
# Update run on its own (the prompt's hand-over was shown above) until its working folder
# has come and gone: the attempt is over.
failed_update() { # name [setup inside a mount namespace]
    local name=$1 setup=${2:-} before
    before=$(program_files)
    isolated "$setup $user_env '$prog/Update' RunAsAdmin >'$SCRATCH/$name.log' 2>&1"
    local updater=$!
    wait_for 60 test -d "$prog/update" || fail "$name: Update made no working folder"
    wait_for 120 test ! -d "$prog/update" || fail "$name: the attempt did not end"
    end_isolated "$updater"
    expect_eq "$("$prog/MERIDEX" --version)" "MERIDEX $VERSION" "$name: the installed client"
    expect_eq "$(user_settings)" "$kept" "$name: the user's Set/"
    expect_eq "$(installed_version)" "$VERSION" "$name: the installed version"
    [ "$(program_files)" = "$before" ] || fail "$name: the program folder changed"
    echo "----- $name"
    cat "$SCRATCH/$name.log"
}
cp "$SCRATCH/cut.sh" "$releases/$packet_name"
failed_update cut
cp "$SCRATCH/flipped.sh" "$releases/$packet_name"
failed_update flipped
if can_mount; then
    # skin/ cannot be renamed (a mount point): MERIDEX and Update were replaced before it.
    cp "$SCRATCH/good.sh" "$releases/$packet_name"
    failed_update halfway "mount --bind '$prog/skin' '$prog/skin' || exit 9;"
else
    echo "skipped the failure half-way: it needs root and a mount namespace"
fi

finish
