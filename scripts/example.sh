#!/usr/bin/env bash
# Builds the tools and runs them on the bundled example: the card folder
# examples/card, the artwork of other sizes and formats in examples/art
# (made into covers by picfit first), the collection of games in
# examples/collection (made into a card by cardmake; its game Comet, a real
# one, also run by hexrun), the font strip examples/font/font.png
# a real font (the 5x8 fixed font of xfonts-base, made into a strip by
# fontstrip first), and the sprites of examples/sprites (made into a header
# by spritegen). Everything they write lands in out/example/. Then it
# builds the web page, studio, into out/studio/.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"

need_build_packages
need_packages xfonts-base
configure_and_build "$ROOT/build" --target hexlist glyphgen preview picfit cardmake fontstrip spritegen hexrun

OUT="$ROOT/out/example"
rm -rf "$OUT"
mkdir -p "$OUT/card" "$OUT/art" "$OUT/font" "$OUT/fixed5x8" "$OUT/sprites"

# hexlist lists the .hex files beside its own executable and reads the
# artwork from, and writes its results to, the working directory.
cp "$ROOT/build/hexlist/hexlist" "$ROOT"/examples/card/*.hex "$OUT/card/"
cp "$ROOT"/examples/card/*.png "$OUT/card/"
echo "== hexlist, in $OUT/card"
(cd "$OUT/card" && ./hexlist)
echo
echo "== list.txt"
cat "$OUT/card/list.txt" | tr -d '\r'
echo
echo "== the card folder now"
(cd "$OUT/card" && ls -l)

echo
echo "== picfit: artwork of other sizes, colours and formats made into covers, in $OUT/art"
art=()
for file in "$ROOT"/examples/art/*; do [[ $file == *.hex ]] || art+=("$file"); done
(cd "$OUT/art" && "$ROOT/build/picfit/picfit" "${art[@]}")
echo "== hexlist on those covers"
cp "$ROOT/build/hexlist/hexlist" "$ROOT"/examples/art/*.hex "$OUT/art/"
(cd "$OUT/art" && ./hexlist)

echo
echo "== hexrun: the collection's game Comet (examples/collection/Arcade/Comet, built from comet.c) run on the"
echo "   simulated device: its title screen, and a screen of play, in $OUT/hexrun"
mkdir -p "$OUT/hexrun"
COMET="$ROOT/examples/collection/Arcade/Comet/comet.hex"
"$ROOT/build/hexrun/hexrun" -o "$OUT/hexrun/title.png" "$COMET"
"$ROOT/build/hexrun/hexrun" -o "$OUT/hexrun/play.png" --press a@2.5 --press right@2.7+1 --press down@2.8+0.5 \
    --seconds 4 --profile "$COMET" | tail -n 4

echo
echo "== cardmake: a collection of games (examples/collection: a folder a game, an INI file, a title screen"
echo "   blown up and framed, a screenshot, a game without a picture whose title screen becomes its cover, and"
echo "   one that crashes the chip) made into a card in one step, in $OUT/cardmade"
"$ROOT/build/cardmake/cardmake" -o "$OUT/cardmade" "$ROOT/examples/collection"
tr -d '\r' < "$OUT/cardmade/list.txt"

echo
cp "$ROOT/examples/font/font.png" "$OUT/font/"
echo "== glyphgen, in $OUT/font"
(cd "$OUT/font" && "$ROOT/build/glyphgen/glyphgen")
echo "== kivfont.h (first lines of $(wc -c < "$OUT/font/kivfont.h") bytes)"
head -n 12 "$OUT/font/kivfont.h" | tr -d '\r'
echo "   ..."
echo
echo
echo "== fontstrip: a real font, the 5x8 fixed font of xfonts-base, made into a strip, in $OUT/fixed5x8"
(cd "$OUT/fixed5x8" && "$ROOT/build/fontstrip/fontstrip" /usr/share/fonts/X11/misc/5x8.pcf.gz)
echo "== glyphgen on that strip"
(cd "$OUT/fixed5x8" && "$ROOT/build/glyphgen/glyphgen")

echo
echo "== spritegen: an animated GIF, a transparent sprite and a sprite sheet, in $OUT/sprites"
(cd "$ROOT/examples/sprites" && "$ROOT/build/spritegen/spritegen" -o "$OUT/sprites/sprites.h" \
    Coin.gif "Space Alien.png" --frames 16x16 "Ship Sheet.png")
echo "== sprites.h (its coin, without the frames after the first)"
tr -d '\r' < "$OUT/sprites/sprites.h" | sed -n '/^\/\/ coin:/,/frame 1$/p'
echo "   ..."

echo
echo "== preview of all, as the display will show them"
"$ROOT/build/preview/preview" -o "$OUT/preview.png" "$OUT/card/list.txt" "$OUT/art/list.txt" "$OUT/cardmade/list.txt" \
    "$OUT/font/kivfont.h" \
    "$OUT/fixed5x8/kivfont.h" "$OUT/sprites/sprites.h"
echo
echo "Results: $OUT/card and $OUT/art (list.txt and the .sht files; the covers picfit made in art), $OUT/cardmade,"
echo "$OUT/hexrun (Comet's title screen and a screen of play),"
echo "$OUT/font/kivfont.h and $OUT/fixed5x8 (the strip fontstrip made and its kivfont.h), $OUT/sprites/sprites.h"
echo "Look at $OUT/preview.png to see them as the device will show them"
echo "(or, in a terminal: build/preview/preview --ascii out/example/card/list.txt)."

echo
echo "== the web page, studio: the same programs compiled to WebAssembly"
bash "$ROOT/scripts/studio.sh" "$ROOT/out/studio" | tail -n 1
echo "Open $ROOT/out/studio/index.html in a browser (from the file system; nothing leaves the computer)"
echo "and drop in the pictures of examples/art, the sprites of examples/sprites, a font, or a card."
