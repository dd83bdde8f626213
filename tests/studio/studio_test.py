#!/usr/bin/env python3
"""The studio page as a person uses it: headless Chromium opens index.html from
the file system, files are chosen in the real file inputs, controls are changed
as a person changes them, and every file the page offers is downloaded through
its link and compared byte for byte with what the native program writes for
the command line the page shows.

    python3 tests/studio/studio_test.py [STUDIO_DIR [BUILD_DIR]] [unittest options]

STUDIO_DIR (or KIV_STUDIO, an existing folder) is the built page, out/studio by default (made by
`bash scripts/studio.sh`); BUILD_DIR (or KIV_BUILD) the native build, build by
default. Needs chromium, chromium-driver and python3-selenium.
"""

import base64
import io
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import zipfile
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))

# Debian's python3-selenium lives in the system's dist-packages, which a
# python3 of its own (pyenv, a venv) does not look in.
try:
    import selenium  # noqa: F401
except ImportError:
    sys.path.append('/usr/lib/python3/dist-packages')
from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException, TimeoutException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait


def take_folder_arguments():
    """The two folders from the command line (then removed from it) or the environment."""
    positional = [arg for arg in sys.argv[1:] if os.path.isdir(arg)][:2]
    for arg in positional:
        sys.argv.remove(arg)
    studio = positional[0] if positional else os.environ.get('KIV_STUDIO', 'out/studio')
    build = positional[1] if len(positional) > 1 else os.environ.get('KIV_BUILD', 'build')
    return os.path.abspath(studio), os.path.abspath(build)


STUDIO, BUILD = take_folder_arguments()
# Screenshots the tests take of what a person sees, to look at.
SHOTS = os.environ.get('KIV_SCREENSHOTS', tempfile.gettempdir())
EXAMPLES = os.path.join(ROOT, 'examples')
ART = os.path.join(EXAMPLES, 'art')
SPRITES = os.path.join(EXAMPLES, 'sprites')
FONT_CANDIDATES = [
    '/usr/share/fonts/X11/misc/5x8.pcf.gz',
    '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf',
    '/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf',
]
PROGRAMS = ['picfit', 'spritegen', 'fontstrip', 'glyphgen', 'preview', 'hexlist', 'cardmake']
WAIT = 60  # seconds for any one thing the page does


def read(path):
    with open(path, 'rb') as file:
        return file.read()


def native(program, args, inputs, folder=None):
    """Runs the native program in a fresh folder holding `inputs` ({name: path}).
    Returns (status, console text, {name: bytes} of every file it wrote)."""
    folder = folder or tempfile.mkdtemp(prefix='kiv-native-')
    for name, path in inputs.items():
        os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
        shutil.copyfile(path, os.path.join(folder, name))
    before = {name: read(os.path.join(folder, name)) for name in inputs}
    done = subprocess.run([os.path.join(BUILD, program, program)] + args, cwd=folder,
                          capture_output=True, timeout=300)
    written = {}
    for top, _, names in os.walk(folder):
        for name in names:
            relative = os.path.relpath(os.path.join(top, name), folder)
            data = read(os.path.join(top, name))
            if before.get(relative) != data:
                written[relative] = data
    shutil.rmtree(folder, ignore_errors=True)
    return done.returncode, (done.stdout + done.stderr).decode(), written


def shown_args(command, program):
    """The arguments of a command line the page shows, checked to be `program`'s."""
    words = shlex.split(command)
    assert words and words[0] == program, f'expected a {program} command line, the page shows {command!r}'
    return words[1:]


def help_text(program):
    return subprocess.run([os.path.join(BUILD, program, program), '--help'], capture_output=True, text=True).stdout


def help_options(program):
    """The long options a program's --help lists."""
    return set(re.findall(r'--([a-z][a-z-]*)', help_text(program)))


def help_choices(program):
    """{option: (its values, its default or None)} of the options whose values the
    synopsis of --help lists ([--fit auto|contain|cover|stretch], [--compress[=smallest|fast]]);
    the default is the value its help marks "VALUE (default"."""
    text = help_text(program)
    synopsis = text.split('\n  -', 1)[0]
    choices = {}
    for name, values in re.findall(r'\[--([a-z-]+)(?:\[=| )([a-z0-9-]+(?:\|[a-z0-9-]+)+)\]?\]', synopsis):
        values = values.split('|')
        paragraph = re.search(r'\n  --' + re.escape(name) + r'\b(.*?)(?=\n  -|\n[A-Z]|$)', text, re.S)
        marked = re.findall(r'([a-z0-9-]+) \(default', paragraph.group(1)) if paragraph else []
        choices[name] = (set(values), next((value for value in marked if value in values), None))
    return choices


