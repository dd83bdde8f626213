#!/usr/bin/env bash
# Builds the web page, studio, into out/studio/ (or DIR): our programs
# compiled to WebAssembly with Debian's emscripten (FreeType for fontstrip
# and giflib for hexrun built for it from Debian's source packages, as for
# Windows), the page's
# own files, and the zip writer fflate from npm's registry, checked against
# the digest pinned here. Installs the Debian packages it lacks.
#   bash scripts/studio.sh [DIR]
# Open DIR/index.html in a browser, from the file system or any web server.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:-$ROOT/out/studio}
source "$ROOT/scripts/deps.sh"
need_packages emscripten cmake ninja-build libstb-dev dpkg-dev curl python3 avr-libc
# emscripten's tools run on node and look for their JavaScript helpers in
# Debian's folder; a node that is not Debian's own does not look there.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

BUILD=$ROOT/build-web
bash "$ROOT/scripts/freetype.sh" "$BUILD/freetype" web
bash "$ROOT/scripts/giflib.sh" "$BUILD/giflib" web
emcmake cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_TESTS=OFF > "$BUILD/configure.log" 2>&1 ||
    { cat "$BUILD/configure.log" >&2; exit 1; }
cmake --build "$BUILD" -j "$(nproc)" --target kivstudio

# fflate, the one library of the page: its npm package, checked against the
# digest its registry published for this version.
FFLATE_VERSION=0.8.2
FFLATE_SHA512=cPJU47OaAoCbg0pBvzsgpTPhmhqI5eJjh/JIu8tPj5q+T7iLvW/JAYUqmE7KOB4R1ZyEhzBaIQpQpardBF5z8A==
CACHE=${KIV_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kivtools}/fflate
TARBALL=$CACHE/fflate-$FFLATE_VERSION.tgz
digest_of() { openssl dgst -sha512 -binary "$1" | base64 -w0; }
if [ ! -f "$TARBALL" ] || [ "$(digest_of "$TARBALL")" != "$FFLATE_SHA512" ]; then
    mkdir -p "$CACHE"
    curl -sSfL --retry 2 -o "$TARBALL.part" \
        "${KIV_NPM_REGISTRY:-https://registry.npmjs.org}/fflate/-/fflate-$FFLATE_VERSION.tgz"
    if [ "$(digest_of "$TARBALL.part")" != "$FFLATE_SHA512" ]; then
        rm -f "$TARBALL.part"
        echo "studio: fflate-$FFLATE_VERSION.tgz from the registry does not match its pinned digest" >&2
        exit 1
    fi
    mv "$TARBALL.part" "$TARBALL"
fi

rm -rf "$OUT" && mkdir -p "$OUT"
cp "$ROOT"/studio/page/* "$ROOT/studio/engine.js" "$OUT/"
tar -xzf "$TARBALL" -O package/umd/index.js > "$OUT/fflate.js"
python3 "$ROOT/scripts/studioPack.py" "$BUILD/studio/kivstudio.js" "$BUILD/studio/kivstudio.wasm" "$OUT/kiv-wasm.js"
{
    echo "The page carries these third-party parts, each under its own licence."
    for notice in stb.txt freetype.txt simavr.txt giflib.txt emscripten.txt; do
        printf '\n==============================================================================\n\n'
        sed -e 's/^(linked into fontstrip.exe:/(compiled into kiv-wasm.js:/' \
            -e 's/^(linked into hexrun and cardmake:/(compiled into kiv-wasm.js, for hexrun and cardmake:/' \
            -e 's/^(linked into hexrun.exe:/(compiled into kiv-wasm.js, for hexrun:/' "$ROOT/notices/$notice"
    done
    printf '\n==============================================================================\n\n'
    echo "fflate $FFLATE_VERSION (fflate.js), the zip writer:"
    echo
    tar -xzf "$TARBALL" -O package/LICENSE
} > "$OUT/THIRD-PARTY-NOTICES.txt"
cp "$ROOT/LICENSE" "$OUT/LICENSE.txt"
cp "$BUILD/freetype/share/doc/freetype/FTL.TXT" "$OUT/FreeType-FTL.txt"
cp "$BUILD/simavr/share/doc/simavr/COPYING" "$OUT/simavr-COPYING.txt"
cp "$BUILD/freetype/share/doc/freetype/LICENSE.TXT" "$OUT/FreeType-LICENSE.txt"
cp "$BUILD/giflib/share/doc/giflib/COPYING" "$OUT/giflib-COPYING.txt"
echo "studio: the page is in $OUT (open $OUT/index.html); $(du -cb "$OUT"/*.html "$OUT"/*.js "$OUT"/*.css 2>/dev/null | tail -n 1 | cut -f1) bytes"
