#!/usr/bin/env bash
# The Card tab's workbench in headless Chromium, against the Linux cardmake in
# the same run, on a collection of 48 games: the example's Comet and the
# test games with title screens, each twice (the second made its own by a
# byte past its end), half of them with a picture of the examples beside
# them. Measured:
#  - the time from choosing the folder to the first cover on screen (a game's
#    screen as its run ends) and to the whole card made;
#  - for 10 covers picked on the workbench, one game after another: the time
#    from the click to the card showing the new cover (the next frame), and to
#    the card made again from CARD.INI and card.zip offered;
#  - the Linux cardmake making the card, and making it again after CARD.INI
#    is edited.
# Writes bench/cardWorkbench-results.md.
#   bash bench/cardWorkbench.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages python3 chromium chromium-driver python3-selenium gcc-avr avr-libc arduino-core-avr arduino-mk
configure_and_build "$ROOT/build" -DKIV_TESTS=ON --target cardmake test_games > /dev/null
bash "$ROOT/scripts/studio.sh" "$ROOT/out/studio" > /dev/null
WORK="$ROOT/build/card-workbench-bench"
rm -rf "$WORK" && mkdir -p "$WORK/Collection"
/usr/bin/python3 - "$WORK/Collection" "$ROOT/examples/collection/Arcade/Comet/comet.hex" \
    "$ROOT"/examples/art/*.{png,bmp,jpg} "$ROOT"/build/tests/games/{arduinoGame,blinkGame,countedGame,introThenTitle,levelPackA,levelPackB,levelPackC,promptGame,splashA,splashB,splashC,splashOnB,titleBanded,titleBlink,titleBold,titleBounce,titleBoxed,titleDemo,titleLoop,titleNoise,titleScroll,titleSlide,titleStars}.hex <<'PY'
import os, shutil, sys
out, comet = sys.argv[1], sys.argv[2]
art = [path for path in sys.argv[3:] if path.endswith(('.png', '.bmp', '.jpg'))]
games = [comet] + [path for path in sys.argv[3:] if path.endswith('.hex')]
for n in range(2 * len(games)):
    source = games[n % len(games)]
    name = os.path.splitext(os.path.basename(source))[0]
    lines = open(source).read().split('\n')
    end = [line for line in lines if line.startswith(':00000001FF')]
    body = [line for line in lines if line and not line.startswith(':00000001FF')]
    record = bytes([1, 0x6F, 0xFF, 0, n])  # one byte past every program
    extra = ':' + (record + bytes([-sum(record) & 0xFF])).hex().upper()
    folder = os.path.join(out, f'{name} {n + 1:02d}')
    os.makedirs(folder)
    with open(os.path.join(folder, name + '.hex'), 'w') as hex:
        hex.write('\n'.join(body + [extra] + end) + '\n')
    if n % 2:
        picture = art[n // 2 % len(art)]
        shutil.copyfile(picture, os.path.join(folder, 'banner' + os.path.splitext(picture)[1]))
PY
{
    echo "# The Card tab's workbench against the Linux cardmake"
    echo
    echo "Run $(date -u +%Y-%m-%d) by \`bash bench/cardWorkbench.sh\` on $(nproc) cores."
    echo
    /usr/bin/python3 "$ROOT/bench/cardWorkbench.py" "$ROOT/out/studio" "$ROOT/build/cardmake/cardmake" "$WORK/Collection"
} > "$ROOT/bench/cardWorkbench-results.md"
cat "$ROOT/bench/cardWorkbench-results.md"
