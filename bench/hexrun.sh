#!/usr/bin/env bash
# hexrun's speed and title screens on games of our own: the example game
# Comet (sleeps between frames, 30 a second), Comet built to wait awake (as
# games that never sleep do: the simulator's worst case), the test game
# built on the usual core for the chip (its title takes 0.12 s of work a
# frame), the one on that core that never sleeps (delay() waits awake), and
# the one that paints with a counted loop and then stops the chip. Each is run for 15 s of the device's time, timed by hyperfine; the
# device's own speed (15 s of it in 15 s) is the baseline. Then hexrun finds
# each title screen, drawn side by side in bench/hexrun-titles.png; and the
# games are played on the page's Games tab in headless Chromium
# (bench/hexrunPage.py), built by scripts/studio.sh into out/studio.
# Writes bench/hexrun-results.md.
#   bash bench/hexrun.sh
# KIV_BENCH_BUILD names another build folder than build-bench.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages hyperfine python3 python3-pil libgtest-dev gcc-avr avr-libc arduino-core-avr arduino-mk chromium \
    chromium-driver python3-selenium
BIN=${KIV_BENCH_BUILD:-$ROOT/build-bench}
configure_and_build "$BIN" -DKIV_TESTS=ON --target hexrun test_games >/dev/null
HEXRUN="$BIN/hexrun/hexrun"
WORK="$BIN/hexrun-bench"
rm -rf "$WORK" && mkdir -p "$WORK"
cp "$ROOT/examples/collection/Arcade/Comet/comet.hex" "$WORK/Comet.hex"
avr-gcc -mmcu=atmega32u4 -DF_CPU=16000000UL -Os -std=gnu11 -DCOMET_SLEEPS=0 -o "$WORK/awake.elf" \
    "$ROOT/examples/collection/Arcade/Comet/comet.c"
avr-objcopy -O ihex "$WORK/awake.elf" "$WORK/Comet awake.hex"
cp "$BIN/tests/games/arduinoGame.hex" "$WORK/On the usual core.hex"
cp "$BIN/tests/games/countedGame.hex" "$WORK/Counted loop.hex"
cp "$BIN/tests/games/pagedGame.hex" "$WORK/Paged, never sleeps.hex"

games=("Comet" "Comet awake" "On the usual core" "Paged, never sleeps" "Counted loop")
args=()
for game in "${games[@]}"; do
    args+=(--command-name "$game" "'$HEXRUN' --seconds 15 -o '$WORK/$game 15s.png' '$WORK/$game.hex'")
done
hyperfine -N --warmup 1 --runs 5 --export-json "$WORK/times.json" "${args[@]}" > "$WORK/hyperfine.log"
for game in "${games[@]}"; do
    "$HEXRUN" -o "$WORK/$game.png" "$WORK/$game.hex" > "$WORK/$game.out"
    "$HEXRUN" --seconds 15 --profile -o "$WORK/$game profile.png" "$WORK/$game.hex" | tail -n 4 > "$WORK/$game.profile"
done

bash "$ROOT/scripts/studio.sh" "$ROOT/out/studio" > /dev/null
page_games=()
for game in "${games[@]}"; do page_games+=("$WORK/$game.hex"); done
/usr/bin/python3 "$ROOT/bench/hexrunPage.py" "$ROOT/out/studio" 8 "${page_games[@]}" > "$WORK/page.md"

/usr/bin/python3 - "$WORK" "$ROOT/bench" "${games[@]}" <<'PY'
import json, os, statistics, sys
from PIL import Image, ImageDraw
work, bench, games = sys.argv[1], sys.argv[2], sys.argv[3:]
results = {r['command']: r for r in json.load(open(os.path.join(work, 'times.json')))['results']}
scale, gap = 3, 24
sheet = Image.new('RGB', (len(games) * (128 * scale + gap) + gap, 64 * scale + 2 * gap + 16), (96, 96, 96))
draw = ImageDraw.Draw(sheet)
lines = ['# hexrun: speed and title screens', '',
         'Made by `bash bench/hexrun.sh`: each game run for 15 s of the device\'s time (`hexrun --seconds 15`), timed by',
         'hyperfine (5 runs after a warm-up); the device\'s own speed, 15 s of it in 15 s, is the baseline. The title',
         'screens hexrun found are in `hexrun-titles.png`.', '',
         '| game | wall time for 15 s | times the device\'s speed | chip awake | title screen |',
         '|---|---|---|---|---|']
speeds = []
for i, game in enumerate(games):
    r = results[game]
    speed = 15 / r['mean']
    speeds.append(speed)
    profile = open(os.path.join(work, game + '.profile')).read()
    awake = next((l.split('awake ')[1].split('%')[0] + '%' for l in profile.splitlines() if 'awake' in l), '?')
    said = open(os.path.join(work, game + '.out')).read().strip()
    when = said.split('shown from ')[1].split(' s')[0] + ' s' if 'shown from' in said else said
    lines.append(f'| {game} | {r["mean"]:.3f} s ± {r["stddev"]:.3f} | {speed:.1f} | {awake} | {when} |')
    title = Image.open(os.path.join(work, game + '.png')).convert('RGB').resize((128 * scale, 64 * scale), Image.NEAREST)
    x = gap + i * (128 * scale + gap)
    sheet.paste(title, (x, gap))
    draw.text((x, gap + 64 * scale + 6), game, fill=(255, 255, 255))
lines += ['', f'Median: {statistics.median(speeds):.1f} times the device\'s speed (goal: at least 4).', '',
          '## In the page', '',
          'Each game played on the Games tab in headless Chromium for 8 s (`bench/hexrunPage.py`): the page runs a',
          'game at the device\'s own speed, so a second of the device\'s time passes each second; the share of the',
          'clock the simulation takes tells how much faster it could go.', '',
          open(os.path.join(work, 'page.md')).read().strip(), '',
          'On this machine: ' + os.popen('nproc').read().strip() + ' cores, ' +
          os.popen("grep -m1 'model name' /proc/cpuinfo | cut -d: -f2").read().strip() + '.']
sheet.save(os.path.join(bench, 'hexrun-titles.png'))
open(os.path.join(bench, 'hexrun-results.md'), 'w').write('\n'.join(lines) + '\n')
print('\n'.join(lines))
PY
