#!/usr/bin/env bash
# cardmake on a real FAT volume: a card that already holds a game and other
# files is put on a FAT image with mtools, a Linux kernel mounts it with its
# vfat driver under QEMU and runs a static cardmake there, writing straight
# onto the volume from a collection in the initramfs, then runs it again;
# mtools reads the volume back. Each name list.txt gives must be the short
# name the volume reports for that game's files, the card must hold byte
# for byte what cardmake makes of the same collection and card anywhere
# else, and the second run must change nothing.
#
#   bash tests/fat/cardmakeOnFat.sh STATIC_CARDMAKE NATIVE_CARDMAKE WORK_DIR
#
# The kernel and the initramfs: tests/fat/vm.sh.
set -euo pipefail
CARDMAKE_STATIC=$1
CARDMAKE_NATIVE=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
WORK=$3
ROOT=$(cd "$(dirname "$0")/../.." && pwd)

if ! command -v qemu-system-x86_64 >/dev/null; then
    echo "SKIPPED: qemu-system-x86_64 is not installed, the FAT volume test cannot run here"
    exit 0
fi
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
source "$ROOT/tests/fat/vm.sh"
fat_kernel "$WORK"

# A program of a few hundred bytes as Intel HEX, different for each seed.
hexGame() {
    /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
path, seed = sys.argv[1], int(sys.argv[2])
state, data = seed * 2654435761 + 1, bytearray()
for _ in range(400 + 37 * seed):
    state = (state * 1103515245 + 12345) & 0xFFFFFFFF
    data.append(state >> 16 & 0xFF)
lines = []
for at in range(0, len(data), 16):
    record = bytes([len(data[at:at + 16]), at >> 8, at & 0xFF, 0]) + data[at:at + 16]
    lines.append(':' + (record + bytes([-sum(record) & 0xFF])).hex().upper())
with open(path, 'w', newline='') as out:
    out.write('\r\n'.join(lines + [':00000001FF', '']))
PY
}

# The collection: titles from an INI file, from folders and from files; two
# games titled Tetris and two whose titles begin alike, while the card
# already holds a tetris.hex of its own; a title with no ASCII letter; a
# game the card already has; pictures of the examples.
SRC_ROOT="$WORK/collection"
SRC="$SRC_ROOT/src"
rm -rf "$SRC_ROOT"
mkdir -p "$SRC/Action/Lion Tamer" "$SRC/Action/Lion Tamer II" "$SRC/Puzzle/Blocks" "$SRC/Puzzle/Tetris" \
    "$SRC/Retro/Ёлка" "$SRC/Retro/🚀 Rocket" "$SRC/Retro/Old" "$SRC/Shared"
hexGame "$SRC/Action/Lion Tamer/LT.HEX" 1
printf '\357\273\277[game]\r\n Title = Lion Tamer \r\n' > "$SRC/Action/Lion Tamer/game.ini"
cp "$ROOT/examples/card/game.png" "$SRC/Action/Lion Tamer/title.png"
hexGame "$SRC/Action/Lion Tamer II/lt2.hex" 2
cp "$ROOT/examples/art/Space Race.jpg" "$SRC/Action/Lion Tamer II/shot.jpg"
hexGame "$SRC/Puzzle/Blocks/blocks.hex" 3
printf 'title=Tetris\n' > "$SRC/Puzzle/Blocks/blocks.ini"
cp "$ROOT/examples/art/Ghost Maze.png" "$SRC/Puzzle/Blocks/cover.png"
hexGame "$SRC/Puzzle/Tetris/tetris.hex" 4
cp "$ROOT/examples/card/My First Demo.png" "$SRC/Puzzle/Tetris/Tetris.png"
hexGame "$SRC/Retro/Ёлка/elka.hex" 5
cp "$ROOT/examples/art/Moon Lander.bmp" "$SRC/Retro/Ёлка/cover.bmp"
hexGame "$SRC/Retro/🚀 Rocket/r.hex" 6
hexGame "$SRC/Retro/Old/old.hex" 9
hexGame "$SRC/Shared/pong.hex" 7
hexGame "$SRC/Shared/snake.hex" 8
cp "$ROOT/examples/card/a.b.png" "$SRC/Shared/pong.png"

# The card as it was before: a game in list.txt, a program it does not
# list, and a file of the owner's with a long name.
BEFORE="$WORK/card-before"
rm -rf "$BEFORE" && mkdir -p "$BEFORE"
printf 'OLDGAME  Old Game                        \r\n' > "$BEFORE/list.txt"
cp "$SRC/Retro/Old/old.hex" "$BEFORE/OLDGAME.HEX"
head -c 512 /dev/zero | tr '\0' '\125' > "$BEFORE/OLDGAME.sht"
hexGame "$BEFORE/tetris.hex" 10
printf 'high scores\n' > "$BEFORE/Lion Tamer Notes.txt"

# The same card made here, to compare with.
NATIVE="$WORK/native"
rm -rf "$NATIVE" && mkdir -p "$NATIVE"
cp -r "$BEFORE" "$NATIVE/card"
(cd "$SRC_ROOT" && "$CARDMAKE_NATIVE" -o "$NATIVE/card" src > "$NATIVE/console.out") ||
    { echo "FAILED: cardmake off the volume did not end with status 0"; cat "$NATIVE/console.out"; exit 1; }

