#!/usr/bin/env bash
# Builds a Release from this checkout and installs it for the current user, as ./install.sh
# of an unpacked release does (see README, "Install"). Options are passed on to it:
#   scripts/install.sh                      build and install (or update an installation)
#   scripts/install.sh --uninstall [--purge]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${MERIDEX_RELEASE_BUILD:-build/release}
for arg in "$@"; do
    case "$arg" in
    --uninstall | --purge)
        installed=${XDG_DATA_HOME:-$HOME/.local/share}/meridex/install.sh
        [ -f "$installed" ] || { echo "MERIDEX is not installed" >&2; exit 1; }
        exec sh "$installed" "$@"
        ;;
    esac
done
./scripts/install-deps.sh
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DMERIDEX_BUILD_TESTS=OFF -DMERIDEX_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
STAGE=$(mktemp -d "${TMPDIR:-/tmp}/meridex-install.XXXXXX")
trap 'rm -rf "$STAGE"' EXIT
cmake --install "$BUILD" --prefix "$STAGE/MERIDEX" >/dev/null
sh "$STAGE/MERIDEX/install.sh" "$@"
