#!/usr/bin/env bash
# Builds hexlist and glyphgen and runs them on the bundled example: the
# card folder examples/card and the font strip examples/font/font.png.
# Everything they write lands in out/example/.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"

need_build_packages
configure_and_build "$ROOT/build" --target hexlist glyphgen preview

OUT="$ROOT/out/example"
rm -rf "$OUT"
mkdir -p "$OUT/card" "$OUT/font"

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
cp "$ROOT/examples/font/font.png" "$OUT/font/"
echo "== glyphgen, in $OUT/font"
(cd "$OUT/font" && "$ROOT/build/glyphgen/glyphgen")
echo "== kivfont.h (first lines of $(wc -c < "$OUT/font/kivfont.h") bytes)"
head -n 12 "$OUT/font/kivfont.h" | tr -d '\r'
echo "   ..."
echo
echo "== preview of both, as the display will show them"
"$ROOT/build/preview/preview" -o "$OUT/preview.png" "$OUT/card/list.txt" "$OUT/font/kivfont.h"
echo
echo "Results: $OUT/card (list.txt and the .sht files) and $OUT/font/kivfont.h"
echo "Look at $OUT/preview.png to see them as the device will show them"
echo "(or, in a terminal: build/preview/preview --ascii out/example/card/list.txt)."
