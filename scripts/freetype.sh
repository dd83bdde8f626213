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
mkdir -p "$CACHE"

# The upstream version of a Debian version: no epoch, no revision, no +dfsg.
upstream_of() {
    local v=${1#*:}
    v=${v%-*}
    echo "${v%%+*}"
}

# The .dsc in a folder (empty when none).
dsc_in() { ls "$1"/freetype_*.dsc 2>/dev/null | head -n 1; }

# Fetches the source package into $CACHE/source. False when the archive
# cannot be reached; exits when it offers another upstream version.
fetch() {
    local codename mirror apt work lists options
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || { echo "freetype: this is no Debian system (no VERSION_CODENAME)" >&2; return 1; }
    mirror=${KIV_DEBIAN_MIRROR:-http://deb.debian.org}
    work="$CACHE/apt"
    lists="$work/lists"
    mkdir -p "$lists/partial" "$work/cache/archives/partial"
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    cat > "$work/sources.list" <<EOF
deb-src [signed-by=$keyring] $mirror/debian $codename main
deb-src [signed-by=$keyring] $mirror/debian $codename-updates main
deb-src [signed-by=$keyring] $mirror/debian-security $codename-security main
EOF
    local options=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=-
         -o "Dir::State::Lists=$lists" -o "Dir::Cache=$work/cache" -o Debug::NoLocking=1
         -o Acquire::Retries=1 -o Acquire::http::Timeout=20 -o APT::Sandbox::User=root)
    apt=(apt-get -q "${options[@]}")
    "${apt[@]}" update > "$work/update.log" 2>&1 || return 1
    local version
    version=$(apt-cache "${options[@]}" showsrc freetype 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1)
    [ -n "$version" ] || return 1
    if [ "$(upstream_of "$version")" != "$FREETYPE_UPSTREAM" ]; then
        echo "freetype: Debian's source package freetype is now $version, upstream" \
             "$(upstream_of "$version"); this project accepts $FREETYPE_UPSTREAM only" \
             "(FREETYPE_UPSTREAM in scripts/freetype.sh)." >&2
        exit 1
    fi
    local current
    current=$(dsc_in "$CACHE/source")
    [ -n "$current" ] && [ "$(basename "$current")" = "freetype_${version#*:}.dsc" ] && return 0
    rm -rf "$CACHE/download" && mkdir -p "$CACHE/download"
    (cd "$CACHE/download" && "${apt[@]}" source --download-only "freetype=$version" > ../source.log 2>&1) || return 1
    rm -rf "$CACHE/source" && mv "$CACHE/download" "$CACHE/source"
}

if ! fetch; then
    if [ -z "$(dsc_in "$CACHE/source")" ]; then
        cat >&2 <<EOF
freetype: FreeType's source for the $TARGET build is missing.
  It is Debian's source package freetype (upstream $FREETYPE_UPSTREAM), which could not be fetched:
  $(tail -n 2 "$CACHE/apt/update.log" 2>/dev/null | tr '\n' ' ')
  Reach Debian's archive once (${KIV_DEBIAN_MIRROR:-http://deb.debian.org}, or set KIV_DEBIAN_MIRROR), or put
  freetype_$FREETYPE_UPSTREAM+dfsg-*.dsc with the files it names into $CACHE/source.
  Without it fontstrip cannot be built for $TARGET.
EOF
        exit 1
    fi
    echo "freetype: Debian's archive cannot be reached; building the cached $(basename "$(dsc_in "$CACHE/source")")"
fi

DSC=$(dsc_in "$CACHE/source")
if [ "$(cat "$PREFIX/built-from" 2>/dev/null)" = "$(basename "$DSC")" ] && [ -f "$PREFIX/lib/libfreetype.a" ]; then
    exit 0
fi
echo "freetype: building $(basename "$DSC") for $TARGET"
WORK="$PREFIX/build"
rm -rf "$WORK" && mkdir -p "$WORK"
# The tarballs' checksums are checked against the .dsc here; the .dsc itself
# was checked by apt against the archive's signed index.
dpkg-source -q -x "$DSC" "$WORK/source" > "$WORK/unpack.log" 2>&1 || { cat "$WORK/unpack.log" >&2; exit 1; }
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
