#!/usr/bin/env bash
# The per-user installer in a scratch HOME: a fresh install, a second one, one over an older
# version, and the uninstall with and without --purge.
. "$(dirname "$0")/release_lib.sh"

release=$(make_release "$SCRATCH/unpacked") || { echo "cannot lay out the release" >&2; exit 1; }
home=$(new_home)
prog=$home/.local/share/meridex
app_id=example.meridex.MERIDEX

# A fresh install.
in_home "$home" sh "$release/install.sh" >"$SCRATCH/install.log" 2>&1 || fail "install: $(cat "$SCRATCH/install.log")"
for item in MERIDEX Update meridex-service install.sh Set/Set.ini skin/ok.bmp \
    service-files/data/stocks.csv update.pub; do
    expect_file "$prog/$item"
done
expect_eq "$("$prog/MERIDEX" --version)" "MERIDEX $VERSION" "installed client's version"
expect_eq "$("$prog/Update" --version)" "Update $VERSION" "installed updater's version"
expect_eq "$(sed -n 's/^num=//p' "$prog/Set/Set.ini")" "$VERSION" "Set.ini's version"
expect_eq "$(stat -c %a "$prog/Set/Set.ini")" 600 "Set.ini's mode"
expect_gone "$prog/.previous"
expect_eq "$(find "$prog" -maxdepth 1 -name '.update-*')" "" "staging left behind"
# The program folder takes only update lists signed by its own service's key.
in_home "$home" "$prog/meridex-service" --data "$prog/service-data" --write-update-key "$SCRATCH/key.pub" ||
    fail "service key"
cmp -s "$SCRATCH/key.pub" "$prog/update.pub" || fail "update.pub is not the key of the service's data"

expect_eq "$(in_home "$home" "$home/.local/bin/meridex" --version)" "MERIDEX $VERSION" "meridex command"
entry=$home/.local/share/applications/$app_id.desktop
expect_file "$entry"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qx 'Name\[zh_CN\]=鹭眸' "$entry" || fail "desktop entry without its Chinese name"
grep -qx "Exec=\"$home/.local/bin/meridex\"" "$entry" || fail "desktop entry's Exec: $(grep ^Exec "$entry")"
for size in 16 22 24 32 48 64 128 256; do
    icon=$home/.local/share/icons/hicolor/${size}x$size/apps/meridex.png
    expect_file "$icon"
    # The PNG header's width and height (big-endian, bytes 16 to 23).
    [ -f "$icon" ] && expect_eq "$(od -An -tu1 -j16 -N8 "$icon" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')" \
        "${size}x$size" "icon size"
done
metainfo=$home/.local/share/metainfo/$app_id.metainfo.xml
expect_file "$metainfo"
appstreamcli validate --no-net "$metainfo" >"$SCRATCH/appstream.log" 2>&1 ||
    fail "metainfo does not validate: $(cat "$SCRATCH/appstream.log")"
grep -q "<release version=\"$VERSION\"" "$metainfo" || fail "metainfo without this release"
unit=$home/.config/systemd/user/meridex-service.service
expect_file "$unit"
expect_file "$home/.config/meridex/service.conf"
if command -v systemd-analyze >/dev/null; then
    in_home "$home" systemd-analyze --user verify "$unit" >"$SCRATCH/unit.log" 2>&1 ||
        fail "unit does not verify: $(cat "$SCRATCH/unit.log")"
fi
grep -q "^ExecStart=\"$prog/meridex-service\" --data \"$prog/service-data\" \$MERIDEX_SERVICE_OPTIONS$" "$unit" ||
    fail "unit's ExecStart: $(grep ^ExecStart "$unit")"

# The user's settings, the service's data and options, as a user leaves them.
printf '[user]\r\nn=demo\r\nrember=1\r\n' >>"$prog/Set/Set.ini"
printf '[600000]\r\nbUpCheck=1\r\n' >"$prog/Set/WarnSet.ini"
echo "MERIDEX_SERVICE_OPTIONS=--port 8611" >"$home/.config/meridex/service.conf"
echo "accounts" >"$prog/service-data/marker"
settings=$(tree_digest "$prog/Set")

# Twice: nothing of the user's changes; the old programs are kept as the previous version.
in_home "$home" sh "$release/install.sh" >"$SCRATCH/install.log" 2>&1 || fail "second install: $(cat "$SCRATCH/install.log")"
expect_eq "$(tree_digest "$prog/Set")" "$settings" "Set/ after a second install"
expect_eq "$(cat "$home/.config/meridex/service.conf")" "MERIDEX_SERVICE_OPTIONS=--port 8611" "service.conf"
expect_file "$prog/.previous/MERIDEX"
expect_file "$prog/service-data/marker"

# Over an older version: its programs go, its settings stay but for the version number.
printf '#!/bin/sh\necho "MERIDEX 2.9"\n' >"$prog/MERIDEX"
sed -i "s/^num=.*/num=2.9/" "$prog/Set/Set.ini"
in_home "$home" sh "$release/install.sh" >"$SCRATCH/install.log" 2>&1 || fail "install over 2.9: $(cat "$SCRATCH/install.log")"
expect_eq "$("$prog/MERIDEX" --version)" "MERIDEX $VERSION" "client after installing over 2.9"
expect_eq "$(sed -n 's/^num=//p' "$prog/Set/Set.ini")" "$VERSION" "version number over 2.9"
expect_eq "$(tree_digest "$prog/Set")" "$settings" "Set/ after installing over 2.9"
expect_eq "$("$prog/.previous/MERIDEX")" "MERIDEX 2.9" "previous version kept"

# Uninstall: all but the user's settings, the service's data and its options.
mkdir -p "$home/.config/autostart"
printf '[Desktop Entry]\nType=Application\nName=MERIDEX\nExec="%s/MERIDEX"\n' "$prog" >"$home/.config/autostart/MERIDEX.desktop"
in_home "$home" sh "$prog/install.sh" --uninstall >"$SCRATCH/install.log" 2>&1 || fail "uninstall: $(cat "$SCRATCH/install.log")"
for gone in "$home/.local/bin/meridex" "$entry" "$metainfo" "$unit" "$prog/MERIDEX" "$prog/skin" \
    "$prog/.previous" "$home/.local/share/icons/hicolor/48x48/apps/meridex.png" \
    "$home/.config/autostart/MERIDEX.desktop"; do
    expect_gone "$gone"
done
expect_eq "$(tree_digest "$prog/Set")" "$settings" "Set/ after uninstall"
expect_file "$prog/service-data/marker"
expect_file "$home/.config/meridex/service.conf"

# Installing again finds the settings; --purge takes everything.
in_home "$home" sh "$release/install.sh" >"$SCRATCH/install.log" 2>&1 || fail "reinstall: $(cat "$SCRATCH/install.log")"
expect_eq "$(tree_digest "$prog/Set")" "$settings" "Set/ after reinstalling"
in_home "$home" sh "$prog/install.sh" --uninstall --purge >"$SCRATCH/install.log" 2>&1 || fail "purge: $(cat "$SCRATCH/install.log")"
expect_gone "$prog"
expect_gone "$home/.config/meridex"
expect_gone "$home/.local/bin/meridex"

finish
