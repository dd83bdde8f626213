#!/usr/bin/env bash
# Makes the packages into out/packages/: the Windows zip (the .exe files,
# README, the example card and font, and the web page) and, for Linux, a
# .tar.gz and a .deb of the same.
#   bash scripts/package.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"

need_build_packages
need_packages g++-mingw-w64-x86-64-posix dpkg-dev

OUT="$ROOT/out/packages"
mkdir -p "$OUT"
echo "== The web page"
bash "$ROOT/scripts/studio.sh" "$ROOT/out/studio" > /dev/null
echo "== Windows zip"
build_windows -DKIV_STUDIO_DIR="$ROOT/out/studio"
(cd "$ROOT/build-windows" && cpack -B "$OUT" >/dev/null)
echo "== Linux .tar.gz and .deb"
configure_and_build "$ROOT/build" -DKIV_STUDIO_DIR="$ROOT/out/studio"
(cd "$ROOT/build" && cpack -B "$OUT" >/dev/null)
rm -rf "$OUT/_CPack_Packages"
ls -l "$OUT"
