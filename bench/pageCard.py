"""Times the Card tab making a whole card in headless Chromium, from choosing
the collection's folder to card.zip offered, against the Linux cardmake on the
same collection in the same run (cardmake before and after the page; the
median of those two).

    python3 bench/pageCard.py STUDIO_DIR CARDMAKE COLLECTION

Prints the page's seconds, cardmake's seconds and the games on the card.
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


def native(cardmake, collection):
    work = tempfile.mkdtemp(prefix='kiv-bench-native-')
    try:
        start = time.monotonic()
        subprocess.run([cardmake, '-o', os.path.join(work, 'card'), collection], capture_output=True, check=True)
        return time.monotonic() - start
    finally:
        shutil.rmtree(work)


def page(studio, collection):
    driver = browser()
    try:
        driver.get('file://' + urllib.parse.quote(os.path.join(studio, 'index.html')))
        end = time.time() + 60
        while not driver.execute_script("return performance.getEntriesByName('engine-ready').length"):
            if time.time() > end:
                raise RuntimeError('the page did not start')
            time.sleep(0.05)
        driver.find_element(By.ID, 'tab-preview').click()
        driver.execute_script('''
            const form = document.forms.cardmake;
            form.querySelector('input.collection-folder').addEventListener('change', () => window.chosenAt = performance.now(), true);
            new MutationObserver(() => { if (!window.cardAt && form.querySelector('.result').dataset.made) window.cardAt = performance.now(); })
                .observe(form.querySelector('.result'), {attributes: true});''')
        driver.find_element(By.CSS_SELECTOR, 'form[name=cardmake] input.collection-folder').send_keys(collection)
        end = time.time() + 1800
        while not driver.execute_script('return window.cardAt'):
            if time.time() > end:
                raise RuntimeError('the page made no card')
            time.sleep(0.1)
        return driver.execute_script('return window.cardAt - window.chosenAt') / 1000
    finally:
        driver.quit()


def main():
    studio, cardmake, collection = sys.argv[1:4]
    games = sum(name.endswith('.hex') for _, _, names in os.walk(collection) for name in names)
    before = native(cardmake, collection)
    on_page = page(studio, collection)
    after = native(cardmake, collection)
    print(f'{on_page:.1f} {statistics.median([before, after]):.1f} {games}')


if __name__ == '__main__':
    main()
