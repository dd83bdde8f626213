#!/usr/bin/env bash
# Builds everything and runs the whole test suite:
#  1. the programs built for this machine, with their unit and end-to-end
#     tests, and the Windows build (cross-compiled with mingw-w64) run under
#     Wine by the same end-to-end tests;
#  2. the web page (scripts/studio.sh) in headless Chromium, its downloads
#     compared with the programs' outputs, and its covers in headless
#     Firefox;
#  3. the packages (scripts/package.sh), unpacked and used as a user would;
#  4. a static hexlist, and a static cardmake writing a card, run on a real FAT
#     volume by a Linux kernel under QEMU;
#  5. everything again with AddressSanitizer and UndefinedBehaviorSanitizer
#     (clang), built with CMake's default generator, the whole suite once
#     more, and a short run of each fuzz target (KIV_FUZZ_SECONDS, 20 by
#     default);
#  6. a check that none of it left files in the source tree.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"

# What the source tree holds before the run, to compare with at the end.
in_git() { git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; }
tree_before=""
in_git && tree_before=$(git -C "$ROOT" status --porcelain)

need_build_packages
need_packages libgtest-dev g++-mingw-w64-x86-64-posix wine64 clang libclang-rt-14-dev \
    dpkg-dev lintian unzip mtools qemu-system-x86 busybox-static cpio xfonts-base fonts-dejavu-core pcf2bdf \
    gcc-avr binutils-avr avr-libc gdb-avr kobodeluxe-data libsimavr-dev arduino-core-avr arduino-mk \
    emscripten curl chromium chromium-driver python3-selenium firefox-esr

echo "== Windows build"
build_windows
echo "== This machine's build, with the Windows build under Wine"
configure_and_build "$ROOT/build" -DKIV_TESTS=ON -DKIV_WINDOWS_BUILD="$ROOT/build-windows"
ctest --test-dir "$ROOT/build" --output-on-failure -j "$(nproc)"

echo "== The web page in Chromium"
bash "$ROOT/scripts/studio.sh" "$ROOT/out/studio"
KIV_STUDIO="$ROOT/out/studio" KIV_BUILD="$ROOT/build" /usr/bin/python3 "$ROOT/tests/studio/studio_test.py"
KIV_STUDIO="$ROOT/out/studio" KIV_BUILD="$ROOT/build" /usr/bin/python3 "$ROOT/tests/studio/firefox_test.py"

echo "== Packages"
rm -rf "$ROOT/out/packages"
bash "$ROOT/scripts/package.sh" > /dev/null
WINEPREFIX="$ROOT/build/wineprefix" bash "$ROOT/tests/packages/checkPackages.sh" "$ROOT/out/packages"

echo "== hexlist and cardmake on a FAT volume under QEMU"
configure_and_build "$ROOT/build-static" -DKIV_TESTS=OFF -DCMAKE_EXE_LINKER_FLAGS=-static --target hexlist cardmake
bash "$ROOT/tests/fat/hexlistOnFat.sh" "$ROOT/build-static/hexlist/hexlist" "$ROOT/build/hexlist/hexlist" \
    "$ROOT/build-static/fat"
bash "$ROOT/tests/fat/cardmakeOnFat.sh" "$ROOT/build-static/cardmake/cardmake" "$ROOT/build/cardmake/cardmake" \
    "$ROOT/build-static/fat"

echo "== Sanitized build (CMake's default generator) and fuzz runs"
GENERATOR=default CC=clang CXX=clang++ configure_and_build "$ROOT/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKIV_TESTS=ON -DKIV_SANITIZE=ON -DKIV_FUZZ=ON -DKIV_FUZZ_SECONDS="${KIV_FUZZ_SECONDS:-20}" -DKIV_FUZZ_SEED=1
ctest --test-dir "$ROOT/build-sanitize" --output-on-failure -j "$(nproc)"

if in_git; then
    tree_after=$(git -C "$ROOT" status --porcelain)
    if [ "$tree_after" != "$tree_before" ]; then
        echo "FAILED: the run left files in the source tree:"
        diff <(echo "$tree_before") <(echo "$tree_after") || true
        exit 1
    fi
    echo "== The source tree is as the run found it"
fi
