#!/usr/bin/env bash
# cardmake on a collection of 300 games of our own making
# (bench/cardmakeCollection.py: games in folders by genre and series, a
# program of 4 to 28 KB as Intel HEX each, a title screen or banner each,
# taken in turn from the pictures bench/titleArt.py draws), made into a new
# card, timed by hyperfine against picfit alone on the same 300 pictures
# (the covers should be nearly all of cardmake's cost), and cardmake run
# again on the card it made (every game kept, nothing written).
# Writes bench/cardmake-results.md.
#   bash bench/cardmake.sh
# KIV_BENCH_BUILD names another build folder than build-bench.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages hyperfine python3 python3-pil pcf2bdf xfonts-base fonts-dejavu-core
BIN=${KIV_BENCH_BUILD:-$ROOT/build-bench}
configure_and_build "$BIN" -DKIV_TESTS=OFF --target cardmake picfit >/dev/null
CARDMAKE="$BIN/cardmake/cardmake"
PICFIT="$BIN/picfit/picfit"

# The title screens and banners, drawn as bench/titleart.sh draws them.
PACKAGES="$BIN/titleart-packages"
PICTURES="$BIN/titleart"
if ! ls "$PICTURES"/*.png >/dev/null 2>&1; then
    if [ ! -d "$PACKAGES/root" ]; then
        mkdir -p "$PACKAGES"
        (cd "$PACKAGES" && apt-get download kobodeluxe-data pingus-data freedroid-data >/dev/null 2>&1)
        for deb in "$PACKAGES"/*.deb; do dpkg-deb -x "$deb" "$PACKAGES/root"; done
    fi
    /usr/bin/python3 "$ROOT/bench/titleArt.py" "$PICTURES" "$PACKAGES/root"
fi

WORK="$BIN/cardmake-bench"
mkdir -p "$WORK"
/usr/bin/python3 "$ROOT/bench/cardmakeCollection.py" "$PICTURES" "$WORK/collection" "$WORK/flat" 300
rm -rf "$WORK/card" "$WORK/covers"

# Every card made is checked: 300 games, each with its cover.
"$CARDMAKE" -o "$WORK/card" "$WORK/collection" > "$WORK/cardmake.out"
tail -n 1 "$WORK/cardmake.out"
grep -q ': 300 added, 0 already there, 0 refused; list.txt lists 300 games$' "$WORK/cardmake.out"
[ "$(ls "$WORK/card"/*.sht | wc -l)" -eq 300 ] || { echo "FAILED: not every game got its cover"; exit 1; }

hyperfine -N --warmup 2 --runs 10 --export-json "$WORK/times.json" \
    --command-name "cardmake, a new card" --prepare "rm -rf $WORK/card" \
    "$CARDMAKE -o $WORK/card $WORK/collection" \
    --command-name "picfit alone, the same pictures" --prepare "rm -rf $WORK/covers" \
    "$PICFIT -o $WORK/covers $(cd "$WORK" && echo "$WORK"/flat/*.png)" \
    --command-name "cardmake again, every game there" --prepare "true" \
    "$CARDMAKE -o $WORK/card $WORK/collection" > "$WORK/hyperfine.log"
grep -q ': 0 added, 300 already there, 0 refused' <("$CARDMAKE" -o "$WORK/card" "$WORK/collection")

/usr/bin/python3 - "$WORK" "$ROOT/bench/cardmake-results.md" <<'PY'
import json, os, sys
work, out = sys.argv[1], sys.argv[2]
results = json.load(open(os.path.join(work, 'times.json')))['results']
hexes = [os.path.join(d, f) for d, _, fs in os.walk(os.path.join(work, 'collection')) for f in fs if f.endswith('.hex')]
pictures = [os.path.join(work, 'flat', f) for f in os.listdir(os.path.join(work, 'flat'))]
mb = lambda paths: sum(os.path.getsize(p) for p in paths) / 1e6
card, picfit, again = (r['mean'] for r in results)
lines = [
    '# cardmake: 300 games made into a card, against picfit alone',
    '',
    f'{len(hexes)} games of our own making (`bench/cardmakeCollection.py`): {mb(hexes):.1f} MB of Intel HEX, '
    f'{mb(pictures):.1f} MB of pictures (the title screens and banners of `bench/titleArt.py`, 128x64 to '
    '896x256). hyperfine, 10 runs after 2 warm-ups, one process each; the card is removed before each run of '
    'the first command, the covers before each of the second.',
    '',
    '| command | mean | sd | min | per game |',
    '|---|---|---|---|---|',
]
for r in results:
    lines.append(f"| {r['command']} | {r['mean'] * 1000:.0f} ms | {r['stddev'] * 1000:.0f} ms | "
                 f"{r['min'] * 1000:.0f} ms | {r['mean'] / 300 * 1000:.2f} ms |")
lines += ['', f'The covers (picfit alone) are {picfit / card:.0%} of a new card; the rest, '
          f'{(card - picfit) * 1000:.0f} ms ({(card - picfit) / 300 * 1000:.2f} ms a game), is finding the games, '
          'checking and copying their programs, deciding among the pictures and writing the card. Run again on '
          f'the card it made, cardmake takes {again / card:.0%} of that time.', '']
open(out, 'w').write('\n'.join(lines))
PY
cat "$ROOT/bench/cardmake-results.md"
