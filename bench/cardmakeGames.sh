#!/usr/bin/env bash
# cardmake --covers game on 300 games of our own, each run for its title
# screen in a process of its own, as many at once as the machine has cores:
# its wall time against the baseline of hexrun finding each game's title
# screen, one game after another, in the same run. The games are the four
# real games of the tests and the example (Comet; the test games on the
# usual core, the one that never sleeps, the counted loop), 75 programs of
# each, each made its own by a byte past its end (the same behaviour, other
# bytes, so that cardmake takes every one). Writes
# bench/cardmakeGames-results.md.
#   bash bench/cardmakeGames.sh
# KIV_BENCH_BUILD names another build folder than build-bench.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages python3 bc libgtest-dev gcc-avr avr-libc arduino-core-avr arduino-mk
BIN=${KIV_BENCH_BUILD:-$ROOT/build-bench}
configure_and_build "$BIN" -DKIV_TESTS=ON --target hexrun cardmake test_games >/dev/null
WORK="$BIN/cardmake-games-bench"
rm -rf "$WORK" && mkdir -p "$WORK/games"
python3 "$ROOT/bench/gameCopies.py" "$WORK/games" 300 "$ROOT/examples/collection/Arcade/Comet/comet.hex" "$BIN"/tests/games/{arduinoGame,pagedGame,countedGame}.hex
cores=$(nproc)
seconds() { local start end; start=$(date +%s.%N); "$@" > /dev/null; end=$(date +%s.%N); echo "$end - $start" | bc; }
alone=$(seconds bash -c "for game in '$WORK'/games/*/*.hex; do '$BIN/hexrun/hexrun' -o '$WORK/title.png' \"\$game\" || exit 1; done")
rm -rf "$WORK/card" "$WORK/card1"
together=$(seconds "$BIN/cardmake/cardmake" --covers game -o "$WORK/card" "$WORK/games")
one=$(seconds "$BIN/cardmake/cardmake" --covers game -j 1 -o "$WORK/card1" "$WORK/games")
covers=$(ls "$WORK/card"/*.sht | wc -l)
cmp <(cd "$WORK/card" && cat list.txt ./*.sht | sha256sum) <(cd "$WORK/card1" && cat list.txt ./*.sht | sha256sum) > /dev/null ||
    { echo "cardmake -j 1 made another card" >&2; exit 1; }
{
    echo "# cardmake --covers game on 300 games ($(date -u +%Y-%m-%d), $cores cores)"
    echo
    echo "| run | wall time | against hexrun one game after another |"
    echo "|---|---|---|"
    printf '| hexrun on each game, one after another (baseline) | %.1f s | 1.00 |\n' "$alone"
    printf '| cardmake --covers game (one run a core) | %.1f s | %.2f |\n' "$together" "$(echo "$together / $alone" | bc -l)"
    printf '| cardmake --covers game -j 1 | %.1f s | %.2f |\n' "$one" "$(echo "$one / $alone" | bc -l)"
    echo
    echo "$covers covers of 300 games; the card of -j 1 is the same, byte for byte."
} > "$ROOT/bench/cardmakeGames-results.md"
cat "$ROOT/bench/cardmakeGames-results.md"