# The initramfs: the collection and cardmake in it, and an init that mounts
# the volume, runs cardmake twice onto the card with the files' checksums
# after each run, unmounts and powers off.
INITRD_DIR="$WORK/cardmake-initrd"
rm -rf "$INITRD_DIR"
mkdir -p "$INITRD_DIR"
cp -r "$SRC" "$INITRD_DIR/src"
mkdir -p "$INITRD_DIR/bin"
cp "$CARDMAKE_STATIC" "$INITRD_DIR/bin/cardmake"
{
    printf '%s' "$FAT_INIT_START"
    cat <<'INIT'
if mount -t vfat /dev/vda /mnt; then
    for run in 1 2; do
        # From / as the card made off the volume is made from the collection's
        # folder, so that CARD.INI names the same pictures' paths.
        (cd / && cardmake -o /mnt/card src) > /mnt/run$run.out 2>&1
        echo "cardmake status $?" >> /mnt/run$run.out
        (cd /mnt/card && md5sum *) > /mnt/sums$run
    done
    umount /mnt
fi
sync
poweroff -f
INIT
} > "$INITRD_DIR/init"
fat_initrd "$INITRD_DIR" "$WORK/cardmake-initrd.gz"

IMAGE="$WORK/cardmake-fat.img"
rm -f "$IMAGE"
mformat -C -i "$IMAGE" -T 65536 -h 4 -s 32 ::
mmd -i "$IMAGE" ::card
(cd "$BEFORE" && for f in *; do mcopy -i "$IMAGE" "$f" "::card/$f"; done)

fat_boot "$WORK" "$IMAGE" "$WORK/cardmake-initrd.gz" cardmake

# Read the volume back.
BACK="$WORK/cardmake-back"
rm -rf "$BACK" && mkdir -p "$BACK/card"
mcopy -i "$IMAGE" -n "::run1.out" "::run2.out" "::sums1" "::sums2" "$BACK/" ||
    { echo "FAILED: cardmake did not run on the volume"; tail -n 20 "$WORK/boot.log"; exit 1; }
mcopy -i "$IMAGE" -n -s "::card/*" "$BACK/card/"
echo "-- cardmake on the volume:"
cat "$BACK/run1.out"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
grep -qx 'cardmake status 0' "$BACK/run1.out" || fail "cardmake did not end with status 0"
grep -qx 'cardmake status 0' "$BACK/run2.out" || fail "cardmake run again did not end with status 0"
grep -q ': 0 added, 9 already there, 0 refused;' "$BACK/run2.out" ||
    { fail "cardmake run again did not find every game on the card"; cat "$BACK/run2.out"; }
cmp -s "$BACK/sums1" "$BACK/sums2" || fail "cardmake run again changed the card"

# The card on the volume holds what cardmake makes anywhere else, file for
# file and byte for byte.
diff <(cd "$NATIVE/card" && ls | sort) <(cd "$BACK/card" && ls | sort) ||
    fail "the volume's card does not hold the files of the card made off the volume"
for f in "$NATIVE/card"/*; do
    name=${f##*/}
    [ -f "$BACK/card/$name" ] && { cmp -s "$f" "$BACK/card/$name" || fail "$name differs from the card made off the volume"; }
done

# mdir lists each entry as: short name, extension, size, date, time, long
# name (only when it differs from the short name in more than case). Each
# name of list.txt must be the short name of its .HEX and, where it has
# one, of its .sht.
mdir -i "$IMAGE" ::card > "$WORK/cardmake-mdir.txt"
shortNameOf() {  # NAME EXT: the short name the volume gives the entry NAME.EXT
    awk -v want="$1.$2" 'NF >= 5 && $2 ~ /^[A-Za-z0-9]+$/ {
        long = NF >= 6 ? $6 : $1 "." $2
        for (i = 7; i <= NF; ++i) long = long " " $i
        if (toupper(long) == toupper(want)) print toupper($1 "." $2) }' "$WORK/cardmake-mdir.txt"
}
names=0
while IFS= read -r line; do
    name=${line%% *}
    names=$((names + 1))
    got=$(shortNameOf "$name" HEX)
    [ "$got" = "$name.HEX" ] || fail "list.txt names $name, the volume gives its program the short name '${got}'"
    if [ -f "$NATIVE/card/$name.sht" ]; then
        got=$(shortNameOf "$name" sht)
        [ "$got" = "$name.SHT" ] || fail "list.txt names $name, the volume gives its cover the short name '${got}'"
    fi
done < <(tr -d '\r' < "$BACK/card/list.txt")
[ "$names" -eq 9 ] || fail "list.txt lists $names games, not 9"
for name in LIONTAM2 TETRIS2 TETRIS3 GAME; do
    grep -q "^$name " "$BACK/card/list.txt" || fail "no $name in list.txt: the test lost its point"
done

echo "-- list.txt on the volume:"
tr -d '\r' < "$BACK/card/list.txt"
if [ "$failures" -eq 0 ]; then
    echo "FAT volume, cardmake: 1 passed, 0 failed"
else
    echo "FAT volume, cardmake: 0 passed, 1 failed"
    exit 1
fi
