#!/usr/bin/env bash
# hexrun's speed and title screens on games of our own: the example game
# Comet (sleeps between frames, 30 a second), the test game built on the
# usual core for the chip (its title takes 0.12 s of work a frame: awake
# most of the time), and the one that paints with a counted loop and then
# stops the chip. Each is run for 15 s of the device's time, timed by
# hyperfine; the device's own speed (15 s of it in 15 s) is the baseline.
# Then hexrun finds each title screen, drawn side by side in
# bench/hexrun-titles.png. Writes bench/hexrun-results.md.
#   bash bench/hexrun.sh
# KIV_BENCH_BUILD names another build folder than build-bench.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages hyperfine python3 python3-pil libgtest-dev gcc-avr avr-libc arduino-core-avr arduino-mk
BIN=${KIV_BENCH_BUILD:-$ROOT/build-bench}
configure_and_build "$BIN" -DKIV_TESTS=ON --target hexrun test_games >/dev/null
HEXRUN="$BIN/hexrun/hexrun"
WORK="$BIN/hexrun-bench"
rm -rf "$WORK" && mkdir -p "$WORK"
cp "$ROOT/examples/collection/Arcade/Comet/comet.hex" "$WORK/Comet.hex"
cp "$BIN/tests/games/arduinoGame.hex" "$WORK/On the usual core.hex"
cp "$BIN/tests/games/countedGame.hex" "$WORK/Counted loop.hex"

games=("Comet" "On the usual core" "Counted loop")
args=()
for game in "${games[@]}"; do
    args+=(--command-name "$game" "'$HEXRUN' --seconds 15 -o '$WORK/$game 15s.png' '$WORK/$game.hex'")
done
hyperfine -N --warmup 1 --runs 5 --export-json "$WORK/times.json" "${args[@]}" > "$WORK/hyperfine.log"
for game in "${games[@]}"; do
    "$HEXRUN" -o "$WORK/$game.png" "$WORK/$game.hex" > "$WORK/$game.out"
    "$HEXRUN" --seconds 15 --profile -o "$WORK/$game profile.png" "$WORK/$game.hex" | tail -n 4 > "$WORK/$game.profile"
done

/usr/bin/python3 - "$WORK" "$ROOT/bench" "${games[@]}" <<'PY'
import json, os, sys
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
speeds.sort()
lines += ['', f'Median: {speeds[len(speeds) // 2]:.1f} times the device\'s speed (goal: at least 4).', '',
          'On this machine: ' + os.popen('nproc').read().strip() + ' cores, ' +
          os.popen("grep -m1 'model name' /proc/cpuinfo | cut -d: -f2").read().strip() + '.']
sheet.save(os.path.join(bench, 'hexrun-titles.png'))
open(os.path.join(bench, 'hexrun-results.md'), 'w').write('\n'.join(lines) + '\n')
print('\n'.join(lines))
PY
