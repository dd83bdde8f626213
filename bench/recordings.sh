#!/usr/bin/env bash
# What recording costs hexrun: each game run for 15 s of the device's time
# as is (`hexrun --seconds 15`, the baseline) and recording the screens and
# the sound (`--gif --wav`, and `--gif --scale 4 --wav`), the runs of the
# three taken in turn, 5 each after a warm-up, their medians compared. The
# games: the example game Comet (sleeps between frames, 30 a second), Comet
# built to wait awake, the test game on the usual core for the chip (a
# screen sent in full about 60 times a second), and the recorded test games
# (an animation at 30 frames a second; a 440 Hz tone from a timer's
# interrupt, 880 changes of the speaker's level a second, for a second).
# Writes bench/recordings-results.md.
#   bash bench/recordings.sh
# KIV_BENCH_BUILD names another build folder than build-bench.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages python3 libgtest-dev gcc-avr avr-libc arduino-core-avr arduino-mk
BIN=${KIV_BENCH_BUILD:-$ROOT/build-bench}
configure_and_build "$BIN" -DKIV_TESTS=ON --target hexrun test_games >/dev/null
HEXRUN="$BIN/hexrun/hexrun"
WORK="$BIN/recordings-bench"
rm -rf "$WORK" && mkdir -p "$WORK"
cp "$ROOT/examples/collection/Arcade/Comet/comet.hex" "$WORK/Comet.hex"
avr-gcc -mmcu=atmega32u4 -DF_CPU=16000000UL -Os -std=gnu11 -DCOMET_SLEEPS=0 -o "$WORK/awake.elf" \
    "$ROOT/examples/collection/Arcade/Comet/comet.c"
avr-objcopy -O ihex "$WORK/awake.elf" "$WORK/Comet awake.hex"
cp "$BIN/tests/games/arduinoGame.hex" "$WORK/On the usual core.hex"
cp "$BIN/tests/games/animationGame.hex" "$WORK/Animation.hex"
cp "$BIN/tests/games/toneGame.hex" "$WORK/Tone.hex"

/usr/bin/python3 - "$HEXRUN" "$WORK" "$ROOT/bench/recordings-results.md" "Comet" "Comet awake" "On the usual core" \
    "Animation" "Tone" <<'PY'
import os, statistics, subprocess, sys, time
hexrun, work, results, games = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
kinds = [('as is', []), ('--gif --wav', ['--gif', 'run.gif', '--wav', 'run.wav']),
         ('--gif --scale 4 --wav', ['--gif', 'run4.gif', '--scale', '4', '--wav', 'run4.wav'])]
runs = 5

def run(game, extra):
    command = [hexrun, '--seconds', '15', '-o', 'run.png'] + extra + [game + '.hex']
    start = time.perf_counter()
    subprocess.run(command, cwd=work, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start

lines = ['# hexrun: what recording costs', '',
         'Made by `bash bench/recordings.sh`: each game run for 15 s of the device\'s time as is (`hexrun --seconds 15`,',
         'the baseline), and recording its screens and sound (`--gif run.gif --wav run.wav`, and with `--scale 4`); the',
         f'three runs taken in turn, {runs} of each after a warm-up, their medians compared (goal: at most 1.3 times).', '',
         '| game | as is | --gif --wav | times as long | --gif --scale 4 --wav | times as long | GIF frames, bytes (scale 1, 4) | WAV bytes |',
         '|---|---|---|---|---|---|---|---|']
worst, short = 0, []
for game in games:
    for _, extra in kinds:
        run(game, extra)
    times = {name: [] for name, _ in kinds}
    for _ in range(runs):
        for name, extra in kinds:
            times[name].append(run(game, extra))
    medians = {name: statistics.median(t) for name, t in times.items()}
    base = medians['as is']
    ratio1, ratio4 = medians['--gif --wav'] / base, medians['--gif --scale 4 --wav'] / base
    if base >= 0.05:
        worst = max(worst, ratio1, ratio4)
    else:
        short.append((game, base, medians['--gif --wav'] - base))
    said = subprocess.run([hexrun, '--seconds', '15', '-o', 'run.png', '--gif', 'run.gif', '--wav', 'run.wav', game + '.hex'],
                          cwd=work, check=True, capture_output=True, text=True).stdout
    frames = next(l.split()[0] for l in said.splitlines() if 'frames of the screens' in l)
    size = lambda name: os.path.getsize(os.path.join(work, name))
    lines.append(f'| {game} | {base:.3f} s | {medians["--gif --wav"]:.3f} s | {ratio1:.2f} | '
                 f'{medians["--gif --scale 4 --wav"]:.3f} s | {ratio4:.2f} | {frames}: {size("run.gif")}, {size("run4.gif")} | '
                 f'{size("run.wav")} |')
lines += ['', f'At most {worst:.2f} times as long as the run as is, for the games whose run takes 50 ms or more.']
for game, base, extra in short:
    lines.append(f'{game} sleeps nearly all its time, 15 s of it taking {1000 * base:.0f} ms as is: the recording adds '
                 f'{1000 * extra:.0f} ms, the making of 15 s of sound (the WAV) whatever the game does.')
lines.append('')
model = next((l.split(':', 1)[1].strip() for l in open('/proc/cpuinfo') if l.startswith('model name')), '?')
lines.append(f'On this machine: {os.cpu_count()} cores, {model}.')
open(results, 'w').write('\n'.join(lines) + '\n')
print('\n'.join(lines))
PY
