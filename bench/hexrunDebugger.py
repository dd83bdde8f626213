"""hexrun under avr-gdb against hexrun alone, and hexrun now against an
earlier build, in the same run (bench/hexrunDebugger.sh says how).

    python3 bench/hexrunDebugger.py BASE_HEXRUN HEXRUN AVR_GDB GAMES WORK RESULTS BASE_REV CORES
"""
import filecmp
import os
import socket
import statistics
import subprocess
import sys
import time

base, new, gdb, games, work, results, base_rev, cores = sys.argv[1:]
SECONDS = 60
RUNS = 5
GAMES = ['debugGame', 'promptGame', 'countedGame', 'titleStars', 'splashA']


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def alone(hexrun, game, png):
    subprocess.run([hexrun, '--seconds', str(SECONDS), '-o', png, game], check=True, stdout=subprocess.DEVNULL)


def attached(game, elf, png):
    port = str(free_port())
    run = subprocess.Popen([new, '--gdb', port, '--seconds', str(SECONDS), '-o', png, game], stdout=subprocess.PIPE)
    run.stdout.readline()  # it listens: "Waiting for avr-gdb on ..."
    subprocess.run([gdb, '-batch', '-ex', 'target remote 127.0.0.1:' + port, '-ex', 'break __bad_interrupt', '-ex', 'continue',
                    elf], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run.stdout.read()
    if run.wait() != 0:
        raise SystemExit(game + ': hexrun under avr-gdb failed')


def timed(action):
    start = time.perf_counter()
    action()
    return time.perf_counter() - start


rows = []
for name in GAMES:
    game = os.path.join(games, name + '.hex')
    elf = os.path.join(games, name + '.elf')
    pngs = {kind: os.path.join(work, f'{name}-{kind}.png') for kind in ('base', 'new', 'gdb')}
    runs = {'base': lambda: alone(base, game, pngs['base']), 'new': lambda: alone(new, game, pngs['new']),
            'gdb': lambda: attached(game, elf, pngs['gdb'])}
    warmup = timed(runs['new'])  # a warm-up of each
    runs['base']()
    runs['gdb']()
    if not (filecmp.cmp(pngs['base'], pngs['new'], shallow=False) and filecmp.cmp(pngs['new'], pngs['gdb'], shallow=False)):
        raise SystemExit(name + ': the runs show other screens')
    # Runs of a few hundredths of a second are many: their time is mostly
    # the processes' start, which varies from run to run.
    times = {kind: [] for kind in runs}
    for _ in range(max(RUNS, min(41, int(1 / warmup)))):
        for kind, action in runs.items():
            times[kind].append(timed(action))
    rows.append((name, {kind: statistics.median(t) for kind, t in times.items()}))

lines = [f'# hexrun under avr-gdb ({time.strftime("%Y-%m-%d")}, {cores} cores)', '',
         'Made by `bash bench/hexrunDebugger.sh`. Each game runs for 60 s of the device\'s time (`hexrun --seconds 60`):',
         f'on the build of {base_rev} (before the debugger), on this one, and on this one with avr-gdb attached',
         '(`--gdb PORT`, a breakpoint at `__bad_interrupt`, which the game never reaches, then `continue` to the end;',
         'avr-gdb\'s start and connection are in its time). Each figure is the median of 5 runs taken in turn (of more,',
         'up to 41, for a game whose run takes less than a fifth of a second); the three show the same screen.', '',
         f'| game | {base_rev} | now | now / {base_rev} | under avr-gdb | under avr-gdb / now |', '|---|---|---|---|---|---|']
for name, t in rows:
    lines.append(f'| {name} | {t["base"]:.3f} s | {t["new"]:.3f} s | {t["new"] / t["base"]:.2f} | {t["gdb"]:.3f} s | '
                 f'{t["gdb"] / t["new"]:.2f} |')
now = [t['new'] / t['base'] for _, t in rows]
under = [t['gdb'] / t['new'] for _, t in rows]
lines += ['', f'Without --gdb, now against {base_rev}: median {statistics.median(now):.2f} of its time (highest {max(now):.2f}).',
          f'Under avr-gdb with no breakpoint hit, against alone: median {statistics.median(under):.2f} times the time '
          f'(highest {max(under):.2f}; the goal is at most 1.5).']
open(results, 'w').write('\n'.join(lines) + '\n')
print('\n'.join(lines))
