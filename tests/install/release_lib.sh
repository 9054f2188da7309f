# Shared by the release tests: a release of this build, a scratch HOME, checks that count.
# The environment comes from ctest: MERIDEX_BUILD_DIR, MERIDEX_VERSION, MERIDEX_ARCH.
set -u
export LC_ALL=C
: "${MERIDEX_BUILD_DIR:?run through ctest}"
VERSION=$MERIDEX_VERSION
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/meridex-release-test.XXXXXX")
FAILURES=0
CLEANUPS=()

cleanup() {
    local step
    for step in "${CLEANUPS[@]}"; do
        eval "$step"
    done
    # A read-only or busy mount left by a failed step must not keep the folder.
    rm -rf "$SCRATCH" 2>/dev/null
}
trap cleanup EXIT
trap "exit 1" INT TERM
# MERIDEX_KEEP_SCRATCH=1 keeps the scratch folder for a look after a failure.
[ -n "${MERIDEX_KEEP_SCRATCH:-}" ] && trap - EXIT

fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}
expect_eq() { # actual expected what
    [ "$1" = "$2" ] || fail "$3: got '$1', expected '$2'"
}
expect_file() { [ -f "$1" ] || fail "missing file $1"; }
expect_gone() { [ ! -e "$1" ] && [ ! -L "$1" ] || fail "still there: $1"; }
finish() {
    if [ "$FAILURES" -ne 0 ]; then
        echo "$FAILURES check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}

# The release folder of this build (as unpacked from its tarball) below $1.
make_release() {
    local folder=$1/MERIDEX-$VERSION-linux-$MERIDEX_ARCH
    cmake --install "$MERIDEX_BUILD_DIR" --prefix "$folder" >/dev/null || return 1
    echo "$folder"
}

# A HOME of its own, with no user service manager and no session bus to reach.
new_home() {
    local home
    home=$(mktemp -d "$SCRATCH/home.XXXXXX")
    mkdir -p "$home/run" && chmod 700 "$home/run"
    echo "$home"
}
in_home() { # home command...
    local home=$1
    shift
    env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$home/run" \
        DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/meridex-test-bus "$@"
}

# Every file and link below $1 with its content's digest: two equal listings are equal trees.
tree_digest() {
    (cd "$1" && find . \( -type f -o -type l \) -print | sort | while read -r path; do
        if [ -L "$path" ]; then
            echo "$path -> $(readlink "$path")"
        else
            echo "$path $(sha256sum <"$path" | cut -d' ' -f1)"
        fi
    done)
}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Ends the processes whose executable is one of the arguments (only this test's own files).
end_processes_of() {
    local proc exe program
    for proc in /proc/[0-9]*; do
        exe=$(readlink "$proc/exe" 2>/dev/null) || continue
        for program in "$@"; do
            [ "$exe" = "$program" ] && kill "${proc#/proc/}" 2>/dev/null
        done
    done
    return 0
}
pids_of() {
    local proc
    for proc in /proc/[0-9]*; do
        [ "$(readlink "$proc/exe" 2>/dev/null)" = "$1" ] && echo "${proc#/proc/}"
    done
}

# Mounts need root and a mount namespace of our own; without them those cases are skipped.
can_mount() {
    [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null
}
