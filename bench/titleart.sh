#!/usr/bin/env bash
# picfit's framing of the art games come with: a set of title screens and
# banners of our own making (titleArt.py: 2:1 screens of 128x64, most
# two-tone, and 3.5:1 banners, lettered in xfonts-base's bitmap fonts and
# DejaVu, with sprites and tiles of kobodeluxe-data, pingus-data and
# freedroid-data unpacked into the build folder, nothing installed from
# them; bare, blown up 2x and 4x, in a border, on a grey ground, between
# letterbox bars), each through picfit's default, --fit auto, and through
# --fit contain.
#
# Writes bench/titleart-sheet.png (picture | auto | contain, the covers at
# 2x) and bench/titleart-results.md (the framing auto printed, and whether
# its cover differs from contain's).
#   bash bench/titleart.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages libbenchmark-dev python3 python3-pil pcf2bdf xfonts-base fonts-dejavu-core
configure_and_build "$ROOT/build-bench" -DKIV_TESTS=OFF -DKIV_BENCH=ON --target picfit >/dev/null

BIN="$ROOT/build-bench"
PICFIT="$BIN/picfit/picfit"
PACKAGES="$BIN/titleart-packages"
PICTURES="$BIN/titleart"
COVERS="$BIN/titleart-covers"
if [ ! -d "$PACKAGES/root" ]; then
    mkdir -p "$PACKAGES"
    (cd "$PACKAGES" && apt-get download kobodeluxe-data pingus-data freedroid-data >/dev/null 2>&1)
    for deb in "$PACKAGES"/*.deb; do dpkg-deb -x "$deb" "$PACKAGES/root"; done
fi
rm -rf "$PICTURES" "$COVERS"
mkdir -p "$COVERS"
# Debian's python3, where python3-pil is (a python3 of pyenv or a venv
# first on PATH does not look there).
/usr/bin/python3 "$ROOT/bench/titleArt.py" "$PICTURES" "$PACKAGES/root"

AUTO=(--fit auto)
LABEL="--fit auto"
"$PICFIT" "${AUTO[@]}" -o "$COVERS/auto" "$PICTURES"/*.png > "$COVERS/auto.log"
"$PICFIT" --fit contain -o "$COVERS/contain" "$PICTURES"/*.png > "$COVERS/contain.log"

/usr/bin/python3 "$ROOT/bench/titleartSheet.py" "$PICTURES" "$COVERS/auto" "$COVERS/contain" \
    "$COVERS/auto.log" "$LABEL" "$ROOT/bench/titleart-sheet.png" "$ROOT/bench/titleart-results.md"
echo "$(ls "$PICTURES" | wc -l) pictures; auto column: $LABEL"
echo "bench/titleart-sheet.png ($(($(stat -c %s "$ROOT/bench/titleart-sheet.png") / 1024)) KiB), bench/titleart-results.md"
