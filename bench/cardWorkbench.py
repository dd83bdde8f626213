"""Times the Card tab's workbench in headless Chromium against the Linux
cardmake in the same run (bench/cardWorkbench.sh says what is measured).

    python3 bench/cardWorkbench.py STUDIO_DIR CARDMAKE COLLECTION > results.md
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
from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from studioBench import browser  # noqa: E402

CHANGES = 10  # covers changed, one game after another


def wait(driver, script, *args, seconds=900):
    end = time.time() + seconds
    while time.time() < end:
        value = driver.execute_script(script, *args)
        if value:
            return value
        time.sleep(0.02)
    raise RuntimeError('timed out: ' + script)


def made(driver):
    return driver.execute_script("return Number(document.querySelector('form[name=cardmake] .result').dataset.made || 0)")


def main():
    studio, cardmake, collection = sys.argv[1:4]
    games = sum(name.endswith('.hex') for _, _, names in os.walk(collection) for name in names)
    driver = browser()
    driver.get('file://' + urllib.parse.quote(os.path.join(studio, 'index.html')))
    wait(driver, "return performance.getEntriesByName('engine-ready').length")
    driver.find_element(By.ID, 'tab-preview').click()
    # Page-side clocks: the folder chosen, the first tile in the grid.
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

    print(f'| measure ({games} games) | page | Linux cardmake |')
    print('|---|---|---|')
    print(f'| first cover on screen after choosing the folder | {first / 1000:.2f} s | - |')
    print(f'| whole card made | {card / 1000:.1f} s | {native_card:.1f} s |')
    print(f'| a cover picked: shown on the card (median of {len(shown)}, slowest) | '
          f'{statistics.median(shown):.0f} ms, {max(shown):.0f} ms | - |')
    print(f'| a cover picked: card.zip made again (median, slowest) | '
          f'{statistics.median(remade) / 1000:.2f} s, {max(remade) / 1000:.2f} s | {native_change:.2f} s (CARD.INI edited, run again) |')


if __name__ == '__main__':
    main()
