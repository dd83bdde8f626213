#!/usr/bin/env bash
# fontstrip's time for a font against glyphgen's own time on the strip it
# made, timed side by side with hyperfine: a bitmap font (the 5x8 fixed
# font of xfonts-base, a gzip-compressed PCF) and an outline font (DejaVu
# Sans of fonts-dejavu-core, sized to fit and rendered in monochrome).
#
# Writes bench/fontstrip-results.md.
#   bash bench/fontstrip.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages libbenchmark-dev hyperfine python3 xfonts-base fonts-dejavu-core
configure_and_build "$ROOT/build-bench" -DKIV_TESTS=OFF -DKIV_BENCH=ON >/dev/null

BIN="$ROOT/build-bench"
WORK="$BIN/fontstrip-bench"
rm -rf "$WORK" && mkdir -p "$WORK"
OUT="$ROOT/bench/fontstrip-results.md"
{
    echo "| font | fontstrip ms | glyphgen ms (on its strip) | fontstrip / glyphgen |"
    echo "|---|---|---|---|"
} > "$OUT"
for font in /usr/share/fonts/X11/misc/5x8.pcf.gz /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
    name=$(basename "$font")
    mkdir -p "$WORK/$name"
    (cd "$WORK/$name" && "$BIN/fontstrip/fontstrip" "$font" >/dev/null)
    hyperfine -N --warmup 3 --runs 40 --export-json "$WORK/$name.json" \
        -n fontstrip "sh -c \"cd '$WORK/$name' && '$BIN/fontstrip/fontstrip' -o strip.png '$font' >/dev/null\"" \
        -n glyphgen "sh -c \"cd '$WORK/$name' && '$BIN/glyphgen/glyphgen' >/dev/null\"" >/dev/null
    python3 - "$WORK/$name.json" "$name" >> "$OUT" <<'PY'
import json, statistics, sys
results = {r["command"]: statistics.median(r["times"]) * 1000 for r in json.load(open(sys.argv[1]))["results"]}
print("| %s | %.2f | %.2f | %.2f |" % (sys.argv[2], results["fontstrip"], results["glyphgen"],
                                       results["fontstrip"] / results["glyphgen"]))
PY
done
cat "$OUT"
