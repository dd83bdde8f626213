#!/usr/bin/env bash
# Builds everything and runs the whole test suite:
#  1. the programs built for this machine, with their unit and end-to-end
#     tests, and the Windows build (cross-compiled with mingw-w64) run under
#     Wine by the same end-to-end tests;
#  2. everything again with AddressSanitizer and UndefinedBehaviorSanitizer
#     (clang), the whole suite once more, and a short run of each fuzz
#     target (KIV_FUZZ_SECONDS, 20 by default).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"

need_build_packages
need_packages libgtest-dev g++-mingw-w64-x86-64-posix wine64 clang libclang-rt-14-dev

echo "== Windows build"
configure_and_build "$ROOT/build-windows" -DKIV_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake"
echo "== This machine's build, with the Windows build under Wine"
configure_and_build "$ROOT/build" -DKIV_TESTS=ON -DKIV_WINDOWS_BUILD="$ROOT/build-windows"
ctest --test-dir "$ROOT/build" --output-on-failure -j "$(nproc)"

echo "== Sanitized build and fuzz runs"
GENERATOR=default CC=clang CXX=clang++ configure_and_build "$ROOT/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKIV_TESTS=ON -DKIV_SANITIZE=ON -DKIV_FUZZ=ON -DKIV_FUZZ_SECONDS="${KIV_FUZZ_SECONDS:-20}" -DKIV_FUZZ_SEED=1
ctest --test-dir "$ROOT/build-sanitize" --output-on-failure -j "$(nproc)"
