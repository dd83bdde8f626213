#!/usr/bin/env bash
# cardmake on collections of one shape at several sizes (bench/gamesOfOneShape.py:
# each game in four copies sharing its screens, as versions of a game and
# level packs do, so that every game is pressed past the screen it shares),
# its wall time and peak memory at each, and their ratios from the first
# size to the second: memory should stay flat and time grow with the games.
# With KIV_BENCH_BEFORE naming an older cardmake, that one makes the same
# cards at the sizes of KIV_BENCH_BEFORE_SIZES in the same run, and its cards
# and lines must be the same as this build's, byte for byte.
# With KIV_BENCH_STUDIO naming a built page (scripts/studio.sh), its Card tab
# makes the cards of KIV_BENCH_BEFORE_SIZES too, in headless Chromium, with
# the browser's peak memory (bench/pageCardScale.py), and so does the page of
# KIV_BENCH_STUDIO_BEFORE where that is given.
# Writes bench/cardmakeScale-results.md.
#   bash bench/cardmakeScale.sh
# KIV_BENCH_BUILD names another build folder than build-bench; KIV_BENCH_SIZES
# (default "250 1000 2000 4000"), KIV_BENCH_BEFORE_SIZES (default "250
# 1000") and KIV_BENCH_JOBS (default 6: runs at once) change what is run.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages python3 gcc-avr avr-libc binutils-avr
BIN=${KIV_BENCH_BUILD:-$ROOT/build-bench}
configure_and_build "$BIN" -DKIV_TESTS=ON --target cardmake test_games >/dev/null
SIZES=${KIV_BENCH_SIZES:-250 1000 2000 4000}
BEFORE_SIZES=${KIV_BENCH_BEFORE_SIZES:-250 1000}
JOBS=${KIV_BENCH_JOBS:-6}
WORK="$BIN/cardmake-scale-bench"
rm -rf "$WORK" && mkdir -p "$WORK"
rows=()
declare -A wall mem own programs
measure() {  # which cardmake size
    local which=$1 exe=$2 size=$3 figures
    rm -rf "$WORK/card-$which-$size"
    figures=$(python3 "$ROOT/bench/processPeak.py" "$WORK/lines-$which-$size.txt" \
        "$exe" -j "$JOBS" -o "$WORK/card-$which-$size" "$WORK/games-$size") || { echo "$which cardmake failed at $size" >&2; exit 1; }
    read -r wall[$which-$size] own[$which-$size] mem[$which-$size] <<<"$figures"
    sed -i "s#card-$which-$size#CARD#g" "$WORK/lines-$which-$size.txt"
}
for size in $SIZES; do
    python3 "$ROOT/bench/gamesOfOneShape.py" "$BIN" "$WORK/games-$size" "$size" >/dev/null
    programs[$size]=$(find "$WORK/games-$size" -name '*.hex' | wc -l)
    measure this "$BIN/cardmake/cardmake" "$size"
    if [ -n "${KIV_BENCH_BEFORE:-}" ] && [[ " $BEFORE_SIZES " == *" $size "* ]]; then
        measure before "$KIV_BENCH_BEFORE" "$size"
        diff -r "$WORK/card-before-$size" "$WORK/card-this-$size" >/dev/null ||
            { echo "the cards of $size programs differ" >&2; exit 1; }
        cmp -s "$WORK/lines-before-$size.txt" "$WORK/lines-this-$size.txt" ||
            { echo "the lines of $size programs differ" >&2; exit 1; }
    fi
    if [[ " $BEFORE_SIZES " == *" $size "* ]]; then
        for studio in ${KIV_BENCH_STUDIO:+this} ${KIV_BENCH_STUDIO_BEFORE:+before}; do
            dir=$KIV_BENCH_STUDIO; [ "$studio" = before ] && dir=$KIV_BENCH_STUDIO_BEFORE
            read -r _ wall[page-$studio-$size] mem[page-$studio-$size] < <(python3 "$ROOT/bench/pageCardScale.py" "$dir" "$WORK/games-$size")
        done
    fi
    rm -rf "$WORK/games-$size" "$WORK/card-before-$size"
done
first=$(echo $SIZES | awk '{print $1}')
second=$(echo $SIZES | awk '{print $2}')
row() {  # which label
    local which=$1 label=$2 size line
    for size in $SIZES; do
        [ -n "${wall[$which-$size]:-}" ] || continue
        line="| $label | ${programs[$size]} | ${wall[$which-$size]} s | $(( ${mem[$which-$size]} / 1024 )) MB | $(( ${own[$which-$size]} / 1024 )) MB |"
        if [ "$size" != "$first" ] && [ -n "${wall[$which-$first]:-}" ]; then
            line+=" $(python3 -c "print(f'{${wall[$which-$size]} / ${wall[$which-$first]}:.2f}')") |"
            line+=" $(python3 -c "print(f'{${mem[$which-$size]} / ${mem[$which-$first]}:.2f}')") |"
            line+=" $(python3 -c "print(f'{${own[$which-$size]} / ${own[$which-$first]}:.2f}')") |"
        else
            line+=" 1.00 | 1.00 | 1.00 |"
        fi
        echo "$line"
    done
}
{
    echo "# cardmake on collections of one shape ($(date -u +%Y-%m-%d), $(nproc) cores, -j $JOBS)"
    echo
    echo "Each game in four copies sharing its screens (bench/gamesOfOneShape.py). Peak memory as"
    echo "/usr/bin/time -v gives it (cardmake or its largest run, whichever is larger) and cardmake's own;"
    echo "the ratios are against the first size of the same cardmake, in the same run."
    echo
    echo "| cardmake | programs | wall time | peak memory | its own | time ratio | memory ratio | own ratio |"
    echo "|---|---|---|---|---|---|---|---|"
    row this "this build"
    [ -n "${KIV_BENCH_BEFORE:-}" ] && row before "before"
    for studio in ${KIV_BENCH_STUDIO:+this} ${KIV_BENCH_STUDIO_BEFORE:+before}; do
        echo
        [ "$studio" = this ] && echo "The page of this build's Card tab (the browser's peak memory, all its processes' PSS):" ||
            echo "The page before:"
        echo
        echo "| programs | wall time | peak memory | time ratio | memory ratio |"
        echo "|---|---|---|---|---|"
        for size in $BEFORE_SIZES; do
            [ -n "${wall[page-$studio-$size]:-}" ] || continue
            echo "| ${programs[$size]} | ${wall[page-$studio-$size]} s | ${mem[page-$studio-$size]} MB |" \
                "$(python3 -c "print(f'{${wall[page-$studio-$size]} / ${wall[page-$studio-$first]}:.2f} | {${mem[page-$studio-$size]} / ${mem[page-$studio-$first]}:.2f} |')")"
        done
    done
    echo
    [ -n "${KIV_BENCH_BEFORE:-}" ] && echo "The cards and lines of both are the same, byte for byte, at $BEFORE_SIZES programs."
    echo "Goal from $first to $second programs (${programs[$first]} and ${programs[$second]}: four copies of each game):"
    echo "time at most 4.4 times, memory at most 1.5 times."
} > "$ROOT/bench/cardmakeScale-results.md"
cat "$ROOT/bench/cardmakeScale-results.md"
