#!/usr/bin/env bash
# The update packet: it checks its payload before touching anything, installs the release
# beside the old one and renames it into place, and on any failure leaves the program folder
# exactly as it was.
. "$(dirname "$0")/release_lib.sh"

# The build's own packaging: the tarball and, beside it, the packet of the same release.
name=MERIDEX-$VERSION-linux-$MERIDEX_ARCH
cpack --config "$MERIDEX_BUILD_DIR/CPackConfig.cmake" -B "$SCRATCH/pack" >"$SCRATCH/cpack.log" 2>&1 ||
    fail "cpack: $(tail -5 "$SCRATCH/cpack.log")"
expect_file "$SCRATCH/pack/$name.tar.gz"
sh "$SCRATCH/pack/$name-update.sh" --check || fail "the packet beside the tarball does not check"
tar -tzf "$SCRATCH/pack/$name.tar.gz" | grep -qx "$name/install.sh" || fail "the tarball holds no $name/install.sh"

release=$(make_release "$SCRATCH/unpacked") || { echo "cannot lay out the release" >&2; exit 1; }
home=$(new_home)
in_home "$home" sh "$release/install.sh" >"$SCRATCH/install.log" 2>&1 || { cat "$SCRATCH/install.log" >&2; exit 1; }
installed=$home/.local/share/meridex
printf '[user]\r\nn=demo\r\n' >>"$installed/Set/Set.ini"

# The next release: the same programs with a file of its own in two places.
next=$SCRATCH/next/MERIDEX-next
mkdir -p "$SCRATCH/next" && cp -a "$release" "$next"
echo "next" >"$next/NEWS"
echo "next" >"$next/skin/next.txt"
sh "$MERIDEX_SOURCE_DIR/install/release/make-packet.sh" "$next" "$VERSION" "$SCRATCH/good.sh" || fail "make-packet"
size=$(wc -c <"$SCRATCH/good.sh")
head -c $((size - 1000)) "$SCRATCH/good.sh" >"$SCRATCH/cut.sh"
cp "$SCRATCH/good.sh" "$SCRATCH/flipped.sh"
printf 'X' | dd of="$SCRATCH/flipped.sh" bs=1 seek=$((size - 5000)) conv=notrunc 2>/dev/null
chmod +x "$SCRATCH"/*.sh

expect_eq "$(sh "$SCRATCH/good.sh" --check; echo $?)" 0 "--check of a whole packet"
expect_eq "$(sh "$SCRATCH/cut.sh" --check 2>/dev/null; echo $?)" 1 "--check of a packet cut short"

# One case: a fresh copy of the installed folder, an optional setting-up inside a mount
# namespace of its own, the packet run as the updater runs it; the digest of the folder
# before and after, and the exit status, land in $SCRATCH/<name>.*.
run_case() { # name packet setup
    local name=$1 packet=$2 setup=$3 prog=$SCRATCH/case-$1/meridex
    mkdir -p "$prog" && cp -a "$installed/." "$prog/"
    local script="
        set -u
        digest() { (cd '$prog' && find . \\( -type f -o -type l \\) -print | LC_ALL=C sort | while read -r p; do
            if [ -L \"\$p\" ]; then echo \"\$p -> \$(readlink \"\$p\")\"; else echo \"\$p \$(sha256sum <\"\$p\" | cut -d' ' -f1)\"; fi
        done); }
        $setup
        digest >'$SCRATCH/$name.before'
        MERIDEX_PROGRAM_FOLDER='$prog' '$packet' RunAsAdmin /VERYSILENT /SP- >'$SCRATCH/$name.log' 2>&1
        echo \$? >'$SCRATCH/$name.rc'
        digest >'$SCRATCH/$name.after'
        ls -A '$prog' >'$SCRATCH/$name.items'"
    if [ -n "$setup" ]; then
        unshare -m --propagation private bash -c "$script"
    else
        bash -c "$script"
    fi
}
expect_untouched() { # name
    expect_eq "$(cat "$SCRATCH/$1.rc")" 1 "$1: exit status"
    cmp -s "$SCRATCH/$1.before" "$SCRATCH/$1.after" ||
        fail "$1: the program folder changed: $(diff "$SCRATCH/$1.before" "$SCRATCH/$1.after" | head -5)"
    grep -q '^\.update-' "$SCRATCH/$1.items" && fail "$1: staging left behind"
    return 0
}

run_case cut "$SCRATCH/cut.sh" ""
expect_untouched cut
grep -q "damaged" "$SCRATCH/cut.log" || fail "cut: $(cat "$SCRATCH/cut.log")"
run_case flipped "$SCRATCH/flipped.sh" ""
expect_untouched flipped
grep -q "SHA-256" "$SCRATCH/flipped.log" || fail "flipped: $(cat "$SCRATCH/flipped.log")"

if can_mount; then
    prog=$SCRATCH/case-readonly/meridex
    run_case readonly "$SCRATCH/good.sh" "mount --bind '$prog' '$prog' && mount -o remount,bind,ro '$prog' || exit 9"
    expect_untouched readonly
    grep -q "cannot write" "$SCRATCH/readonly.log" || fail "readonly: $(cat "$SCRATCH/readonly.log")"
    # A file system with room for the installed folder but not for the new one beside it.
    prog=$SCRATCH/case-full/meridex
    room=$(($(du -sk "$installed" | cut -f1) + 4096))
    run_case full "$SCRATCH/good.sh" "
        mount -t tmpfs -o size=${room}k tmpfs '$prog' && cp -a '$installed/.' '$prog/' || exit 9"
    expect_untouched full
    grep -q "disk full" "$SCRATCH/full.log" || fail "full: $(cat "$SCRATCH/full.log")"
    # A failure half-way: skin/ is a mount point and cannot be renamed, after MERIDEX and
    # Update were already replaced; they must come back.
    prog=$SCRATCH/case-halfway/meridex
    run_case halfway "$SCRATCH/good.sh" "mount --bind '$prog/skin' '$prog/skin' || exit 9"
    expect_untouched halfway
    grep -q "previous version is back" "$SCRATCH/halfway.log" || fail "halfway: $(cat "$SCRATCH/halfway.log")"
else
    echo "skipped the read-only, disk-full and half-way cases: they need root and mount namespaces"
fi

# A whole packet: the new files in place, Set/ untouched, the old programs kept.
run_case good "$SCRATCH/good.sh" ""
prog=$SCRATCH/case-good/meridex
expect_eq "$(cat "$SCRATCH/good.rc")" 0 "good: exit status ($(cat "$SCRATCH/good.log"))"
expect_eq "$(cat "$prog/NEWS" 2>/dev/null)" next "good: new top-level file"
expect_eq "$(cat "$prog/skin/next.txt" 2>/dev/null)" next "good: new skin file"
expect_eq "$(grep '^\./Set/' "$SCRATCH/good.after")" "$(grep '^\./Set/' "$SCRATCH/good.before")" "good: Set/"
expect_file "$prog/.previous/MERIDEX"
expect_file "$prog/update.pub"
grep -q '^\.update-' "$SCRATCH/good.items" && fail "good: staging left behind"

finish
