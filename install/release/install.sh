#!/bin/sh
# Installs this MERIDEX release for the current user:
#   program folder  ${XDG_DATA_HOME:-~/.local/share}/meridex (programs, Set/, skin/, service)
#   command         ~/.local/bin/meridex
#   menu entry, icons and AppStream metainfo below ${XDG_DATA_HOME:-~/.local/share}
#   the service     a systemd user unit, options in ${XDG_CONFIG_HOME:-~/.config}/meridex/service.conf
#
#   ./install.sh                      install, or update an older installation (Set/ is kept)
#   ./install.sh --uninstall          remove all of it but the user's Set/, the service's
#                                     data (accounts, watch lists) and service.conf
#   ./install.sh --uninstall --purge  remove those too
set -u
LC_ALL=C
export LC_ALL

here=$(cd "$(dirname "$0")" && pwd)
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
config_home=${XDG_CONFIG_HOME:-$HOME/.config}
case "$data_home" in /*) ;; *) data_home=$HOME/.local/share ;; esac
case "$config_home" in /*) ;; *) config_home=$HOME/.config ;; esac
dest=$data_home/meridex
bin_dir=$HOME/.local/bin
conf=$config_home/meridex/service.conf
unit_dir=$config_home/systemd/user
unit=meridex-service.service
app_id=example.meridex.MERIDEX
icon_sizes="16 22 24 32 48 64 128 256"

say() { echo "meridex install: $*"; }
fail() {
    echo "meridex install: $*" >&2
    exit 1
}

user_systemd() {
    command -v systemctl >/dev/null 2>&1 && systemctl --user show-environment >/dev/null 2>&1
}

# The release's items (all but Set/, which is the user's) go into the program folder $1: each
# new item is already beside the old one (same file system), the old one is moved aside and
# the new one renamed into its place. Any failure moves the old ones back.
apply_to() {
    target=$1
    [ -d "$target/Set" ] || fail "no program folder at $target"
    # The new client must at least start on this machine before anything is replaced.
    "$here/MERIDEX" --version >/dev/null 2>&1 || fail "the new MERIDEX does not start here"
    previous=$(mktemp -d "$target/.update-old.XXXXXX" 2>/dev/null) ||
        fail "cannot write into $target"
    moved=
    placed=
    failed=
    for item in $(ls -A "$here"); do
        case "$item" in
        Set | .update-*) continue ;;
        esac
        if [ -e "$target/$item" ] || [ -L "$target/$item" ]; then
            mv "$target/$item" "$previous/$item" 2>/dev/null || {
                failed=$item
                break
            }
            moved="$moved $item"
        fi
        mv "$here/$item" "$target/$item" 2>/dev/null || {
            failed=$item
            break
        }
        placed="$placed $item"
    done
    if [ -n "$failed" ]; then
        for item in $placed; do
            rm -rf "${target:?}/$item"
        done
        for item in $moved; do
            mv "$previous/$item" "$target/$item" || echo "meridex install: cannot restore $item from $previous" >&2
        done
        rmdir "$previous" 2>/dev/null
        fail "cannot put $failed in place in $target; the previous version is back"
    fi
    # The previous version stays until the next update (a first install has none).
    if ! rmdir "$previous" 2>/dev/null; then
        rm -rf "$target/.previous"
        mv "$previous" "$target/.previous" 2>/dev/null || rm -rf "$previous"
    fi
    return 0
}

# Key num of section Version of the INI file $1 set to $2; every other byte stays.
set_installed_version() {
    tmp=$(mktemp "$1.XXXXXX") || return 1
    awk -v v="$2" '
        { line = $0; sub(/\r$/, "", line) }
        line ~ /^\[/ {
            if (inside && !done) { print "num=" v; done = 1 }
            inside = (line == "[Version]")
            print; next
        }
        inside && line ~ /^num=/ { if (!done) print "num=" v; done = 1; next }
        { print }
        END { if (!done) { if (!inside) print "[Version]"; print "num=" v } }
    ' "$1" >"$tmp" && chmod 0600 "$tmp" && mv -f "$tmp" "$1" || {
        rm -f "$tmp"
        return 1
    }
}

# "$1" with $2 in place of each @NAME@ named by $3 ... (pairs), written atomically to $last.
fill() {
    template=$1
    out=$2
    shift 2
    script=
    while [ $# -ge 2 ]; do
        # Values are paths: "|", "&" and "\" are escaped for sed.
        value=$(printf '%s' "$2" | sed -e 's/[|&\\]/\\&/g')
        script="$script;s|@$1@|$value|g"
        shift 2
    done
    mkdir -p "$(dirname "$out")" || return 1
    sed -e "${script#;}" "$template" >"$out.new" && mv -f "$out.new" "$out"
}

exec_quoted() {
    # One argument of a desktop entry's Exec line or a unit's ExecStart.
    printf '"%s"' "$(printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g')"
}

install_release() {
    [ -x "$here/MERIDEX" ] && [ -d "$here/Set" ] || fail "$here holds no MERIDEX release"
    version=$("$here/MERIDEX" --version 2>/dev/null | sed -n 's/^MERIDEX //p')
    [ -n "$version" ] || fail "the MERIDEX of $here does not start on this machine"
    mkdir -p "$dest" || fail "cannot make $dest"
    if [ "$here" != "$dest" ]; then
        staging=$(mktemp -d "$dest/.update-new.XXXXXX") || fail "cannot write into $dest"
        trap 'rm -rf "$staging"' EXIT
        cp -a "$here/." "$staging/" || fail "cannot copy the release into $dest (disk full?)"
        if [ -d "$dest/Set" ]; then
            say "keeping the settings in $dest/Set"
        else
            cp -a "$here/Set" "$dest/Set" || fail "cannot write $dest/Set"
        fi
        sh "$staging/install.sh" --apply-to "$dest" || exit 1
        rm -rf "$staging"
        trap - EXIT
    fi
    # The installed version number belongs to the programs; nothing else of Set/ is touched.
    set_installed_version "$dest/Set/Set.ini" "$version" || fail "cannot write $dest/Set/Set.ini"
    chmod 0700 "$dest/Set"
    chmod 0600 "$dest/Set"/*.ini 2>/dev/null

    # Update lists are signed by the service's key; this installation takes only those.
    mkdir -p "$dest/service-data" && chmod 0700 "$dest/service-data"
    "$dest/meridex-service" --data "$dest/service-data" --write-update-key "$dest/update.pub" \
        >/dev/null || fail "cannot write the key of the update lists"

    # The command, the menu entry, the icons, the metainfo.
    fill "$dest/share/meridex.in" "$bin_dir/meridex" PROG "$dest" CONF "$conf" &&
        chmod 0755 "$bin_dir/meridex" || fail "cannot write $bin_dir/meridex"
    fill "$dest/share/meridex.desktop.in" "$data_home/applications/$app_id.desktop" \
        EXEC "$(exec_quoted "$bin_dir/meridex")" WMCLASS MERIDEX ||
        fail "cannot write the menu entry"
    for size in $icon_sizes; do
        folder=$data_home/icons/hicolor/${size}x$size/apps
        mkdir -p "$folder" && cp -f "$dest/share/icons/hicolor/${size}x$size/apps/meridex.png" "$folder/" ||
            fail "cannot write the icons"
    done
    mkdir -p "$data_home/metainfo" &&
        cp -f "$dest/share/metainfo/$app_id.metainfo.xml" "$data_home/metainfo/" ||
        fail "cannot write the metainfo"
    command -v update-desktop-database >/dev/null 2>&1 &&
        update-desktop-database -q "$data_home/applications" 2>/dev/null
    command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$data_home/icons/hicolor/index.theme" ] &&
        gtk-update-icon-cache -q "$data_home/icons/hicolor" 2>/dev/null

    # The service: its options (kept when present) and the user unit.
    if [ ! -f "$conf" ]; then
        mkdir -p "$(dirname "$conf")" && cp "$dest/share/service.conf" "$conf" ||
            fail "cannot write $conf"
    fi
    service_exec="$(exec_quoted "$dest/meridex-service" | sed 's/%/%%/g') --data $(exec_quoted "$dest/service-data" | sed 's/%/%%/g')"
    fill "$dest/share/$unit.in" "$unit_dir/$unit" CONF "$conf" EXEC "$service_exec" ||
        fail "cannot write $unit_dir/$unit"
    if user_systemd; then
        systemctl --user daemon-reload &&
            systemctl --user enable "$unit" >/dev/null 2>&1 &&
            systemctl --user restart "$unit" ||
            say "the user unit $unit did not start: see systemctl --user status $unit"
    else
        say "no user service manager runs: the meridex command starts the service when needed"
    fi
    say "MERIDEX $version installed in $dest; start it from the menu or with $bin_dir/meridex"
    case ":$PATH:" in *":$bin_dir:"*) ;; *) say "$bin_dir is not on PATH" ;; esac
}

# Ends the service processes of this installation that no unit manages (also one whose
# program an update has since moved aside).
stop_own_service() {
    for proc in /proc/[0-9]*; do
        case "$(readlink "$proc/exe" 2>/dev/null)" in
        "$dest/meridex-service" | "$dest/meridex-service (deleted)" | "$dest/.previous/meridex-service"*)
            kill "${proc#/proc/}" 2>/dev/null
            ;;
        esac
    done
    return 0
}

uninstall() {
    purge=$1
    if user_systemd; then
        systemctl --user disable --now "$unit" >/dev/null 2>&1
    fi
    rm -f "$unit_dir/$unit"
    user_systemd && systemctl --user daemon-reload
    stop_own_service
    rm -f "$bin_dir/meridex" "$data_home/applications/$app_id.desktop" \
        "$data_home/metainfo/$app_id.metainfo.xml"
    for size in $icon_sizes; do
        rm -f "$data_home/icons/hicolor/${size}x$size/apps/meridex.png"
    done
    command -v update-desktop-database >/dev/null 2>&1 &&
        update-desktop-database -q "$data_home/applications" 2>/dev/null
    # The start-with-the-session entry the settings dialog wrote for this installation.
    autostart=$config_home/autostart/MERIDEX.desktop
    [ -f "$autostart" ] && grep -qF "$dest/" "$autostart" && rm -f "$autostart"
    if [ -d "$dest" ]; then
        if [ "$purge" = 1 ]; then
            rm -rf "$dest" "$config_home/meridex"
        else
            for item in $(ls -A "$dest"); do
                case "$item" in
                Set | service-data) ;;
                *) rm -rf "${dest:?}/$item" ;;
                esac
            done
        fi
    fi
    if [ "$purge" = 1 ]; then
        say "MERIDEX removed with its settings"
    else
        say "MERIDEX removed; kept: $dest/Set, $dest/service-data and $conf (--purge removes them)"
    fi
}

mode=install
purge=0
apply_target=
while [ $# -gt 0 ]; do
    case "$1" in
    --uninstall) mode=uninstall ;;
    --purge)
        mode=uninstall
        purge=1
        ;;
    --apply-to)
        [ $# -ge 2 ] || fail "--apply-to needs a folder"
        mode=apply
        apply_target=$2
        shift
        ;;
    -h | --help)
        sed -n '2,12s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *) fail "unknown option: $1 (see --help)" ;;
    esac
    shift
done

[ -n "${HOME:-}" ] || fail "HOME is not set"
case "$mode" in
install) install_release ;;
uninstall) uninstall "$purge" ;;
apply) apply_to "$apply_target" ;;
esac
