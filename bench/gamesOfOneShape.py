"""Writes a collection of COUNT programs of one shape from the test games
built in BUILD (their .elf and .hex in BUILD/tests/games), as collections of
versions and level packs are: COUNT / 4 games, each in four copies that
share its screens. A game is one of the title test games with its font
made its own (the bytes of its titleFont, found in its .elf, mixed with a
number of the game's), so that no two games show the same screens; each
copy is made distinct by one more data record past the end of every
program, at 0x6FFF, where nothing reads it. Each copy in a folder of its
own ("NAME NNNN C"). The same files every run.

    python3 bench/gamesOfOneShape.py BUILD OUT COUNT
"""
import os
import random
import shutil
import subprocess
import sys

# The title games that show their titles in the font, a splash, an intro,
# a level pack's program, a title that loops (not the one of noise, which
# takes its whole limit).
GAMES = ["titleBold", "titleBlink", "titleStars", "titleScroll", "titleBounce", "titleSlide", "titleBoxed",
         "titleBanded", "splashA", "splashOnB", "introThenTitle", "levelPackA", "titleLoop"]
COPIES = 4


def flash_of(hex_path):
    flash = bytearray(b'\xff' * 0x7000)
    top = 0
    for line in open(hex_path):
        line = line.strip()
        if not line.startswith(':'):
            continue
        record = bytes.fromhex(line[1:])
        count, address, kind = record[0], record[1] << 8 | record[2], record[3]
        if kind == 0:
            flash[address:address + count] = record[4:4 + count]
            top = max(top, address + count)
    return flash, top


def font_of(elf_path):
    symbols = subprocess.run(['avr-nm', '-S', elf_path], capture_output=True, text=True, check=True).stdout
    for line in symbols.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[3] == 'titleFont':
            return int(parts[0], 16), int(parts[1], 16)
    sys.exit(f'{elf_path}: no titleFont')


def record(address, data):
    body = bytes([len(data), address >> 8 & 0xFF, address & 0xFF, 0]) + data
    return ':' + (body + bytes([-sum(body) & 0xFF])).hex().upper()


def main():
    build, out, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    games_dir = os.path.join(build, 'tests', 'games')
    programs = []
    for name in GAMES:
        flash, top = flash_of(os.path.join(games_dir, name + '.hex'))
        programs.append((name, flash, top, font_of(os.path.join(games_dir, name + '.elf'))))
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    rng = random.Random(20270103)
    for game in range(count // COPIES):
        name, flash, top, (font, size) = programs[game % len(programs)]
        mine = bytearray(flash)
        for at in range(font, font + size):
            mine[at] ^= rng.getrandbits(8)
        lines = [record(at, bytes(mine[at:min(at + 16, top)])) for at in range(0, top, 16)]
        for copy in range(COPIES):
            folder = os.path.join(out, f'{name} {game + 1:04d} {copy + 1}')
            os.makedirs(folder)
            with open(os.path.join(folder, name + '.hex'), 'w', newline='') as f:
                f.write('\r\n'.join(lines + [record(0x6FFF, bytes([copy])), ':00000001FF', '']))
    print(f'{count // COPIES * COPIES} programs, {count // COPIES} games of {COPIES} copies')


main()
