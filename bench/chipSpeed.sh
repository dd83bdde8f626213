#!/usr/bin/env bash
# The simulated chip's speed against an earlier build of the project, in the
# same run: by default the last commit before the chip's core was decoded
# through a table (KIV_BASE_REV names another).
# - hexrun on every test game and the example Comet, each run for 10 s of
#   the device's time with A pressed at 3 s and 5 s (0.1 s each), and again
#   with A held from 3 s to 9 s: device seconds a second, timed by hyperfine
#   (3 runs after a warm-up), for both builds; the screen and every frame
#   must be the same from both, but for the games named in KIV_BENCH_CHANGED
#   (a timer the earlier build had wrong), which the results name.
# - hexrun on 8 programs of random instructions (bench/generatedPrograms.py:
#   arithmetic, moves, loads and stores, skips and branches, with a timer's
#   interrupt), each run for 10 s, the same way.
# - cardmake's default card of 300 games (Comet's program and four test
#   games, 60 of each made distinct by a byte past the program, as
#   bench/cardmakeGames.sh does), wall time, both builds; the cards must be
#   the same byte for byte.
# - the page's Card tab making the same card in headless Chromium, against
#   this build's cardmake in the same run (bench/pageCard.py).
# Writes bench/chipSpeed-results.md.
#   bash bench/chipSpeed.sh
# KIV_BENCH_BUILD names another build folder than build-bench;
# KIV_BASE_BUILD a build of the earlier one made already (its hexrun/ and
# cardmake/), named KIV_BASE_REV in the results, in place of building it.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages hyperfine python3 bc libgtest-dev gcc-avr avr-libc arduino-core-avr arduino-mk chromium chromium-driver python3-selenium
BIN=${KIV_BENCH_BUILD:-$ROOT/build-bench}
BASE_REV=${KIV_BASE_REV:-ad31ac7}
configure_and_build "$BIN" -DKIV_TESTS=ON --target hexrun cardmake test_games >/dev/null
if [ -n "${KIV_BASE_BUILD:-}" ]; then
    BASE=$KIV_BASE_BUILD
else
    BASE_SRC="$BIN/base-source"
    BASE="$BIN/base-build"
    if [ "$(git -C "$BASE_SRC" rev-parse HEAD 2>/dev/null)" != "$(git -C "$ROOT" rev-parse "$BASE_REV")" ]; then
        rm -rf "$BASE_SRC"
        git -C "$ROOT" worktree prune
        git -C "$ROOT" worktree add --detach -f "$BASE_SRC" "$BASE_REV" >/dev/null
    fi
    cmake -S "$BASE_SRC" -B "$BASE" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_TESTS=OFF >/dev/null
    cmake --build "$BASE" -j "$(nproc)" --target hexrun cardmake >/dev/null
