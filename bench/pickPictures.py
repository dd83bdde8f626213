"""Picks the benchmark pictures of picfit from unpacked Debian packages and
the tiles cut from a game's tile sheets (cutTiles): icons (Tango), textures
and photos (JPEG), wallpapers and logos (desktop-base), title screens and
logos with text (Kobo Deluxe, Dungeon Crawl); and game art: objects,
ground pieces and creatures (Pingus), sprite sheets (Kobo Deluxe), tiles of
monsters, items and dungeon features (Dungeon Crawl), robots (Freedroid's
frames).
Evenly spaced over each sorted kind, so the same packages give the same
pictures.

    python3 pickPictures.py ROOT TILES QUALITY_LIST SPEED_DIR

QUALITY_LIST gets about 110 lines "KIND<tab>PATH", KIND "game" for game art
(about half) and "other"; SPEED_DIR gets about 240 copies, numbered."""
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
    root, tiles, quality_list, speed_dir = sys.argv[1:5]
    kinds = {"icons": [], "game": [], "photos": [], "wallpapers": [], "titles": [], "sprites": [],
             "objects": [], "robots": [], "crawl-main": [], "crawl-player": [], "crawl-feat": []}
    for name in sorted(os.listdir(tiles)):
        kind = name.rsplit("-", 1)[0]
        kinds["robots" if kind.startswith("robot") else kind].append(os.path.join(tiles, name))
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            path = os.path.join(folder, name)
            if name.endswith(".jpg"):
                if "/freedroid/" not in path:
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
                if "/core/" not in path and "/particles/" not in path:
                    kinds["objects"].append(path)
            elif "/desktop-base/" in path and "/grub/" in path or "/desktop-base/" in path and "logo" in name:
                kinds["wallpapers"].append(path)
            elif "/kobo-deluxe/" in path and any(k in name for k in ("screen", "logo", "loading", "deluxe", "font")):
                kinds["titles"].append(path)
            elif "/crawl/" in path and name.startswith(("title_", "logo")):
                kinds["titles"].append(path)
            elif "/kobo-deluxe/gfx/" in path:
                kinds["sprites"].append(path)
    for pictures in kinds.values():
        pictures.sort()
    other = (spaced(kinds["icons"], 20) + spaced(kinds["photos"], 10) + spaced(kinds["wallpapers"], 8) +
             spaced(kinds["titles"], 12))
    game = (spaced(kinds["objects"], 24) + spaced(kinds["sprites"], 8) + spaced(kinds["crawl-main"], 6) +
            spaced(kinds["crawl-player"], 8) + spaced(kinds["crawl-feat"], 4) + spaced(kinds["robots"], 6))
    with open(quality_list, "w") as f:
        f.write("".join("other\t" + p + "\n" for p in other) + "".join("game\t" + p + "\n" for p in game))
    quality = other + game
    speed = (spaced(kinds["icons"], 90) + spaced(kinds["game"], 100) + spaced(kinds["photos"], 40) +
             spaced(kinds["wallpapers"], 10))
    os.makedirs(speed_dir, exist_ok=True)
    for n, path in enumerate(speed):
        shutil.copy(path, os.path.join(speed_dir, "%03d-%s" % (n, os.path.basename(path))))
    print("%d pictures for quality, %d for speed (%s)" %
          (len(quality), len(speed), ", ".join("%s %d" % (k, len(v)) for k, v in kinds.items())))


main()
