#!/usr/bin/env bash
# Longer fuzz runs than the test suite's: each libFuzzer target for
# SECONDS (default 600), seeded with tests/fuzz/corpus. Inputs found to
# cover new ground are kept in build-sanitize/fuzz-runs/<target>/found;
# a crash leaves its input there as crash-*.
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
SECONDS_EACH=${1:-600}

need_build_packages
need_packages libgtest-dev clang libclang-rt-14-dev
CC=clang CXX=clang++ configure_and_build "$ROOT/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKIV_TESTS=ON -DKIV_SANITIZE=ON -DKIV_FUZZ=ON
for target in formatText picture fontStrip previewParsers; do
    dir="$ROOT/build-sanitize/fuzz-runs/$target"
    mkdir -p "$dir/found"
    echo "== $target, $SECONDS_EACH s"
    (cd "$dir" && "$ROOT/build-sanitize/tests/fuzz/${target}_fuzz" -max_total_time="$SECONDS_EACH" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 found "$ROOT/tests/fuzz/corpus/$target" 2>&1 |
        grep -E '^stat::|ERROR|SUMMARY|Test unit written' || true)
done
