#!/usr/bin/env bash
# preview at the size of a real card, against hexlist on the same card.
#
# Cards of N = 1,500 and 6,000 games (artwork drawn by makeCard), catalogued
# by hexlist; then preview of the card's list.txt (the PNG pages, and the
# text form) and a hexlist rerun over the same card are timed in
# alternating rounds (alternate.py), and the peak memory of one run of each
# is read with /usr/bin/time -v.
#
# Writes bench/preview-results.md.
#   bash bench/previewScale.sh [N...]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages libbenchmark-dev time python3
configure_and_build "$ROOT/build-bench" -DKIV_TESTS=OFF -DKIV_BENCH=ON --target makeCard hexlist preview >/dev/null

SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(1500 6000)
BIN="$ROOT/build-bench"
RUNS="$BIN/preview-scale"
rm -rf "$RUNS"
mkdir -p "$RUNS"

peak_kb() {  # peak resident set of one run of a command, in KiB
    /usr/bin/time -v sh -c "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}

for n in "${SIZES[@]}"; do
    card="$RUNS/$n/card" work="$RUNS/$n/work"
    mkdir -p "$card" "$work" "$RUNS/$n/sheets"
    "$BIN/bench/makeCard" "$card" "$work" "$n"
    cp "$BIN/hexlist/hexlist" "$card/"
    (cd "$work" && "$card/hexlist" > /dev/null)
    hexlist="cd '$work' && '$card/hexlist' >/dev/null"
    preview="cd '$work' && '$BIN/preview/preview' -o '$RUNS/$n/sheets/preview.png' list.txt >/dev/null"
    ascii="cd '$work' && '$BIN/preview/preview' --ascii list.txt >/dev/null"
    echo "== $n games"
    python3 "$ROOT/bench/alternate.py" 3 "$RUNS/$n.json" preview "$preview" ascii "$ascii" hexlist "$hexlist"
    {
        echo "$n pages $(ls "$RUNS/$n/sheets" | wc -l)"
        echo "$n largest $(for f in "$RUNS/$n/sheets"/*.png; do od -An -tu1 -j16 -N8 "$f" |
            awk '{print ($1*16777216+$2*65536+$3*256+$4) "x" ($5*16777216+$6*65536+$7*256+$8)}'; done | sort -t x -k2 -n | tail -n 1)"
        echo "$n memory $(peak_kb "$preview") $(peak_kb "$ascii") $(peak_kb "$hexlist")"
    } >> "$RUNS/facts.txt"
done

python3 - "$RUNS" "$ROOT/bench/preview-results.md" "${SIZES[@]}" <<'PY'
import json, sys
runs, out, sizes = sys.argv[1], sys.argv[2], sys.argv[3:]
facts = {}
for line in open(f"{runs}/facts.txt"):
    n, key, *values = line.split()
    facts[(n, key)] = values
rows = ["| games | pages (largest) | preview s | text form s | hexlist s | preview / hexlist | "
        "peak RSS preview / text / hexlist (MiB) |", "|---|---|---|---|---|---|---|"]
for n in sizes:
    results = {r["command"]: r for r in json.load(open(f"{runs}/{n}.json"))["results"]}
    p, a, h = (results[k]["median"] for k in ("preview", "ascii", "hexlist"))
    mem = [int(v) / 1024 for v in facts[(n, "memory")]]
    rows.append(f"| {int(n):,} | {facts[(n, 'pages')][0]} ({facts[(n, 'largest')][0]}) | {p:.2f} | {a:.2f} | "
                f"{h:.2f} | {p / h:.1f} | {mem[0]:.0f} / {mem[1]:.0f} / {mem[2]:.0f} |")
open(out, "w").write("\n".join(rows) + "\n")
print("\n".join(rows))
PY
