#!/usr/bin/env bash
# cardmake's doubt marks against a person's labels: the test games and the
# example collection's, each five times with the pictures games come with
# (bench/coverDoubt.py says which), made into a card by default; the covers
# a person would change are listed in bench/coverDoubt-labels.txt (looked at
# on the contact sheets this writes, build-bench/cover-doubt-bench/sheet-N.png).
# Writes bench/coverDoubt-results.md: of the covers a person would change,
# how many are marked; how many right covers are marked.
#   bash bench/coverDoubt.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages python3 libgtest-dev gcc-avr avr-libc arduino-core-avr arduino-mk
BIN=${KIV_BENCH_BUILD:-$ROOT/build-bench}
configure_and_build "$BIN" -DKIV_TESTS=ON --target hexrun cardmake test_games >/dev/null
WORK="$BIN/cover-doubt-bench"
rm -rf "$WORK" && mkdir -p "$WORK/hex" "$WORK/titles"
for game in "$BIN"/tests/games/*.hex "$ROOT"/examples/collection/*/*/*.hex; do
    case "$(basename "$game")" in hostile*) continue ;; esac
    cp "$game" "$WORK/hex/"
done
# Each game's title as hexrun finds it, past a splash three or more share
# where pressing past it leads to a title (bench/pressPastSplashes.sh): what the
# photo and the screen beside the game show.
for game in "$WORK"/hex/*.hex; do
    "$BIN/hexrun/hexrun" -o "$WORK/titles/$(basename "$game" .hex).png" "$game" > /dev/null 2>&1 || true
done
bash "$ROOT/bench/pressPastSplashes.sh" "$BIN/hexrun/hexrun" "$WORK"
python3 "$ROOT/bench/coverDoubt.py" collection "$WORK/hex" "$WORK/titles" "$WORK/games"
for kind in 0 1 2 3 4; do
    "$BIN/cardmake/cardmake" -o "$WORK/card/$kind" "$WORK/games/$kind" > "$WORK/card-$kind.txt"
done
python3 "$ROOT/bench/coverDoubt.py" sheets "$WORK/card" "$WORK/titles" "$WORK/sheet"
{
    echo "# cardmake's doubt marks against a person's labels ($(date -u +%Y-%m-%d))"
    echo
    echo "$(ls "$WORK/hex" | wc -l) programs, in five collections, each with the pictures of one turn of bench/coverDoubt.py,"
    echo "each made into a card by default; the covers a person would change are those of bench/coverDoubt-labels.txt."
    echo
    python3 "$ROOT/bench/coverDoubt.py" score "$WORK/card" "$ROOT/bench/coverDoubt-labels.txt"
    echo
    echo "## The end of cardmake's output, the cards with a banner and a photo"
    echo
    echo '```'
    sed -n '/ in doubt, to look at first/,$p' "$WORK/card-4.txt"
    echo '```'
} > "$ROOT/bench/coverDoubt-results.md"
cat "$ROOT/bench/coverDoubt-results.md"
