#!/usr/bin/env python3
"""The studio page in Firefox: Debian's firefox-esr, headless, opens index.html
from the file system; the example pictures are chosen in the real file input
and every cover the page offers is compared byte for byte with what picfit
writes for the command line the page shows. Debian packages no geckodriver,
so the browser is driven over its own remote protocol (Marionette), spoken
here in a few lines.

    python3 tests/studio/firefox_test.py [STUDIO_DIR [BUILD_DIR]]

The folders are taken as studio_test.py takes them. Needs firefox-esr.
"""

import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from studio_test import ART, BUILD, STUDIO, native, shown_args, write_collection  # noqa: E402

ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'  # the key of an element reference in WebDriver's replies
WAIT = 60


class Firefox:
    """A headless Firefox with its Marionette port open, and its commands."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix='kiv-firefox-')
        with socket.socket() as probe:  # a free port for this run
            probe.bind(('127.0.0.1', 0))
            port = probe.getsockname()[1]
        with open(os.path.join(self.profile, 'user.js'), 'w') as prefs:
            prefs.write(f'user_pref("marionette.port", {port});\n')
        self.process = subprocess.Popen(['firefox-esr', '--headless', '--marionette', '--no-remote',
                                         '--profile', self.profile],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.time() + WAIT
        while True:
            try:
                self.connection = socket.create_connection(('127.0.0.1', port))
                break
            except OSError:
                if time.time() > end or self.process.poll() is not None:
                    self.close()
                    raise AssertionError('Firefox did not open its Marionette port')
                time.sleep(0.2)
        self.replies = self.connection.makefile('rb')
        self.next_id = 0
        self.receive()  # its greeting
        self.command('WebDriver:NewSession', {'capabilities': {}})

    def receive(self):
        length = b''
        while (c := self.replies.read(1)) != b':':
            if not c:
                raise AssertionError('Firefox closed its Marionette connection')
            length += c
        return json.loads(self.replies.read(int(length)))

    def command(self, name, parameters):
        self.next_id += 1
        body = json.dumps([0, self.next_id, name, parameters]).encode()
        self.connection.sendall(str(len(body)).encode() + b':' + body)
        _, _, error, result = self.receive()
        if error:
            raise AssertionError(f'{name}: {error}')
        return result

    def script(self, source, *args, asynchronous=False):
        name = 'WebDriver:ExecuteAsyncScript' if asynchronous else 'WebDriver:ExecuteScript'
        return self.command(name, {'script': source, 'args': list(args), 'scriptTimeout': WAIT * 1000})['value']

    def wait_for(self, source, what, *args):
        end = time.time() + WAIT
        while time.time() < end:
            value = self.script(source, *args)
            if value:
                return value
            time.sleep(0.1)
        raise AssertionError(f'timed out after {WAIT} s waiting for {what}')

    def close(self):
        for stream in [getattr(self, 'replies', None), getattr(self, 'connection', None)]:
            if stream is not None:
                stream.close()
        self.process.kill()
        self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class FirefoxTest(unittest.TestCase):
    def setUp(self):
        if shutil.which('firefox-esr') is None:
            self.skipTest('firefox-esr is not installed')
        self.firefox = Firefox()
        self.addCleanup(self.firefox.close)

    def test_covers_from_the_file_system(self):
        firefox = self.firefox
        firefox.command('WebDriver:Navigate', {'url': 'file://' + urllib.parse.quote(os.path.join(STUDIO, 'index.html'))})
        status = firefox.wait_for("const s = document.getElementById('engine-status');"
                                  "return /ready|failed/.test(s.className) && s.className + ': ' + s.textContent",
                                  'the engine to start')
        self.assertIn('ready', status)

        pictures = ['Space Race.jpg', 'Ghost Maze.png', 'Moon Lander.bmp']
        found = firefox.command('WebDriver:FindElement',
                                {'using': 'css selector', 'value': 'form[name="picfit"] input[type=file]'})
        firefox.command('WebDriver:ElementSendKeys', {'id': found['value'][ELEMENT],
                                                      'text': '\n'.join(os.path.join(ART, p) for p in pictures)})
        firefox.wait_for("const rows = document.querySelectorAll('li.picture');"
                         "return rows.length === arguments[0] && [...rows].every(r => r.dataset.drawnAt);",
                         'every cover drawn', len(pictures))
        # What each row offers: its command line and the bytes behind its link.
        offered = firefox.script('''
            const done = arguments[arguments.length - 1];
            Promise.all([...document.querySelectorAll('li.picture')].map(async row => {
                const link = row.querySelector('a[download]');
                const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
                let binary = '';
                for (const b of bytes) binary += String.fromCharCode(b);
                return [row.dataset.name, row.querySelector('.command').textContent, link.download, btoa(binary)];
            })).then(done, error => done(String(error)));''', asynchronous=True)
        self.assertIsInstance(offered, list, offered)
        self.assertEqual(sorted(name for name, _, _, _ in offered), sorted(pictures))
        for picture, command, name, data in offered:
            _, console, written = native('picfit', shown_args(command, 'picfit'), {picture: os.path.join(ART, picture)})
            made = {os.path.basename(path): contents for path, contents in written.items()}
            self.assertIn(name, made, f'`{command}`: {console.strip()}')
            self.assertEqual(base64.b64decode(data), made[name], f'{name} from Firefox differs from `{command}`')

        requests = firefox.script("return performance.getEntriesByType('resource').map(e => e.name)")
        self.assertEqual([url for url in requests if not url.startswith(('file:', 'blob:', 'data:'))], [])

    def test_card_workbench(self):
        # The main path of the Card tab: a collection's files chosen, its card
        # made, a game opened and its cover changed; card.zip is then what
        # the Linux cardmake makes from the collection and that CARD.INI.
        firefox = self.firefox
        firefox.command('WebDriver:Navigate', {'url': 'file://' + urllib.parse.quote(os.path.join(STUDIO, 'index.html'))})
        firefox.wait_for("return /ready/.test(document.getElementById('engine-status').className)", 'the engine to start')
        work = tempfile.mkdtemp(prefix='kiv-firefox-card-')
        self.addCleanup(shutil.rmtree, work)
        # Marionette sends files, not folders: the collection's games and
        # pictures are chosen as files, as a person may choose them too.
        collection = os.path.join(work, 'Arcade Pack')
        write_collection(collection)
        chosen = os.path.join(work, 'chosen')
        os.mkdir(chosen)
        for path, name in [('Comet/comet.hex', 'comet.hex'), ('Shared/snake.hex', 'snake.hex'),
                           ('Shared/snake-cover.png', 'snake-cover.png'), ('Shared/pong.hex', 'pong.hex')]:
            shutil.copyfile(os.path.join(collection, path), os.path.join(chosen, name))
        firefox.script("document.getElementById('tab-preview').click();"
                       "document.querySelector('form[name=cardmake] input.collection-folder').removeAttribute('webkitdirectory')")
        found = firefox.command('WebDriver:FindElement',
                                {'using': 'css selector', 'value': 'form[name="cardmake"] input.collection-folder'})
        firefox.command('WebDriver:ElementSendKeys', {'id': found['value'][ELEMENT],
                                                      'text': '\n'.join(os.path.join(chosen, name)
                                                                        for name in sorted(os.listdir(chosen)))})
        made = "return Number(document.querySelector('form[name=cardmake] .result').dataset.made || 0)"
        firefox.wait_for(made.replace('return ', 'return 0 < '), 'the card')
        names = firefox.script("return [...document.querySelectorAll('.card-grid .card-game')].map(t => t.dataset.name)")
        self.assertEqual(names, ['COMET', 'PONG', 'SNAKE'])
        # The card in view once made, nothing wider than the window; the game
        # opened in view.
        in_view = ('const box = document.querySelector(arguments[0]).getBoundingClientRect();'
                   'return box.top >= 0 && box.top < innerHeight && box.left >= 0 && box.right <= innerWidth;')
        self.assertTrue(firefox.script(in_view, '.card-grid'))
        self.assertTrue(firefox.script('return document.documentElement.scrollWidth <= document.documentElement.clientWidth'))

        before = firefox.script(made)
        firefox.script("document.querySelector('.card-game[data-name=SNAKE]').click()")
        picture = ".candidate[data-cover='snake-cover.png']"
        firefox.wait_for(f'return document.querySelector("{picture}")', 'the candidates')
        self.assertTrue(firefox.script(in_view, '.game-editor'))
        firefox.script(f'document.querySelector("{picture}").click()')
        firefox.wait_for(made.replace('return ', 'return arguments[0] < '), 'the card made again', before)
        zipped = firefox.script('''
            const done = arguments[arguments.length - 1];
            const link = document.querySelector('form[name=cardmake] a[download="card.zip"]');
            fetch(link.href).then(r => r.arrayBuffer()).then(buffer => {
                const files = fflate.unzipSync(new Uint8Array(buffer));
                const out = {};
                for (const [name, bytes] of Object.entries(files)) {
                    let binary = '';
                    for (const b of bytes) binary += String.fromCharCode(b);
                    out[name] = btoa(binary);
                }
                done(out);
            }, error => done(String(error)));''', asynchronous=True)
        self.assertIsInstance(zipped, dict, zipped)
        card = {name: base64.b64decode(data) for name, data in zipped.items()}
        self.assertIn(b'[SNAKE]\r\ntitle=snake\r\ncover=snake-cover.png\r\n', card['CARD.INI'])
        self.assertIn('SNAKE.sht', card)

        command = firefox.script("return document.querySelector('form[name=cardmake] .card-command').textContent")
        self.assertEqual(command, 'cardmake -o card comet.hex pong.hex snake.hex')
        # cardmake run from another folder, the collection's files named from there.
        folder = os.path.join(work, 'native')
        shutil.copytree(chosen, folder)
        os.mkdir(os.path.join(folder, 'card'))
        os.mkdir(os.path.join(folder, 'elsewhere'))
        with open(os.path.join(folder, 'card', 'CARD.INI'), 'wb') as out:
            out.write(card['CARD.INI'])
        subprocess.run([os.path.join(BUILD, 'cardmake', 'cardmake')] +
                       [arg if arg.startswith('-') else '../' + arg for arg in command.split()[1:]],
                       cwd=os.path.join(folder, 'elsewhere'), capture_output=True, timeout=300)
        made_natively = {}
        for name in os.listdir(os.path.join(folder, 'card')):
            with open(os.path.join(folder, 'card', name), 'rb') as native_file:
                made_natively[name] = native_file.read()
        self.assertEqual(sorted(card), sorted(made_natively))
        for name in card:
            self.assertEqual(card[name], made_natively[name], name)


if __name__ == '__main__':
    unittest.main(verbosity=2)
