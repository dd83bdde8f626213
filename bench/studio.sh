#!/usr/bin/env bash
# The web page's speed, in headless Chromium, against the Linux build in the
# same run: a 1024x768 photo (a camera photo of mate-backgrounds, made
# 1024x768 by ImageMagick; nothing is installed from the package) chosen in
# the page's cover form, then
#  - the time from a control change to the new cover drawn on screen;
#  - the time the page takes to compute a cover (the engine's run: a fresh
#    instance, the file written in, picfit, the cover read back) against the
#    Linux picfit on the same file with the same arguments (a process each,
#    timed by hyperfine), in alternating rounds;
#  - the time from opening the page (from the file system) to its programs
#    ready, and the bytes the page loads.
# Writes bench/studio-results.md.
#   bash bench/studio.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages hyperfine imagemagick chromium chromium-driver python3-selenium
configure_and_build "$ROOT/build" --target picfit
bash "$ROOT/scripts/studio.sh" "$ROOT/out/studio" > /dev/null

WORK="$ROOT/build/studio-bench"
mkdir -p "$WORK"
if [ ! -f "$WORK/photo.jpg" ]; then
    (cd "$WORK" && apt-get download mate-backgrounds > /dev/null 2>&1)
    dpkg-deb --fsys-tarfile "$WORK"/mate-backgrounds_*.deb |
        tar -xO ./usr/share/backgrounds/mate/nature/Wood.jpg > "$WORK/Wood.jpg"
    convert "$WORK/Wood.jpg" -resize 1024x768 -quality 90 "$WORK/photo.jpg"
    rm -f "$WORK"/mate-backgrounds_*.deb "$WORK/Wood.jpg"
fi
/usr/bin/python3 "$ROOT/bench/studioBench.py" "$ROOT/out/studio" "$ROOT/build/picfit/picfit" "$WORK/photo.jpg" \
    > "$ROOT/bench/studio-results.md"
cat "$ROOT/bench/studio-results.md"
