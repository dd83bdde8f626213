#!/usr/bin/env python3
"""Reads Google Benchmark's JSON for formatBench and prints, per case, each
formatter's time and its ratio to formatText (above 1: slower than ours)."""
import json
import sys

runs = json.load(open(sys.argv[1]))["benchmarks"]
times = {}
for run in runs:
    if run.get("aggregate_name", "median") != "median":
        continue
    case, impl = run["run_name"].split("<")
    times.setdefault(case, {})[impl.rstrip(">")] = run["cpu_time"]

print(f"{'case':18} {'formatText ns':>13} {'snprintf ns':>11} {'stbsp ns':>9} {'snprintf/ours':>13} {'stbsp/ours':>10}")
for case, t in times.items():
    ours = t["FormatText"]
    snp = t.get("Snprintf")
    stb = t.get("StbSprintf")
    print(f"{case[3:]:18} {ours:13.1f} {snp:11.1f} {(stb or 0):9.1f} {snp / ours:13.2f} "
          f"{(f'{stb / ours:10.2f}' if stb else '         -')}")

glyph = times.get("BM_GlyphLine", {})
if "HandWritten" in glyph:
    print(f"\nglyph line: formatText {glyph['FormatText']:.1f} ns against the hand-written floor "
          f"{glyph['HandWritten']:.1f} ns: {glyph['FormatText'] / glyph['HandWritten']:.2f} x the floor; "
          f"formatText / snprintf {glyph['FormatText'] / glyph['Snprintf']:.2f}")
cat_line = times.get("BM_CatalogueLine", {})
if cat_line:
    print(f"catalogue line: formatText / snprintf {cat_line['FormatText'] / cat_line['Snprintf']:.2f}")
