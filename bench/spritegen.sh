#!/usr/bin/env bash
# spritegen against decoding the same files alone (decodeFloor: stb_image,
# RGBA, nothing else), timed in alternating rounds in one run: 500 sprite
# pictures of 8 to 32 pixels a side with transparency (makeSprites), and a
# sheet of 1,024 frames of 16 x 16, each through the default tones and with
# --dither floyd. The machine's load moves such short runs, so the
# instructions each run takes (valgrind's callgrind, the same count every
# time) are compared too.
#
# Writes bench/spritegen-results.md.
#   bash bench/spritegen.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages libbenchmark-dev python3 valgrind
configure_and_build "$ROOT/build-bench" -DKIV_TESTS=OFF -DKIV_BENCH=ON --target makeSprites decodeFloor spritegen >/dev/null

BIN="$ROOT/build-bench"
WORK="$BIN/spritegen-bench"
rm -rf "$WORK" && mkdir -p "$WORK/sprites" "$WORK/out"
"$BIN/bench/makeSprites" "$WORK/sprites" 500
SPRITES=$(cd "$WORK/sprites" && ls sprite*.png | tr '\n' ' ')
cd "$WORK/sprites"
# Alternating rounds (alternate.py), each program started directly, so that
# the machine's load, which moves within a run, falls on all of them alike.
python3 "$ROOT/bench/alternate.py" 40 "$WORK/sprites.json" --direct \
    "decode alone" "$BIN/bench/decodeFloor $SPRITES" \
    "spritegen" "$BIN/spritegen/spritegen -o $WORK/out/a.h $SPRITES" \
    "spritegen --dither floyd" "$BIN/spritegen/spritegen --dither floyd -o $WORK/out/b.h $SPRITES"
python3 "$ROOT/bench/alternate.py" 40 "$WORK/sheet.json" --direct \
    "decode alone" "$BIN/bench/decodeFloor sheet.png" \
    "spritegen" "$BIN/spritegen/spritegen -o $WORK/out/c.h --frames 16x16 sheet.png" \
    "spritegen --dither floyd" "$BIN/spritegen/spritegen --dither floyd -o $WORK/out/d.h --frames 16x16 sheet.png"

instructions() {  # instructions of one run of a command
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        awk '/Collected/ {print $NF}'
}
{
    echo "sprites $(instructions "$BIN/bench/decodeFloor" $SPRITES) $(instructions "$BIN/spritegen/spritegen" -o "$WORK/out/e.h" $SPRITES)"
    echo "sheet $(instructions "$BIN/bench/decodeFloor" sheet.png) $(instructions "$BIN/spritegen/spritegen" -o "$WORK/out/f.h" --frames 16x16 sheet.png)"
} > "$WORK/instructions.txt"

python3 - "$WORK" "$ROOT/bench/spritegen-results.md" <<'PY'
import json, sys
work, out = sys.argv[1], sys.argv[2]
counts = {line.split()[0]: [int(v) for v in line.split()[1:]] for line in open(f"{work}/instructions.txt")}
rows = ["| input | decode alone ms | spritegen ms | / decode | instructions / decode | with --dither floyd ms | / decode |",
        "|---|---|---|---|---|---|---|"]
for name, label in (("sprites", "500 sprites, 8 to 32 px a side"), ("sheet", "a sheet of 1,024 frames of 16x16")):
    r = {x["command"]: x["median"] * 1000 for x in json.load(open(f"{work}/{name}.json"))["results"]}
    d, s, f = r["decode alone"], r["spritegen"], r["spritegen --dither floyd"]
    i = counts[name][1] / counts[name][0]
    rows.append(f"| {label} | {d:.1f} | {s:.1f} | {s / d:.2f} | {i:.2f} | {f:.1f} | {f / d:.2f} |")
open(out, "w").write("\n".join(rows) + "\n")
print("\n".join(rows))
PY
