#!/usr/bin/env bash
# hexlist and glyphgen against their floors, at scale.
#
# hexlist: card folders of N = 100, 1,000 and 10,000 games (artwork drawn
# by makeCard), timed next to plainFloor (decode each PNG, fopen a .tmp,
# one fwrite, fclose, rename; no project code) in alternating rounds
# (alternate.py): a first run with no outputs yet, and a rerun over the
# outputs of the last. Peak memory of one run of each at every N with
# /usr/bin/time -v.
# glyphgen: the example strip and one 100 times wider, against stripFloor
# (decoding the strip only).
#
# Writes bench/scale-results.md and bench/scale-plot.png.
#   bash bench/scale.sh [N...]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages libbenchmark-dev hyperfine time python3 gnuplot-nox
configure_and_build "$ROOT/build-bench" -DKIV_TESTS=OFF -DKIV_BENCH=ON >/dev/null

SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(100 1000 10000)
BIN="$ROOT/build-bench"
RUNS="$BIN/scale"
rm -rf "$RUNS"
mkdir -p "$RUNS"

peak_kb() {  # peak resident set of one run of a command, in KiB
    /usr/bin/time -v sh -c "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}

for n in "${SIZES[@]}"; do
    card="$RUNS/$n/card" work="$RUNS/$n/work"
    mkdir -p "$card" "$work"
    "$BIN/bench/makeCard" "$card" "$work" "$n"
    cp "$BIN/hexlist/hexlist" "$card/"
    runs=$(( n >= 10000 ? 6 : 10 ))
    hexlist="cd '$work' && '$card/hexlist' >/dev/null"
    floor="cd '$work' && '$BIN/bench/plainFloor' >/dev/null"
    clean="rm -f '$work'/*.sht '$work'/list.txt"
    echo "== $n games: first run"
    python3 "$ROOT/bench/alternate.py" "$runs" "$RUNS/$n-first.json" --prepare "$clean" \
        hexlist "$hexlist" floor "$floor"
    echo "== $n games: rerun over existing outputs"
    python3 "$ROOT/bench/alternate.py" "$runs" "$RUNS/$n-rerun.json" hexlist "$hexlist" floor "$floor"
    echo "$n $(peak_kb "$hexlist") $(peak_kb "$floor")" >> "$RUNS/memory.txt"
done

echo "== glyphgen"
mkdir -p "$RUNS/font" "$RUNS/wide"
cp "$ROOT/examples/font/font.png" "$RUNS/font/"
"$BIN/bench/widenStrip" "$ROOT/examples/font/font.png" "$RUNS/wide/font.png" 100
for strip in font wide; do
    hyperfine -N --warmup 2 --runs 20 --export-json "$RUNS/glyphgen-$strip.json" \
        -n glyphgen "sh -c \"cd '$RUNS/$strip' && '$BIN/glyphgen/glyphgen'\"" \
        -n floor "sh -c \"cd '$RUNS/$strip' && '$BIN/bench/stripFloor' >/dev/null\"" >/dev/null
done

python3 "$ROOT/bench/scaleReport.py" "$RUNS" "$ROOT/bench/scale-results.md" "$RUNS/plot.dat" "${SIZES[@]}"
gnuplot -e "data='$RUNS/plot.dat'; out='$ROOT/bench/scale-plot.png'" "$ROOT/bench/scalePlot.gp"
cat "$ROOT/bench/scale-results.md"
