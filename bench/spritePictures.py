"""The sprite sheets and animations of Debian's games for the packing bench:
every sheet of pingus-data whose .sprite file gives its frame size (frames
at most 128 x 64), once per picture, and sheets of kobodeluxe-data whose
frame sizes the game's code gives. Prints "PATH WIDTH HEIGHT" lines.

    python3 bench/spritePictures.py PINGUS_IMAGES KOBO_GFX
"""
import glob
import os
import re
import struct
import sys


def size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def main(pingus, kobo):
    chosen = {}
    for sprite in sorted(glob.glob(os.path.join(pingus, "**", "*.sprite"), recursive=True)):
        text = open(sprite).read()
        image = re.search(r'\(image "([^"]+)"', text)
        frame = re.search(r"\(size (\d+) (\d+)\)", text)
        if not image or not frame or not re.search(r"\(array \d+ \d+\)", text):
            continue
        path = os.path.normpath(os.path.join(os.path.dirname(sprite), image.group(1)))
        if path in chosen or not path.endswith(".png") or not os.path.exists(path):
            continue
        w, h = int(frame.group(1)), int(frame.group(2))
        width, height = size(path)
        if 4 <= w <= 128 and h <= 64 and width % w == 0 and height % h == 0:
            chosen[path] = (w, h)
    for name, cell in [("player.png", 32), ("bulletexpl2.png", 32), ("bombdeto.png", 40), ("bolt.png", 16),
                       ("bmr-green.png", 32), ("fighter.png", 32), ("missile.png", 32), ("ring.png", 32),
                       ("explo1e.png", 48), ("rock1c.png", 32), ("crosshair.png", 32), ("bullet5b.png", 16),
                       ("boltexpl.png", 32)]:
        chosen[os.path.join(kobo, name)] = (cell, cell)
    for path, (w, h) in chosen.items():
        print(path, w, h)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
