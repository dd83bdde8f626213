"""Drives the web page in headless Chromium and times it against the Linux
build (bench/studio.sh says what is measured).

    python3 bench/studioBench.py STUDIO_DIR PICFIT PHOTO > results.md
"""
import base64
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

try:
    import selenium  # noqa: F401
except ImportError:
    sys.path.append('/usr/lib/python3/dist-packages')
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

ROUNDS = 5          # alternating rounds of page and Linux
RUNS = 10           # runs of each in a round
CHANGES = 20        # control changes timed to the screen
# The settings the cover is made with: picfit's default, and light-true.
SETTINGS = [[], ['--dither', 'light-true']]


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--window-size=1280,1000', '--user-data-dir=' + tempfile.mkdtemp(prefix='kiv-bench-')]:
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    driver.set_script_timeout(600)
    return driver


def wait(driver, script, *args, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        value = driver.execute_script(script, *args)
        if value:
            return value
        time.sleep(0.01)
    raise RuntimeError('timed out: ' + script)


def open_page(driver, studio):
    driver.get('file://' + urllib.parse.quote(os.path.join(studio, 'index.html')))
    return wait(driver, "const m = performance.getEntriesByName('engine-ready'); return m.length && m[0].startTime")


def page_runs(driver, photo, args, runs):
    """Times of the engine's run of picfit ARGS PHOTO, each a fresh instance, in ms."""
    data = base64.b64encode(open(photo, 'rb').read()).decode()
    return driver.execute_async_script('''
        const [name, data, args, runs, done] = arguments;
        const bytes = Uint8Array.from(atob(data), c => c.charCodeAt(0));
        (async () => {
            window.benchEngine = window.benchEngine || KivEngine.start();
            await window.benchEngine.ready;
            const times = [];
            for (let i = 0; i < runs; i++) {
                const start = performance.now();
                const result = await window.benchEngine.run({program: 'picfit', args: args.concat([name]),
                                                             files: [{name, data: bytes}]});
                if (result.code !== 0) throw new Error(result.stdout + result.stderr);
                times.push(performance.now() - start);
            }
            done(times);
        })().catch(error => done(String(error)));''', os.path.basename(photo), data, args, runs)


def linux_runs(picfit, photo, args, runs):
    """Times of the Linux picfit on the same file, a process each, in ms (hyperfine)."""
    folder = tempfile.mkdtemp(prefix='kiv-bench-linux-')
    shutil.copy(photo, folder)
    command = ' '.join([picfit] + args + [os.path.basename(photo)])
    out = os.path.join(folder, 'times.json')
    subprocess.run(['hyperfine', '-N', '-w', '1', '-r', str(runs), '--export-json', out, command],
                   cwd=folder, check=True, capture_output=True)
    times = [t * 1000 for t in json.load(open(out))['results'][0]['times']]
    shutil.rmtree(folder)
    return times


def changes_to_screen(driver, photo, changes):
    """Times from a control change to the new cover drawn and painted, in ms."""
    driver.find_element(By.CSS_SELECTOR, 'form[name=picfit] input[type=file]').send_keys(photo)
    wait(driver, "const r = document.querySelector('li.picture'); return r && r.dataset.drawnAt")
    times = []
    for i in range(changes):
        # Changed as a person's choice in the list changes it, timed in the
        # page from the change itself (not from the driver's round trips).
        # The frame that paints the new cover is the first whose animation
        # callback finds it drawn.
        drawn, shown = driver.execute_async_script('''
            const [value, done] = arguments;
            const fit = document.querySelector('form[name=picfit] .shared [name=fit]');
            const row = document.querySelector('li.picture');
            fit.value = value;
            const start = performance.now();
            fit.dispatchEvent(new Event('input', {bubbles: true}));
            fit.dispatchEvent(new Event('change', {bubbles: true}));
            const check = time => {
                const drawnAt = Number(row.dataset.drawnAt);
                if (drawnAt > start) done([drawnAt - start, time - start]);
                else requestAnimationFrame(check);
            };
            requestAnimationFrame(check);''', 'cover' if i % 2 == 0 else 'contain')
        times.append((drawn, shown))
    return times


def page_bytes(studio):
    return sum(os.path.getsize(os.path.join(studio, name)) for name in os.listdir(studio)
               if name.endswith(('.html', '.css', '.js')))


def main():
    studio, picfit, photo = sys.argv[1:4]
    studio, picfit, photo = os.path.abspath(studio), os.path.abspath(picfit), os.path.abspath(photo)
    driver = browser()
    try:
        loads = []
        for _ in range(5):
            loads.append(open_page(driver, studio))
        ratios = {}
        for args in SETTINGS:
            page_page, page_linux = [], []
            page_runs(driver, photo, args, 3)  # the module's code compiled to its fastest first
            for _ in range(ROUNDS):
                page_page += page_runs(driver, photo, args, RUNS)
                page_linux += linux_runs(picfit, photo, args, RUNS)
            ratios[' '.join(args) or '(default: crisp)'] = (statistics.median(page_page), statistics.median(page_linux))
        open_page(driver, studio)
        screen = changes_to_screen(driver, photo, CHANGES)
    finally:
        driver.quit()

    drawn = [d for d, _ in screen]
    painted = [p for _, p in screen]
    print('# The web page against the Linux build\n')
    print('Made by `bash bench/studio.sh` on %s: headless Chromium %s, a %s-core machine.\n' % (
        time.strftime('%Y-%m-%d'), subprocess.run(['/usr/bin/chromium', '--version'], capture_output=True,
                                                  text=True).stdout.split()[1], os.cpu_count()))
    print('A cover of a 1024x768 camera photo (JPEG, %d bytes), medians of %d runs of each in %d alternating rounds:\n'
          % (os.path.getsize(photo), RUNS * ROUNDS, ROUNDS))
    print('| picfit settings | page ms | Linux ms | page / Linux |')
    print('|---|---|---|---|')
    for name, (page, linux) in ratios.items():
        print('| %s | %.1f | %.1f | %.2f |' % (name, page, linux, page / linux))
    print('\nA control change (fit, cover and contain in turn) to the new cover on screen, %d changes:\n' % CHANGES)
    print('| | median ms | largest ms |')
    print('|---|---|---|')
    print('| drawn | %.1f | %.1f |' % (statistics.median(drawn), max(drawn)))
    print('| on screen (the frame that paints it) | %.1f | %.1f |' % (statistics.median(painted), max(painted)))
    print('\nOpening the page from the file system to its programs ready: median %.0f ms, largest %.0f ms (%d loads). '
          'The page loads %d bytes (HTML, CSS and JavaScript, the WebAssembly inside).' % (
              statistics.median(loads), max(loads), len(loads), page_bytes(studio)))


if __name__ == '__main__':
    main()
