#!/bin/sh
# MERIDEX @VERSION@ update packet: this header, then the release as a gzip'd tar payload.
# The updater runs it from <program folder>/update with "RunAsAdmin /VERYSILENT /SP-"; it asks
# nothing. MERIDEX_PROGRAM_FOLDER names another program folder; --check only checks the packet.
# Exit status 0: installed. Anything else: the program folder is as it was.
set -u
version='@VERSION@'
header_bytes=@HEADER_BYTES@
payload_bytes=@PAYLOAD_BYTES@
payload_sha256='@PAYLOAD_SHA256@'

check_only=
for arg in "$@"; do
    case "$arg" in
    RunAsAdmin | /VERYSILENT | /SILENT | /SP- | /SUPPRESSMSGBOXES | /NORESTART) ;;
    --check) check_only=1 ;;
    *) echo "ignoring unknown argument: $arg" >&2 ;;
    esac
done

case "$0" in
/*) self=$0 ;;
*) self=$(pwd)/$0 ;;
esac
staging=
fail() {
    echo "MERIDEX $version packet: $*" >&2
    [ -n "$staging" ] && rm -rf "$staging"
    exit 1
}

# Nothing is touched before the whole payload is known to be the one this header describes.
header_bytes=$(expr "$header_bytes" + 0)
total=$(wc -c <"$self" | tr -d ' ')
[ "$total" -eq $((header_bytes + payload_bytes)) ] ||
    fail "damaged: $total bytes, $((header_bytes + payload_bytes)) expected"
sum=$(tail -c +$((header_bytes + 1)) "$self" | sha256sum | cut -d' ' -f1)
[ "$sum" = "$payload_sha256" ] || fail "damaged: the payload's SHA-256 does not match"
[ -z "$check_only" ] || exit 0

prog=${MERIDEX_PROGRAM_FOLDER:-$(dirname "$(dirname "$self")")}
[ -d "$prog" ] && [ -d "$prog/Set" ] || fail "no program folder at $prog"
# Unpacked beside the programs, on their file system, so that putting them in place is a
# rename.
staging=$(mktemp -d "$prog/.update-new.XXXXXX" 2>/dev/null) || {
    staging=
    fail "cannot write into $prog"
}
tail -c +$((header_bytes + 1)) "$self" | tar -xzf - -C "$staging" --strip-components=1 ||
    fail "cannot unpack into $prog (disk full?)"
[ -f "$staging/install.sh" ] || fail "the payload holds no release"
sh "$staging/install.sh" --apply-to "$prog" || fail "not installed; the previous version stays"
rm -rf "$staging"
echo "MERIDEX $version installed in $prog"
exit 0
