#!/bin/sh
# Makes the update packet of a release: a POSIX shell header followed by the release tarball
# as its payload. The header carries the payload's size and SHA-256 and checks both before it
# touches anything; then the unpacked release installs itself into the program folder.
#
#   make-packet.sh <release.tar.gz | release folder> <version> <packet>
set -eu

[ $# -eq 3 ] || { echo "usage: $0 <release.tar.gz | release folder> <version> <packet>" >&2; exit 2; }
source=$1
version=$2
packet=$3
case "$version" in
'' | *[!0-9.]*) echo "bad version: $version" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/meridex-packet.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ -d "$source" ]; then
    name=$(basename "$(cd "$source" && pwd)")
    tar -C "$source/.." -czf "$work/payload" --owner=0 --group=0 "$name"
else
    cp "$source" "$work/payload"
fi
payload_bytes=$(wc -c <"$work/payload" | tr -d ' ')
payload_sha256=$(sha256sum "$work/payload" | cut -d' ' -f1)

# The header's own length is one of its values: written with a fixed width, it is known
# before it is filled in.
fill() {
    sed -e "s/@VERSION@/$version/g" -e "s/@PAYLOAD_BYTES@/$payload_bytes/" \
        -e "s/@PAYLOAD_SHA256@/$payload_sha256/" -e "s/@HEADER_BYTES@/$1/" \
        "$here/packet-header.sh"
}
header_bytes=$(fill 0000000000 | wc -c | tr -d ' ')
fill "$(printf '%010d' "$header_bytes")" >"$work/packet"
cat "$work/payload" >>"$work/packet"
chmod 0755 "$work/packet"
mv -f "$work/packet" "$packet"
