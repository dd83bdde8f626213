#!/usr/bin/env bash
# The Card tab's workbench in headless Chromium at 1400 x 1000, today's page
# against the page before it, each twice in turn (before, now, now, before) (KIV_BENCH_BEFORE_STUDIO, default the page of a
# checkout of the last release built beside this one: give it), in the same
# run, and the Linux cardmake, on a collection of KIV_BENCH_GAMES games
# (default 260): the example's Comet and the test games with title screens,
# copied as many times as make it (each copy made its own by a byte past its
# end), every other one with a picture of the examples beside it. Measured:
#  - the time from choosing the folder to the first screen in the grid and to
#    the whole card made; where the grid is then (its top in the window), how
#    tall it is, how many covers a row, how wide the page is, how many covers
#    are marked doubtful;
#  - for 10 covers picked on the workbench, one game after another: the time
#    from the click to the card showing the new cover (the next frame), and to
#    the card made again from CARD.INI and card.zip offered;
#  - the Linux cardmake making the card, and making it again after CARD.INI
#    is edited.
# Writes bench/cardWorkbench-results.md, and photographs of today's page (the
# finished card, the doubtful filter, a game opened) in build/card-workbench-bench.
#   KIV_BENCH_BEFORE_STUDIO=/path/to/old/out/studio bash bench/cardWorkbench.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages python3 chromium chromium-driver python3-selenium gcc-avr avr-libc arduino-core-avr arduino-mk
BEFORE=${KIV_BENCH_BEFORE_STUDIO:?give the page to measure against: KIV_BENCH_BEFORE_STUDIO=DIR}
GAMES=${KIV_BENCH_GAMES:-260}
configure_and_build "$ROOT/build" -DKIV_TESTS=ON --target cardmake test_games > /dev/null
bash "$ROOT/scripts/studio.sh" "$ROOT/out/studio" > /dev/null
WORK="$ROOT/build/card-workbench-bench"
rm -rf "$WORK" && mkdir -p "$WORK/Collection" "$WORK/shots"
/usr/bin/python3 - "$WORK/Collection" "$GAMES" "$ROOT/examples/collection/Arcade/Comet/comet.hex" \
    "$ROOT"/examples/art/*.{png,bmp,jpg} "$ROOT"/build/tests/games/{arduinoGame,blinkGame,countedGame,introThenTitle,levelPackA,levelPackB,levelPackC,promptGame,splashA,splashB,splashC,splashOnB,titleBanded,titleBlink,titleBold,titleBounce,titleBoxed,titleDemo,titleLoop,titleNoise,titleScroll,titleSlide,titleStars}.hex <<'PY'
import os, shutil, sys
out, count, comet = sys.argv[1], int(sys.argv[2]), sys.argv[3]
art = [path for path in sys.argv[4:] if path.endswith(('.png', '.bmp', '.jpg'))]
games = [comet] + [path for path in sys.argv[4:] if path.endswith('.hex')]
for n in range(count):
    source = games[n % len(games)]
    name = os.path.splitext(os.path.basename(source))[0]
    lines = open(source).read().split('\n')
    end = [line for line in lines if line.startswith(':00000001FF')]
    body = [line for line in lines if line and not line.startswith(':00000001FF')]
    record = bytes([1, 0x6F, 0xFF, 0, n & 0xFF])  # one byte past every program
    extra = [':' + (record + bytes([-sum(record) & 0xFF])).hex().upper()]
    if n > 0xFF:
        record = bytes([1, 0x6F, 0xFE, 0, n >> 8])
        extra.append(':' + (record + bytes([-sum(record) & 0xFF])).hex().upper())
    folder = os.path.join(out, f'{name} {n + 1:03d}')
    os.makedirs(folder)
    with open(os.path.join(folder, name + '.hex'), 'w') as hex:
        hex.write('\n'.join(body + extra + end) + '\n')
    if n % 2:
        picture = art[n // 2 % len(art)]
        shutil.copyfile(picture, os.path.join(folder, 'banner' + os.path.splitext(picture)[1]))
PY
{
    echo "# The Card tab's workbench, today's page against the page before it"
    echo
    echo "Run $(date -u +%Y-%m-%d) by \`bash bench/cardWorkbench.sh\` on $(nproc) cores, in headless Chromium at 1400 x 1000."
    echo
    /usr/bin/python3 "$ROOT/bench/cardWorkbench.py" "$ROOT/out/studio" "$BEFORE" "$ROOT/build/cardmake/cardmake" \
        "$WORK/Collection" "$WORK/shots"
} > "$ROOT/bench/cardWorkbench-results.md"
cat "$ROOT/bench/cardWorkbench-results.md"
