#!/usr/bin/env bash
# Builds FreeType for the Windows build and for the web page, from the source
# Debian builds its own FreeType from: Debian's source package, fetched with
# apt (which checks it against the archive's signed index), its patches
# applied by dpkg-source, then cross-compiled (mingw-w64 for Windows,
# emscripten for WebAssembly) as a static library with FreeType's own copy
# of zlib (for .pcf.gz fonts) and nothing else.
#   bash scripts/freetype.sh PREFIX [windows|web]
# installs it into PREFIX (windows unless told) (headers, libfreetype.a and its licence texts in
# PREFIX/share/doc/freetype). The source is kept in the cache folder
# ($KIV_CACHE, else $XDG_CACHE_HOME/kivtools, else ~/.cache/kivtools), so a
# later build works offline; when Debian's archive can be reached, a newer
# Debian revision of the same upstream version (a security update) replaces
# the cached one.
set -euo pipefail

# The one upstream version of FreeType this project accepts. Debian's
# revision of it may move; a different upstream version is refused.
FREETYPE_UPSTREAM=2.12.1

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PREFIX=$(mkdir -p "$1" && cd "$1" && pwd)
TARGET=${2:-windows}
case $TARGET in
    windows) CONFIGURE=(cmake -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake") ;;
    web) CONFIGURE=(emcmake cmake) ;;
    *) echo "freetype: no such target: $TARGET (windows or web)" >&2; exit 2 ;;
esac
CACHE=${KIV_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kivtools}/freetype

source "$ROOT/scripts/debianSource.sh"
debian_source freetype "$FREETYPE_UPSTREAM" "$CACHE" "fontstrip cannot be built for $TARGET"

if [ "$(cat "$PREFIX/built-from" 2>/dev/null)" = "$(basename "$DSC")" ] && [ -f "$PREFIX/lib/libfreetype.a" ]; then
    exit 0
fi
echo "freetype: building $(basename "$DSC") for $TARGET"
WORK="$PREFIX/build"
rm -rf "$WORK" && mkdir -p "$WORK"
debian_unpack "$WORK"
"${CONFIGURE[@]}" -S "$WORK/source" -B "$WORK/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_ZLIB=OFF -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=TRUE > "$WORK/configure.log" 2>&1 ||
    { cat "$WORK/configure.log" >&2; exit 1; }
cmake --build "$WORK/build" -j "$(nproc)" > "$WORK/build.log"
cmake --install "$WORK/build" > /dev/null
mkdir -p "$PREFIX/share/doc/freetype"
cp "$WORK/source/LICENSE.TXT" "$WORK/source/docs/FTL.TXT" "$PREFIX/share/doc/freetype/"
basename "$DSC" > "$PREFIX/built-from"
rm -rf "$WORK"