fi
CHANGED=" ${KIV_BENCH_CHANGED:-} "
WORK="$BIN/chip-speed-bench"
rm -rf "$WORK" && mkdir -p "$WORK/games"
cp "$ROOT/examples/collection/Arcade/Comet/comet.hex" "$WORK/games/comet.hex"
cp "$BIN"/tests/games/*.hex "$WORK/games/"

# hexrun, game by game.
for play in pressed held; do
    if [ "$play" = pressed ]; then presses="--press a@3 --press a@5"; else presses="--press a@3+6"; fi
    for game in "$WORK"/games/*.hex; do
        name=$(basename "$game" .hex)
        for build in base new; do
            if [ "$build" = base ]; then hexrun="$BASE/hexrun/hexrun"; else hexrun="$BIN/hexrun/hexrun"; fi
            rm -rf "$WORK/frames-$build"
            "$hexrun" --seconds 10 $presses --frames "$WORK/frames-$build" -o "$WORK/$build.png" "$game" > /dev/null
        done
        if ! { cmp -s "$WORK/base.png" "$WORK/new.png" && diff -r -q "$WORK/frames-base" "$WORK/frames-new" > /dev/null; }; then
            [[ "$CHANGED" == *" $name "* ]] || { echo "$name ($play): the builds show other screens" >&2; exit 1; }
        fi
        hyperfine -N --warmup 1 --runs 3 --export-json "$WORK/$name-$play.json" \
            --command-name base "'$BASE/hexrun/hexrun' --seconds 10 $presses -o '$WORK/base.png' '$game'" \
            --command-name new "'$BIN/hexrun/hexrun' --seconds 10 $presses -o '$WORK/new.png' '$game'" > /dev/null
    done
done

# Programs of random instructions.
python3 "$ROOT/bench/generatedPrograms.py" "$WORK/generated" 8
for program in "$WORK"/generated/*.hex; do
    name=$(basename "$program" .hex)
    "$BASE/hexrun/hexrun" --seconds 10 -o "$WORK/base.png" "$program" > /dev/null
    "$BIN/hexrun/hexrun" --seconds 10 -o "$WORK/new.png" "$program" > /dev/null
    cmp -s "$WORK/base.png" "$WORK/new.png" || { echo "$name: the builds show other screens" >&2; exit 1; }
    hyperfine -N --warmup 1 --runs 3 --export-json "$WORK/$name-generated.json" \
        --command-name base "'$BASE/hexrun/hexrun' --seconds 10 -o '$WORK/base.png' '$program'" \
        --command-name new "'$BIN/hexrun/hexrun' --seconds 10 -o '$WORK/new.png' '$program'" > /dev/null
done

# The default card of 300 games.
python3 "$ROOT/bench/gameCopies.py" "$WORK/collection" 300 "$ROOT/examples/collection/Arcade/Comet/comet.hex" "$BIN"/tests/games/{arduinoGame,pagedGame,countedGame,blinkGame}.hex
seconds() { local start end; start=$(date +%s.%N); "$@" > /dev/null; end=$(date +%s.%N); echo "$end - $start" | bc; }
card_base=$(seconds "$BASE/cardmake/cardmake" -o "$WORK/card-base" "$WORK/collection")
card_new=$(seconds "$BIN/cardmake/cardmake" -o "$WORK/card-new" "$WORK/collection")
diff -r -q "$WORK/card-base" "$WORK/card-new" > /dev/null || { echo "the builds made other cards" >&2; exit 1; }
games=$(grep -c . "$WORK/card-new/list.txt")

# The same card made by the page.
bash "$ROOT/scripts/studio.sh" "$WORK/studio" > /dev/null
page=$(/usr/bin/python3 "$ROOT/bench/pageCard.py" "$WORK/studio" "$BIN/cardmake/cardmake" "$WORK/collection")

python3 - "$WORK" "$ROOT/bench/chipSpeed-results.md" "$BASE_REV" "$(nproc)" "$card_base" "$card_new" "$games" $page "$CHANGED" <<'PY'
import glob, json, os, statistics, sys, time
work, out, base_rev, cores, card_base, card_new, games, page_card, page_native, page_games, changed = sys.argv[1:]
changed = changed.split()
rows = {}
for path in sorted(glob.glob(os.path.join(work, '*.json'))):
    name, play = os.path.basename(path)[:-5].rsplit('-', 1)
    r = {x['command']: statistics.median(x['times']) for x in json.load(open(path))['results']}
    rows.setdefault(name, {})[play] = (10 / r['base'], 10 / r['new'])
lines = [f'# The simulated chip\'s speed ({time.strftime("%Y-%m-%d")}, {cores} cores)', '',
         'Made by `bash bench/chipSpeed.sh`, against the build of ' + base_rev + ' in the same run. Each game runs for 10 s of',
         'the device\'s time (`hexrun --seconds 10`), with A pressed at 3 s and 5 s, then with A held from 3 s to 9 s;',
         'device seconds a second are 10 s over the median of 3 timed runs. Both builds show the same screens, frame',
         'for frame' + (', but for ' + ', '.join(changed) + ' (a timer the earlier build had wrong, now as on the chip)'
                        if changed else '') + '.', '',
         '| game | A pressed: before | now | times | A held: before | now | times |', '|---|---|---|---|---|---|---|']
ratios = {'pressed': [], 'held': [], 'generated': []}
speeds = {'pressed': [], 'held': [], 'generated': []}
generated = {name: plays.pop('generated') for name, plays in rows.items() if 'generated' in plays}
rows = {name: plays for name, plays in rows.items() if plays}
for name, plays in rows.items():
    cells = [name]
    for play in ('pressed', 'held'):
        before, now = plays[play]
        ratios[play].append(now / before)
        speeds[play].append(now)
        cells += [f'{before:.1f}', f'{now:.1f}', f'{now / before:.2f}']
    lines.append('| ' + ' | '.join(cells) + ' |')
lines.append('')
for play in ('pressed', 'held'):
    r, s = ratios[play], speeds[play]
    lines.append(f'A {play}: times as fast, median {statistics.median(r):.2f} (slowest game {min(r):.2f}, fastest '
                 f'{max(r):.2f}); device seconds a second now, median {statistics.median(s):.1f} (slowest '
                 f'{min(s):.1f}, fastest {max(s):.1f}).')
lines += ['', '## Programs of random instructions', '',
          'Made by `bench/generatedPrograms.py` (a loop of 400 random instructions of the kinds compiled code is made',
          'of, timer 0\'s interrupt counting in RAM), each run for 10 s of the device\'s time as the games are.', '',
          '| program | before | now | times |', '|---|---|---|---|']
for name, (before, now) in generated.items():
    ratios['generated'].append(now / before)
    speeds['generated'].append(now)
    lines.append(f'| {name} | {before:.1f} | {now:.1f} | {now / before:.2f} |')
r, s = ratios['generated'], speeds['generated']
lines += ['', f'Times as fast, median {statistics.median(r):.2f} (slowest {min(r):.2f}, fastest {max(r):.2f}); device '
          f'seconds a second now, median {statistics.median(s):.1f} (slowest {min(s):.1f}, fastest {max(s):.1f}).']
lines += ['', '## The default card of 300 games', '',
          '| build | wall time |', '|---|---|',
          f'| {base_rev} | {float(card_base):.1f} s |', f'| now | {float(card_new):.1f} s ({float(card_new) / float(card_base):.2f} of it) |',
          '', f'{games} games on each card; the two cards are the same, byte for byte.',
          '', '## The page\'s card', '',
          'The Card tab in headless Chromium, from choosing the collection\'s folder to card.zip offered, against this',
          'build\'s cardmake on the same 300 games (the median of a run before the page and one after).', '',
          '| | wall time |', '|---|---|',
          f'| the page | {float(page_card):.1f} s ({float(page_card) / float(page_native):.2f} times cardmake\'s) |',
          f'| cardmake | {float(page_native):.1f} s |']
open(out, 'w').write('\n'.join(lines) + '\n')
print('\n'.join(lines))
PY
