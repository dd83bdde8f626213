"""Draws a bench set of game title screens and banners for the small
monochrome display's games, the way such art is drawn: 2:1 screens of
128 x 64 (most in two tones: white on black, black on white, or two other
colours such as dark blue and yellow; a few in colour) and 3.5:1 banners
(224 x 64, 350 x 100, 448 x 128) with the title lettered large beside the
art. Lettering comes from Debian's bitmap fonts (xfonts-base's PCF fonts,
read through pcf2bdf) and from DejaVu drawn without anti-aliasing where the
art is two-tone; sprites and tiles from Debian's game packages (kobodeluxe-
data, pingus-data, freedroid-data, unpacked under PACKAGES), thresholded to
two tones where the screen is two-tone. Each design is written bare and in
some of: whole-factor nearest-neighbour blow-ups (2x, 4x), a border of a
third colour, a grey ground around it, letterbox bars.

The same files every run: every random choice comes from a fixed seed.

    python3 bench/titleArt.py OUTDIR PACKAGES_ROOT
"""
import gzip
import os
import random
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFont

MISC_FONTS = "/usr/share/fonts/X11/misc"
DEJAVU = "/usr/share/fonts/truetype/dejavu"

BLACK, WHITE = (0, 0, 0), (255, 255, 255)
DARK_BLUE, YELLOW = (20, 30, 110), (255, 214, 0)
LCD_DARK, LCD_LIGHT = (15, 56, 15), (155, 188, 15)
MAROON, CREAM = (96, 16, 24), (250, 236, 200)


# --- Lettering ---------------------------------------------------------

class BitmapFont:
    """One of xfonts-base's PCF fonts, read as BDF through pcf2bdf and drawn
    pixel by pixel, optionally blown up by a whole factor."""

    def __init__(self, name):
        with open(os.path.join(MISC_FONTS, name + ".pcf.gz"), "rb") as f:
            pcf = gzip.decompress(f.read())
        bdf = subprocess.run(["pcf2bdf"], input=pcf, capture_output=True, check=True).stdout.decode("latin-1")
        self.glyphs = {}
        self.ascent = self.descent = 0
        glyph = None
        for line in bdf.splitlines():
            word = line.split()
            if not word:
                continue
            if word[0] == "FONT_ASCENT":
                self.ascent = int(word[1])
            elif word[0] == "FONT_DESCENT":
                self.descent = int(word[1])
            elif word[0] == "ENCODING":
                glyph = {"code": int(word[1]), "rows": None}
            elif word[0] == "DWIDTH":
                glyph["advance"] = int(word[1])
            elif word[0] == "BBX":
                glyph["box"] = tuple(int(v) for v in word[1:5])
            elif word[0] == "BITMAP":
                glyph["rows"] = []
            elif word[0] == "ENDCHAR":
                if 32 <= glyph["code"] < 127:
                    self.glyphs[chr(glyph["code"])] = glyph
                glyph = None
            elif glyph is not None and glyph["rows"] is not None:
                glyph["rows"].append((int(word[0], 16), len(word[0]) * 4))

    def height(self, scale=1):
        return (self.ascent + self.descent) * scale

    def cap_height(self, scale=1):
        return self.glyphs["H"]["box"][1] * scale

    def width(self, text, scale=1):
        return sum(self.glyphs[c]["advance"] for c in text) * scale

    def draw(self, image, xy, text, colour, scale=1):
        """Draws `text` with its line's top at xy (the ascent above the baseline)."""
        px = image.load()
        x, top = xy
        for c in text:
            g = self.glyphs[c]
            w, h, xoff, yoff = g["box"]
            for r, (bits, n) in enumerate(g["rows"]):
                y = top + (self.ascent - yoff - h + r) * scale
                for col in range(w):
                    if bits >> (n - 1 - col) & 1:
                        for dy in range(scale):
                            for dx in range(scale):
                                X, Y = x + (xoff + col) * scale + dx, y + dy
                                if 0 <= X < image.width and 0 <= Y < image.height:
                                    px[X, Y] = colour
            x += g["advance"] * scale


_fonts = {}


def bitmap(name):
    if name not in _fonts:
        _fonts[name] = BitmapFont(name)
    return _fonts[name]


