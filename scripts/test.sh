#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the programs built for
# this machine, and the Windows build (cross-compiled with mingw-w64) run
# under Wine by the same end-to-end tests.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"

need_build_packages
need_packages libgtest-dev g++-mingw-w64-x86-64-posix wine64

echo "== Windows build"
configure_and_build "$ROOT/build-windows" -DKIV_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake"
echo "== This machine's build"
configure_and_build "$ROOT/build" -DKIV_TESTS=ON -DKIV_WINDOWS_BUILD="$ROOT/build-windows"
ctest --test-dir "$ROOT/build" --output-on-failure -j "$(nproc)"
