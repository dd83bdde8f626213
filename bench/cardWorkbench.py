"""Times the Card tab's workbench in headless Chromium (1400 x 1000), today's
page against a page before it, in the same run, and the Linux cardmake on the
same collection (bench/cardWorkbench.sh says what is measured).

    python3 bench/cardWorkbench.py STUDIO_DIR BEFORE_STUDIO_DIR CARDMAKE COLLECTION [SHOTS_DIR] > results.md

With SHOTS_DIR, today's page is photographed there: the finished card
(card.png), the doubtful filter (doubtful.png) and a doubtful game opened
(opened.png).
"""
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

CHANGES = 10  # covers changed, one game after another


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--window-size=1400,1000', '--hide-scrollbars', '--user-data-dir=' + tempfile.mkdtemp(prefix='kiv-bench-')]:
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    driver.set_script_timeout(600)
    return driver


def wait(driver, script, *args, seconds=1800):
    end = time.time() + seconds
    while time.time() < end:
        value = driver.execute_script(script, *args)
        if value:
            return value
        time.sleep(0.02)
    raise RuntimeError('timed out: ' + script)


def made(driver):
    return driver.execute_script("return Number(document.querySelector('form[name=cardmake] .result').dataset.made || 0)")


def page_card(studio, collection, shots=None):
    """The page's card of the collection: its times and its layout."""
    driver = browser()
    driver.get('file://' + urllib.parse.quote(os.path.join(studio, 'index.html')))
    wait(driver, "return performance.getEntriesByName('engine-ready').length")
    driver.find_element(By.ID, 'tab-preview').click()
    # Page-side clocks: the folder chosen, the first tile in the grid, the
    # card made (the first card the page counts).
    driver.execute_script('''
        const form = document.forms.cardmake, grid = form.querySelector('.card-grid');
        form.querySelector('input.collection-folder').addEventListener('change', () => window.chosenAt = performance.now(), true);
        new MutationObserver(() => { if (grid.firstChild && !window.firstTileAt) window.firstTileAt = performance.now(); })
            .observe(grid, {childList: true});
        new MutationObserver(() => { if (!window.cardAt && form.querySelector('.result').dataset.made) window.cardAt = performance.now(); })
            .observe(form.querySelector('.result'), {attributes: true});''')
    driver.find_element(By.CSS_SELECTOR, 'form[name=cardmake] input.collection-folder').send_keys(collection)
    wait(driver, 'return window.cardAt')
    first, card = driver.execute_script('return [window.firstTileAt - window.chosenAt, window.cardAt - window.chosenAt]')
    layout = driver.execute_script('''
        const grid = document.querySelector('.card-grid'), box = grid.getBoundingClientRect();
        const tiles = [...grid.querySelectorAll('.card-game')];
        const tops = new Set(tiles.map(t => Math.round(t.getBoundingClientRect().top)));
        return {top: box.top, height: box.height, perRow: tiles.length / tops.size,
                width: document.documentElement.scrollWidth, window: innerWidth,
                doubtful: grid.querySelectorAll('.card-game[data-doubt]').length};''')
    if shots:
        driver.save_screenshot(os.path.join(shots, 'card.png'))
        driver.execute_script("document.querySelector('.only-doubtful').click()")
        driver.save_screenshot(os.path.join(shots, 'doubtful.png'))
        name = driver.execute_script('''
            const tile = document.querySelectorAll('.card-game[data-doubt]')[1] || document.querySelector('.card-game');
            tile.click();
            return tile.dataset.name;''')
        wait(driver, "return document.querySelectorAll('.game-editor .candidate').length > 1 && "
                     "document.querySelector('.editor-name').textContent.includes(arguments[0] + '.HEX')", name)
        time.sleep(1.5)  # the candidates' covers drawn
        driver.save_screenshot(os.path.join(shots, 'opened.png'))
        driver.execute_script("document.querySelector('.close-editor').click();"
                              "document.querySelector('.only-doubtful').click()")

    # Changes: a game opened, a candidate picked; the time to the tile's new
    # cover on screen (the next frame after the click), and to the card made
    # again from CARD.INI (card.zip offered again).
    names = driver.execute_script("return [...document.querySelectorAll('.card-grid .card-game')].map(t => t.dataset.name)")
    shown, remade = [], []
    for name in names[:CHANGES]:
        driver.execute_script("document.querySelector(`.card-game[data-name='${arguments[0]}']`).click()", name)
        wait(driver, "return document.querySelectorAll('.candidate').length > 1 && "
                     "document.querySelector('.editor-name').textContent.includes(arguments[0] + '.HEX')", name)
        before = made(driver)
        took = driver.execute_async_script('''
            const done = arguments[arguments.length - 1];
            const other = [...document.querySelectorAll('.candidate')].find(c => c.getAttribute('aria-pressed') !== 'true');
            const start = performance.now();
            other.click();
            requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));''')
        start = time.monotonic()
        wait(driver, 'return Number(document.querySelector("form[name=cardmake] .result").dataset.made) > arguments[0] && '
                     '!document.querySelector("form[name=cardmake] .result").classList.contains("busy")', before)
        shown.append(took)
        remade.append((time.monotonic() - start) * 1000 + took)
    driver.quit()
    return {'first': first, 'card': card, 'layout': layout, 'shown': shown, 'remade': remade}