def outline_font(name, size):
    return ImageFont.truetype(os.path.join(DEJAVU, name + ".ttf"), size)


def draw_ttf(image, xy, text, font, colour, crisp):
    """DejaVu text with its ink's top-left at xy; crisp: no anti-aliasing."""
    d = ImageDraw.Draw(image)
    d.fontmode = "1" if crisp else "L"
    left, top, _, _ = font.getbbox(text)
    d.text((xy[0] - left, xy[1] - top), text, font=font, fill=colour)


def ttf_size(text, font):
    left, top, right, bottom = font.getbbox(text)
    return right - left, bottom - top


class Lettering:
    """A title in one font: a bitmap font at a whole-factor scale, or DejaVu
    at a pixel size."""

    def __init__(self, font, scale_or_size):
        self.bitmap = not font.startswith("DejaVu")
        self.font = bitmap(font) if self.bitmap else outline_font(font, scale_or_size)
        self.scale = scale_or_size

    def size(self, text):
        if self.bitmap:
            return self.font.width(text, self.scale), self.font.height(self.scale)
        return ttf_size(text, self.font)

    def draw(self, image, xy, text, colour, crisp=True):
        if self.bitmap:
            self.font.draw(image, xy, text, colour, self.scale)
        else:
            draw_ttf(image, xy, text, self.font, colour, crisp)


def mask_of(lettering, text, pad):
    """The title's pixels as a 1-bit mask with `pad` pixels around it."""
    w, h = lettering.size(text)
    mask = Image.new("L", (w + 2 * pad, h + 2 * pad), 0)
    lettering.draw(mask, (pad, pad), text, 255)
    return mask.point(lambda v: 255 if v >= 128 else 0)