def write_png(path, width, height, colour):
    """An 8-bit RGB PNG whose pixel (x, y) is colour(x, y), an (r, g, b)."""
    rows = b''.join(b'\0' + b''.join(bytes(colour(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                  chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def title_screen(path):
    """A 128x64 two-tone title screen (a name in big block letters, a line of
    small ones under it) as a capture gives one: in a grey border 8 pixels wide."""
    big = ['#...#.#####.#....#.....###.', '#...#.#.....#....#....#...#', '#####.####..#....#....#...#',
           '#...#.#.....#....#....#...#', '#...#.#####.#####.####..###.']
    small = '## # ### ## # ## ### # ## ##'

    def lit(x, y):
        if 10 <= y < 40 and 20 <= x < 20 + 27 * 3:
            return big[(y - 10) // 6][(x - 20) // 3] == '#'
        if 48 <= y < 54 and 16 <= x < 16 + len(small) * 3 and (x - 16) % 3 < 2:
            return small[(x - 16) // 3] == '#'
        return y in (2, 61) and 4 <= x < 124
    write_png(path, 144, 80, lambda x, y: (128, 128, 128) if not (8 <= x < 136 and 8 <= y < 72)
              else (240, 240, 240) if lit(x - 8, y - 8) else (0, 0, 0))


# The frames drawn over a picture: the region a person chose, and the one auto chose.
HAND_FRAME, AUTO_FRAME = '.crop-frame:not(.auto)', '.crop-frame.auto'


def auto_framing(console):
    """The region picfit printed it framed a cover with, as (X, Y, W, H), or None."""
    found = re.search(r'framed as --crop (\d+),(\d+),(\d+),(\d+)', console)
    return tuple(map(int, found.groups())) if found else None


def intel_hex(program):
    """A program as Intel HEX text: data records of 16 bytes, then the end record."""
    lines = []
    for at in range(0, len(program), 16):
        record = bytes([len(program[at:at + 16]), at >> 8, at & 0xff, 0]) + program[at:at + 16]
        lines.append(':' + (record + bytes([-sum(record) & 0xff])).hex().upper())
    return '\r\n'.join(lines + [':00000001FF', '']).encode()


# A file that is not Intel HEX: a record whose checksum is wrong.
BROKEN_HEX = b':10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF12\r\n:00000001FF\r\n'


def write_collection(top):
    """A small collection of games as a person keeps one, under `top`: a game in a
    folder of its own with an .ini title, a broken picture and its title screen;
    one folders deep, titled by its folder; two games sharing a folder, one with
    a picture named after it, one without; a real game without a picture (the
    example's Comet), whose cover is its title screen from the simulated
    device; a file that is not Intel HEX; and a file cardmake has no use for."""
    def put(path, data):
        os.makedirs(os.path.dirname(os.path.join(top, path)), exist_ok=True)
        with open(os.path.join(top, path), 'wb') as out:
            out.write(data)
    put('Lion Tamer/LION.HEX', intel_hex(bytes(range(7, 7 + 40))))
    put('Lion Tamer/game.ini', '\ufeff[game]\r\n Title = Lion Tamer: the Return \r\n'.encode())
    put('Lion Tamer/lion.png', b'\x89PNG\r\n\x1a\n not really')
    title_screen(os.path.join(top, 'Lion Tamer', 'title.png'))
    os.makedirs(os.path.join(top, 'Puzzles', 'Deep', 'Ghost Maze'))
    put('Puzzles/Deep/Ghost Maze/ghost.hex', intel_hex(b'ghost' * 9))
    shutil.copyfile(os.path.join(ART, 'Ghost Maze.png'), os.path.join(top, 'Puzzles', 'Deep', 'Ghost Maze', 'shot.png'))
    put('Shared/snake.hex', intel_hex(b'snake' * 5))
    write_png(os.path.join(top, 'Shared', 'snake-cover.png'), 48, 40,
              lambda x, y: (255, 255, 255) if (x // 6 + y // 5) % 2 else (20, 30, 40))
    put('Shared/pong.hex', intel_hex(b'pong' * 3))
    with open(os.path.join(EXAMPLES, 'collection', 'Arcade', 'Comet', 'comet.hex'), 'rb') as comet:
        put('Comet/comet.hex', comet.read())
    put('broken.hex', BROKEN_HEX)
    put('notes.txt', b'scores and cheats\n')


def ini_section(text, name):
    """The keys of a game's section of CARD.INI's bytes: {key: value}."""
    keys, inside = {}, False
    for line in text.decode().split('\r\n'):
        if line.startswith('['):
            inside = line.strip() == '[' + name + ']'
        elif inside and '=' in line:
            key, value = line.split('=', 1)
            keys[key.strip().lower()] = value.strip()
    return keys


def write_built_games(top, names):
    """The test games built for the chip, named, each in a folder of its own
    under `top`, and a file that is not Intel HEX beside them."""
    for name in names:
        os.makedirs(os.path.join(top, name))
        shutil.copyfile(os.path.join(BUILD, 'tests', 'games', name + '.hex'), os.path.join(top, name, name + '.hex'))
    with open(os.path.join(top, 'broken.hex'), 'wb') as out:
        out.write(BROKEN_HEX)


class Page:
    """A headless Chromium on the page, with the helpers the tests share."""

    def __init__(self):
        self.downloads = tempfile.mkdtemp(prefix='kiv-downloads-')
        self.profile = tempfile.mkdtemp(prefix='kiv-chromium-')
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        for flag in ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run',
                     '--disable-background-networking', '--disable-component-update', '--disable-sync',
                     '--window-size=1280,1000', f'--user-data-dir={self.profile}']:
            options.add_argument(flag)
        options.add_experimental_option('prefs', {
            'download.default_directory': self.downloads,
            'download.prompt_for_download': False,
            'profile.default_content_setting_values.automatic_downloads': 1,
        })
        self.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
        self.driver.execute_cdp_cmd('Browser.setDownloadBehavior',
                                    {'behavior': 'allow', 'downloadPath': self.downloads})

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.downloads, ignore_errors=True)
        shutil.rmtree(self.profile, ignore_errors=True)

    def open(self, folder=STUDIO, wait_ready=True):
        self.driver.get('file://' + urllib.parse.quote(os.path.join(folder, 'index.html')))
        if wait_ready:
            self.wait_for(lambda: 'ready' in self.status().get_attribute('class')
                          or 'failed' in self.status().get_attribute('class'), 'the engine to start')
            self.assert_true('ready' in self.status().get_attribute('class'),
                             'the engine did not start: ' + self.status().text)

    def status(self):
        return self.driver.find_element(By.ID, 'engine-status')

    def assert_true(self, condition, message):
        if not condition:
            raise AssertionError(message)

    def wait_for(self, condition, what, timeout=WAIT):
        try:
            return WebDriverWait(self.driver, timeout, poll_frequency=0.1,
                                 ignored_exceptions=[StaleElementReferenceException]).until(lambda _: condition())
        except TimeoutException:
            raise AssertionError(f'timed out after {timeout} s waiting for {what}') from None

    def tab(self, program):
        self.driver.find_element(By.ID, 'tab-' + program).click()
        return self.form(program)

    def form(self, program):
        return self.driver.find_element(By.CSS_SELECTOR, f'form[name="{program}"]')

    def choose(self, form, paths, selector='input[type=file]'):
        form.find_element(By.CSS_SELECTOR, selector).send_keys('\n'.join(paths))

    def select(self, container, name, value):
        Select(container.find_element(By.NAME, name)).select_by_value(value)

    def pick(self, select, value):
        """Picks a value of a list as a person's pick arrives: an input event, then a
        change event (chromedriver's Select sends the change alone)."""
        self.driver.execute_script('''
            const [select, value] = arguments;
            select.value = value;
            for (const type of ['input', 'change']) select.dispatchEvent(new Event(type, {bubbles: true}));''',
            select, value)

    def type(self, container, name, value):
        field = container.find_element(By.NAME, name)
        field.clear()
        field.send_keys(value)

    def download(self, link):
        """Clicks a download link and returns the name it was saved under and its bytes."""
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        expected = link.get_attribute('download')
        self.driver.execute_script('arguments[0].scrollIntoView({block: "center"})', link)
        link.click()
        path = os.path.join(self.downloads, expected)
        self.wait_for(lambda: os.path.exists(path) and not any(n.endswith('.crdownload')
                                                                 for n in os.listdir(self.downloads)),
                      f'the download of {expected}')
        return expected, read(path)

    def network_requests(self):
        """Resources the page loaded from anywhere but the file system or itself."""
        entries = self.driver.execute_script(
            "return performance.getEntriesByType('resource').map(e => e.name)"
            ".concat(performance.getEntriesByType('navigation').map(e => e.name))")
        return [url for url in entries if not re.match(r'^(file|blob|data):', url)]


class StudioTest(unittest.TestCase):
    page = None

    @classmethod
    def setUpClass(cls):
        missing = [p for p in ['index.html', 'studio.js', 'engine.js', 'kiv-wasm.js', 'fflate.js']
                   if not os.path.exists(os.path.join(STUDIO, p))]
        if missing:
            raise AssertionError(f'no built page in {STUDIO} (missing {", ".join(missing)}): '
                                    'run bash scripts/studio.sh')
        absent = [p for p in PROGRAMS if not os.path.exists(os.path.join(BUILD, p, p))]
        if absent:
            raise AssertionError(f'no native build in {BUILD} (missing {", ".join(absent)})')
        cls.page = Page()

    @classmethod
    def tearDownClass(cls):
        if cls.page:
            cls.page.close()

    def setUp(self):
        self.page.open()

    def tearDown(self):
        requests = self.page.network_requests()
        self.assertEqual(requests, [], 'the page made network requests')

    # -- helpers ------------------------------------------------------------

    def assert_same_as_native(self, program, command, link, inputs):
        """The bytes behind `link` are those `program` writes for the command line shown."""
        name, data = self.page.download(link)
        status, console, written = native(program, shown_args(command, program), inputs)
        made = {os.path.basename(path): bytes_ for path, bytes_ in written.items()}
        self.assertIn(name, made, f'`{command}` wrote {sorted(made)} (status {status}: {console.strip()}), '
                                  f'not {name}')
        self.assertEqual(data, made[name], f'{name} from the page differs from `{command}`')
        return data

    def covers_settled(self, count):
        """Waits until `count` pictures have finished; returns their rows."""
        page = self.page
        page.wait_for(lambda: len(page.driver.find_elements(By.CSS_SELECTOR, 'li.picture')) == count and
                      not page.driver.find_elements(By.CSS_SELECTOR, 'li.picture.busy'), f'{count} covers')
        return page.driver.find_elements(By.CSS_SELECTOR, 'li.picture')

    def cover_links(self, rows):
        """{picture name: (command line, link)} of the rows that made a cover."""
        found = {}
        for row in rows:
            links = row.find_elements(By.CSS_SELECTOR, 'a[download]')
            found[row.get_attribute('data-name')] = (row.find_element(By.CSS_SELECTOR, '.command').text,
                                                    links[0] if links else None)
        return found

    def drag(self, element, start, *moves):
        """Drags with the mouse from `start` (from the element's middle) by each of `moves`."""
        actions = ActionChains(self.page.driver).move_to_element_with_offset(element, *start).click_and_hold()
        for move in moves:
            actions = actions.move_by_offset(*move)
        actions.release().perform()

    def drawn_region(self, row, selector):
        """The region of its picture a row's frame is drawn over, in the picture's
        pixels, as [X, Y, W, H], and the frame's border style; None when not shown."""
        return self.page.driver.execute_script('''
            const [row, selector] = arguments;
            const frame = row.querySelector(selector), source = row.querySelector('img.source');
            if (frame.hidden || !frame.offsetWidth) return null;
            const f = frame.getBoundingClientRect(), s = source.getBoundingClientRect();
            const scale = s.width / source.naturalWidth;
            return [[(f.left - s.left) / scale, (f.top - s.top) / scale, f.width / scale, f.height / scale],
                    getComputedStyle(frame).borderTopStyle];''', row, selector)

    def assert_drawn_at(self, row, selector, region, style):
        drawn = self.drawn_region(row, selector)
        self.assertIsNotNone(drawn, f'no frame drawn ({selector})')
        for place, want in zip(drawn[0], region):
            self.assertAlmostEqual(place, want, delta=0.5, msg=f'the frame drawn over {drawn[0]}, not {region}')
        self.assertEqual(drawn[1], style)

    def check_covers(self, rows, expect_in_command=()):
        """Every cover made matches picfit's for its command line; returns {cover name: bytes}."""
        covers = {}
        for picture, (command, link) in self.cover_links(rows).items():
            for words in expect_in_command:
                self.assertIn(words, command, f'{picture}: the command line lacks {words}')
            self.assertIsNotNone(link, f'{picture}: no cover offered')
            covers[link.get_attribute('download')] = self.assert_same_as_native(
                'picfit', command, link, {picture: os.path.join(ART, picture)})
        return covers

    # -- the page as a whole ---------------------------------------------------

    def test_forms_speak_the_programs_options(self):
        """Each form's fields are options its program's --help lists, and every control has a label."""
        forms = {'picfit': 'picfit', 'spritegen': 'spritegen', 'fontstrip': 'fontstrip', 'preview': 'preview',
                 'cardmake': 'cardmake'}
        for form, program in forms.items():
            with self.subTest(form=form):
                names = set(self.page.driver.execute_script(
                    'return Array.from(document.forms[arguments[0]].querySelectorAll("[name]"), e => e.name)', form))
                self.assertLessEqual(names, help_options(program),
                                     f'fields of the {form} form that {program} --help does not list')
        # A list offers the values the synopsis lists, and starts at the one the help calls the default.
        for form, program in forms.items():
            for name, (values, default) in help_choices(program).items():
                offered = self.page.driver.execute_script('''
                    const list = document.forms[arguments[0]].querySelector(`select[name="${arguments[1]}"]`);
                    if (!list) return null;
                    const options = Array.from(list.options);
                    return [options.map(o => o.value).filter(v => v),
                            (options.find(o => o.defaultSelected) || options[0]).value];''', form, name)
                if offered is None:
                    continue
                with self.subTest(form=form, option=name):
                    self.assertEqual(set(offered[0]), values, f'the values the {form} form offers for --{name}')
                    if default is not None:
                        self.assertEqual(offered[1], default, f'--{name} starts at the default of {program}')
        self.assertGreaterEqual(
            set(self.page.driver.execute_script(
                'return Array.from(document.forms.picfit.querySelectorAll("[name]"), e => e.name)')),
            {'fit', 'dither', 'threshold', 'no-refine', 'invert', 'crop', 'rotate', 'flip', 'background',
             'brightness', 'contrast', 'gamma'})
        unlabelled = self.page.driver.execute_script(
            'return Array.from(document.querySelectorAll("input, select"))'
            '.filter(e => !e.labels || e.labels.length === 0).map(e => e.outerHTML)')
        self.assertEqual(unlabelled, [], 'controls without a label')

    def test_what_is_hidden_takes_no_room(self):
        """On a fresh page no element the page hides is on screen, on any tab, whatever
        display the style gives it: the covers.zip link waits for covers."""
        for tab in ['picfit', 'spritegen', 'fontstrip', 'preview', 'hexrun']:
            self.page.tab(tab)
            shown = self.page.driver.execute_script(
                'return Array.from(document.querySelectorAll("[hidden]"))'
                '.filter(e => e.getClientRects().length).map(e => e.outerHTML.slice(0, 100))')
            with self.subTest(tab=tab):
                self.assertEqual(shown, [], 'hidden elements on screen')

    def test_threshold_offered_with_the_plain_threshold_only(self):
        """A form's threshold can be typed in exactly when its tones are none, from the start
        (the card's cover options too, a copy of the Covers form's) and after each change."""
        page = self.page
        for tab, name in [('picfit', 'picfit'), ('spritegen', 'spritegen'), ('preview', 'cardmake')]:
            page.tab(tab)
            form = page.form(name)
            dither = form.find_element(By.NAME, 'dither')
            threshold = form.find_element(By.NAME, 'threshold')
            with self.subTest(form=name):
                start = dither.get_attribute('value')
                self.assertEqual(threshold.is_enabled(), start == 'none', f'the threshold with tones {start}')
                for tones in ['none', 'atkinson', 'none', start]:
                    page.pick(dither, tones)
                    page.wait_for(lambda: threshold.is_enabled() == (tones == 'none'),
                                  f'the threshold of {name} with tones {tones}')

    def test_says_plainly_when_the_programs_cannot_run(self):
        """Without the module the page says the programs cannot run instead of failing silently."""
        broken = tempfile.mkdtemp(prefix='kiv-broken-')
        try:
            for name in ['index.html', 'studio.css', 'studio.js', 'engine.js', 'fflate.js']:
                shutil.copyfile(os.path.join(STUDIO, name), os.path.join(broken, name))
            self.page.open(broken, wait_ready=False)
            self.page.wait_for(lambda: 'failed' in self.page.status().get_attribute('class'),
                               'the page to say the engine failed')
            self.assertIn('cannot run', self.page.status().text)
        finally:
            shutil.rmtree(broken)

    # -- covers ---------------------------------------------------------------

    def test_covers_default_and_changed_settings_and_zip(self):
        page = self.page
        form = page.tab('picfit')
        pictures = ['Space Race.jpg', 'Ghost Maze.png', 'Moon Lander.bmp']
        page.choose(form, [os.path.join(ART, p) for p in pictures])
        rows = self.covers_settled(3)
        commands = {name: command for name, (command, _) in self.cover_links(rows).items()}
        self.assertEqual(commands['Space Race.jpg'], 'picfit "Space Race.jpg"', 'default settings: short line')
        defaults = self.check_covers(rows)

        # The zip holds every cover, as offered one by one.
        zip_link = form.find_element(By.CSS_SELECTOR, 'a[download="covers.zip"]')
        page.wait_for(zip_link.is_displayed, 'the zip link')
        _, zipped = page.download(zip_link)
        with zipfile.ZipFile(io.BytesIO(zipped)) as archive:
            self.assertEqual({n: archive.read(n) for n in archive.namelist()}, defaults)

        # Changed shared controls change every picture's command line and cover.
        page.select(form, 'fit', 'cover')
        page.select(form, 'dither', 'light-true')
        form.find_element(By.NAME, 'invert').click()
        page.type(form, 'brightness', '20')
        page.wait_for(lambda: all('--brightness 20' in c for c, _ in self.cover_links(
            page.driver.find_elements(By.CSS_SELECTOR, 'li.picture')).values()), 'the new command lines')
        rows = self.covers_settled(3)
        changed = self.check_covers(rows, ['--fit cover', '--dither light-true', '--invert', '--brightness 20'])
        self.assertNotEqual(changed, defaults)

    def test_many_pictures_in_a_row(self):
        # More runs than one worker serves: the page hands on to fresh
        # workers as it goes, and every cover still comes out, the same as
        # picfit's, before and after a change of the shared controls.
        page = self.page
        form = page.tab('picfit')
        copies = tempfile.mkdtemp(prefix='kiv-many-')
        try:
            names = [f'moon {i:02}.bmp' for i in range(45)]
            for name in names:
                shutil.copyfile(os.path.join(ART, 'Moon Lander.bmp'), os.path.join(copies, name))
            page.choose(form, [os.path.join(copies, name) for name in names])
            for args in [[], ['--invert']]:
                if args:
                    form.find_element(By.NAME, 'invert').click()
                page.wait_for(lambda: all(shlex.split(command)[1:-1] == args and link is not None for command, link
                                          in self.cover_links(self.covers_settled(len(names))).values()),
                              'every cover made with ' + (' '.join(args) or 'the defaults'))
                zip_link = form.find_element(By.CSS_SELECTOR, 'a[download="covers.zip"]')
                page.wait_for(lambda: zip_link.is_displayed() and f'All {len(names)} covers' in zip_link.text,
                              'the zip of every cover')
                _, zipped = page.download(zip_link)
                _, _, written = native('picfit', args + ['moon.bmp'], {'moon.bmp': os.path.join(ART, 'Moon Lander.bmp')})
                with zipfile.ZipFile(io.BytesIO(zipped)) as archive:
                    self.assertEqual(sorted(archive.namelist()), sorted(n.replace('.bmp', '.png') for n in names))
                    for name in archive.namelist():
                        self.assertEqual(archive.read(name), written['moon.png'], name)
        finally:
            shutil.rmtree(copies)

    def test_pictures_dropped_on_the_form(self):
        # A drop as the browser delivers one: a DataTransfer holding the
        # file, dropped on the covers' form.
        page = self.page
        form = page.tab('picfit')
        data = base64.b64encode(read(os.path.join(ART, 'Moon Lander.bmp'))).decode()
        page.driver.execute_script('''
            const [form, name, data] = arguments;
            const bytes = Uint8Array.from(atob(data), c => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([bytes], name, {type: 'image/bmp'}));
            for (const type of ['dragover', 'drop'])
                form.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true, cancelable: true}));''',
            form, 'Moon Lander.bmp', data)
        self.check_covers(self.covers_settled(1))

    def test_cover_framed_by_dragging_and_own_settings(self):
        # A fit that is not auto gives way to cover, which fills the display with the square dragged.
        page = self.page
        form = page.tab('picfit')
        page.choose(form, [os.path.join(ART, 'Space Race.jpg'), os.path.join(ART, 'Moon Lander.bmp')])
        page.select(form, 'fit', 'contain')
        page.wait_for(lambda: all('--fit contain' in c for c, _ in self.cover_links(
            page.driver.find_elements(By.CSS_SELECTOR, 'li.picture')).values()), '--fit contain')
        rows = self.covers_settled(2)
        row = next(r for r in rows if r.get_attribute('data-name') == 'Space Race.jpg')
        source = row.find_element(By.CSS_SELECTOR, 'img.source')
        page.wait_for(lambda: page.driver.execute_script('return arguments[0].naturalWidth', source) > 0,
                      'the picture')
        self.drag(source, (-60, -20), (30, 20), (30, 25))
        code = row.find_element(By.CSS_SELECTOR, '.command')
        page.wait_for(lambda: '--crop' in code.text, 'a crop on the command line')
        rows = self.covers_settled(2)
        crop = re.search(r'--crop (\d+),(\d+),(\d+),(\d+)', code.text)
        x, y, w, h = map(int, crop.groups())
        self.assertEqual(w, h, 'the region for --fit cover is square')
        self.assertIn('--fit cover', code.text)
        self.assert_drawn_at(row, HAND_FRAME, (x, y, w, h), 'solid')
        self.assertIsNone(self.drawn_region(row, AUTO_FRAME))
        self.check_covers(rows)

        # Its own settings stay when the shared ones change; the other picture follows them.
        page.select(form, 'rotate', '90')
        other = next(r for r in rows if r.get_attribute('data-name') == 'Moon Lander.bmp')
        page.wait_for(lambda: '--rotate 90' in other.find_element(By.CSS_SELECTOR, '.command').text,
                      'the shared rotation on the other picture')
        rows = self.covers_settled(2)
        self.assertNotIn('--rotate', code.text)
        own = row.find_element(By.CSS_SELECTOR, '.own fieldset')
        page.select(own, 'flip', 'h')
        page.wait_for(lambda: '--flip h' in code.text, 'the picture\'s own flip')
        self.assertNotIn('--flip', other.find_element(By.CSS_SELECTOR, '.command').text)
        self.check_covers(self.covers_settled(2))

    def test_auto_framing_shown_copied_and_dragged(self):
        page = self.page
        folder = tempfile.mkdtemp(prefix='kiv-title-')
        try:
            name = 'Title Screen.png'
            path = os.path.join(folder, name)
            title_screen(path)
            inputs = {name: path}
            status, console, written = native('picfit', ['-o', 'covers', name], inputs)
            self.assertEqual(status, 0, console)
            framed = auto_framing(console)
            self.assertIsNotNone(framed, f'picfit printed no framing: {console}')
            self.assertNotEqual(framed, (0, 0, 144, 80), 'the grey border is cut away')
            words = '--crop ' + ','.join(map(str, framed))

            # auto's framing, read from picfit's line, drawn dashed where it says and given as words to copy.
            form = page.tab('picfit')
            page.choose(form, [path])
            row = self.covers_settled(1)[0]
            command = row.find_element(By.CSS_SELECTOR, '.command')
            self.assertEqual(command.text, f'picfit -o covers "{name}"')
            page.wait_for(lambda: self.drawn_region(row, AUTO_FRAME), 'the frame of auto')
            self.assert_drawn_at(row, AUTO_FRAME, framed, 'dashed')
            self.assertIsNone(self.drawn_region(row, HAND_FRAME))
            framing = row.find_element(By.CSS_SELECTOR, '.framing')
            self.assertEqual(framing.text, 'auto framed ' + words)
            cover = self.assert_same_as_native('picfit', command.text,
                                               row.find_element(By.CSS_SELECTOR, 'a[download]'), inputs)
            self.assertEqual(cover, written[f'covers/{name}'])

            # That framing typed as the crop makes the same cover, now a region chosen by hand.
            page.type(form, 'crop', words.split()[1])
            page.wait_for(lambda: words in command.text, 'the crop on the command line')
            row = self.covers_settled(1)[0]
            self.assertNotIn('--fit', command.text)
            self.assertEqual(page.download(row.find_element(By.CSS_SELECTOR, 'a[download]'))[1], cover)
            self.assert_drawn_at(row, HAND_FRAME, framed, 'solid')
            self.assertIsNone(self.drawn_region(row, AUTO_FRAME))
            self.assertFalse(framing.is_displayed(), 'no framing of auto beside a crop given by hand')

            # A drag with fit auto sets the crop and leaves the fit auto: a crop by hand wins in auto.
            page.type(form, 'crop', '')
            page.wait_for(lambda: '--crop' not in command.text and self.drawn_region(row, AUTO_FRAME),
                          'the framing of auto back')
            self.drag(row.find_element(By.CSS_SELECTOR, 'img.source'), (-40, -25), (30, 20), (10, 15))
            page.wait_for(lambda: '--crop' in command.text, 'the dragged crop on the command line')
            row = self.covers_settled(1)[0]
            args = shown_args(command.text, 'picfit')
            self.assertNotIn('--fit', args)
            self.assertEqual(row.find_element(By.CSS_SELECTOR, '.own select[name=fit]').get_attribute('value'), 'auto')
            crop = args[args.index('--crop') + 1]
            region = tuple(map(int, crop.split(',')))
            self.assertNotEqual(region, framed)
            self.assert_drawn_at(row, HAND_FRAME, region, 'solid')
            self.assertIsNone(self.drawn_region(row, AUTO_FRAME))
            self.assertFalse(framing.is_displayed())
            status, console, written = native('picfit', ['--fit', 'auto', '--crop', crop, '-o', 'covers', name], inputs)
            self.assertEqual(status, 0, console)
            self.assertEqual(page.download(row.find_element(By.CSS_SELECTOR, 'a[download]'))[1],
                             written[f'covers/{name}'], f'the cover differs from picfit --fit auto --crop {crop}')
        finally:
            shutil.rmtree(folder)

    # -- one run for each change ----------------------------------------------

    def runs(self):
        """{program: runs made} since the page opened."""
        return self.page.driver.execute_script('''
            const counts = {};
            for (const mark of performance.getEntriesByName('kiv-run'))
                counts[mark.detail.program] = (counts[mark.detail.program] || 0) + 1;
            return counts;''')

    def test_one_run_for_each_change(self):
        # Each change of a control makes each result it changes once: a list
        # or a box at once, a field once the typing pauses (and nothing more
        # when it is left).
        page = self.page
        font = next((path for path in FONT_CANDIDATES if os.path.exists(path)), None)
        covers = [os.path.join(ART, 'Moon Lander.bmp'), os.path.join(ART, 'Ghost Maze.png')]
        # (the form, its files, the changes: (how, the control's name, the value, the runs it makes))
        forms = [
            ('picfit', covers, [('select', 'fit', 'contain', {'picfit': 2}),
                                ('select', 'dither', 'none', {'picfit': 2}),
                                ('click', 'invert', None, {'picfit': 2}),
                                ('type', 'threshold', '90', {'picfit': 2}),
                                ('type', 'brightness', '20', {'picfit': 2}),
                                ('own', None, None, {}),
                                ('select', 'flip', 'h', {'picfit': 1})]),
            ('spritegen', [os.path.join(SPRITES, 'Ship Sheet.png')],
             [('select', 'mask', 'separate', {'spritegen': 1}),
              ('click', 'invert', None, {'spritegen': 1}),
              ('type', 'frames', '16x16', {'spritegen': 1})]),
        ]
        if font:
            forms.append(('fontstrip', [font], [('type', 'baseline', '5',
                                                 {'fontstrip': 1, 'glyphgen': 1, 'preview': 1})]))
        for program, files, changes in forms:
            form = page.tab(program)
            settled = lambda: not form.find_elements(By.CSS_SELECTOR, '.busy')

            def quiet():
                time.sleep(0.7)  # longer than any pause the page waits for
                page.wait_for(settled, f'the {program} form to finish')
                return self.runs()
            before = self.runs()
            page.choose(form, files)
            page.wait_for(lambda: self.runs().get(program, 0) > before.get(program, 0), 'the first runs')
            for how, name, value, made in changes:
                with self.subTest(form=program, change=(how, name, value)):
                    before = quiet()
                    container = form
                    if how == 'own':
                        form.find_element(By.CSS_SELECTOR, '.own-toggle').click()
                    elif how == 'click':
                        form.find_element(By.NAME, name).click()
                    elif how == 'select':
                        container = (form.find_elements(By.CSS_SELECTOR, '.own fieldset') or [form])[0]
                        page.pick(container.find_element(By.NAME, name), value)
                    else:
                        page.type(form, name, value)
                    after = quiet()
                    if how == 'type':
                        form.find_element(By.NAME, name).send_keys(Keys.TAB)  # leaving the field
                        after = quiet()
                    made_now = {p: after.get(p, 0) - before.get(p, 0) for p in after
                                if after.get(p, 0) != before.get(p, 0)}
                    self.assertEqual(made_now, made)

    def test_bad_pictures_are_named_and_the_others_go_on(self):
        page = self.page
        form = page.tab('picfit')
        bad = tempfile.mkdtemp(prefix='kiv-bad-')
        try:
            with open(os.path.join(bad, 'x.png'), 'w') as text:
                text.write('not a picture\n')
            with open(os.path.join(ART, 'Ghost Maze.png'), 'rb') as whole:
                with open(os.path.join(bad, 'truncated.png'), 'wb') as cut:
                    cut.write(whole.read()[:300])
            # A picture that says it is 40000 x 40000: the program's guard
            # refuses it from its header, before any decoding.
            with open(os.path.join(bad, 'huge.png'), 'wb') as huge:
                header = b'IHDR' + struct.pack('>IIBBBBB', 40000, 40000, 8, 6, 0, 0, 0)
                huge.write(b'\x89PNG\r\n\x1a\n' + struct.pack('>I', 13) + header +
                           struct.pack('>I', zlib.crc32(header)))
            page.choose(form, [os.path.join(bad, 'x.png'), os.path.join(ART, 'Moon Lander.bmp'),
                               os.path.join(bad, 'truncated.png'), os.path.join(bad, 'huge.png')])
            rows = {r.get_attribute('data-name'): r for r in self.covers_settled(4)}
            for name in ['x.png', 'truncated.png', 'huge.png']:
                error = rows[name].find_element(By.CSS_SELECTOR, '.error').text
                command = rows[name].find_element(By.CSS_SELECTOR, '.command').text
                status, console, _ = native('picfit', shown_args(command, 'picfit'), {name: os.path.join(bad, name)})
                self.assertEqual(status, 1)
                native_error = next(line for line in console.splitlines() if line.startswith('ERROR'))
                self.assertEqual(error, native_error, f'{name}: the page shows the program\'s ERROR line')
                self.assertEqual(rows[name].find_elements(By.CSS_SELECTOR, 'a[download]'), [])
            good = rows['Moon Lander.bmp']
            self.assertEqual(good.find_element(By.CSS_SELECTOR, '.error').text, '')
            self.check_covers([good])
        finally:
            shutil.rmtree(bad)

    # -- sprites --------------------------------------------------------------

    def sprite_result(self, form):
        page = self.page
        result = form.find_element(By.CSS_SELECTOR, '.result')
        page.wait_for(lambda: result.is_displayed() and 'busy' not in result.get_attribute('class') and
                      result.find_elements(By.CSS_SELECTOR, 'a[download="sprites.h"]'), 'sprites.h')
        return result

    def test_sprites_frames_mask_compress(self):
        page = self.page
        form = page.tab('spritegen')
        files = ['Ship Sheet.png', 'Coin.gif', 'Space Alien.png']
        inputs = {name: os.path.join(SPRITES, name) for name in files}
        page.choose(form, list(inputs.values()))
        result = self.sprite_result(form)
        command = result.find_element(By.CSS_SELECTOR, '.command')
        self.assertEqual(command.text, 'spritegen "Ship Sheet.png" Coin.gif "Space Alien.png"')
        self.assert_same_as_native('spritegen', command.text, result.find_element(
            By.CSS_SELECTOR, 'a[download="sprites.h"]'), inputs)

        # The sheet cut into 16x16 frames on its own, masks interleaved, packed for speed.
        sheet = next(r for r in form.find_elements(By.CSS_SELECTOR, '.sprite-files li')
                     if r.get_attribute('data-name') == 'Ship Sheet.png')
        page.type(sheet, 'frames', '16x16')
        page.select(form, 'mask', 'interleaved')
        page.select(form, 'compress', 'fast')
        page.wait_for(lambda: '--compress=fast' in command.text and '16x16' in command.text, 'the new command line')
        result = self.sprite_result(form)
        self.assertEqual(shown_args(command.text, 'spritegen'),
                         ['--mask', 'interleaved', '--compress=fast', '--frames', '16x16', 'Ship Sheet.png',
                          '--frames', 'none', 'Coin.gif', 'Space Alien.png'])
        header = self.assert_same_as_native('spritegen', command.text, result.find_element(
            By.CSS_SELECTOR, 'a[download="sprites.h"]'), inputs)
        self.assertIn(b'spriteunpack.h', header)
        self.assert_same_as_native('spritegen', command.text, result.find_element(
            By.CSS_SELECTOR, 'a[download="spriteunpack.h"]'), inputs)
        self.assertIn('packed', result.find_element(By.CSS_SELECTOR, '.messages').text)

        # The player draws the plain frames at the device's size, three times over.
        page.wait_for(lambda: len(result.find_elements(By.CSS_SELECTOR, 'canvas.sprite')) == 3, 'three sprites')
        captions = [c.text for c in result.find_elements(By.CSS_SELECTOR, 'figcaption')]
        self.assertEqual(captions, ['ship_sheet: 16x16, 4 frames, masked', 'coin: 12x12, 6 frames, masked',
                                    'space_alien: 16x13, 1 frame, masked'])
        sizes = [(c.get_attribute('width'), c.get_attribute('height'))
                 for c in result.find_elements(By.CSS_SELECTOR, 'canvas.sprite')]
        self.assertEqual(sizes, [('49', '49'), ('37', '37'), ('49', '40')])
        result.find_element(By.CSS_SELECTOR, 'button.play').click()
        frame = result.find_element(By.CSS_SELECTOR, '.frame-number')
        before = frame.text
        result.find_element(By.CSS_SELECTOR, 'button.step').click()
        self.assertNotEqual(frame.text, before, 'step shows the next frame')

    def test_sprite_refusal_is_shown(self):
        page = self.page
        form = page.tab('spritegen')
        page.choose(form, [os.path.join(SPRITES, 'Coin.gif')])
        self.sprite_result(form)
        page.type(form, 'frames', '5x5')
        result = form.find_element(By.CSS_SELECTOR, '.result')
        page.wait_for(lambda: 'failed' in result.get_attribute('class'), 'the refusal')
        messages = result.find_element(By.CSS_SELECTOR, '.messages').text
        status, console, _ = native('spritegen', ['--frames', '5x5', 'Coin.gif'],
                                    {'Coin.gif': os.path.join(SPRITES, 'Coin.gif')})
        self.assertEqual(status, 1)
        self.assertEqual(messages, console.strip())
        self.assertEqual(result.find_elements(By.CSS_SELECTOR, 'a[download]'), [])

    # -- fonts ----------------------------------------------------------------

    def test_font_strip_header_and_preview(self):
        font = next((path for path in FONT_CANDIDATES if os.path.exists(path)), None)
        if font is None:
            self.skipTest('no font found: install xfonts-base, fonts-dejavu-core or fonts-liberation')
        page = self.page
        form = page.tab('fontstrip')
        page.choose(form, [font])
        result = form.find_element(By.CSS_SELECTOR, '.result')

        def finished():
            page.wait_for(lambda: result.is_displayed() and 'busy' not in result.get_attribute('class') and
                          result.find_elements(By.CSS_SELECTOR, 'a[download="preview.png"]'), 'the font preview')
            return [c.text for c in result.find_elements(By.CSS_SELECTOR, '.command')]

        for change in [None, ('baseline', '5')]:
            with self.subTest(change=change):
                if change:
                    page.type(form, *change)
                    page.wait_for(lambda: '--baseline 5' in result.find_element(By.CSS_SELECTOR, '.command').text,
                                  'the new command line')
                commands = finished()
                self.assertEqual(commands[1:], ['glyphgen', 'preview kivfont.h'])
                name = os.path.basename(font)
                args = shown_args(commands[0], 'fontstrip')
                self.assertEqual(args[-1], name)
                status, console, strip = native('fontstrip', args, {name: font})
                self.assertEqual(status, 0, console)
                links = {a.get_attribute('download'): a for a in result.find_elements(By.CSS_SELECTOR, 'a[download]')}
                self.assertEqual(page.download(links['font.png'])[1], strip['font.png'])
                folder = tempfile.mkdtemp(prefix='kiv-native-')
                with open(os.path.join(folder, 'font.png'), 'wb') as out:
                    out.write(strip['font.png'])
                _, _, header = native('glyphgen', [], {}, folder)
                self.assertEqual(page.download(links['kivfont.h'])[1], header['kivfont.h'])
                folder = tempfile.mkdtemp(prefix='kiv-native-')
                with open(os.path.join(folder, 'kivfont.h'), 'wb') as out:
                    out.write(header['kivfont.h'])
                _, _, preview = native('preview', ['kivfont.h'], {}, folder)
                self.assertEqual(page.download(links['preview.png'])[1], preview['preview.png'])
                messages = result.find_element(By.CSS_SELECTOR, '.messages').text
                for line in console.splitlines():
                    if line.startswith('WARNING'):
                        self.assertIn(line, messages)
                canvas = result.find_element(By.CSS_SELECTOR, 'canvas.strip')
                self.assertEqual(canvas.get_attribute('height'), str(8 * 3 + 1), 'the strip drawn 3x')

    # -- card -----------------------------------------------------------------

    def test_card_preview_from_files_and_from_a_folder(self):
        work = tempfile.mkdtemp(prefix='kiv-card-')
        try:
            # As the README has it: hexlist beside the .hex files, run where the artwork is.
            source = os.path.join(work, 'source')
            shutil.copytree(os.path.join(EXAMPLES, 'card'), source)
            given = set(os.listdir(source))
            shutil.copy(os.path.join(BUILD, 'hexlist', 'hexlist'), source)
            subprocess.run([os.path.join(source, 'hexlist')], cwd=source, capture_output=True, timeout=60)
            made = sorted(set(os.listdir(source)) - given - {'hexlist'})
            self.assertIn('list.txt', made)
            card = os.path.join(work, 'card')
            os.mkdir(card)
            for name in made:
                shutil.copy(os.path.join(source, name), card)

            page = self.page
            ways = [('input.card-files', [os.path.join(card, name) for name in made], '', 'preview list.txt'),
                    ('input.card-folder', [card], 'card/', 'preview card/list.txt')]
            for selector, chosen, prefix, expected in ways:
                with self.subTest(way=selector):
                    self.page.open()
                    form = page.tab('preview')
                    page.choose(form, chosen, selector)
                    result = form.find_element(By.CSS_SELECTOR, '.result')
                    page.wait_for(lambda: result.is_displayed() and 'busy' not in result.get_attribute('class') and
                                  result.find_elements(By.CSS_SELECTOR, 'a[download="preview.png"]'),
                                  'the card preview')
                    command = result.find_element(By.CSS_SELECTOR, '.command').text
                    self.assertEqual(command, expected)
                    inputs = {prefix + name: os.path.join(card, name) for name in made}
                    self.assert_same_as_native('preview', command, result.find_element(
                        By.CSS_SELECTOR, 'a[download="preview.png"]'), inputs)
                    _, console, _ = native('preview', shown_args(command, 'preview'), inputs)
                    self.assertEqual(result.find_element(By.CSS_SELECTOR, '.messages').text, console.strip())
        finally:
            shutil.rmtree(work)

    def check_built_card(self, form, collection, args, choices=None, made=None):
        """Waits until the build form shows `cardmake ARGS` and its card, then checks
        that card.zip holds exactly the files the Linux cardmake writes for that
        command line (run on a copy of `collection` beside an empty card folder),
        that the messages are its console output with its ERROR lines marked,
        and that the card is drawn as preview draws it. Returns {name: bytes} of
        the card."""
        page = self.page
        result = form.find_element(By.CSS_SELECTOR, '.result')
        command = result.find_element(By.CSS_SELECTOR, '.card-command')
        page.wait_for(lambda: shlex.split(command.text) == ['cardmake'] + args, f'cardmake {shlex.join(args)}')
        page.wait_for(lambda: 'busy' not in result.get_attribute('class') and
                      result.find_elements(By.CSS_SELECTOR, 'a[download="preview.png"]') and
                      int(result.get_attribute('data-made') or 0) > (made or 0), 'the card')

        folder = tempfile.mkdtemp(prefix='kiv-native-')
        try:
            shutil.copytree(collection, os.path.join(folder, os.path.basename(collection)))
            os.mkdir(os.path.join(folder, 'card'))
            if choices is not None:
                with open(os.path.join(folder, 'card', 'CARD.INI'), 'wb') as out:
                    out.write(choices)
            done = subprocess.run([os.path.join(BUILD, 'cardmake', 'cardmake')] + args, cwd=folder,
                                  capture_output=True, timeout=300)
            console = (done.stdout + done.stderr).decode()
            self.assertEqual(done.returncode, 1, f'broken.hex is refused: {console}')
            card = {name: read(os.path.join(folder, 'card', name)) for name in os.listdir(os.path.join(folder, 'card'))}
        finally:
            shutil.rmtree(folder)

        _, zipped = page.download(result.find_element(By.CSS_SELECTOR, 'a[download="card.zip"]'))
        with zipfile.ZipFile(io.BytesIO(zipped)) as archive:
            self.assertEqual(sorted(archive.namelist()), sorted(card))
            for name in card:
                self.assertEqual(archive.read(name), card[name], f'{name} in card.zip')
        # cardmake's lines folded under their summary, its problems listed
        # above the fold.
        self.assertEqual(result.find_element(By.CSS_SELECTOR, '.messages').get_attribute('textContent'), console.strip())
        self.assertEqual([line.text for line in result.find_elements(By.CSS_SELECTOR, '.card-problems .error-line')],
                         [line for line in console.splitlines() if line.startswith('ERROR')])

        self.assertEqual(result.find_element(By.CSS_SELECTOR, '.preview-command').text, 'preview card/list.txt')
        saved = tempfile.mkdtemp(prefix='kiv-card-')
        try:
            inputs = {}
            for name, data in card.items():
                inputs['card/' + name] = os.path.join(saved, name)
                with open(inputs['card/' + name], 'wb') as out:
                    out.write(data)
            self.assert_same_as_native('preview', 'preview card/list.txt', result.find_element(
                By.CSS_SELECTOR, 'a[download="preview.png"]'), inputs)
        finally:
            shutil.rmtree(saved)
        picture = result.find_element(By.CSS_SELECTOR, 'img.preview-picture')
        page.wait_for(lambda: page.driver.execute_script('return arguments[0].complete && arguments[0].naturalWidth',
                                                         picture), 'the card drawn')
        return card

    def test_card_built_from_a_collection_folder(self):
        # A collection folder chosen whole: cardmake's own main makes the card
        # in the page, and a change of the covers' settings makes it again.
        work = tempfile.mkdtemp(prefix='kiv-collection-')
        try:
            collection = os.path.join(work, 'Arcade Pack')
            write_collection(collection)
            page = self.page
            page.tab('preview')
            form = page.form('cardmake')
            page.choose(form, [collection], 'input.collection-folder')
            self.assertEqual(form.find_element(By.CSS_SELECTOR, '.collection').text, 'Arcade Pack: 6 .hex files')
            cards = []
            for change, options in [(None, []), ('invert', ['--invert']), ('fit', ['--fit', 'contain', '--invert'])]:
                with self.subTest(change=change):
                    if change == 'invert':
                        form.find_element(By.NAME, 'invert').click()
                    elif change == 'fit':
                        page.pick(form.find_element(By.NAME, 'fit'), 'contain')
                    card = self.check_built_card(form, collection, ['-o', 'card'] + options + ['Arcade Pack'])
                    self.assertEqual(sorted(card), ['CARD.INI', 'COMET.HEX', 'COMET.sht', 'GHOSTMAZ.HEX', 'GHOSTMAZ.sht',
                                                    'LIONTAME.HEX', 'LIONTAME.sht',
                                                    'PONG.HEX', 'SNAKE.HEX', 'SNAKE.sht', 'list.txt'])
                    self.assertNotIn(card['LIONTAME.sht'], [made['LIONTAME.sht'] for made in cards],
                                     'the settings change the covers')
                    cards.append(card)
            # Each game of the card can be played: Comet runs on the Games tab.
            buttons = form.find_elements(By.CSS_SELECTOR, '.play-games button')
            self.assertEqual([button.text for button in buttons],
                             ['Comet', 'Ghost Maze', 'Lion Tamer: the Return', 'pong', 'snake'])
            buttons[0].click()
            games = page.form('hexrun')
            page.wait_for(lambda: games.is_displayed() and
                          float(games.find_element(By.CSS_SELECTOR, '.game-status').get_attribute('data-seconds') or 0) > 0.5,
                          'Comet to run on the Games tab')
            self.assertEqual(games.find_element(By.CSS_SELECTOR, '.game-name').text, 'COMET.HEX')
        finally:
            shutil.rmtree(work)

    def made_count(self, form):
        return int(form.find_element(By.CSS_SELECTOR, '.result').get_attribute('data-made') or 0)

    def zipped_card(self, form):
        _, zipped = self.page.download(form.find_element(By.CSS_SELECTOR, 'a[download="card.zip"]'))
        with zipfile.ZipFile(io.BytesIO(zipped)) as archive:
            return {name: archive.read(name) for name in archive.namelist()}

    def test_card_workbench_keeps_choices_as_cardmake_does(self):
        # The card as the device lists it, its games opened and changed: a
        # cover picked among its candidates, a crop dragged on a picture, a
        # title typed, a game taken off; each change kept in CARD.INI, and
        # card.zip byte for byte the Linux cardmake's from that CARD.INI.
        # Dropped back with the collection, the card goes on from it.
        work = tempfile.mkdtemp(prefix='kiv-workbench-')
        try:
            collection = os.path.join(work, 'Arcade Pack')
            write_collection(collection)
            page = self.page
            page.tab('preview')
            form = page.form('cardmake')
            # Every text the progress bar shows, as it shows it.
            page.driver.execute_script('''
                window.progressSeen = [];
                window.newestSeen = [];
                const line = arguments[0].querySelector('.card-progress'), text = line.querySelector('.progress-text');
                const newest = line.querySelector('.newest-text');
                new MutationObserver(() => {
                    if (line.hidden) return;
                    window.progressSeen.push(text.textContent.trim());
                    if (!newest.closest('.progress-newest').hidden) window.newestSeen.push(newest.textContent);
                }).observe(line, {subtree: true, childList: true, characterData: true, attributes: true});''', form)
            page.choose(form, [collection], 'input.collection-folder')
            args = ['-o', 'card', 'Arcade Pack']
            self.check_built_card(form, collection, args)
            # The progress line says what runs, from the first instant.
            seen = page.driver.execute_script('return window.progressSeen')
            self.assertTrue(seen[0].startswith('Reading the collection: '), seen)
            self.assertIn('Running the games for their title screens: 5 of 5 games', seen)
            # The newest game's screen beside the count, with what its run showed.
            newest = page.driver.execute_script('return window.newestSeen')
            self.assertIn('Comet: ran: a title at 1.51 s', newest)
            self.assertTrue(all(re.fullmatch(r'Reading the collection: .*|Making the covers and the card \(cardmake\)|'
                                             r'Running the games for their title screens: \d of 5 games', text)
                                for text in seen), seen)

            tiles = lambda: form.find_elements(By.CSS_SELECTOR, '.card-grid .card-game')
            self.assertEqual([tile.get_attribute('data-name') for tile in tiles()],
                             ['COMET', 'GHOSTMAZ', 'LIONTAME', 'PONG', 'SNAKE'])
            self.assertIn('its title screen', tiles()[0].find_element(By.CSS_SELECTOR, '.tile-why').text)
            page.driver.execute_script('arguments[0].scrollIntoView({block: "start"})',
                                       form.find_element(By.CSS_SELECTOR, '.workbench'))
            page.driver.save_screenshot(os.path.join(SHOTS, 'workbench-grid.png'))

            def open_game(name):
                tile = next(tile for tile in tiles() if tile.get_attribute('data-name') == name)
                page.driver.execute_script('arguments[0].scrollIntoView({block: "center"})', tile)
                tile.click()
                editor = form.find_element(By.CSS_SELECTOR, '.game-editor')
                page.wait_for(lambda: editor.is_displayed() and name in editor.find_element(
                    By.CSS_SELECTOR, '.editor-name').text, f'{name} opened')
                return editor

            def candidate(editor, cover):
                return page.wait_for(lambda: editor.find_element(By.CSS_SELECTOR, f'.candidate[data-cover="{cover}"]'),
                                     f'the candidate {cover}')

            # Ghost Maze: its title screen is blank, so its candidates are its
            # picture and no cover; no cover taken.
            made = self.made_count(form)
            editor = open_game('GHOSTMAZ')
            self.assertEqual([c.get_attribute('data-cover') for c in editor.find_elements(By.CSS_SELECTOR, '.candidate')],
                             ['Puzzles/Deep/Ghost Maze/shot.png', 'none'])
            candidate(editor, 'none').click()
            page.wait_for(lambda: self.made_count(form) > made, 'the card made again')

            # Lion Tamer: its title screen picture, a part of it dragged out.
            made = self.made_count(form)
            editor = open_game('LIONTAME')
            candidate(editor, 'Lion Tamer/title.png').click()
            area = editor.find_element(By.CSS_SELECTOR, '.crop-area')
            page.wait_for(lambda: area.is_displayed() and page.driver.execute_script(
                'return arguments[0].querySelector("img").naturalWidth', area), 'the picture to crop')
            self.assertEqual(candidate(editor, 'Lion Tamer/title.png').get_attribute('aria-pressed'), 'true')
            page.driver.execute_script('arguments[0].scrollIntoView({block: "center"})', area)
            width = area.size['width']
            ActionChains(page.driver).move_to_element_with_offset(area, -width // 2 + 2, -area.size['height'] // 2 + 2) \
                .click_and_hold().move_by_offset(width // 2, area.size['height'] // 2).release().perform()
            page.wait_for(lambda: self.made_count(form) > made, 'the card made again')
            page.driver.save_screenshot(os.path.join(SHOTS, 'workbench-game.png'))

            # Comet: a new title, shown as the device shows it at once.
            made = self.made_count(form)
            editor = open_game('COMET')
            title = editor.find_element(By.CSS_SELECTOR, '.game-title')
            title.clear()
            title.send_keys('Comet: Deluxe Edition of the Year 2026')
            self.assertEqual(editor.find_element(By.CSS_SELECTOR, '.title-shown').text, 'Comet: Deluxe Edition of the Ye')
            page.wait_for(lambda: self.made_count(form) > made, 'the card made again')

            # Pong: off the card.
            made = self.made_count(form)
            editor = open_game('PONG')
            editor.find_element(By.CSS_SELECTOR, '.remove-game').click()
            page.wait_for(lambda: self.made_count(form) > made, 'the card made again')
            self.assertEqual([tile.get_attribute('data-name') for tile in tiles()],
                             ['COMET', 'GHOSTMAZ', 'LIONTAME', 'SNAKE'])

            zipped = self.zipped_card(form)
            choices = zipped['CARD.INI'].decode()
            for expected in ['[GHOSTMAZ]\r\ntitle=Ghost Maze\r\ncover=none\r\n',
                             'title=Comet: Deluxe Edition of the Year 2026\r\n', 'remove=yes\r\n']:
                self.assertIn(expected, choices)
            # The drag from the picture's corner to its middle, in its pixels.
            crop = re.search(r'cover=Lion Tamer/title\.png\r\ncrop=(\d+),(\d+),(\d+),(\d+)\r\n', choices)
            self.assertTrue(crop, choices)
            width, height = struct.unpack('>II', read(os.path.join(collection, 'Lion Tamer', 'title.png'))[16:24])
            x, y, w, h = map(int, crop.groups())
            self.assertLessEqual(max(x, y), 4)
            self.assertLessEqual(abs(w - width // 2), 4)
            self.assertLessEqual(abs(h - height // 2), 4)
            card = self.check_built_card(form, collection, args, zipped['CARD.INI'], self.made_count(form) - 1)
            self.assertEqual(card, zipped)
            self.assertNotIn('GHOSTMAZ.sht', card)
            self.assertNotIn('PONG.HEX', card)
            self.assertIn(b'COMET    Comet: Deluxe Edition of the Ye ', card['list.txt'])

            # The card dropped back with the collection, as card.zip: the
            # page goes on from its CARD.INI.
            saved = os.path.join(work, 'card.zip')
            with zipfile.ZipFile(saved, 'w') as archive:
                for name, data in zipped.items():
                    archive.writestr(name, data)
            made = self.made_count(form)
            page.driver.execute_script('arguments[0].scrollIntoView({block: "start"})', form)
            x, y = page.driver.execute_script(
                'const box = arguments[0].querySelector(".hint").getBoundingClientRect();'
                'return [box.left + box.width / 2, box.top + box.height / 2];', form)
            data = {'items': [], 'files': [collection, saved], 'dragOperationsMask': 1}
            for kind in ['dragEnter', 'dragOver', 'drop']:
                page.driver.execute_cdp_cmd('Input.dispatchDragEvent', {'type': kind, 'x': x, 'y': y, 'data': data})
            page.wait_for(lambda: 'with a card' in form.find_element(By.CSS_SELECTOR, '.collection').text,
                          'the card taken with the collection')
            page.wait_for(lambda: self.made_count(form) > made and 'busy' not in form.find_element(
                By.CSS_SELECTOR, '.result').get_attribute('class'), 'the card made again')
            again = self.zipped_card(form)
            self.assertEqual(sorted(again), sorted(zipped))
            for name in zipped:
                self.assertEqual(again[name], zipped[name], name)
        finally:
            shutil.rmtree(work)

    def native_card_elsewhere(self, collection, args, choices):
        """The card the Linux cardmake makes of a copy of `collection` and a
        CARD.INI holding `choices`, run from another folder than the one that
        holds them: the page's `args`, its folders given from there."""
        folder = tempfile.mkdtemp(prefix='kiv-elsewhere-')
        try:
            shutil.copytree(collection, os.path.join(folder, os.path.basename(collection)))
            os.makedirs(os.path.join(folder, 'card'))
            os.makedirs(os.path.join(folder, 'some', 'where'))
            with open(os.path.join(folder, 'card', 'CARD.INI'), 'wb') as out:
                out.write(choices)
            subprocess.run([os.path.join(BUILD, 'cardmake', 'cardmake')] +
                           [arg if arg.startswith('-') else '../../' + arg for arg in args],
                           cwd=os.path.join(folder, 'some', 'where'), capture_output=True, timeout=300)
            return {name: read(os.path.join(folder, 'card', name)) for name in os.listdir(os.path.join(folder, 'card'))}
        finally:
            shutil.rmtree(folder)

    def test_card_workbench_for_a_whole_card(self):
        # The workbench as a card maker uses it: the grid in view once the
        # card is made, nothing wider than the window, the doubtful marked and
        # filtered, a game opened in view, the keyboard, a screen taken from
        # the strip, a game taken off and put back; then card.zip byte for
        # byte what cardmake makes from that CARD.INI run from another folder.
        games = ['countedGame', 'introThenTitle', 'levelPackA', 'levelPackB', 'levelPackC', 'titleBold', 'titleBounce']
        if not all(os.path.exists(os.path.join(BUILD, 'tests', 'games', name + '.hex')) for name in games):
            self.skipTest('the title test games were not built')
        work = tempfile.mkdtemp(prefix='kiv-whole-card-')
        try:
            collection = os.path.join(work, 'Test Pack')
            write_built_games(collection, games)
            page = self.page
            page.tab('preview')
            form = page.form('cardmake')
            page.choose(form, [collection], 'input.collection-folder')
            args = ['-o', 'card', 'Test Pack']
            self.check_built_card(form, collection, args)
            script = page.driver.execute_script
            tiles = lambda: form.find_elements(By.CSS_SELECTOR, '.card-grid .card-game')
            names = [tile.get_attribute('data-name') for tile in tiles()]
            self.assertEqual(names, ['COUNTEDG', 'INTROTHE', 'LEVELPAC', 'LEVELPA2', 'LEVELPA3', 'TITLEBOL', 'TITLEBOU'])

            # The card first: the grid in view, nothing wider than the window.
            top, bottom = script('const box = arguments[0].getBoundingClientRect(); return [box.top, box.bottom]',
                                 form.find_element(By.CSS_SELECTOR, '.card-grid'))
            self.assertTrue(0 <= top < script('return innerHeight') - 150 and bottom > top, (top, bottom))
            self.assertLessEqual(script('return document.documentElement.scrollWidth'),
                                 script('return document.documentElement.clientWidth'))
            summary = form.find_element(By.CSS_SELECTOR, '.card-log summary').text
            self.assertEqual(summary, "7 games on the card, 1 problem, 3 in doubt: cardmake's lines")

            # The doubtful marked, and the filter shows only them.
            doubtful = {tile.get_attribute('data-name'): tile.get_attribute('data-doubt') for tile in tiles()
                        if tile.get_attribute('data-doubt')}
            self.assertEqual(doubtful, {name: 'a screen other programs show too'
                                        for name in ['LEVELPAC', 'LEVELPA2', 'LEVELPA3']})
            form.find_element(By.CSS_SELECTOR, '.only-doubtful').click()
            self.assertEqual([tile.get_attribute('data-name') for tile in tiles() if tile.is_displayed()],
                             ['LEVELPAC', 'LEVELPA2', 'LEVELPA3'])
            form.find_element(By.CSS_SELECTOR, '.only-doubtful').click()
            self.assertEqual(len([tile for tile in tiles() if tile.is_displayed()]), 7)

            # A click opens the game in view; the keyboard moves on.
            editor = form.find_element(By.CSS_SELECTOR, '.game-editor')
            opened = lambda: editor.find_element(By.CSS_SELECTOR, '.editor-name').text if editor.is_displayed() else None

            def in_view(element):
                box = script('const b = arguments[0].getBoundingClientRect(); return [b.top, b.bottom, b.left, b.right]', element)
                return box[0] >= 0 and box[1] <= script('return innerHeight') and box[2] >= 0 and \
                    box[3] <= script('return innerWidth')
            tile = next(tile for tile in tiles() if tile.get_attribute('data-name') == 'INTROTHE')
            tile.click()
            page.wait_for(lambda: opened() == 'introThenTitle (INTROTHE.HEX)', 'INTROTHE opened')
            self.assertTrue(in_view(editor))
            self.assertTrue(in_view(tile))
            self.assertIn('its title screen', editor.find_element(By.CSS_SELECTOR, '.editor-why').text)
            keys = ActionChains(page.driver)
            keys.send_keys(Keys.ARROW_RIGHT).perform()
            page.wait_for(lambda: opened() == 'levelPackA (LEVELPAC.HEX)', 'the next game opened')
            self.assertEqual(editor.find_element(By.CSS_SELECTOR, '.editor-doubt').text,
                             'In doubt: a screen other programs show too')
            keys.send_keys('n').perform()
            page.wait_for(lambda: opened() == 'levelPackB (LEVELPA2.HEX)', 'the next doubtful game opened')
            keys.send_keys(Keys.ARROW_LEFT).send_keys(Keys.ARROW_LEFT).perform()
            page.wait_for(lambda: opened() == 'introThenTitle (INTROTHE.HEX)', 'back two games')
            keys.send_keys(Keys.ESCAPE).perform()
            page.wait_for(lambda: not editor.is_displayed(), 'the game closed')

            # A screen from the strip: the intro before its title.
            made = self.made_count(form)
            tile.click()
            strip = page.wait_for(lambda: editor.find_elements(By.CSS_SELECTOR, '.strip-screen'), 'the strip')
            covers = [screen.get_attribute('data-cover') for screen in strip]
            self.assertGreaterEqual(len(covers), 2, covers)
            self.assertTrue(all(re.fullmatch(r'screen at \d+\.\d\d s', cover) for cover in covers), covers)
            self.assertEqual(covers, sorted(covers, key=lambda cover: float(cover.split()[2])))
            strip[0].click()
            page.wait_for(lambda: self.made_count(form) > made, 'the card made again')
            tile = next(tile for tile in tiles() if tile.get_attribute('data-name') == 'INTROTHE')
            self.assertTrue(tile.find_element(By.CSS_SELECTOR, '.tile-why').get_attribute('textContent')
                            .startswith('your choice: its screen at '))
            # The others keep cardmake's reasons.
            self.assertIn('its title screen', tiles()[0].find_element(By.CSS_SELECTOR, '.tile-why').get_attribute('textContent'))

            # A later screen: the one the level pack went on to when pressed
            # past the screen its programs share.
            made = self.made_count(form)
            next(tile for tile in tiles() if tile.get_attribute('data-name') == 'LEVELPAC').click()
            page.wait_for(lambda: opened() == 'levelPackA (LEVELPAC.HEX)', 'LEVELPAC opened')
            strip = page.wait_for(lambda: editor.find_elements(By.CSS_SELECTOR, '.strip-screen'), 'its strip')
            pack = [screen.get_attribute('data-cover') for screen in strip]
            self.assertEqual(len(pack), 2, pack)
            self.assertLess(float(pack[0].split()[2]), float(pack[1].split()[2]))
            strip[1].click()
            page.wait_for(lambda: self.made_count(form) > made, 'the card made again')
            tile = next(tile for tile in tiles() if tile.get_attribute('data-name') == 'LEVELPAC')
            self.assertEqual(tile.find_element(By.CSS_SELECTOR, '.tile-why').get_attribute('textContent'),
                             'your choice: its ' + pack[1])
            self.assertNotIn('LEVELPAC', form.find_element(By.CSS_SELECTOR, '.card-problems').get_attribute('textContent'))
            keys.send_keys(Keys.ESCAPE).perform()

            # Taken off, listed under the card, and put back.
            made = self.made_count(form)
            next(tile for tile in tiles() if tile.get_attribute('data-name') == 'TITLEBOL').click()
            page.wait_for(lambda: opened() == 'titleBold (TITLEBOL.HEX)', 'TITLEBOL opened')
            editor.find_element(By.CSS_SELECTOR, '.remove-game').click()
            page.wait_for(lambda: self.made_count(form) > made, 'the card made again')
            self.assertNotIn('TITLEBOL', [tile.get_attribute('data-name') for tile in tiles()])
            self.assertEqual(form.find_element(By.CSS_SELECTOR, '.taken-off li .taken-title').text, 'titleBold (TITLEBOL.HEX)')
            keys.send_keys(Keys.ESCAPE).perform()
            zipped = self.zipped_card(form)
            self.assertEqual(self.native_card_elsewhere(collection, args, zipped['CARD.INI']), zipped)
            made = self.made_count(form)
            form.find_element(By.CSS_SELECTOR, '.put-back[data-name="TITLEBOL"]').click()
            page.wait_for(lambda: self.made_count(form) > made, 'the card made again')
            self.assertEqual([tile.get_attribute('data-name') for tile in tiles()], names)
            self.assertFalse(form.find_element(By.CSS_SELECTOR, '.taken-off').is_displayed())

            # The card from the page is the card cardmake makes of its
            # CARD.INI from another folder, byte for byte.
            zipped = self.zipped_card(form)
            self.assertIn(b'cover=' + covers[0].encode() + b'\r\n', zipped['CARD.INI'])
            self.assertEqual(ini_section(zipped['CARD.INI'], 'LEVELPAC').get('cover'), pack[1])
            self.assertNotIn(b'\r\nremove=', zipped['CARD.INI'])
            self.assertEqual(self.native_card_elsewhere(collection, args, zipped['CARD.INI']), zipped)
        finally:
            shutil.rmtree(work)

    def test_card_keeps_the_title_screen_of_another_program(self):
        # A level pack's program with no title of its own takes another's
        # (cover=title screen of PATH): the opened game offers that choice as
        # what it is, keeps it through a change of title, takes it again
        # after another cover, and card.zip is what cardmake makes of its
        # CARD.INI from another folder.
        games = {'Block Pack 1': 'levelPackA', 'Block Pack 2': 'levelPackB', 'Block Pack 3': 'levelPackNext'}
        if not all(os.path.exists(os.path.join(BUILD, 'tests', 'games', name + '.hex')) for name in games.values()):
            self.skipTest('the title test games were not built')
        work = tempfile.mkdtemp(prefix='kiv-family-')
        try:
            collection = os.path.join(work, 'Packs')
            for folder, name in games.items():
                os.makedirs(os.path.join(collection, folder))
                shutil.copyfile(os.path.join(BUILD, 'tests', 'games', name + '.hex'),
                                os.path.join(collection, folder, 'game.hex'))
            with open(os.path.join(collection, 'broken.hex'), 'wb') as out:
                out.write(BROKEN_HEX)
            page = self.page
            page.tab('preview')
            form = page.form('cardmake')
            page.choose(form, [collection], 'input.collection-folder')
            args = ['-o', 'card', 'Packs']
            card = self.check_built_card(form, collection, args)
            other = 'title screen of Block Pack 1/game.hex'
            self.assertEqual(ini_section(card['CARD.INI'], 'BLOCKPA3').get('cover'), other)

            editor = form.find_element(By.CSS_SELECTOR, '.game-editor')
            form.find_element(By.CSS_SELECTOR, '.card-game[data-name="BLOCKPA3"]').click()
            candidate = lambda cover: page.wait_for(
                lambda: editor.find_elements(By.CSS_SELECTOR, f'.candidate[data-cover="{cover}"]'), cover)[0]
            self.assertEqual(candidate(other).get_attribute('aria-pressed'), 'true')
            self.assertIn('the title screen of Block Pack 1/game.hex', candidate(other).text)

            def changed(action, cover, title):
                made = self.made_count(form)
                action()
                page.wait_for(lambda: self.made_count(form) > made, 'the card made again')
                zipped = self.zipped_card(form)
                section = ini_section(zipped['CARD.INI'], 'BLOCKPA3')
                self.assertEqual((section.get('cover'), section.get('title')), (cover, title))
                self.assertEqual(candidate(other).get_attribute('aria-pressed'), str(cover == other).lower())
                return zipped

            def retitle():
                field = editor.find_element(By.CSS_SELECTOR, '.game-title')
                field.clear()
                field.send_keys('Block Pack Three')
            changed(retitle, other, 'Block Pack Three')
            changed(lambda: candidate('title screen').click(), 'title screen', 'Block Pack Three')
            zipped = changed(lambda: candidate(other).click(), other, 'Block Pack Three')
            self.assertEqual(self.native_card_elsewhere(collection, args, zipped['CARD.INI']), zipped)
        finally:
            shutil.rmtree(work)

    def test_card_built_from_a_dropped_folder(self):
        # A folder dropped as the browser delivers it (the browser's own drop,
        # through the DevTools protocol): read to its depths, its files under
        # their paths.
        work = tempfile.mkdtemp(prefix='kiv-collection-')
        try:
            collection = os.path.join(work, 'Dropped Games')
            write_collection(collection)
            page = self.page
            page.tab('preview')
            form = page.form('cardmake')
            page.driver.execute_script('arguments[0].scrollIntoView({block: "start"})', form)
            x, y = page.driver.execute_script(
                'const box = arguments[0].querySelector(".hint").getBoundingClientRect();'
                'return [box.left + box.width / 2, box.top + box.height / 2];', form)
            data = {'items': [], 'files': [collection], 'dragOperationsMask': 1}
            for kind in ['dragEnter', 'dragOver', 'drop']:
                page.driver.execute_cdp_cmd('Input.dispatchDragEvent', {'type': kind, 'x': x, 'y': y, 'data': data})
            self.check_built_card(form, collection, ['-o', 'card', 'Dropped Games'])
        finally:
            shutil.rmtree(work)

    def test_hostile_games_fail_alone(self):
        # Games that do what no game does: on the Games tab the one that
        # stores past the end of the RAM runs on, as on the chip, and a
        # program that runs off the flash names its fault; in a collection on
        # the Card tab the card is made with every game, byte for byte as the
        # Linux cardmake makes it, and no message carries the module's own
        # words.
        built = os.path.join(BUILD, 'tests', 'games')
        hostile = ['hostileUsb', 'hostileSpm', 'hostileMemory']
        if not all(os.path.exists(os.path.join(built, name + '.hex')) for name in hostile):
            self.skipTest('the hostile test games were not built')
        page = self.page
        work = tempfile.mkdtemp(prefix='kiv-hostile-')
        try:
            game = os.path.join(work, 'memory.hex')
            shutil.copyfile(os.path.join(built, 'hostileMemory.hex'), game)
            form = page.tab('hexrun')
            page.choose(form, [game], 'input.game-file')
            messages = form.find_element(By.CSS_SELECTOR, '.messages')
            page.wait_for(lambda: self.device_seconds(form) > 1.0, 'a second of the game')
            self.assertEqual(messages.text, '')
            erased = os.path.join(work, 'erased.hex')
            with open(erased, 'w') as out:
                out.write(':00000001FF\n')
            page.choose(form, [erased], 'input.game-file')
            page.wait_for(lambda: messages.text, 'the game to stop')
            self.assertEqual(messages.text, 'ERROR: erased.hex: the game crashed the chip: the program ran past the end '
                                            'of the flash (0x8000), 0.001 s after it started')

            collection = os.path.join(work, 'Hostile Pack')
            write_built_games(collection, hostile)
            os.makedirs(os.path.join(collection, 'Comet'))
            shutil.copyfile(os.path.join(EXAMPLES, 'collection', 'Arcade', 'Comet', 'comet.hex'),
                            os.path.join(collection, 'Comet', 'comet.hex'))
            page.tab('preview')
            form = page.form('cardmake')
            page.choose(form, [collection], 'input.collection-folder')
            card = self.check_built_card(form, collection, ['-o', 'card', 'Hostile Pack'])
            self.assertEqual(sorted(card), ['CARD.INI', 'COMET.HEX', 'COMET.sht', 'HOSTILEM.HEX', 'HOSTILES.HEX', 'HOSTILEU.HEX',
                                            'list.txt'])
            said = form.find_element(By.CSS_SELECTOR, '.messages').get_attribute('textContent')
            for name in hostile:
                self.assertIn(f'Added "{name}" as ', said)
            for words in ['Aborted', 'ASSERTIONS', 'build-web', 'emscripten']:
                self.assertNotIn(words, said)
        finally:
            shutil.rmtree(work)

    def test_runs_apart_share_workers_not_state(self):
        # The runs kept apart from the others (a collection's games, run for
        # their titles) take turns on a few workers: each in an instance of
        # its own, so nothing one hostile game's run wrote is there for the
        # next on the same worker; a run past its time has its worker
        # terminated, and the next run gets a fresh one.
        built = os.path.join(BUILD, 'tests', 'games')
        hostile = ['hostileMemory', 'hostileSpm', 'hostileUsb']
        if not all(os.path.exists(os.path.join(built, name + '.hex')) for name in hostile):
            self.skipTest('the hostile test games were not built')
        games = []
        for name in hostile:
            with open(os.path.join(built, name + '.hex'), 'rb') as hex_file:
                games.append(base64.b64encode(hex_file.read()).decode('ascii'))
        runs = self.page.driver.execute_async_script('''
            const [games, done] = [arguments[0], arguments[arguments.length - 1]];
            const Made = Worker;
            let workers = 0;
            window.Worker = function (url) { ++workers; return new Made(url); };
            (async () => {
                const engine = KivEngine.start();
                await engine.ready;
                const runs = [];
                const run = async (game, seconds, limit) => {
                    const hex = Uint8Array.from(atob(game), c => c.charCodeAt(0));
                    const result = await engine.runAlone({program: 'hexrun', args: ['--seconds', String(seconds),
                        '-o', 'shown' + runs.length + '.png', 'game.hex'], files: [{name: 'game.hex', data: hex}]}, limit);
                    runs.push({code: result.code, timedOut: !!result.timedOut, failed: !!result.failed,
                               files: result.files.map(file => file.name), workers});
                };
                for (const game of games) await run(game, 1, 60);
                await run(games[0], 600, 0.5);
                await run(games[1], 1, 60);
                return runs;
            })().then(done, error => done(String(error)));
        ''', games)
        self.assertIsInstance(runs, list, runs)
        # The engine's own worker, and one for the runs apart, until the one
        # past its time.
        self.assertEqual([(run['code'], run['timedOut'], run['failed'], run['files'], run['workers']) for run in runs],
                         [(0, False, False, ['shown0.png'], 2), (0, False, False, ['shown1.png'], 2),
                          (0, False, False, ['shown2.png'], 2), (None, True, False, [], 2),
                          (0, False, False, ['shown4.png'], 3)])

    def test_chip_checks_show_what_hexrun_shows(self):
        # The programs that check the chip against its datasheet from the
        # inside (strays past the RAM, the waits on each peripheral, the timers
        # in every mode, a game that does not set the display up) show on the
        # Games tab the bytes they show in hexrun.
        built = os.path.join(BUILD, 'tests', 'games')
        checks = ['checkStrays', 'checkWaits', 'checkTimers', 'checkNoSetup']
        if not all(os.path.exists(os.path.join(built, name + '.hex')) for name in checks):
            self.skipTest('the chip checks were not built')
        page = self.page
        work = tempfile.mkdtemp(prefix='kiv-checks-')
        try:
            form = page.tab('hexrun')
            for name in checks:
                game = os.path.join(work, name + '.hex')
                shutil.copyfile(os.path.join(built, name + '.hex'), game)
                status, console, written = native('hexrun', ['-o', 'shown.png', name + '.hex'], {name + '.hex': game})
                self.assertEqual(status, 0, console)
                shown = self.png_screen(written['shown.png'])
                self.assertGreater(shown.count('#'), 4, name)
                page.choose(form, [game], 'input.game-file')
                page.wait_for(lambda: self.screen_shown() == shown, name + ' as hexrun shows it')
                self.assertEqual(form.find_element(By.CSS_SELECTOR, '.messages').text, '')
        finally:
            shutil.rmtree(work)

    def test_card_passes_a_splash_as_cardmake_does(self):
        # Three games stop at one splash before their titles: the page runs
        # cardmake a third time, the games pressed past it, and the card is
        # the Linux cardmake's, each game its own cover.
        built = os.path.join(BUILD, 'tests', 'games')
        splashed = ['splashA', 'splashB', 'splashC']
        if not all(os.path.exists(os.path.join(built, name + '.hex')) for name in splashed):
            self.skipTest('the title test games were not built')
        work = tempfile.mkdtemp(prefix='kiv-splash-')
        try:
            collection = os.path.join(work, 'Splash Pack')
            write_built_games(collection, splashed)
            page = self.page
            page.tab('preview')
            form = page.form('cardmake')
            page.choose(form, [collection], 'input.collection-folder')
            card = self.check_built_card(form, collection, ['-o', 'card', 'Splash Pack'])
            covers = [card[name] for name in ['SPLASHA.sht', 'SPLASHB.sht', 'SPLASHC.sht']]
            self.assertEqual(len(set(covers)), 3, 'each game its own title')
        finally:
            shutil.rmtree(work)

    # -- games --------------------------------------------------------------

    def screen_shown(self):
        """The game's screen as the page draws it: '#' lit, '.' not, a row a line."""
        return self.page.driver.execute_script('''
            const canvas = document.querySelector('form[name=hexrun] .game-screen');
            const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            const zoom = (canvas.width - 1) / 128;
            let text = '';
            for (let y = 0; y < 64; y++) {
                for (let x = 0; x < 128; x++) {
                    const at = ((y * zoom + 2) * canvas.width + x * zoom + 2) * 4;
                    text += data[at + 2] > 128 ? '#' : '.';
                }
                text += '\\n';
            }
            return text;''')

    def png_screen(self, png):
        """A 128x64 two-tone PNG, decoded by the browser, in screen_shown's form."""
        return self.page.driver.execute_async_script('''
            const done = arguments[arguments.length - 1];
            const bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));
            createImageBitmap(new Blob([bytes], {type: 'image/png'})).then(bitmap => {
                const canvas = document.createElement('canvas');
                canvas.width = 128;
                canvas.height = 64;
                const context = canvas.getContext('2d');
                context.drawImage(bitmap, 0, 0);
                const data = context.getImageData(0, 0, 128, 64).data;
                let text = '';
                for (let i = 0; i < 128 * 64; i++) text += (data[i * 4] > 128 ? '#' : '.') + (i % 128 === 127 ? '\\n' : '');
                done(text);
            });''', base64.b64encode(png).decode())

    def device_seconds(self, form):
        return float(form.find_element(By.CSS_SELECTOR, '.game-status').get_attribute('data-seconds') or 0)

    def test_game_played_at_the_devices_speed_and_taken_as_cover(self):
        page = self.page
        work = tempfile.mkdtemp(prefix='kiv-game-')
        try:
            game = os.path.join(work, 'comet.hex')
            shutil.copyfile(os.path.join(EXAMPLES, 'collection', 'Arcade', 'Comet', 'comet.hex'), game)
            form = page.tab('hexrun')
            page.choose(form, [game], 'input.game-file')
            command = form.find_element(By.CSS_SELECTOR, '.command code').text
            self.assertEqual(shlex.split(command), ['hexrun', '-o', 'comet.png', 'comet.hex'])
            # Its title screen, as hexrun takes it for the command line shown.
            status, console, written = native('hexrun', shown_args(command, 'hexrun'), {'comet.hex': game})
            self.assertEqual(status, 0, console)
            title = self.png_screen(written['comet.png'])
            page.wait_for(lambda: self.device_seconds(form) > 2.0, 'two seconds of the game')
            page.wait_for(lambda: self.screen_shown() == title, 'the title screen hexrun takes')
            # At the device's speed: a second of the device's time a second.
            start, then = time.monotonic(), self.device_seconds(form)
            time.sleep(2)
            ran = self.device_seconds(form) - then
            self.assertGreater(ran / (time.monotonic() - start), 0.8, 'the game runs slower than the device')
            self.assertLess(ran / (time.monotonic() - start), 1.2, 'the game runs faster than the device')
            frames = float(form.find_element(By.CSS_SELECTOR, '.game-status').get_attribute('data-frames'))
            self.assertGreater(frames / self.device_seconds(form), 25, 'Comet sends 30 screens a second')

            # Taken as a cover: the Covers tab's picture, made as picfit makes it.
            form.find_element(By.CSS_SELECTOR, '.take-cover').click()
            rows = self.covers_settled(1)
            self.assertEqual(rows[0].get_attribute('data-name'), 'comet screen.png')
            command, link = self.cover_links(rows)['comet screen.png']
            shot = os.path.join(work, 'comet screen.png')
            with open(shot, 'wb') as out:
                out.write(written['comet.png'])
            self.assert_same_as_native('picfit', command, link, {'comet screen.png': shot})

            # The keyboard is the buttons: Z (A) starts the game, the arrows fly the ship.
            form = page.tab('hexrun')
            canvas = form.find_element(By.CSS_SELECTOR, '.game-screen')
            ActionChains(page.driver).click(canvas).send_keys('z').perform()
            page.wait_for(lambda: self.screen_shown().count('#') < 100, 'the game to start')
            def ship_x():
                rows = self.screen_shown().split('\n')
                return max((row.find('######') for row in rows), default=-1)
            before = ship_x()
            ActionChains(page.driver).key_down(Keys.ARROW_RIGHT).pause(1).key_up(Keys.ARROW_RIGHT).perform()
            page.wait_for(lambda: ship_x() > before + 10, 'the ship to move right')
        finally:
            shutil.rmtree(work)

    def test_play_run_again_for_its_gif_and_a_screen(self):
        # The buttons game played with A held a while: hexrun runs the play
        # again with the presses made, for its GIF and its screen at a time,
        # byte for byte what the command lines shown write.
        page = self.page
        work = tempfile.mkdtemp(prefix='kiv-recorded-')
        try:
            game = os.path.join(work, 'buttons.hex')
            shutil.copyfile(os.path.join(BUILD, 'tests', 'games', 'buttonsGame.hex'), game)
            form = page.tab('hexrun')
            page.choose(form, [game], 'input.game-file')
            page.wait_for(lambda: self.device_seconds(form) > 0.5, 'half a second of the game')
            canvas = form.find_element(By.CSS_SELECTOR, '.game-screen')
            ActionChains(page.driver).click(canvas).key_down('z').pause(0.4).key_up('z').perform()
            page.wait_for(lambda: self.device_seconds(form) > 1.5, 'a second and a half of the game')

            def made(button, output):
                form.find_element(By.CSS_SELECTOR, button).click()
                page.wait_for(lambda: form.find_elements(By.CSS_SELECTOR, '.recorded a.download'), output)
                command = form.find_element(By.CSS_SELECTOR, '.recording-command code').text
                links = {link.get_attribute('download'): link
                         for link in form.find_elements(By.CSS_SELECTOR, '.recorded a.download')}
                self.assertEqual(set(links), {output, 'presses.txt'})
                _, presses = page.download(links['presses.txt'])
                self.assertRegex(presses.decode(), r'^a@[0-9.]+\+0\.[3-6][0-9]*\n$')
                with open(os.path.join(work, 'presses.txt'), 'wb') as out:
                    out.write(presses)
                self.assert_same_as_native('hexrun', command, links[output],
                                           {'buttons.hex': game, 'presses.txt': os.path.join(work, 'presses.txt')})
                return command

            page.type(form, 'scale', '3')
            command = made('.record-gif', 'buttons.gif')
            words = shown_args(command, 'hexrun')
            self.assertEqual(words[:2], ['--input', 'presses.txt'])
            self.assertEqual(words[words.index('--scale') + 1], '3')
            self.assertGreater(float(words[words.index('--seconds') + 1]), 1.5)

            page.type(form, 'seconds', '1.2')
            command = made('.screen-at', 'buttons 1.2s.png')
            self.assertEqual(shown_args(command, 'hexrun'),
                             ['--input', 'presses.txt', '--seconds', '1.2', '-o', 'buttons 1.2s.png', 'buttons.hex'])
        finally:
            shutil.rmtree(work)


if __name__ == '__main__':
    unittest.main(verbosity=2)
