#!/usr/bin/env bash
# Uses the packages as a user would, in scratch folders: the Windows zip
# unpacked and its example run through its five programs under Wine, and
# its web page complete (the page itself is tested in a browser by
# tests/studio); the
# .deb checked by lintian, unpacked with dpkg -x (nothing is installed on
# the machine) and its programs run on its example; the .tar.gz holds the
# same programs and manual pages. Every package carries the licence and the
# notices of what it carries.
#   bash tests/packages/checkPackages.sh PACKAGE_DIR
# WINEPREFIX, when set, is the Wine prefix to use (a new one otherwise).
set -euo pipefail
PACKAGES=$(cd "$1" && pwd)
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
EXPECTED_FONT="$ROOT/tests/fixtures/kivfont.expected.h"
EXPECTED_GAME_TITLE="$ROOT/tests/fixtures/comet-title.expected.png"
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT

failures=0
checks=0
check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    checks=$((checks + 1))
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
one() {  # the one file that matches a pattern
    local matches=("$PACKAGES"/$1)
    [ ${#matches[@]} -eq 1 ] && [ -f "${matches[0]}" ] || { echo "FAILED: no single $1 in $PACKAGES" >&2; exit 1; }
    echo "${matches[0]}"
}
# The card of the example, run: list.txt lists every .hex, and a picture
# file was made for each but the one whose picture the example lacks.
cardWorked() {
    local card=$1 lines pictures
    lines=$(grep -c $'\r$' "$card/list.txt")
    pictures=$(grep -c '^Generating ' "$card/console.txt")
    [ "$lines" -eq "$(ls "$card"/*.hex | wc -l)" ] && [ "$pictures" -eq $((lines - 1)) ]
}

# Three 64 x 64 covers made of the example art.
covers() {
    local n=0 f
    for f in "$1/Space Race.png" "$1/Moon Lander.png" "$1/Ghost Maze.png"; do
        [ -f "$f" ] && [ "$(od -An -tu1 -j16 -N8 "$f" | tr -s ' ')" = " 0 0 0 64 0 0 0 64" ] && n=$((n + 1))
    done
    [ "$n" -eq 3 ]
}

echo "== $(basename "$(one '*-win64.zip')")"
WIN="$SCRATCH/windows"
mkdir -p "$WIN" && (cd "$WIN" && unzip -q "$(one '*-win64.zip')")
TOP=$(echo "$WIN"/kivtools-*)
check "the zip holds every program and the README" \
    test -f "$TOP/hexlist.exe" -a -f "$TOP/glyphgen.exe" -a -f "$TOP/preview.exe" -a -f "$TOP/picfit.exe" \
    -a -f "$TOP/fontstrip.exe" -a -f "$TOP/spritegen.exe" -a -f "$TOP/cardmake.exe" -a -f "$TOP/hexrun.exe" \
    -a -f "$TOP/README.md"
check "the zip holds the licence and the notices of stb, FreeType, simavr, giflib and the mingw-w64 runtime" sh -c \
    "grep -q '^MIT License' '$TOP/LICENSE.txt' && grep -q 'Sean Barrett' '$TOP/THIRD-PARTY-NOTICES.txt' &&
     grep -q 'Michel Pollet' '$TOP/THIRD-PARTY-NOTICES.txt' && grep -q 'GNU GENERAL PUBLIC LICENSE' '$TOP/simavr-COPYING.txt' &&
     grep -q 'Portions of this software are copyright (c) 2022 The FreeType Project' '$TOP/THIRD-PARTY-NOTICES.txt' &&
     grep -q 'winpthreads' '$TOP/THIRD-PARTY-NOTICES.txt' && grep -q 'The FreeType Project LICENSE' '$TOP/FreeType-FTL.txt' &&
     grep -q 'Eric S. Raymond' '$TOP/THIRD-PARTY-NOTICES.txt' && grep -q 'Eric S. Raymond' '$TOP/giflib-COPYING.txt'"
# The web page: what it loads (its style and every script index.html names), and
# the notices of what it carries.
pageComplete() {
    local page=$1 file scripts
    scripts=$(grep -o '<script src="[^"]*"' "$page/index.html" | cut -d'"' -f2)
    [ -n "$scripts" ] || return 1
    for file in index.html studio.css $scripts FreeType-FTL.txt simavr-COPYING.txt giflib-COPYING.txt; do
        test -s "$page/$file" || return 1
    done
    grep -q 'The Emscripten Authors' "$page/THIRD-PARTY-NOTICES.txt" && grep -q '^fflate' "$page/THIRD-PARTY-NOTICES.txt" &&
        grep -q 'The FreeType Project' "$page/THIRD-PARTY-NOTICES.txt" && grep -q 'Michel Pollet' "$page/THIRD-PARTY-NOTICES.txt" &&
        grep -q 'Eric S. Raymond' "$page/THIRD-PARTY-NOTICES.txt"
}
check "the zip holds the web page, studio\\index.html, with its notices" pageComplete "$TOP/studio"
WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEDEBUG=-all
[ -n "${WINEPREFIX:-}" ] || export WINEPREFIX="$SCRATCH/wineprefix"
# hexlist.exe lists the .hex files beside itself: copied into the card.
cp "$TOP/hexlist.exe" "$TOP/examples/card/"
(cd "$TOP/examples/card" && "$WINE" hexlist.exe > console.txt 2>/dev/null)
check "hexlist.exe catalogues the example card" cardWorked "$TOP/examples/card"
(cd "$TOP/examples/font" && "$WINE" ../../glyphgen.exe > /dev/null 2>&1)
check "glyphgen.exe makes the example font's header" cmp -s "$TOP/examples/font/kivfont.h" "$EXPECTED_FONT"
(cd "$TOP/examples/art" && "$WINE" ../../picfit.exe -o covers "Space Race.jpg" "Moon Lander.bmp" "Ghost Maze.png" > /dev/null 2>&1)
check "picfit.exe makes covers of the example art" covers "$TOP/examples/art/covers"
(cd "$TOP" && "$WINE" preview.exe -o sheet.png examples/card/list.txt examples/font/kivfont.h > /dev/null 2>&1)
check "preview.exe draws the card and the font" test -s "$TOP/sheet.png"
(cd "$TOP/examples/sprites" && "$WINE" ../../spritegen.exe Coin.gif "Space Alien.png" --frames 16x16 "Ship Sheet.png" \
    > /dev/null 2>&1)
check "spritegen.exe makes the example's sprites header" grep -q 'SHIP_SHEET_FRAMES 4' "$TOP/examples/sprites/sprites.h"
(cd "$TOP" && "$WINE" hexrun.exe -o game.png examples/collection/Arcade/Comet/comet.hex > /dev/null 2>&1)
check "hexrun.exe takes the example game's title screen" cmp -s "$TOP/game.png" "$EXPECTED_GAME_TITLE"
FIXED=/usr/share/fonts/X11/misc/5x8.pcf.gz
if [ -f "$FIXED" ]; then
    mkdir -p "$TOP/fixed"
    (cd "$TOP/fixed" && "$WINE" ../fontstrip.exe "$FIXED" > /dev/null 2>&1 && "$WINE" ../glyphgen.exe > /dev/null 2>&1)
    check "fontstrip.exe makes a strip glyphgen.exe takes" test "$(grep -c '// ' "$TOP/fixed/kivfont.h")" -ge 95
fi

echo "== $(basename "$(one 'kivtools_*.deb')")"
DEB="$SCRATCH/deb"
dpkg -x "$(one 'kivtools_*.deb')" "$DEB"
check "the .deb names what it needs" sh -c "dpkg-deb -f '$(one 'kivtools_*.deb')' Depends | grep -q libc6"
check "the .deb's description names every program" sh -c "dpkg-deb -f '$(one 'kivtools_*.deb')' Description |
    grep -q hexlist && dpkg-deb -f '$(one 'kivtools_*.deb')' Description | tr '\n' ' ' |
    grep 'glyphgen' | grep 'picfit' | grep 'cardmake' | grep 'fontstrip' | grep 'spritegen' | grep 'hexrun' | grep -q 'preview'"
# lintian, as a user would run it (not as root, where that can be helped);
# it fails on any error or warning, and its own failure fails the check.
cp "$(one 'kivtools_*.deb')" "$SCRATCH/"
LINTIAN=(lintian --tag-display-limit 0 --fail-on error,warning)
if [ "$(id -u)" -eq 0 ] && command -v runuser > /dev/null && id nobody > /dev/null 2>&1; then
    chmod 755 "$SCRATCH" && chmod 644 "$SCRATCH"/*.deb
    LINTIAN=(runuser -u nobody -- env HOME="$SCRATCH" "${LINTIAN[@]}")
fi
check "lintian finds no error and no warning in the .deb" "${LINTIAN[@]}" "$SCRATCH/$(basename "$(one 'kivtools_*.deb')")"
WORK="$SCRATCH/deb-work"
mkdir -p "$WORK"
cp -r "$DEB/usr/share/doc/kivtools/examples/card" "$DEB/usr/share/doc/kivtools/examples/font" "$WORK/"
cp "$DEB/usr/bin/hexlist" "$WORK/card/"
(cd "$WORK/card" && ./hexlist > console.txt)
check "hexlist from the .deb catalogues the example card" cardWorked "$WORK/card"
(cd "$WORK/font" && "$DEB/usr/bin/glyphgen" > /dev/null)
check "glyphgen from the .deb makes the example font's header" cmp -s "$WORK/font/kivfont.h" "$EXPECTED_FONT"
cp -r "$DEB/usr/share/doc/kivtools/examples/art" "$WORK/"
(cd "$WORK/art" && "$DEB/usr/bin/picfit" -o covers "Space Race.jpg" "Moon Lander.bmp" "Ghost Maze.png" > /dev/null)
check "picfit from the .deb makes covers of the example art" covers "$WORK/art/covers"
FIXED=/usr/share/fonts/X11/misc/5x8.pcf.gz
if [ -f "$FIXED" ]; then
    mkdir -p "$WORK/fixed"
    (cd "$WORK/fixed" && "$DEB/usr/bin/fontstrip" "$FIXED" > /dev/null && "$DEB/usr/bin/glyphgen" > /dev/null)
    check "fontstrip from the .deb makes a strip glyphgen takes" test "$(grep -c '// ' "$WORK/fixed/kivfont.h")" -ge 95
fi
check "the .deb holds the web page in share/kivtools/studio, the same as the zip's" sh -c \
    "diff -r -x LICENSE.txt '$TOP/studio' '$DEB/usr/share/kivtools/studio' && ! test -e '$DEB/usr/share/kivtools/studio/LICENSE.txt'"
check "the .deb's copyright names what the page carries" sh -c \
    "grep -q 'Files: studio/kiv-wasm.js' '$DEB/usr/share/doc/kivtools/copyright' && grep -q 'Files: studio/fflate.js' '$DEB/usr/share/doc/kivtools/copyright'"
cp -r "$DEB/usr/share/doc/kivtools/examples/sprites" "$WORK/"
(cd "$WORK/sprites" && "$DEB/usr/bin/spritegen" Coin.gif "Space Alien.png" --frames 16x16 "Ship Sheet.png" > /dev/null)
check "spritegen from the .deb makes the example's sprites header" grep -q 'SHIP_SHEET_FRAMES 4' "$WORK/sprites/sprites.h"
"$DEB/usr/bin/hexrun" -o "$WORK/game.png" "$DEB/usr/share/doc/kivtools/examples/collection/Arcade/Comet/comet.hex" > /dev/null
check "hexrun from the .deb takes the example game's title screen" cmp -s "$WORK/game.png" "$EXPECTED_GAME_TITLE"
(cd "$WORK" && "$DEB/usr/bin/preview" -o sheet.png card/list.txt font/kivfont.h > /dev/null)
check "preview from the .deb draws the card and the font" test -s "$WORK/sheet.png"

echo "== $(basename "$(one 'kivtools-*-linux-*.tar.gz')")"
tar -tzf "$(one 'kivtools-*-linux-*.tar.gz')" > "$SCRATCH/tar.list"
check "the .tar.gz holds the programs, the README and the example" sh -c \
    "grep -q '/bin/hexlist\$' '$SCRATCH/tar.list' && grep -q '/bin/glyphgen\$' '$SCRATCH/tar.list' &&
     grep -q '/bin/preview\$' '$SCRATCH/tar.list' && grep -q '/bin/picfit\$' '$SCRATCH/tar.list' && grep -q '/bin/fontstrip\$' '$SCRATCH/tar.list' &&
     grep -q '/bin/spritegen\$' '$SCRATCH/tar.list' && grep -q '/bin/cardmake\$' '$SCRATCH/tar.list' &&
     grep -q '/bin/hexrun\$' '$SCRATCH/tar.list' &&
     grep -q 'README.md\$' '$SCRATCH/tar.list' &&
     grep -q 'examples/card/game.png\$' '$SCRATCH/tar.list' && grep -q 'share/kivtools/studio/index.html\$' '$SCRATCH/tar.list' &&
     grep -q 'share/kivtools/studio/kiv-wasm.js\$' '$SCRATCH/tar.list'"
check "the .deb and the .tar.gz hold a manual page of every program, the licence and the notices" sh -c \
    "for p in hexlist glyphgen picfit cardmake preview fontstrip spritegen hexrun; do
         test -s '$DEB/usr/share/man/man1/'\$p.1.gz && grep -q \"/man/man1/\$p.1.gz\\\$\" '$SCRATCH/tar.list' || exit 1
     done
     grep -q '^MIT License' '$DEB/usr/share/doc/kivtools/LICENSE' && grep -q 'Sean Barrett' '$DEB/usr/share/doc/kivtools/THIRD-PARTY-NOTICES.txt' &&
     grep -q 'Michel Pollet' '$DEB/usr/share/doc/kivtools/THIRD-PARTY-NOTICES.txt' &&
     grep -q 'doc/kivtools/LICENSE\$' '$SCRATCH/tar.list' && grep -q 'doc/kivtools/THIRD-PARTY-NOTICES.txt\$' '$SCRATCH/tar.list'"

echo "packages: $((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
