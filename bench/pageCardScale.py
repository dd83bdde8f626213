"""The Card tab making whole cards in headless Chromium (bench/pageCard.py's
page()), with the browser's peak memory: the sum of the proportional set
sizes (PSS, shared pages shared out) of all its processes, read every
quarter of a second while the card is made.

    python3 bench/pageCardScale.py STUDIO_DIR COLLECTION...

Prints a line a collection: its programs, the page's seconds to card.zip
offered and the browser's peak memory in MB.
"""
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pageCard  # noqa: E402
import studioBench  # noqa: E402


def descendants(pid):
    children = {}
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open(f'/proc/{entry}/stat') as stat:
                    parent = int(stat.read().rsplit(')', 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    found, todo = [], [pid]
    while todo:
        one = todo.pop()
        found.append(one)
        todo.extend(children.get(one, []))
    return found


def pss_kb(pid):
    try:
        with open(f'/proc/{pid}/smaps_rollup') as rollup:
            for line in rollup:
                if line.startswith('Pss:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def measured(studio, collection):
    peak = [0]
    drivers = []
    made = threading.Event()
    original = studioBench.browser

    def watched():
        driver = original()
        drivers.append(driver)
        return driver

    def sample():
        while not made.is_set():
            if drivers:
                pid = drivers[0].service.process.pid
                peak[0] = max(peak[0], sum(pss_kb(one) for one in descendants(pid)))
            time.sleep(0.25)

    pageCard.browser = watched
    watcher = threading.Thread(target=sample)
    watcher.start()
    try:
        seconds = pageCard.page(studio, collection)
    finally:
        made.set()
        watcher.join()
        pageCard.browser = original
    return seconds, peak[0] // 1024


def main():
    studio = sys.argv[1]
    for collection in sys.argv[2:]:
        programs = sum(name.endswith('.hex') for _, _, names in os.walk(collection) for name in names)
        seconds, megabytes = measured(studio, collection)
        print(f'{programs} {seconds:.1f} {megabytes}', flush=True)


if __name__ == '__main__':
    main()
