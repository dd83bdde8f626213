#!/usr/bin/env python3
"""Turns the JSON of scale.sh's hyperfine runs into bench/scale-results.md
and the data of the plot."""
import json
import sys

runs, report, plot, sizes = sys.argv[1], sys.argv[2], sys.argv[3], [int(n) for n in sys.argv[4:]]


def means(path):
    """Medians (alternate.py) or means (hyperfine), with the spread of the
    rounds as a fraction of the median."""
    results = json.load(open(path))["results"]
    return {r["command"]: (r.get("median", r["mean"]), (max(r["times"]) - min(r["times"])) / r.get("median", r["mean"]))
            for r in results}


memory = {}
for line in open(f"{runs}/memory.txt"):
    n, hexlist, floor = line.split()
    memory[int(n)] = (int(hexlist), int(floor))

lines = ["| games | run | hexlist ms/game | floor ms/game | hexlist / floor | spread hexlist / floor | "
         "peak RSS hexlist / floor (MiB) |",
         "|---|---|---|---|---|---|---|"]
per_game = {}
for n in sizes:
    for kind in ("first", "rerun"):
        m = means(f"{runs}/{n}-{kind}.json")
        h, f = m["hexlist"][0] / n * 1000, m["floor"][0] / n * 1000
        per_game[(n, kind)] = (h, f)
        mem = memory[n]
        lines.append(f"| {n:,} | {kind} | {h:.3f} | {f:.3f} | {h / f:.2f} | "
                     f"{m['hexlist'][1]:.0%} / {m['floor'][1]:.0%} | {mem[0] / 1024:.1f} / {mem[1] / 1024:.1f} |")

growth = []
if 1000 in sizes and 10000 in sizes:
    for kind in ("first", "rerun"):
        for who, i in (("hexlist", 0), ("floor", 1)):
            t1 = means(f"{runs}/1000-{kind}.json")[who][0]
            t10 = means(f"{runs}/10000-{kind}.json")[who][0]
            growth.append(f"- {who}, {kind} run: 10,000 games take {t10 / t1:.2f} x the time of 1,000.")

glyph = []
for strip, label in (("font", "example strip (94 glyphs)"), ("wide", "strip 100 times wider")):
    m = means(f"{runs}/glyphgen-{strip}.json")
    glyph.append(f"| {label} | {m['glyphgen'][0] * 1000:.2f} | {m['floor'][0] * 1000:.2f} | "
                 f"{m['glyphgen'][0] / m['floor'][0]:.2f} |")

with open(report, "w") as out:
    out.write("Made by `bash bench/scale.sh` (hexlist: medians of alternating rounds, spread = (slowest - fastest)"
              " / median; glyphgen: hyperfine means; process start included).\n\n")
    out.write("\n".join(lines) + "\n\n")
    out.write("\n".join(growth) + "\n\n")
    out.write("| glyphgen | glyphgen ms | floor ms (decode only) | glyphgen / floor |\n|---|---|---|---|\n")
    out.write("\n".join(glyph) + "\n")

with open(plot, "w") as out:
    for n in sizes:
        h, f = per_game[(n, "first")]
        hr, fr = per_game[(n, "rerun")]
        out.write(f"{n} {h} {f} {hr} {fr}\n")
