#!/usr/bin/env bash
# Longer fuzz runs than the test suite's: each libFuzzer target for
# SECONDS (default 600), seeded as in the test suite (tests/fuzz/CMakeLists.txt).
# Inputs that cover new ground are kept in
# build-sanitize/tests/fuzz/<target>/found; a crash leaves its input there
# as crash-*.
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"

need_build_packages
need_packages libgtest-dev clang libclang-rt-14-dev
GENERATOR=default CC=clang CXX=clang++ configure_and_build "$ROOT/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKIV_TESTS=ON -DKIV_SANITIZE=ON -DKIV_FUZZ=ON -DKIV_FUZZ_SECONDS="${1:-600}" -DKIV_FUZZ_SEED=0
ctest --test-dir "$ROOT/build-sanitize" -L fuzz --output-on-failure -j "$(nproc)" -V |
    grep -E 'Test command|stat::number_of_executed_units|ERROR|SUMMARY|Test unit written|Passed|Failed'
