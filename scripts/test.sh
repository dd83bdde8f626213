#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"

need_build_packages
need_packages libgtest-dev
configure_and_build "$ROOT/build" -DKIV_TESTS=ON
ctest --test-dir "$ROOT/build" --output-on-failure -j "$(nproc)"
