#!/usr/bin/env bash
# The titles of a folder of games as cardmake takes them, past the screens
# they share: a screen three or more games stop at is a splash, and the
# title shown is the one after it where pressing past it leads to a title
# of the game's own; where it leads into play (no title found) or the game
# stays, the shared screen is the game's title (a level pack's).
#   bash bench/pressPastSplashes.sh HEXRUN WORK
# WORK/hex holds the games, WORK/titles their titles as hexrun found them
# (NAME.png for NAME.hex), which are replaced where pressing past leads on.
set -euo pipefail
HEXRUN=$1 WORK=$2
for splash in $(cd "$WORK/titles" && sha256sum ./*.png | sort | uniq -w 64 -D | awk '{print $1}' | uniq -c | awk '$1 >= 3 {print $2}'); do
    first=$(cd "$WORK/titles" && sha256sum ./*.png | awk -v h="$splash" '$1 == h {print $2; exit}')
    cp "$WORK/titles/$first" "$WORK/splash.png"
    for png in $(cd "$WORK/titles" && sha256sum ./*.png | awk -v h="$splash" '$1 == h {print $2}'); do
        name=$(basename "$png" .png)
        said=$("$HEXRUN" --skip "$WORK/splash.png" -o "$WORK/after.png" "$WORK/hex/$name.hex" 2>&1 || true)
        if grep -q '^Pressed past' <<<"$said" && grep -q '^Title screen' <<<"$said"; then
            mv "$WORK/after.png" "$WORK/titles/$name.png"
        fi
    done
done
