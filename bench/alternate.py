#!/usr/bin/env python3
"""Times commands in alternating rounds, so that a change in the machine's
load falls on all of them alike: each round runs every command once, the
order reversed every other round, after an untimed warm-up round.

    alternate.py ROUNDS OUT.json [--prepare SHELL] [--direct] NAME SHELL [NAME SHELL...]

--prepare runs (untimed) before every timed run. --direct runs each command
itself, its words split as a shell splits them, with no shell started
first (which would add its own start to runs of a few milliseconds). OUT.json holds, for each
command, its times in seconds and their median, mean and spread, in the
shape hyperfine's --export-json gives."""
import json
import shlex
import statistics
import subprocess
import sys
import time


def main():
    rounds, out = int(sys.argv[1]), sys.argv[2]
    args = sys.argv[3:]
    prepare = None
    if args[:1] == ["--prepare"]:
        prepare, args = args[1], args[2:]
    direct = args[:1] == ["--direct"]
    if direct:
        args = args[1:]
    commands = list(zip(args[0::2], args[1::2]))
    times = {name: [] for name, _ in commands}
    for round_number in range(rounds + 1):
        order = commands if round_number % 2 == 0 else commands[::-1]
        for name, shell in order:
            if prepare:
                subprocess.run(prepare, shell=True, check=True)
            start = time.perf_counter()
            if direct:
                subprocess.run(shlex.split(shell), check=True, stdout=subprocess.DEVNULL)
            else:
                subprocess.run(shell, shell=True, check=True, stdout=subprocess.DEVNULL)
            elapsed = time.perf_counter() - start
            if round_number > 0:
                times[name].append(elapsed)
    results = []
    for name, _ in commands:
        t = times[name]
        results.append({"command": name, "times": t, "median": statistics.median(t), "mean": statistics.mean(t),
                        "stddev": statistics.stdev(t) if len(t) > 1 else 0.0, "min": min(t), "max": max(t)})
    with open(out, "w") as f:
        json.dump({"results": results}, f)


main()