def main():
    studio, before_studio, cardmake, collection = sys.argv[1:5]
    shots = sys.argv[5] if len(sys.argv) > 5 else None
    games = sum(name.endswith('.hex') for _, _, names in os.walk(collection) for name in names)
    # The two pages in turn, in the same run: before, now, now, before; the
    # times of both rounds together.
    rounds = {'before': [], 'now': []}
    for turn, which in enumerate(['before', 'now', 'now', 'before']):
        rounds[which].append(page_card(studio if which == 'now' else before_studio, collection,
                                       shots if turn == 1 else None))

    def joined(runs):
        one = dict(runs[0])
        for key in ['first', 'card']:
            one[key] = statistics.mean(run[key] for run in runs)
        for key in ['shown', 'remade']:
            one[key] = [value for run in runs for value in run[key]]
        return one
    before, now = joined(rounds['before']), joined(rounds['now'])

    # The Linux cardmake on the same collection, and again after an edit of
    # CARD.INI (one game's cover taken off).
    work = tempfile.mkdtemp(prefix='kiv-bench-native-')
    try:
        start = time.monotonic()
        subprocess.run([cardmake, '-o', os.path.join(work, 'card'), collection], capture_output=True, check=False)
        native_card = time.monotonic() - start
        ini = os.path.join(work, 'card', 'CARD.INI')
        text = open(ini, encoding='utf-8', newline='').read()
        at = text.index('cover=', text.index('\n[')) + len('cover=')
        open(ini, 'w', encoding='utf-8', newline='').write(text[:at] + 'none' + text[text.index('\r\n', at):])
        start = time.monotonic()
        subprocess.run([cardmake, '-o', os.path.join(work, 'card'), collection], capture_output=True, check=False)
        native_change = time.monotonic() - start
    finally:
        shutil.rmtree(work)

    def ratio(key, pick=lambda v: v):
        return f'{pick(now[key]) / pick(before[key]):.2f}'
    median = statistics.median
    print(f'| measure ({games} games) | page before | page now | now / before | Linux cardmake |')
    print('|---|---|---|---|---|')
    print(f'| first screen in the grid after choosing the folder (mean of 2) | {before["first"] / 1000:.2f} s | '
          f'{now["first"] / 1000:.2f} s | {ratio("first")} | - |')
    print(f'| whole card made, its grid drawn (mean of 2) | {before["card"] / 1000:.1f} s | {now["card"] / 1000:.1f} s | '
          f'{ratio("card")} | {native_card:.1f} s |')
    lb, ln = before['layout'], now['layout']
    print(f'| the grid\'s top once made (window 1,000 px tall) | {lb["top"]:.0f} px | {ln["top"]:.0f} px | - | - |')
    print(f'| the grid\'s height (screens of 1,000 px) | {lb["height"]:.0f} px ({lb["height"] / 1000:.1f}) | '
          f'{ln["height"]:.0f} px ({ln["height"] / 1000:.1f}) | {ln["height"] / lb["height"]:.2f} | - |')
    print(f'| covers a row | {lb["perRow"]:.1f} | {ln["perRow"]:.1f} | - | - |')
    print(f'| the page\'s width (window {ln["window"]} px) | {lb["width"]} px | {ln["width"]} px | - | - |')
    print(f'| covers marked doubtful | {lb["doubtful"]} | {ln["doubtful"]} | - | - |')
    print(f'| a cover picked: shown on the card (median of {len(now["shown"])}, slowest) | '
          f'{median(before["shown"]):.0f} ms, {max(before["shown"]):.0f} ms | '
          f'{median(now["shown"]):.0f} ms, {max(now["shown"]):.0f} ms | {ratio("shown", median)} | - |')
    print(f'| a cover picked: card.zip made again (median, slowest) | '
          f'{median(before["remade"]) / 1000:.2f} s, {max(before["remade"]) / 1000:.2f} s | '
          f'{median(now["remade"]) / 1000:.2f} s, {max(now["remade"]) / 1000:.2f} s | {ratio("remade", median)} | '
          f'{native_change:.2f} s (CARD.INI edited, run again) |')


if __name__ == '__main__':
    main()
