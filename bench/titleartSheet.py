"""The contact sheet and the table of the title art bench: for each picture,
the picture (at most 256 wide, nearest-neighbour where it is enlarged, the
region auto framed outlined in red), the auto cover and the contain cover at
2x inside a thin grey line, and the file name, size and framing above them;
two pictures a row. The table: name, size, the framing auto printed, and
whether the auto cover differs from contain.

    python3 bench/titleartSheet.py PICTURES AUTO_DIR CONTAIN_DIR AUTO_LOG AUTO_LABEL SHEET.png RESULTS.md

AUTO_LOG is picfit's output for the auto run; AUTO_LABEL names what made
AUTO_DIR ("--fit auto", or what stood in for it).
"""
import os
import re
import sys

from PIL import Image, ImageDraw, ImageFont

SHOWN_WIDTH, SHOWN_HEIGHT = 256, 192
COVER = 128  # a 64 x 64 cover at 2x
GAP = 8
LABEL = 13
GREY = (150, 150, 150)
PAGE = (236, 236, 236)
INK = (20, 20, 20)

LINE = re.compile(r"Wrote (.+?) from (.+?) \((\d+)x(\d+)\)(?:, framed as --crop (\d+),(\d+),(\d+),(\d+))?$")


def read_log(path):
    """Picture path -> (width, height, framing region or None)."""
    framing = {}
    for line in open(path):
        m = LINE.match(line.strip())
        if m:
            region = tuple(int(v) for v in m.groups()[4:]) if m.group(5) else None
            framing[os.path.basename(m.group(2))] = (int(m.group(3)), int(m.group(4)), region)
    return framing


def shown(picture):
    """The picture fitted in SHOWN_WIDTH x SHOWN_HEIGHT: enlarged with
    nearest-neighbour (by a whole factor where one fits), reduced smoothly
    (nearest-neighbour where the reduction undoes a whole-factor blow-up).
    Returns it and its scale."""
    w, h = picture.size
    k = min(SHOWN_WIDTH / w, SHOWN_HEIGHT / h)
    if k == 1:
        return picture, 1
    if k >= 2:
        k = int(k)
    size = (max(1, round(w * k)), max(1, round(h * k)))
    exact = k < 1 and w % size[0] == 0 and h % size[1] == 0 and w // size[0] == h // size[1]
    return picture.resize(size, Image.NEAREST if k > 1 or exact else Image.BOX), k


def cover_at_2x(path):
    return Image.open(path).convert("RGB").resize((COVER, COVER), Image.NEAREST)


def boxed(sheet, image, x, y):
    ImageDraw.Draw(sheet).rectangle((x - 1, y - 1, x + image.width, y + image.height), outline=GREY)
    sheet.paste(image, (x, y))


def main(pictures, auto_dir, contain_dir, auto_log, auto_label, sheet_path, results_path):
    names = sorted(n for n in os.listdir(pictures) if n.endswith(".png"))
    framing = read_log(auto_log)
    font = ImageFont.load_default()
    cell_width = SHOWN_WIDTH + 2 * GAP + 2 * (COVER + 2) + GAP
    columns = 2
    width = columns * cell_width + GAP
    entries = []
    for name in names:
        picture = Image.open(os.path.join(pictures, name)).convert("RGB")
        small, k = shown(picture)
        stem = name[:-4]
        auto = os.path.join(auto_dir, stem + ".png")
        contain = os.path.join(contain_dir, stem + ".png")
        a = cover_at_2x(auto) if os.path.exists(auto) else None
        c = cover_at_2x(contain) if os.path.exists(contain) else None
        differs = a is not None and c is not None and a.tobytes() != c.tobytes()
        region = framing.get(name, (0, 0, None))[2]
        entries.append((name, picture.size, small, k, a, c, differs, region))

    rows = [entries[i:i + columns] for i in range(0, len(entries), columns)]
    heights = [LABEL + max(max(e[2].height for e in row), COVER + 2) + GAP for row in rows]
    head = 2 * LABEL + GAP
    sheet = Image.new("RGB", (width, head + sum(heights)), PAGE)
    d = ImageDraw.Draw(sheet)
    d.text((GAP, 4), f"title art bench: picture | {auto_label} (2x) | --fit contain (2x); "
           "red: the region auto framed", font=font, fill=INK)
    y = head
    for row, height in zip(rows, heights):
        for col, (name, size, small, k, a, c, differs, region) in enumerate(row):
            x = GAP + col * cell_width
            label = f"{name}  {size[0]}x{size[1]}" + ("" if differs else "  (auto = contain)")
            d.text((x, y), label, font=font, fill=INK)
            top = y + LABEL
            sheet.paste(small, (x, top))
            if region and region != (0, 0) + size:
                rx, ry, rw, rh = region
                d.rectangle((x + int(rx * k), top + int(ry * k), x + int((rx + rw) * k) - 1,
                             top + int((ry + rh) * k) - 1), outline=(230, 30, 30))
            cx = x + SHOWN_WIDTH + 2 * GAP
            for cover in (a, c):
                if cover is not None:
                    boxed(sheet, cover, cx + 1, top + 1)
                cx += COVER + 2 + GAP
        y += height
    # Flat art: a palette of 256 keeps the sheet small and looks the same.
    sheet.quantize(256, method=Image.MEDIANCUT, dither=Image.NONE).save(sheet_path, optimize=True)

    differing = sum(1 for e in entries if e[6])
    lines = [f"Title art bench: {len(entries)} pictures (bench/titleArt.py), auto column: {auto_label}; "
             f"its cover differs from contain's for {differing} of them.", "",
             "| picture | size | auto framed as | auto differs from contain |", "|---|---|---|---|"]
    for name, size, _, _, a, c, differs, region in entries:
        framed = "--crop " + ",".join(str(v) for v in region) if region else "-"
        lines.append(f"| {name} | {size[0]}x{size[1]} | {framed} | {'yes' if differs else 'no'} |")
    open(results_path, "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(*sys.argv[1:8])
