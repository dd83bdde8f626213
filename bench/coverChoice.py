"""The collection of bench/coverChoice.sh, and its contact sheet.

  coverChoice.py collection GAMES OUT   a folder a game of each .hex in GAMES,
                                        with the pictures games come with
  coverChoice.py sheet WORK SHEET.png   every game's title screen, the cover
                                        cardmake chose, the other candidate
                                        and the picture it had, in rows

The pictures beside a game go round in turn: none; a colour banner; a
photo of the device showing its title screen; its title screen blown up
2x (a screen of the game); a banner and a photo both.
"""
import math
import os
import random
import shutil
import struct
import sys
import zlib


def write_png(path, width, height, rows):
    """rows: lists of (r, g, b) tuples."""
    raw = b''.join(b'\0' + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def read_png(path):
    """A non-interlaced 8-bit PNG as rows of (r, g, b)."""
    data = open(path, 'rb').read()
    at, idat, width = 8, b'', 0
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    raw, stride, rows, previous = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        rows.append([tuple(line[x * channels:x * channels + 3]) if channels >= 3 else (line[x * channels],) * 3
                     for x in range(width)])
    return rows


def screen_of(path):
    return [[1 if pixel[0] > 128 else 0 for pixel in row] for row in read_png(path)]


def banner(name, width=460, height=215):
    """A colour banner: a gradient, stripes, the name in big blocky letters."""
    rng = random.Random(name)
    top, bottom = (rng.randrange(40, 120), 20, rng.randrange(80, 160)), (240, rng.randrange(90, 160), 30)
    rows = []
    letters = [c for c in name.upper() if c.isalnum()][:8] or ['X']
    cell = (width - 40) // len(letters)
    for y in range(height):
        t = y / (height - 1)
        ground = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        row = []
        for x in range(width):
            colour = ground
            if (x + 2 * y) % 40 < 6:
                colour = tuple(min(255, c + 40) for c in ground)
            lx, ly = x - 20, y - 60
            if 0 <= lx < cell * len(letters) and 0 <= ly < 90:
                index, inx = divmod(lx, cell)
                seed = ord(letters[index])
                gx, gy = inx * 5 // max(1, cell - 6), ly * 7 // 90
                if inx < cell - 6 and (seed >> ((gx * 7 + gy) % 11)) & 1 | (gx in (0, 4) and seed % 3 != 0) | (gy in (0, 6)):
                    colour = (255, 230, 60) if ly > 4 and inx > 4 else (60, 20, 10)
            row.append(colour)
        rows.append(row)
    return width, height, rows


def photo(screen, width=320, height=240, seed=0):
    """A photo of the device showing `screen`: a body, a glowing screen
    2.3 times its pixels, light falling off, grain."""
    rng = random.Random(seed)
    scale, left, top = 2.3, 14.0, 46.0
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            light = 1.0 - 0.35 * (((x - width / 2) / width) ** 2 + ((y - height / 2) / height) ** 2) * 4
            colour = (150, 140, 125)  # the table
            if 6 <= x < width - 6 and 30 <= y < height - 20:
                colour = (45, 45, 50)  # the device
            sx, sy = (x - left) / scale, (y - top) / scale
            if 0 <= sx < 128 and 0 <= sy < 64:
                # The pixel's glow: its neighbours' light, bilinear.
                x0, y0 = int(sx), int(sy)
                fx, fy = sx - x0, sy - y0
                value = 0.0
                for dy, wy in ((0, 1 - fy), (1, fy)):
                    for dx, wx in ((0, 1 - fx), (1, fx)):
                        xx, yy = min(127, x0 + dx), min(63, y0 + dy)
                        value += wx * wy * screen[yy][xx]
                colour = tuple(int(dark + (lit - dark) * value) for dark, lit in zip((12, 18, 30), (190, 225, 255)))
            grain = rng.randrange(-14, 15)
            row.append(tuple(max(0, min(255, int(c * light) + grain)) for c in colour))
        rows.append(row)
    return width, height, rows


def collection(games, out, titles):
    hexes = sorted(f for f in os.listdir(games) if f.endswith('.hex'))
    for turn, name in enumerate(hexes):
        stem = name[:-4]
        folder = os.path.join(out, stem)
        os.makedirs(folder)
        shutil.copy(os.path.join(games, name), os.path.join(folder, name))
        kind = turn % 5
        title = os.path.join(titles, stem + '.png')
        if kind in (1, 4):
            write_png(os.path.join(folder, 'banner.png'), *banner(stem))
        if kind in (2, 4) and os.path.exists(title):
            write_png(os.path.join(folder, 'photo.png'), *photo(screen_of(title), seed=turn))
        if kind == 3 and os.path.exists(title):
            screen = screen_of(title)
            write_png(os.path.join(folder, 'screen.png'), 256, 128,
                      [[(255,) * 3 if screen[y // 2][x // 2] else (0,) * 3 for x in range(256)] for y in range(128)])


def sht(path):
    if not os.path.exists(path):
        return None
    data = open(path, 'rb').read()
    return [[(data[(y // 8) * 64 + x] >> (y % 8)) & 1 for x in range(64)] for y in range(64)]


def sheet(work, out):
    """Rows, a game each, in the order of their names on the card: its title
    screen (2x), the cover chosen (2x), the other candidate (2x; for a game
    with a picture), the picture it had (fitted in 128 x 128)."""
    names = [line[:8].strip() for line in open(os.path.join(work, 'best', 'list.txt'), encoding='utf-8')]
    lines = open(os.path.join(work, 'best.txt'), encoding='utf-8').read().split('\n')
    gap, width = 8, 8 + 256 + 8 + 128 + 8 + 128 + 8 + 128 + 8
    rows = []
    for name in sorted(names):
        folder = os.path.join(work, 'games')
        # The game's folder is named as its title, which its line gives
        # (a short name taken gets a number: LEVELPA2).
        said = next((l for l in lines if f' as {name}.HEX' in l), '')
        titled = said.split('"')[1] if said.count('"') >= 2 else None
        game = titled if titled and os.path.isdir(os.path.join(folder, titled)) else None
        band = [[(96, 96, 96)] * width for _ in range(128 + gap)]

        def put(image, x0, scale):
            for y, line in enumerate(image):
                for x, v in enumerate(line):
                    colour = v if isinstance(v, tuple) else ((235, 240, 255) if v else (10, 14, 28))
                    for yy in range(scale):
                        for xx in range(scale):
                            band[y * scale + yy][x0 + x * scale + xx] = colour
        title = os.path.join(work, 'titles', (game or '') + '.png')
        if game and os.path.exists(title):
            put(screen_of(title), 8, 2)
        best = sht(os.path.join(work, 'best', name + '.sht'))
        if best:
            put(best, 8 + 256 + 8, 2)
        line = next((l for l in lines if f' as {name}.HEX' in l), '')
        other = 'picture' if 'title screen' in line.split(' as ')[-1] else 'game'
        candidate = sht(os.path.join(work, other, name + '.sht'))
        pictures = [p for p in sorted(os.listdir(os.path.join(folder, game))) if p.endswith('.png')] if game else []
        if candidate and pictures:
            put(candidate, 8 + 256 + 8 + 128 + 8, 2)
        if pictures:
            picture = read_png(os.path.join(folder, game, pictures[0]))
            step = max(1, math.ceil(max(len(picture), len(picture[0])) / 128))
            put([row[::step] for row in picture[::step]], 8 + 256 + 8 + 128 + 8 + 128 + 8, 1)
        rows.extend(band)
    write_png(out, width, len(rows), rows)


if __name__ == '__main__':
    if sys.argv[1] == 'collection':
        collection(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sheet(sys.argv[2], sys.argv[3])
