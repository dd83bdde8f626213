#!/usr/bin/env bash
# Builds giflib for the Windows build and for the web page, from the source
# Debian builds its own giflib from: Debian's source package, fetched with
# apt (which checks it against the archive's signed index), its patches
# applied by dpkg-source, then cross-compiled (mingw-w64 for Windows,
# emscripten for WebAssembly) as a static library of the library's own
# files (giflib's Makefile builds its utilities too, which we need not).
#   bash scripts/giflib.sh PREFIX [windows|web]
# installs it into PREFIX (windows unless told) (gif_lib.h, lib/libgif.a and
# its licence text in PREFIX/share/doc/giflib). The source is kept in the
# cache folder ($KIV_CACHE, else $XDG_CACHE_HOME/kivtools, else
# ~/.cache/kivtools), so a later build works offline; when Debian's archive
# can be reached, a newer Debian revision of the same upstream version (a
# security update) replaces the cached one.
set -euo pipefail

# The one upstream version of giflib this project accepts. Debian's
# revision of it may move; a different upstream version is refused.
GIFLIB_UPSTREAM=5.2.1

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PREFIX=$(mkdir -p "$1" && cd "$1" && pwd)
TARGET=${2:-windows}
case $TARGET in
    windows) CC=(x86_64-w64-mingw32-gcc-posix) AR=(x86_64-w64-mingw32-ar) ;;
    web) CC=(emcc) AR=(emar) ;;
    *) echo "giflib: no such target: $TARGET (windows or web)" >&2; exit 2 ;;
esac
CACHE=${KIV_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kivtools}/giflib

source "$ROOT/scripts/debianSource.sh"
debian_source giflib "$GIFLIB_UPSTREAM" "$CACHE" "hexrun cannot be built for $TARGET"

if [ "$(cat "$PREFIX/built-from" 2>/dev/null)" = "$(basename "$DSC")" ] && [ -f "$PREFIX/lib/libgif.a" ]; then
    exit 0
fi
echo "giflib: building $(basename "$DSC") for $TARGET"
WORK="$PREFIX/build"
rm -rf "$WORK" && mkdir -p "$WORK"
debian_unpack "$WORK"
# The library's sources, as its Makefile names them.
SOURCES=$(sed -n '/^SOURCES *=/,/[^\\]$/p' "$WORK/source/Makefile" | sed 's/^SOURCES *=//; s/\\//g')
[ -n "$SOURCES" ] || { echo "giflib: its Makefile names no SOURCES" >&2; exit 1; }
objects=()
for source in $SOURCES; do
    "${CC[@]}" -std=gnu99 -O2 -w -c "$WORK/source/$source" -o "$WORK/${source%.c}.o"
    objects+=("$WORK/${source%.c}.o")
done
mkdir -p "$PREFIX/lib" "$PREFIX/include" "$PREFIX/share/doc/giflib"
rm -f "$PREFIX/lib/libgif.a"
"${AR[@]}" rcs "$PREFIX/lib/libgif.a" "${objects[@]}"
cp "$WORK/source/gif_lib.h" "$PREFIX/include/"
cp "$WORK/source/COPYING" "$PREFIX/share/doc/giflib/"
basename "$DSC" > "$PREFIX/built-from"
rm -rf "$WORK"
