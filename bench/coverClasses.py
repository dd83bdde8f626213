"""The labelled set of bench/coverClasses.sh, and its contact sheet.

  coverClasses.py collection GAMES TITLES OUT   a folder a game of the test
                                                games in GAMES, with the
                                                pictures each comes with
                                                (TITLES: their title screens
                                                as hexrun took them)
  coverClasses.py sheet BEFORE AFTER OUT.png    each game's cover on the card
                                                BEFORE, then on AFTER, in rows

The games and pictures are those of the cardmake test PicksTheCoverAPersonWouldKeep:
a photo of the device at an angle with noise, a capture of play scaled 1.25
and smoothed, another handheld's screen doubled, a menu beside a banner, a
credit and a save prompt that wait for A, a level pack, fine lettering,
chunky blocks on dark, a framed lit screen.
"""
import math
import os
import random
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from coverChoice import read_png, screen_of, write_png  # noqa: E402

# folder, test game, picture (kind) or None, the cover a person would keep.
GAMES = [
    ('Tilly', 'titleBold', 'photo', 'its title'),
    ('Gems', 'titleBanded', 'smoothed', 'its title'),
    ('Hawk', 'titleStars', 'doubled', 'its title'),
    ('Menu', 'titleMenu', 'banner', 'the banner'),
    ('Robots', 'creditWaits', None, 'its title after the credit'),
    ('Dragon', 'savePrompt', None, 'its title after the prompt'),
    ('Block Pack 1', 'levelPackA', None, 'the pack\'s title'),
    ('Block Pack 2', 'levelPackB', None, 'the pack\'s title'),
    ('Block Pack 3', 'levelPackNext', None, 'the pack\'s title, of its other programs'),
    ('Marsh', 'titleFine', None, 'its name, strokes kept'),
    ('Blocks', 'titleBlocks', None, 'the blocks lit on dark'),
    ('Snow', 'titleFramed', None, 'lit, its name dark'),
]


def play(x, y):
    """A screen of play: blocks of noise."""
    return (hash((x // 4, y // 4, 7)) & 3) == 0


def photo(screen, width=400, height=300):
    rng = random.Random(1)
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            noise = rng.randrange(61)
            u = (x - 200) * 0.995 + (y - 150) * 0.0998
            v = -(x - 200) * 0.0998 + (y - 150) * 0.995
            colour = (120 + noise, 90 + noise, 60)
            if abs(u) < 90 and abs(v) < 70:
                colour = (40 + noise, 40, 50)
            if abs(u) < 64 and abs(v) < 32:
                tone = 200 + noise // 2 if screen[int(v + 32)][int(u + 64)] else 20 + noise // 2
                colour = (tone, tone, tone)
            row.append(colour)
        rows.append(row)
    return width, height, rows


def capture(width, height, scale, blur, lit, dark):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            on = count = 0
            for dy in range(-blur, blur + 1):
                for dx in range(-blur, blur + 1):
                    sx, sy = int((x + dx) / scale), int((y + dy) / scale)
                    count += 1
                    on += 0 <= sx < 128 and 0 <= sy < 64 and play(sx, sy)
            row.append(tuple((l * on + d * (count - on)) // count for l, d in zip(lit, dark)))
        rows.append(row)
    return width, height, rows


def banner(width=256, height=96):
    font = {'P': [0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10], 'O': [0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E],
            'N': [0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11], 'G': [0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F]}
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            cx, cy = (x - 32) // 8, (y - 20) // 8
            ink = 0 <= cy < 7 and 0 <= cx < 24 and cx % 6 < 5 and (font['PONG'[cx // 6]][cy] >> (4 - cx % 6)) & 1
            row.append((250, 240, 40) if ink else (20 + y, 20, 120))
        rows.append(row)
    return width, height, rows


def collection(games, titles, out):
    shutil.rmtree(out, ignore_errors=True)
    for folder, game, picture, _ in GAMES:
        os.makedirs(os.path.join(out, folder))
        shutil.copy(os.path.join(games, game + '.hex'), os.path.join(out, folder, 'game.hex'))
        if picture == 'photo':
            write_png(os.path.join(out, folder, 'photo.png'), *photo(screen_of(os.path.join(titles, game + '.png'))))
        elif picture == 'smoothed':
            write_png(os.path.join(out, folder, 'shot.png'), *capture(160, 80, 1.25, 1, (160, 220, 120), (20, 50, 20)))
        elif picture == 'doubled':
            write_png(os.path.join(out, folder, 'screen.png'), *capture(168, 96, 2, 0, (155, 188, 15), (48, 98, 48)))
        elif picture == 'banner':
            write_png(os.path.join(out, folder, 'banner.png'), *banner())


def sht(path):
    data = open(path, 'rb').read() if os.path.exists(path) else bytes(512)
    return [[(data[(y // 8) * 64 + x] >> (y % 8)) & 1 for x in range(64)] for y in range(64)]


def sheet(before, after, out):
    """Rows of before | after, each cover at 3x on grey, a gap between."""
    scale, gap = 3, 8
    # Each game's name on the card, from the lines cardmake printed: the
    # rows in the order of GAMES.
    named = {}
    for line in open(os.path.join(after, '..', 'after.txt')):
        if line.startswith('Added "'):
            named[line.split('"')[1]] = line.split(' as ')[1].split('.HEX')[0]
    names = [named[folder] for folder, *_ in GAMES]
    width, height = 2 * 64 * scale + 3 * gap, len(names) * (64 * scale + gap) + gap
    image = [[(128, 128, 128)] * width for _ in range(height)]
    for row, name in enumerate(names):
        for column, card in enumerate((before, after)):
            lit = sht(os.path.join(card, name + '.sht'))
            x0, y0 = gap + column * (64 * scale + gap), gap + row * (64 * scale + gap)
            for y in range(64 * scale):
                for x in range(64 * scale):
                    image[y0 + y][x0 + x] = (255, 255, 255) if lit[y // scale][x // scale] else (0, 0, 0)
    write_png(out, width, height, image)


if __name__ == '__main__':
    if sys.argv[1] == 'collection':
        collection(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sheet(sys.argv[2], sys.argv[3], sys.argv[4])