def logo(image, xy, text, lettering, style, effect="plain"):
    """A title with one of the effects title screens use: plain, shadow
    (a copy one pixel down and right), outline (hollow letters ringed in
    ink), stripes (rows of ground cut through the letters)."""
    pad = 2
    mask = mask_of(lettering, text, pad)
    x, y = xy[0] - pad, xy[1] - pad
    if effect == "outline":
        ring = Image.new("L", mask.size, 0)
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                ring.paste(255, (dx, dy), mask.transform(mask.size, Image.AFFINE, (1, 0, -dx, 0, 1, -dy)))
        image.paste(style.shadow, (x, y), ring)
        image.paste(style.logo_fill, (x, y), mask)
        return
    if effect == "shadow":
        image.paste(style.shadow, (x + 1, y + 1), mask)
        image.paste(style.shadow, (x + 2, y + 2), mask)
    if effect == "stripes":
        cut = mask.copy()
        d = ImageDraw.Draw(cut)
        top = cut.getbbox()[1]
        for row in range(top + cut.getbbox()[3] // 2 - top // 2, cut.height, 3):
            d.line((0, row, cut.width, row), fill=0)
        mask = cut
    image.paste(style.logo, (x, y), mask)


# --- Palettes ----------------------------------------------------------

class Style:
    """The colours a design draws with. Two-tone: everything is ink or paper.
    Colour: a banded sky, coloured lettering, the sprites' own colours."""

    def __init__(self, paper, ink, colour=None):
        self.paper, self.ink = paper, ink
        self.colour = colour is not None
        c = colour or {}
        self.logo = c.get("logo", ink)
        self.logo_fill = c.get("logo_fill", paper)
        self.shadow = c.get("shadow", ink)
        self.text = c.get("text", ink)
        self.ground = c.get("ground", ink)
        self.sky = c.get("sky", [paper])
        self.stars = c.get("stars", ink)

    def canvas(self, size):
        image = Image.new("RGB", size, self.paper)
        if len(self.sky) > 1:
            d = ImageDraw.Draw(image)
            band = -(-size[1] // len(self.sky))
            for i, colour in enumerate(self.sky):
                d.rectangle((0, i * band, size[0], (i + 1) * band), fill=colour)
        return image


WOB = Style(BLACK, WHITE)
BOW = Style(WHITE, BLACK)
BLUE_YELLOW = Style(DARK_BLUE, YELLOW)
LCD = Style(LCD_LIGHT, LCD_DARK)
CREAM_MAROON = Style(CREAM, MAROON)
NIGHT = Style((10, 10, 40), WHITE, {
    "logo": (255, 200, 40), "shadow": (200, 40, 30), "logo_fill": (255, 230, 120), "text": (200, 220, 255),
    "ground": (60, 140, 60), "stars": (255, 255, 200),
    "sky": [(8, 8, 40), (16, 16, 64), (32, 24, 88), (56, 32, 104), (88, 40, 112)]})
DAY = Style((120, 190, 255), (20, 20, 60), {
    "logo": (230, 40, 40), "shadow": (40, 20, 80), "logo_fill": (255, 255, 255), "text": (20, 20, 60),
    "ground": (90, 60, 30), "stars": (255, 255, 255),
    "sky": [(90, 160, 240), (120, 185, 250), (150, 205, 255), (185, 225, 255)]})
SUNSET = Style((40, 10, 30), (255, 240, 220), {
    "logo": (255, 120, 20), "shadow": (90, 0, 40), "logo_fill": (255, 220, 60), "text": (255, 240, 220),
    "ground": (30, 10, 20), "stars": (255, 220, 160),
    "sky": [(40, 10, 50), (90, 20, 70), (160, 40, 70), (220, 90, 60), (250, 160, 70)]})


# --- Sprites and tiles from the games' packages ------------------------

class Sprites:
    def __init__(self, root):
        self.root = root

    def _sheet(self, path):
        return Image.open(os.path.join(self.root, path)).convert("RGBA")

    def frame(self, path, cell, col, row, size=None):
        """One frame of a sheet of cells, cut to its opaque pixels and
        brought to `size` pixels on its longer side."""
        cw, ch, inset = cell
        image = self._sheet(path).crop((col * cw + inset, row * ch + inset, (col + 1) * cw - inset,
                                        (row + 1) * ch - inset))
        box = image.getchannel("A").point(lambda a: 255 if a > 128 else 0).getbbox()
        image = image.crop(box)
        if size and max(image.size) != size:
            k = size / max(image.size)
            image = image.resize((max(1, round(image.width * k)), max(1, round(image.height * k))), Image.LANCZOS)
        return image

    def ship(self, i=0, size=None):
        return self.frame("usr/share/kobo-deluxe/gfx/player.png", (40, 40, 0), i % 4, i // 4, size)

    def fighter(self, i=0, size=None):
        return self.frame("usr/share/kobo-deluxe/gfx/fighter.png", (40, 40, 0), i % 4, i // 4, size)

    def rock(self, i=0, size=None):
        return self.frame("usr/share/kobo-deluxe/gfx/rock1c.png", (32, 32, 0), i % 8, i // 8, size)

    def pipe(self, i=0, size=None):
        return self.frame("usr/share/kobo-deluxe/gfx/tiles-green.png", (32, 32, 0), i % 8, i // 8, size)

    def pingu(self, action="walker", i=0, size=None, row=0):
        return self.frame(f"usr/share/games/pingus/data/images/pingus/player0/{action}.png", (32, 32, 0), i, row, size)

    def droid(self, i=0, size=None, row=0):
        return self.frame("usr/share/games/freedroid/graphics/lanzz_theme/droids.png", (66, 65, 3), i, row, size)

    def robot(self, number, i=0, size=None):
        """A frame of a droid's strip: 132 x 180 on black, no transparency;
        what is lit is the robot."""
        strip = Image.open(os.path.join(self.root, f"usr/share/games/freedroid/graphics/{number}.jpg")).convert("RGB")
        image = strip.crop((i * 132, 0, (i + 1) * 132, 180)).convert("RGBA")
        image.putalpha(image.convert("L").point(lambda v: 255 if v > 28 else 0))
        image = image.crop(image.getchannel("A").getbbox())
        if size:
            k = size / max(image.size)
            image = image.resize((round(image.width * k), round(image.height * k)), Image.LANCZOS)
        return image


def two_tone(sprite, style, dark_is_ink=None):
    """A sprite in the screen's two tones: its outline, and those of its
    pixels on the ink side of the middle of its light, in ink."""
    if style.colour:
        return sprite, sprite.getchannel("A").point(lambda a: 255 if a > 128 else 0)
    if dark_is_ink is None:
        dark_is_ink = sum(style.paper) > sum(style.ink)
    alpha = sprite.getchannel("A").point(lambda a: 255 if a > 128 else 0)
    grey = sprite.convert("L")
    values = sorted(v for v, a in zip(grey.getdata(), alpha.getdata()) if a)
    middle = values[len(values) // 2] if values else 128
    lit = grey.point(lambda v: 255 if (v <= middle - 8 if dark_is_ink else v >= middle + 8) else 0)
    inside = Image.new("L", sprite.size, 0)
    inside.paste(lit, (0, 0), alpha)
    # The edge: opaque pixels with a transparent one beside them.
    w, h = sprite.size
    a = alpha.load()
    ink = inside.load()
    for y in range(h):
        for x in range(w):
            if a[x, y] and any(not (0 <= x + dx < w and 0 <= y + dy < h) or not a[x + dx, y + dy]
                               for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                ink[x, y] = 255
    image = Image.new("RGBA", sprite.size, style.ink + (255,))
    return image, inside


def put(image, sprite, xy, style, dark_is_ink=None, behind=True):
    """Places a sprite; in two tones its ground is cleared to paper first, as
    a sprite with a mask is drawn."""
    art, mask = two_tone(sprite, style, dark_is_ink)
    alpha = sprite.getchannel("A").point(lambda a: 255 if a > 128 else 0)
    if not style.colour and behind:
        image.paste(style.paper, (xy[0], xy[1], xy[0] + sprite.width, xy[1] + sprite.height), alpha)
    image.paste(art.convert("RGB"), xy, mask)


# --- Scenery -----------------------------------------------------------

def stars(image, rng, style, count, box=None):
    """Stars, drawn last, only on empty sky: nowhere near lettering or a sprite."""
    x0, y0, x1, y1 = box or (0, 0, image.width, image.height)
    sky = style.canvas(image.size).load()
    px = image.load()

    def empty(x, y):
        return all(px[i, j] == sky[i, j] for i in range(max(0, x - 3), min(image.width, x + 4))
                   for j in range(max(0, y - 3), min(image.height, y + 4)))

    for _ in range(count):
        x, y = rng.randrange(x0, x1), rng.randrange(y0, y1)
        big = rng.random() < 0.15 and 0 < x < image.width - 1 and 0 < y < image.height - 1
        if not empty(x, y):
            continue
        px[x, y] = style.stars
        if big:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                px[x + dx, y + dy] = style.stars


def mountains(image, rng, style, base, height):
    d = ImageDraw.Draw(image)
    y = base - height // 2
    points = [(0, image.height)]
    for x in range(0, image.width + 4, 4):
        y = max(base - height, min(base - 2, y + rng.randint(-3, 3)))
        points.append((x, y))
    points.append((image.width, image.height))
    d.polygon(points, fill=style.ground)


def bricks(image, style, top, rows=2, brick=(8, 4)):
    d = ImageDraw.Draw(image)
    bw, bh = brick
    d.rectangle((0, top, image.width, top + rows * bh), fill=style.ground)
    for r in range(rows + 1):
        d.line((0, top + r * bh, image.width, top + r * bh), fill=style.paper)
    for r in range(rows):
        for x in range((r % 2) * bw // 2, image.width, bw):
            d.line((x, top + r * bh, x, top + (r + 1) * bh), fill=style.paper)


def double_frame(image, style, inset=1):
    d = ImageDraw.Draw(image)
    w, h = image.size
    d.rectangle((inset, inset, w - 1 - inset, h - 1 - inset), outline=style.ink)
    d.rectangle((inset + 2, inset + 2, w - 3 - inset, h - 3 - inset), outline=style.ink)


def centred_bitmap(image, y, text, font, colour, scale=1):
    f = bitmap(font)
    f.draw(image, ((image.width - f.width(text, scale)) // 2, y), text, colour, scale)


def centred_logo(image, y, text, lettering, style, effect="plain"):
    w, _ = lettering.size(text)
    logo(image, ((image.width - w) // 2, y), text, lettering, style, effect)


# --- Title screens, 128 x 64 -------------------------------------------

def screen_starfield(sprites, style, rng):
    image = style.canvas((128, 64))
    centred_logo(image, 3, "STAR DRIFT", Lettering("DejaVuSans-Bold", 17), style, "shadow")
    put(image, sprites.ship(0, 22), (53, 24), style)
    centred_bitmap(image, 48, "PRESS A TO START", "5x7", style.text)
    centred_bitmap(image, 57, "(C) 2024 TINYBIT", "4x6", style.text)
    stars(image, rng, style, 40)
    return image


def screen_penguins(sprites, style, rng):
    image = style.canvas((128, 64))
    centred_logo(image, 2, "ICE MARCH", Lettering("12x24", 1), style, "plain")
    d = ImageDraw.Draw(image)
    d.rectangle((0, 52, 127, 53), fill=style.ground)
    for i, x in enumerate((12, 36, 60, 84)):
        put(image, sprites.pingu("walker", i * 2, 20), (x, 32), style, dark_is_ink=not style.colour and sum(style.paper) > 300)
    bitmap("4x6").draw(image, (2, 57), "PUSH START", style.text)
    f = bitmap("4x6")
    f.draw(image, (126 - f.width("V1.0"), 57), "V1.0", style.text)
    stars(image, rng, style, 30, (2, 2, 126, 40))
    return image


def screen_droid(sprites, style, rng):
    image = style.canvas((128, 64))
    put(image, sprites.droid(2, 36), (8, 22), style)
    centred_logo(image, 3, "DROID HUNT", Lettering("DejaVuSansCondensed-Bold", 18), style, "shadow")
    menu = bitmap("5x8")
    menu.draw(image, (66, 32), "START", style.text)
    menu.draw(image, (66, 42), "SCORES", style.text)
    ImageDraw.Draw(image).polygon([(59, 33), (59, 39), (62, 36)], fill=style.text)
    bitmap("4x6").draw(image, (2, 58), "V1.3", style.text)
    return image


def screen_rocks(sprites, style, rng):
    image = style.canvas((128, 64))
    for i, (x, y) in enumerate(((3, 36), (106, 34), (20, 46), (90, 44))):
        put(image, sprites.rock(i * 3, 14 + (i % 3) * 4), (x, y), style)
    centred_logo(image, 5, "ROCKFALL", Lettering("7x13B", 2), style, "outline")
    centred_bitmap(image, 56, "PRESS  A", "5x7", style.text)
    stars(image, rng, style, 25)
    return image


def screen_dig(sprites, style, rng):
    image = style.canvas((128, 64))
    centred_logo(image, 2, "DEEP DIG", Lettering("DejaVuSans-Bold", 20), style, "stripes")
    bricks(image, style, 44, rows=5, brick=(10, 4))
    d = ImageDraw.Draw(image)
    d.rectangle((56, 40, 75, 54), fill=style.paper)
    put(image, sprites.pingu("digger", 2, 18), (57, 28), style)
    bitmap("5x7").draw(image, (2, 26), "HI 04200", style.text)
    return image


def screen_menu_box(sprites, style, rng):
    image = style.canvas((128, 64))
    double_frame(image, style)
    centred_logo(image, 6, "TILE QUEST", Lettering("DejaVuSerifCondensed-Bold", 17), style, "plain")
    d = ImageDraw.Draw(image)
    d.line((20, 25, 107, 25), fill=style.ink)
    f = bitmap("5x8")
    for i, item in enumerate(("NEW GAME", "CONTINUE", "OPTIONS")):
        f.draw(image, (40, 29 + i * 9), item, style.text)
    d.polygon([(33, 30), (33, 36), (36, 33)], fill=style.text)
    put(image, sprites.fighter(0, 16), (8, 32), style)
    put(image, sprites.fighter(6, 16), (104, 32), style)
    return image


def screen_mountain(sprites, style, rng):
    image = style.canvas((128, 64))
    d = ImageDraw.Draw(image)
    d.ellipse((104, 22, 118, 36), fill=style.stars)
    d.ellipse((108, 20, 121, 33), fill=style.sky[len(style.sky) * 20 // 64] if style.colour else style.paper)
    mountains(image, rng, style, 60, 22)
    centred_logo(image, 4, "SNOWFALL", Lettering("DejaVuSans-Bold", 18), style, "plain")
    bitmap("5x7").draw(image, (8, 24), "A QUIET CLIMB", style.text)
    if style.colour:
        centred_bitmap(image, 56, "PRESS START", "5x7", (255, 255, 255))
    else:
        d.rectangle((28, 52, 99, 63), fill=style.paper)
        centred_bitmap(image, 55, "PRESS START", "5x7", style.ink)
    stars(image, rng, style, 30, (0, 0, 128, 34))
    return image


def screen_pipes(sprites, style, rng):
    image = style.canvas((128, 64))
    d = ImageDraw.Draw(image)
    for y in (0, 57):
        d.rectangle((0, y, 127, y + 6), fill=style.ink)
        d.line((0, y + 2, 127, y + 2), fill=style.paper)
        for x in range(12, 128, 24):
            d.rectangle((x, y - 1 if y else y, x + 3, y + 7 if y else y + 6), fill=style.ink)
            d.line((x + 1, y, x + 1, y + 6), fill=style.paper)
    put(image, sprites.pipe(1, 16), (4, 38), style)
    put(image, sprites.pipe(2, 16), (108, 38), style)
    centred_logo(image, 16, "PIPE MAZE", Lettering("DejaVuSansMono-Bold", 20), style, "plain")
    centred_bitmap(image, 42, "(C)2024 KIVSOFT", "4x6", style.text)
    return image


def screen_big_logo(sprites, style, rng):
    image = style.canvas((128, 64))
    centred_logo(image, 6, "ZAP!", Lettering("DejaVuSans-Bold", 30), style, "shadow")
    put(image, sprites.ship(4, 16), (4, 12), style)
    put(image, sprites.ship(12, 16), (108, 12), style)
    centred_bitmap(image, 46, "1 OR 2 PLAYERS", "5x7", style.text)
    centred_bitmap(image, 56, "V2.1  (C) 2024", "4x6", style.text)
    return image


def screen_scores(sprites, style, rng):
    image = style.canvas((128, 64))
    centred_logo(image, 1, "ORBITER", Lettering("8x13B", 2), style, "stripes")
    put(image, sprites.fighter(2, 16), (104, 32), style)
    put(image, sprites.fighter(10, 16), (8, 32), style)
    d = ImageDraw.Draw(image)
    d.line((0, 25, 127, 25), fill=style.ink)
    f = bitmap("4x6")
    for i, (who, score) in enumerate((("ADA", 12500), ("BOB", 9800), ("CY", 7150), ("DEE", 4020))):
        f.draw(image, (38, 28 + i * 7), f"{i + 1}. {who:<4}{score:>6}", style.text)
    centred_bitmap(image, 57, "PRESS A", "5x7", style.text)
    return image


SCREENS = {
    "starfield": screen_starfield, "penguins": screen_penguins, "droid": screen_droid, "rocks": screen_rocks,
    "dig": screen_dig, "menubox": screen_menu_box, "mountain": screen_mountain, "pipes": screen_pipes,
    "biglogo": screen_big_logo, "scores": screen_scores,
}


# --- Banners, 3.5 : 1 ---------------------------------------------------

def banner(sprites, style, rng, size, title, font, art, subtitle, effect="plain"):
    """The art on the left, the title lettered large beside it and a small
    line under the title."""
    w, h = size
    image = style.canvas(size)
    if art == "stars":
        stars(image, rng, style, w * h // 300)
    art_side = h - h // 8
    if art == "ship":
        sprite = sprites.ship(0)
    elif art == "pingu":
        sprite = sprites.pingu("walker", 1)
    elif art == "robot":
        sprite = sprites.robot("123", 1, art_side)
    elif art == "rock":
        sprite = sprites.rock(5)
    else:
        sprite = sprites.fighter(0)
    # Sprites are blown up by a whole factor, as pixel art is.
    if max(sprite.size) > art_side:
        k = art_side / max(sprite.size)
        sprite = sprite.resize((round(sprite.width * k), round(sprite.height * k)), Image.LANCZOS)
    k = art_side // max(sprite.size)
    sprite = sprite.resize((sprite.width * k, sprite.height * k), Image.NEAREST)
    sx, sy = h // 10, (h - sprite.height) // 2
    put(image, sprite, (sx, sy), style)
    left = sx + sprite.width + h // 8
    lettering = Lettering(font[0], font[1])
    tw, th = lettering.size(title)
    sub = bitmap(subtitle[1])
    gap = max(4, h // 10)
    block = th + gap + sub.height(subtitle[2])
    ty = (h - block) // 2
    tx = left + max(0, (w - left - tw) // 2 - h // 12)
    logo(image, (tx, ty), title, lettering, style, effect)
    sub.draw(image, (tx, ty + th + gap), subtitle[0], style.text, subtitle[2])
    return image


BANNERS = [
    # name, size, style, title, font, art, subtitle (text, font, scale), effect
    ("224x64-stars-ship", (224, 64), WOB, "STAR DRIFT", ("DejaVuSans-Bold", 22), "ship",
     ("PRESS A TO START", "5x7", 1), "plain"),
    ("224x64-pingu", (224, 64), BOW, "ICE MARCH", ("12x24", 1), "pingu", ("(C) 2024 TINYBIT", "5x8", 1), "plain"),
    ("350x100-droid", (350, 100), WOB, "DROID HUNT", ("10x20", 2), "robot", ("VERSION 1.3", "6x10", 1), "plain"),
    ("350x100-rocks", (350, 100), BLUE_YELLOW, "ROCKFALL", ("DejaVuSans-Bold", 44), "rock",
     ("A GAME OF FALLING STONE", "6x10", 1), "outline"),
    ("448x128-fighter", (448, 128), BOW, "ORBITER", ("DejaVuSerif-Bold", 56), "fighter",
     ("PRESS A TO START", "6x13B", 1), "shadow"),
    ("448x128-dig", (448, 128), LCD, "DEEP DIG", ("8x13B", 4), "pingu", ("(C)2024 KIVSOFT", "7x13B", 1), "stripes"),
    ("350x100-colour-night", (350, 100), NIGHT, "STAR DRIFT", ("DejaVuSans-Bold", 40), "stars",
     ("PRESS A TO START", "6x10", 1), "shadow"),
    ("448x128-colour-day", (448, 128), DAY, "ICE MARCH", ("DejaVuSans-Bold", 52), "pingu",
     ("(C) 2024 TINYBIT", "7x13B", 1), "outline"),
    ("224x64-colour-sunset", (224, 64), SUNSET, "ROCKFALL", ("DejaVuSans-Bold", 26), "rock", ("PRESS START", "5x7", 1), "shadow"),
]


# --- Blow-ups and frames -----------------------------------------------

def blow_up(image, k):
    return image.resize((image.width * k, image.height * k), Image.NEAREST) if k > 1 else image


def frame(image, how, colour=None):
    """bare; border: a few pixels of a third colour; grey: a grey ground
    around the screen, wider on some sides; letterbox: black bars above and
    below to a 4:3 picture (to 16:9 for a banner)."""
    w, h = image.size
    if how == "bare":
        return image
    if how == "border":
        b = max(3, w // 40)
        out = Image.new("RGB", (w + 2 * b, h + 2 * b), colour or (200, 30, 30))
        out.paste(image, (b, b))
        return out
    if how == "grey":
        left, top = w // 8, h // 6
        out = Image.new("RGB", (w + left + w // 10, h + top + h // 4), colour or (128, 128, 128))
        out.paste(image, (left, top))
        return out
    if how == "letterbox":
        target = w * 3 // 4 if w / h < 3 else w * 9 // 16
        if target <= h:
            target = h + h // 2
        out = Image.new("RGB", (w, target), colour or BLACK)
        out.paste(image, (0, (target - h) // 2))
        return out
    raise ValueError(how)


# Screen design, style name, blow-up, framing, frame colour.
SCREEN_SET = [
    ("starfield", "wob", 1, "bare", None),
    ("starfield", "wob", 2, "bare", None),
    ("starfield", "wob", 4, "border", (40, 90, 200)),
    ("starfield", "bow", 1, "letterbox", None),
    ("penguins", "bow", 1, "bare", None),
    ("penguins", "bow", 2, "grey", None),
    ("penguins", "wob", 4, "bare", None),
    ("penguins", "blue-yellow", 1, "bare", None),
    ("droid", "wob", 1, "bare", None),
    ("droid", "wob", 2, "letterbox", None),
    ("droid", "bow", 4, "grey", (192, 192, 192)),
    ("rocks", "wob", 1, "border", (200, 30, 30)),
    ("rocks", "bow", 2, "bare", None),
    ("rocks", "wob", 4, "letterbox", None),
    ("dig", "bow", 1, "bare", None),
    ("dig", "lcd", 2, "bare", None),
    ("dig", "wob", 2, "border", (60, 160, 60)),
    ("menubox", "wob", 1, "bare", None),
    ("menubox", "bow", 1, "grey", None),
    ("menubox", "cream-maroon", 4, "bare", None),
    ("mountain", "wob", 1, "bare", None),
    ("mountain", "bow", 2, "border", (128, 128, 128)),
    ("mountain", "blue-yellow", 4, "grey", None),
    ("pipes", "wob", 1, "bare", None),
    ("pipes", "bow", 4, "bare", None),
    ("biglogo", "wob", 1, "bare", None),
    ("biglogo", "bow", 2, "letterbox", None),
    ("biglogo", "lcd", 1, "border", (90, 90, 90)),
    ("scores", "bow", 1, "bare", None),
    ("scores", "wob", 2, "grey", (100, 100, 100)),
    # Colour screens.
    ("starfield", "colour-night", 1, "bare", None),
    ("starfield", "colour-night", 2, "border", (200, 200, 200)),
    ("mountain", "colour-sunset", 1, "bare", None),
    ("penguins", "colour-day", 2, "grey", None),
    ("biglogo", "colour-sunset", 4, "bare", None),
    ("menubox", "colour-day", 1, "letterbox", None),
]

STYLES = {"wob": WOB, "bow": BOW, "blue-yellow": BLUE_YELLOW, "lcd": LCD, "cream-maroon": CREAM_MAROON,
          "colour-night": NIGHT, "colour-day": DAY, "colour-sunset": SUNSET}

# Banner, blow-up, framing, frame colour.
BANNER_SET = [
    ("224x64-stars-ship", 1, "bare", None),
    ("224x64-stars-ship", 2, "border", (200, 30, 30)),
    ("224x64-pingu", 1, "bare", None),
    ("350x100-droid", 1, "bare", None),
    ("350x100-droid", 2, "letterbox", None),
    ("350x100-rocks", 1, "bare", None),
    ("448x128-fighter", 1, "bare", None),
    ("448x128-fighter", 1, "grey", None),
    ("448x128-dig", 1, "bare", None),
    ("350x100-colour-night", 1, "bare", None),
    ("350x100-colour-night", 2, "bare", None),
    ("448x128-colour-day", 1, "border", (30, 30, 30)),
    ("224x64-colour-sunset", 1, "bare", None),
    ("224x64-colour-sunset", 4, "letterbox", None),
]


def tone_name(style_name):
    return {"wob": "white-on-black", "bow": "black-on-white"}.get(style_name, style_name)


def main(folder, root):
    os.makedirs(folder, exist_ok=True)
    sprites = Sprites(root)
    written = 0
    for design, style_name, k, how, colour in SCREEN_SET:
        # Each design draws from its own seed: a picture does not change
        # when another is added.
        rng = random.Random(f"{design}-{style_name}")
        art = SCREENS[design](sprites, STYLES[style_name], rng)
        kind = "colour" if style_name.startswith("colour") else "twotone"
        name = f"screen-{k}x-{how}-{kind}-{tone_name(style_name).removeprefix('colour-')}-{design}.png"
        frame(blow_up(art, k), how, colour).save(os.path.join(folder, name))
        written += 1
    banners = {b[0]: b for b in BANNERS}
    for key, k, how, colour in BANNER_SET:
        _, size, style, title, font, art, subtitle, effect = banners[key]
        art_image = banner(sprites, style, random.Random(key), size, title, font, art, subtitle, effect)
        kind = "colour" if style.colour else "twotone"
        label = key.replace("-colour", "")
        w, h = size[0] * k, size[1] * k
        name = f"banner-{kind}-{k}x-{how}-{label.replace(f'{size[0]}x{size[1]}', f'{w}x{h}')}.png"
        frame(blow_up(art_image, k), how, colour).save(os.path.join(folder, name))
        written += 1
    print(f"{written} pictures in {folder}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
