"""Plays games on the page's Games tab in headless Chromium and measures the
simulation there (bench/hexrun.sh says what is measured): for each game, the
device's seconds that pass per second of the clock (the page runs a game at
the device's own speed, so about 1), and the share of the clock the
simulation takes (its headroom: how many times the device's speed it could
run).

    python3 bench/hexrunPage.py STUDIO_DIR SECONDS GAME.hex... > results.md
"""
import os
import statistics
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


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--window-size=1280,1000', '--user-data-dir=' + tempfile.mkdtemp(prefix='kiv-bench-')]:
        options.add_argument(flag)
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


def main():
    studio, seconds, games = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
    driver = browser()
    driver.get('file://' + urllib.parse.quote(os.path.join(os.path.abspath(studio), 'index.html')))
    time.sleep(1)
    print('| game | device seconds a second | share of the clock simulating (median) | times the device\'s speed it could run |')
    print('|---|---|---|---|')
    for game in games:
        driver.find_element(By.ID, 'tab-hexrun').click()
        driver.find_element(By.CSS_SELECTOR, 'input.game-file').send_keys(os.path.abspath(game))
        status = driver.find_element(By.CSS_SELECTOR, 'form[name=hexrun] .game-status')
        time.sleep(1)  # the worker starts and the game settles
        busy = []
        start, first = time.monotonic(), float(status.get_attribute('data-seconds') or 0)
        while time.monotonic() - start < seconds:
            time.sleep(0.25)
            busy.append(float(status.get_attribute('data-busy') or 0))
        rate = (float(status.get_attribute('data-seconds') or 0) - first) / (time.monotonic() - start)
        share = statistics.median(busy)
        print(f'| {os.path.splitext(os.path.basename(game))[0]} | {rate:.2f} | {share * 100:.1f}% | '
              f'{(1 / share if share > 0 else float("inf")):.1f} |')
    driver.quit()


if __name__ == '__main__':
    main()
