#!/usr/bin/env bash
# The covers cardmake chooses, on the test games with the pictures games
# come with (bench/coverChoice.py says which): a contact sheet to look at,
# bench/coverChoice.png (each row a game: its title screen, the cover chosen
# by default, the other candidate, the picture it had), and
# bench/coverChoice-results.md: the lines cardmake printed, how many games
# ended their title search at its limit, covers shared by several games, and
# the time of --covers game against hexrun on each game one after another.
#   bash bench/coverChoice.sh
# KIV_BENCH_BUILD names another build folder than build-bench; KIV_BENCH_BEFORE
# names an older cardmake to time --covers game with too.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages python3 bc libgtest-dev gcc-avr avr-libc arduino-core-avr arduino-mk
BIN=${KIV_BENCH_BUILD:-$ROOT/build-bench}
configure_and_build "$BIN" -DKIV_TESTS=ON --target hexrun cardmake test_games >/dev/null
WORK="$BIN/cover-choice-bench"
rm -rf "$WORK" && mkdir -p "$WORK/hex" "$WORK/titles"
for game in "$BIN"/tests/games/*.hex "$ROOT"/examples/collection/*/*/*.hex; do
    case "$(basename "$game")" in hostile*) continue ;; esac
    cp "$game" "$WORK/hex/"
done
seconds() { local start end; start=$(date +%s.%N); "$@" > /dev/null; end=$(date +%s.%N); echo "$end - $start" | bc; }
alone=$(seconds bash -c "for game in '$WORK'/hex/*.hex; do name=\$(basename \"\$game\" .hex); '$BIN/hexrun/hexrun' -o '$WORK/titles/'\"\$name\".png \"\$game\" > /dev/null 2>&1 || true; done")
# The titles past the screens three or more games share, as cardmake takes them.
bash "$ROOT/bench/pressPastSplashes.sh" "$BIN/hexrun/hexrun" "$WORK"
python3 "$ROOT/bench/coverChoice.py" collection "$WORK/hex" "$WORK/games" "$WORK/titles"
"$BIN/cardmake/cardmake" --covers picture -o "$WORK/picture" "$WORK/games" > "$WORK/picture.txt"
"$BIN/cardmake/cardmake" -o "$WORK/best" "$WORK/games" > "$WORK/best.txt"
game=$(seconds "$BIN/cardmake/cardmake" --covers game -o "$WORK/game" "$WORK/games")
"$BIN/cardmake/cardmake" --covers game -o "$WORK/game-lines" "$WORK/games" > "$WORK/game.txt"
before=""
if [ -n "${KIV_BENCH_BEFORE:-}" ]; then
    before=$(seconds "$KIV_BENCH_BEFORE" --covers game -o "$WORK/before" "$WORK/games")
    "$KIV_BENCH_BEFORE" --covers game -o "$WORK/before-lines" "$WORK/games" > "$WORK/before.txt"
fi
python3 "$ROOT/bench/coverChoice.py" sheet "$WORK" "$ROOT/bench/coverChoice.png"
games=$(ls "$WORK/hex" | wc -l)
fallbacks=$(grep -c "cover from its screen at" "$WORK/game.txt" || true)
shared=$(cd "$WORK/best" && for f in *.sht; do sha256sum < "$f"; done | sort | uniq -c | awk '$1 >= 3' | wc -l)
{
    echo "# The covers cardmake chooses ($(date -u +%Y-%m-%d), $(nproc) cores)"
    echo
    echo "$games games: the test games built in the build and the example collection's, with the pictures"
    echo "bench/coverChoice.py puts beside them. The contact sheet is bench/coverChoice.png."
    echo
    echo "- Title searches that ended at their limit (no title found): $fallbacks of $games."
    echo "- Covers on the default card that three or more games share: $shared."
    echo
    echo "| run | wall time | against hexrun one game after another |"
    echo "|---|---|---|"
    printf '| hexrun on each game, one after another (baseline) | %.1f s | 1.00 |\n' "$alone"
    [ -n "$before" ] && printf '| cardmake --covers game, before | %.1f s | %.2f |\n' "$before" "$(echo "$before / $alone" | bc -l)"
    printf '| cardmake --covers game | %.1f s | %.2f |\n' "$game" "$(echo "$game / $alone" | bc -l)"
    echo
    echo "## cardmake's lines, by default"
    echo
    echo '```'
    sed "s|$WORK/||g" "$WORK/best.txt"
    echo '```'
    if [ -n "$before" ]; then
        echo
        echo "## cardmake --covers game, before"
        echo
        echo '```'
        sed "s|$WORK/||g" "$WORK/before.txt"
        echo '```'
    fi
} > "$ROOT/bench/coverChoice-results.md"
cat "$ROOT/bench/coverChoice-results.md"
