#!/usr/bin/env bash
# Times formatText against snprintf and stb_sprintf in one run and prints
# the ratios (medians of 10 repetitions, run in random order so
# that drifts of the machine spread over all of them).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages libbenchmark-dev python3
configure_and_build "$ROOT/build-bench" -DKIV_TESTS=OFF -DKIV_BENCH=ON
"$ROOT/build-bench/bench/formatBench" --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.1 --benchmark_report_aggregates_only=true \
    --benchmark_out="$ROOT/build-bench/formatBench.json" --benchmark_out_format=json >/dev/null
python3 "$ROOT/bench/formatRatios.py" "$ROOT/build-bench/formatBench.json"
