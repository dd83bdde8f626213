#!/usr/bin/env bash
# Every test game of ours run with hexrun as a card maker runs a downloaded
# one: its title search (hexrun game.hex), then 5 s of it with the profile
# (hexrun --seconds 5 --profile). A game runs clean when it crashes nothing,
# shows a screen that is not blank, and is not stuck spinning at the end;
# reads and writes past the end of the RAM are counted apart (the chip
# survives them, and the game runs on). The example game Comet is among
# them. Writes bench/gamesClean-results.md.
#   bash bench/gamesClean.sh
# KIV_BENCH_BUILD names another build folder than build-bench.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages libgtest-dev gcc-avr avr-libc arduino-core-avr arduino-mk
BIN=${KIV_BENCH_BUILD:-$ROOT/build-bench}
configure_and_build "$BIN" -DKIV_TESTS=ON --target hexrun test_games >/dev/null
HEXRUN="$BIN/hexrun/hexrun"
WORK="$BIN/games-clean"
rm -rf "$WORK" && mkdir -p "$WORK"
cp "$ROOT/examples/collection/Arcade/Comet/comet.hex" "$WORK/comet.hex"
cp "$BIN"/tests/games/*.hex "$WORK/"

OUT="$ROOT/bench/gamesClean-results.md"
{
    echo "# Our test games run as a card maker runs a game"
    echo
    echo "Made by \`bash bench/gamesClean.sh\`: each game's title search (\`hexrun game.hex\`), then 5 s of it"
    echo "with \`--profile\`. Clean: no crash, a screen that is not blank, not stuck spinning at the end."
    echo
    echo "| game | title search | clean | past the end of the RAM | stuck at the end |"
    echo "|---|---|---|---|---|"
} > "$OUT"
clean=0 all=0 strayLines=()
for hex in "$WORK"/*.hex; do
    game=$(basename "$hex" .hex)
    all=$((all + 1))
    said=$("$HEXRUN" -o "$WORK/$game.png" "$hex" || true)
    profile=$("$HEXRUN" --seconds 5 --profile -o "$WORK/$game 5s.png" "$hex" || true)
    stray=$(grep -m1 '^Past the end of the RAM' <<<"$profile" || true)
    spin=$(grep -m1 '^The game spins' <<<"$(printf '%s\n%s' "$said" "$profile")" || true)
    verdict=yes
    if grep -q '^ERROR' <<<"$said$profile" || [ -n "$spin" ]; then verdict=no; fi
    [ "$verdict" = yes ] && clean=$((clean + 1))
    strays=none
    if [ -n "$stray" ]; then
        strays=$(sed -E 's/.*memory: ([0-9]+) .*/\1/' <<<"$stray")
        strayLines+=("$game: $stray")
    fi
    first=$(head -n1 <<<"$said" | sed -E "s#$WORK/##g")
    echo "| $game | ${first//|//} | $verdict | $strays | ${spin:+${spin#The game spins in a loop }} |" >> "$OUT"
done
{
    echo
    echo "$clean of $all games run clean."
    echo
    echo "The profile's line for reads and writes past the end of the RAM:"
    echo
    for line in "${strayLines[@]}"; do echo "    $line"; done
} >> "$OUT"
cat "$OUT"
