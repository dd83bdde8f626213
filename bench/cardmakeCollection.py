"""Writes a collection of games of our own making for cardmake's bench:
COUNT games in folders by genre and series (two to four levels deep), each
with a program of a realistic size as Intel HEX (4 to 28 KB of program,
16-byte records, CR LF), a third titled by an INI file, one in ten sharing
its folder with the next game, and each with one picture taken in turn from
the title screens and banners in PICTURES, named as people name them
(title.png, cover.png, the game's name, a screenshot's name). Beside the
collection, in FLAT, a copy of each game's picture under a name of its own,
so that picfit alone can be timed on the very same pictures.

The same files every run: every random choice comes from a fixed seed.

    python3 bench/cardmakeCollection.py PICTURES OUT_COLLECTION OUT_FLAT [COUNT]
"""
import os
import random
import shutil
import sys

GENRES = ["Action", "Puzzle", "Arcade", "Adventure", "Sports", "Racing", "Strategy", "Demos"]
WORDS = ["Lion", "Tamer", "Space", "Race", "Ghost", "Maze", "Moon", "Lander", "Star", "Blaster", "Block",
         "Drop", "Snake", "Pong", "Castle", "Quest", "Rally", "Dash", "Jump", "Knight", "Cave", "Diver",
         "Robot", "Rescue", "Tiny", "Tower", "Frog", "Road", "Laser", "Golf", "Pixel", "Hero"]


def intel_hex(program):
    lines = []
    for at in range(0, len(program), 16):
        record = bytes([len(program[at:at + 16]), at >> 8 & 0xFF, at & 0xFF, 0]) + program[at:at + 16]
        lines.append(':' + (record + bytes([-sum(record) & 0xFF])).hex().upper())
    return '\r\n'.join(lines + [':00000001FF', ''])


def main():
    pictures_dir, out, flat = sys.argv[1], sys.argv[2], sys.argv[3]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 300
    pictures = sorted(p for p in os.listdir(pictures_dir) if p.endswith('.png'))
    if not pictures:
        sys.exit(f'no pictures in {pictures_dir}')
    rng = random.Random(20240601)
    for folder in (out, flat):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    titles = set()
    shared = None  # a folder the next game shares
    for n in range(count):
        while True:
            title = ' '.join(rng.sample(WORDS, rng.choice([1, 2, 2, 3])))
            if title not in titles:
                titles.add(title)
                break
        alone = False
        if shared:
            folder, shared = shared, None
            stem = title.split()[0].lower() + str(n)
        else:
            parts = [rng.choice(GENRES)]
            if rng.random() < 0.5:
                parts.append(rng.choice(WORDS) + ' Series')
            parts.append(title)
            folder = os.path.join(out, *parts)
            stem = rng.choice(['game', title.lower().replace(' ', '_'), 'main', 'rom'])
            if rng.random() < 0.1:
                shared = folder
                stem = title.split()[0].lower() + str(n)
            else:
                alone = True
        os.makedirs(folder, exist_ok=True)
        size = rng.randint(4096, 28672)
        program = bytes(rng.getrandbits(8) for _ in range(size))
        with open(os.path.join(folder, stem + '.hex'), 'w', newline='') as f:
            f.write(intel_hex(program))
        if alone and rng.random() < 1 / 3:
            with open(os.path.join(folder, 'game.ini'), 'w', newline='') as f:
                f.write(f'[game]\r\ntitle={title}\r\nauthor=bench\r\n')
        picture = pictures[n % len(pictures)]
        if not alone:  # a shared folder: named after the game's file
            name = stem + '-title.png'
        else:
            name = rng.choice(['title.png', 'cover.png', 'screen.png', title + '.png'])
        shutil.copyfile(os.path.join(pictures_dir, picture), os.path.join(folder, name))
        shutil.copyfile(os.path.join(pictures_dir, picture), os.path.join(flat, f'{n:03d}-{picture}'))
    print(f'{count} games, {len(os.listdir(flat))} pictures')


main()
