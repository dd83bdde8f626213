#!/usr/bin/env bash
# The cover a person would keep: cardmake's default card of the labelled set
# (bench/coverClasses.py says which games and pictures), made by an earlier
# build and by this one, as a contact sheet (bench/coverClasses.png: a row a
# game, the earlier cover left, this build's right); and the default card of
# 300 games (Comet's program and four test games, copies made distinct, as
# bench/chipSpeed.sh makes it) timed on both builds in the same run, five
# times each in turn. Writes bench/coverClasses-results.md.
#   KIV_BENCH_BEFORE=/path/to/old/build bash bench/coverClasses.sh
# KIV_BENCH_BUILD names another build folder than build-bench (built with
# the tests, for the test games).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages python3 bc time gcc-avr avr-libc arduino-core-avr arduino-mk
BIN=${KIV_BENCH_BUILD:-$ROOT/build-bench}
BEFORE=${KIV_BENCH_BEFORE:?give the earlier build folder in KIV_BENCH_BEFORE}
cmake -S "$ROOT" -B "$BIN" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_TESTS=ON -DKIV_BENCH=ON > /dev/null
cmake --build "$BIN" -j "${KIV_BENCH_JOBS:-6}" --target hexrun cardmake test_games coverReading > /dev/null
WORK="$BIN/cover-classes-bench"
rm -rf "$WORK" && mkdir -p "$WORK/titles"
for game in titleBold; do "$BIN/hexrun/hexrun" -o "$WORK/titles/$game.png" "$BIN/tests/games/$game.hex" > /dev/null; done
python3 "$ROOT/bench/coverClasses.py" collection "$BIN/tests/games" "$WORK/titles" "$WORK/set"
"$BEFORE/cardmake/cardmake" -o "$WORK/before" "$WORK/set" > "$WORK/before.txt"
"$BIN/cardmake/cardmake" -o "$WORK/after" "$WORK/set" > "$WORK/after.txt"
python3 "$ROOT/bench/coverClasses.py" sheet "$WORK/before" "$WORK/after" "$ROOT/bench/coverClasses.png"

python3 "$ROOT/bench/gameCopies.py" "$WORK/collection" 300 "$ROOT/examples/collection/Arcade/Comet/comet.hex" \
    "$BIN"/tests/games/{arduinoGame,pagedGame,countedGame,blinkGame}.hex
# Wall time and CPU time (user and system, the runs' processes with it) of
# each card, five times each build in turn: the machine may be shared.
timed() { /usr/bin/time -f '%e %U %S' -o "$WORK/time" "$@" > /dev/null; awk '{printf "%s %.2f\n", $1, $2 + $3}' "$WORK/time"; }
base_wall=() base_cpu=() new_wall=() new_cpu=()
for round in 1 2 3 4 5; do
    rm -rf "$WORK/card-base" "$WORK/card-new"
    read -r wall cpu < <(timed "$BEFORE/cardmake/cardmake" -j "${KIV_BENCH_JOBS:-6}" -o "$WORK/card-base" "$WORK/collection")
    base_wall+=("$wall") base_cpu+=("$cpu")
    read -r wall cpu < <(timed "$BIN/cardmake/cardmake" -j "${KIV_BENCH_JOBS:-6}" -o "$WORK/card-new" "$WORK/collection")
    new_wall+=("$wall") new_cpu+=("$cpu")
done
median() { printf '%s\n' "$@" | sort -g | sed -n 3p; }
bw=$(median "${base_wall[@]}") bc_=$(median "${base_cpu[@]}") nw=$(median "${new_wall[@]}") nc=$(median "${new_cpu[@]}")
changed=$(for f in "$WORK"/card-new/*.sht; do cmp -s "$f" "$WORK/card-base/$(basename "$f")" || echo "$(basename "$f")"; done | wc -l)
kinds=$(for f in "$WORK"/card-new/*.sht; do cmp -s "$f" "$WORK/card-base/$(basename "$f")" || basename "$f" .sht; done |
        sed 's/[0-9]*$//' | sort -u | tr '\n' ' ')
reading=$("$BIN/bench/coverReading" --benchmark_format=csv 2>/dev/null | grep -E '^"?BM_' || true)
{
    echo "# The cover a person would keep ($(date -u +%Y-%m-%d), $(nproc) cores, -j ${KIV_BENCH_JOBS:-6})"
    echo
    echo "Made by \`bash bench/coverClasses.sh\` against the build in $BEFORE, in the same run."
    echo
    echo "## The default card of 300 games"
    echo
    echo "Five cards each, the builds in turn; medians, and this build's against the earlier one's."
    echo
    echo "| build | wall (s) | CPU, the runs with it (s) | wall median | CPU median |"
    echo "|---|---|---|---|---|"
    echo "| earlier | ${base_wall[*]} | ${base_cpu[*]} | $bw (1.00) | $bc_ (1.00) |"
    printf '| this | %s | %s | %s (%.2f) | %s (%.2f) |\n' "${new_wall[*]}" "${new_cpu[*]}" "$nw" "$(echo "$nw / $bw" | bc -l)" \
        "$nc" "$(echo "$nc / $bc_" | bc -l)"
    echo
    echo "Covers that differ between the two cards: $changed of 300 (the names they begin with: $kinds)."
    echo
    echo "## What telling \"shows the name\" costs"
    echo
    echo '```'
    echo "$reading"
    echo '```'
    echo
    echo "## The labelled set: bench/coverClasses.png, before | after"
    echo
    echo "Rows, top to bottom, each with the cover a person would keep:"
    echo
    python3 -c "
import sys; sys.path.insert(0, '$ROOT/bench')
from coverClasses import GAMES
for folder, game, picture, keep in GAMES: print(f'- {folder} ({game}{\", \" + picture if picture else \"\"}): {keep}')"
    echo
    echo "### The earlier build's lines"
    echo
    echo '```'
    sed "s|$WORK/||g" "$WORK/before.txt"
    echo '```'
    echo
    echo "### This build's lines"
    echo
    echo '```'
    sed "s|$WORK/||g" "$WORK/after.txt"
    echo '```'
} > "$ROOT/bench/coverClasses-results.md"
cat "$ROOT/bench/coverClasses-results.md"
