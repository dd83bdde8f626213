"""Picks the benchmark pictures of picfit from unpacked Debian packages:
icons (Tango), game art (Pingus), textures and photos (JPEG), wallpapers
and logos (desktop-base), title screens, logos with text and sprite sheets
of a game (Kobo Deluxe). Evenly spaced over each sorted kind, so the same
packages give the same pictures.

    python3 pickPictures.py ROOT QUALITY_LIST SPEED_DIR

QUALITY_LIST gets 60 paths; SPEED_DIR gets about 240 copies, numbered."""
import os
import shutil
import struct
import sys


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def spaced(items, count):
    if len(items) <= count:
        return list(items)
    return [items[i * len(items) // count] for i in range(count)]


def main():
    root, quality_list, speed_dir = sys.argv[1:4]
    kinds = {"icons": [], "game": [], "photos": [], "wallpapers": [], "titles": [], "sprites": []}
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            path = os.path.join(folder, name)
            if name.endswith(".jpg"):
                kinds["photos"].append(path)
                continue
            if not name.endswith(".png") or os.path.islink(path):
                continue
            size = png_size(path)
            if size is None or min(size) < 24:
                continue
            if "/Tango/32x32/" in path:
                kinds["icons"].append(path)
            elif "/pingus/" in path:
                kinds["game"].append(path)
            elif "/desktop-base/" in path and "/grub/" in path or "/desktop-base/" in path and "logo" in name:
                kinds["wallpapers"].append(path)
            elif "/kobo-deluxe/" in path and any(k in name for k in ("screen", "logo", "loading", "deluxe", "font")):
                kinds["titles"].append(path)
            elif "/kobo-deluxe/gfx/" in path:
                kinds["sprites"].append(path)
    for pictures in kinds.values():
        pictures.sort()
    quality = (spaced(kinds["icons"], 12) + spaced(kinds["game"], 12) + spaced(kinds["photos"], 10) +
               spaced(kinds["wallpapers"], 8) + spaced(kinds["titles"], 8) + spaced(kinds["sprites"], 10))
    with open(quality_list, "w") as f:
        f.write("".join(p + "\n" for p in quality))
    speed = (spaced(kinds["icons"], 90) + spaced(kinds["game"], 100) + spaced(kinds["photos"], 40) +
             spaced(kinds["wallpapers"], 10))
    os.makedirs(speed_dir, exist_ok=True)
    for n, path in enumerate(speed):
        shutil.copy(path, os.path.join(speed_dir, "%03d-%s" % (n, os.path.basename(path))))
    print("%d pictures for quality, %d for speed (%s)" %
          (len(quality), len(speed), ", ".join("%s %d" % (k, len(v)) for k, v in kinds.items())))


main()
