#!/usr/bin/env bash
# picfit's quality and speed on real pictures nobody on this project drew:
# icons (tango-icon-theme), game art and textures (pingus-data), wallpapers,
# logos and photos (desktop-base), title screens, logos with text and sprite
# sheets (kobodeluxe-data), tiles of monsters, items and dungeon features
# and title screens (crawl-tiles-data, its tile sheets cut by cutTiles),
# robots (freedroid-data, frames of their strips), unpacked from Debian's packages into the build
# folder (nothing is installed from them).
#
# Quality: 106 of them, half game art, through every method of picfit, textbook serpentine
# Floyd-Steinberg in linear light, and ImageMagick's
# "-resize 64x64 -dither FloydSteinberg -monochrome" (over black and centred
# on 64x64, the same fit as picfit's default); tone and structure scores by
# picfitQuality, and a sheet of every picture: picture | ImageMagick |
# picfit's default | its light-true dithering, one of the game art and one
# of the rest.
# Speed: picfit (its default, and light-true) over 240 of them in one
# process against decodeFloor (only decodes them with stb_image), and
# mogrify doing ImageMagick's conversion, timed in the same run with
# hyperfine.
#
# Writes bench/picfit-results.md, bench/picfit-sheet-game.png and
# bench/picfit-sheet-other.png.
#   bash bench/picfit.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages libbenchmark-dev hyperfine python3 imagemagick
configure_and_build "$ROOT/build-bench" -DKIV_TESTS=OFF -DKIV_BENCH=ON >/dev/null

BIN="$ROOT/build-bench"
WORK="$BIN/picfit-bench"
PACKAGES="$WORK/packages"
if [ ! -d "$PACKAGES/root" ]; then
    mkdir -p "$PACKAGES"
    (cd "$PACKAGES" && apt-get download tango-icon-theme pingus-data desktop-base kobodeluxe-data \
        crawl-tiles-data freedroid-data >/dev/null 2>&1)
    for deb in "$PACKAGES"/*.deb; do dpkg-deb -x "$deb" "$PACKAGES/root"; done
fi
if [ ! -d "$WORK/tiles" ]; then
    mkdir -p "$WORK/tiles"
    for sheet in main player feat; do
        "$BIN/bench/cutTiles" "$PACKAGES/root/usr/share/crawl/dat/tiles/$sheet.png" "$WORK/tiles" "crawl-$sheet" >/dev/null
    done
    for strip in "$PACKAGES"/root/usr/share/games/freedroid/graphics/[0-9]*.jpg; do
        "$BIN/bench/cutTiles" "$strip" "$WORK/tiles" "robot$(basename "$strip" .jpg)" 132x180 >/dev/null
    done
fi
rm -rf "$WORK/speed" "$WORK/im" "$WORK/out" "$WORK/mogrify"
mkdir -p "$WORK/im" "$WORK/out" "$WORK/mogrify"
python3 "$ROOT/bench/pickPictures.py" "$PACKAGES/root" "$WORK/tiles" "$WORK/quality.txt" "$WORK/speed"

# ImageMagick's own binary (the machine may put a stand-in first on PATH).
CONVERT=/usr/bin/convert
IM_OPTIONS=(-resize 64x64 -dither FloydSteinberg -monochrome)
n=0
while IFS=$'\t' read -r _ picture; do
    "$CONVERT" "$picture" -background black -alpha remove -alpha off "${IM_OPTIONS[@]}" \
        -gravity center -extent 64x64 "$WORK/im/$n.png"
    n=$((n + 1))
done < "$WORK/quality.txt"
# ImageMagick again on the region picfit's automatic framing takes (it
# prints it), so that the two are also compared on the same framing.
rm -rf "$WORK/im-framed" "$WORK/framing" && mkdir -p "$WORK/im-framed" "$WORK/framing"
n=0
while IFS=$'\t' read -r _ picture; do
    region=$("$BIN/picfit/picfit" -o "$WORK/framing" "$picture" | sed -n 's/.*framed as --crop \([0-9]*\),\([0-9]*\),\([0-9]*\),\([0-9]*\)$/\3x\4+\1+\2/p')
    "$CONVERT" "$picture" -crop "$region" +repage -background black -alpha remove -alpha off "${IM_OPTIONS[@]}" \
        -gravity center -extent 64x64 "$WORK/im-framed/$n.png"
    n=$((n + 1))
done < "$WORK/quality.txt"
"$BIN/bench/picfitQuality" "$WORK/quality.txt" "$WORK/im" "$WORK/im-framed" "$ROOT/bench/picfit-sheet" > "$WORK/quality.tsv"

echo "== speed: $(ls "$WORK/speed" | wc -l) pictures in one process"
# Rounds alternate between the two; mogrify, far slower, runs twice.
hyperfine -N --warmup 1 --runs 10 --export-json "$WORK/speed.json" \
    -n decodeFloor "sh -c \"'$BIN/bench/decodeFloor' '$WORK/speed'/* >/dev/null\"" \
    -n picfit "sh -c \"'$BIN/picfit/picfit' -o '$WORK/out' '$WORK/speed'/* >/dev/null\"" \
    -n picfit_light_true "sh -c \"'$BIN/picfit/picfit' --dither light-true -o '$WORK/out' '$WORK/speed'/* >/dev/null\"" \
    >/dev/null
hyperfine -N --runs 2 --export-json "$WORK/mogrify.json" \
    -n mogrify "sh -c \"/usr/bin/mogrify -path '$WORK/mogrify' -format png ${IM_OPTIONS[*]} '$WORK/speed'/*\"" >/dev/null

python3 "$ROOT/bench/picfitReport.py" "$WORK/quality.tsv" "$WORK/speed.json" "$WORK/mogrify.json" \
    "$ROOT/bench/picfit-results.md"
cat "$ROOT/bench/picfit-results.md"
