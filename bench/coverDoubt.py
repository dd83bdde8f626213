"""The doubt marks of cardmake against a person's labels (bench/coverDoubt.sh).

  coverDoubt.py collection GAMES TITLES OUT  five collections, OUT/K, each of
                                             every game with the pictures of
                                             turn K of bench/coverChoice.py:
                                             none, a banner, a photo, its
                                             screen 2x, a banner and a photo
  coverDoubt.py sheets CARDS TITLES PREFIX   contact sheets of the cards made
                                             of them, CARDS/K, a game a row: its
                                             title screen, then the cover of
                                             each of its five folders, a red
                                             corner where the cover is marked
  coverDoubt.py score CARD LABELS            the marks against the labels

LABELS holds a line for each game a person would change the cover of
("TITLE K", then why after a #); every other game's cover is right.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from coverChoice import banner, photo, read_png, screen_of, sht, write_png  # noqa: E402

KINDS = 5


def collection(games, titles, out):
    for name in sorted(f for f in os.listdir(games) if f.endswith('.hex')):
        stem = name[:-4]
        title = os.path.join(titles, stem + '.png')
        for kind in range(KINDS):
            folder = os.path.join(out, str(kind), stem)
            os.makedirs(folder)
            shutil.copy(os.path.join(games, name), os.path.join(folder, name))
            if kind in (1, 4):
                write_png(os.path.join(folder, 'banner.png'), *banner(stem))
            if kind in (2, 4) and os.path.exists(title):
                write_png(os.path.join(folder, 'photo.png'), *photo(screen_of(title), seed=kind))
            if kind == 3 and os.path.exists(title):
                screen = screen_of(title)
                write_png(os.path.join(folder, 'screen.png'), 256, 128,
                          [[(255,) * 3 if screen[y // 2][x // 2] else (0,) * 3 for x in range(256)] for y in range(128)])


def card_games(cards):
    """Each game of the five cards: {"TITLE K": (its card file's path, less
    the extension, doubt or None)}."""
    games = {}
    for kind in range(KINDS):
        card, section = os.path.join(cards, str(kind)), None
        for line in open(os.path.join(card, 'CARD.INI'), encoding='utf-8', newline='').read().split('\r\n'):
            if line.startswith('['):
                section = {'name': line[1:-1]}
            elif section is not None and '=' in line and not line.startswith(';'):
                key, value = line.split('=', 1)
                section[key] = value
                if key == 'title':
                    games[f'{value} {kind}'] = section
                    section['card'] = card
    return {title: (os.path.join(s['card'], s['name']), s.get('doubt')) for title, s in games.items()}


def sheets(card, titles, prefix, per_sheet=8):
    games = card_games(card)
    stems = sorted({title.rsplit(' ', 1)[0] for title in games})
    width = 8 + 256 + 8 + KINDS * (128 + 8)
    for first in range(0, len(stems), per_sheet):
        rows = []
        for stem in stems[first:first + per_sheet]:
            band = [[(96, 96, 96)] * width for _ in range(136)]

            def put(image, x0, scale):
                for y, line in enumerate(image):
                    for x, v in enumerate(line):
                        for yy in range(scale):
                            for xx in range(scale):
                                band[4 + y * scale + yy][x0 + x * scale + xx] = (235, 240, 255) if v else (10, 14, 28)
            title = os.path.join(titles, stem + '.png')
            if os.path.exists(title):
                put(screen_of(title), 8, 2)
            for kind in range(KINDS):
                name, doubt = games.get(f'{stem} {kind}', (None, None))
                x0 = 8 + 256 + 8 + kind * 136
                cover = sht(name + '.sht') if name else None
                if cover:
                    put(cover, x0, 2)
                if doubt:
                    for y in range(12):
                        for x in range(12 - y):
                            band[4 + y][x0 + x] = (230, 30, 30)
            rows.extend(band)
        write_png(f'{prefix}-{first // per_sheet + 1}.png', width, len(rows), rows)
        print(f'{prefix}-{first // per_sheet + 1}.png:', ', '.join(stems[first:first + per_sheet]))


def score(card, labels):
    games = card_games(card)
    wrong = {}
    for line in open(labels, encoding='utf-8'):
        folder, _, why = line.partition('#')
        if folder.strip():
            wrong[folder.strip()] = why.strip()
    missing = sorted(set(wrong) - set(games))
    if missing:
        sys.exit('labels of no game on the card: ' + ', '.join(missing))
    marked_wrong = sorted(t for t in wrong if games[t][1])
    unmarked_wrong = sorted(t for t in wrong if not games[t][1])
    marked_right = sorted(t for t in games if t not in wrong and games[t][1])
    print(f'| games | covers a person would change | of them marked | right covers marked |')
    print(f'|---|---|---|---|')
    print(f'| {len(games)} | {len(wrong)} | {len(marked_wrong)} ({100 * len(marked_wrong) / max(1, len(wrong)):.0f}%) | '
          f'{len(marked_right)} |')
    print()
    for title in unmarked_wrong:
        print(f'- not marked, a person would change: {title} ({wrong[title]})')
    for title in marked_right:
        print(f'- marked, but right: {title} ({games[title][1]})')
    reasons = {}
    for title, (_, doubt) in games.items():
        if doubt:
            reasons.setdefault(doubt, []).append(title)
    print()
    for reason, titles in sorted(reasons.items()):
        print(f'- "{reason}": {len(titles)} ({sum(t in wrong for t in titles)} a person would change)')


if __name__ == '__main__':
    if sys.argv[1] == 'collection':
        collection(*sys.argv[2:5])
    elif sys.argv[1] == 'sheets':
        sheets(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        score(sys.argv[2], sys.argv[3])
