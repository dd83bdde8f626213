#!/usr/bin/env bash
# hexlist on a real FAT volume: a card folder is put on a FAT image with
# mtools (which gives long names the ~1 to ~N short names Windows gives
# them), a Linux kernel mounts it with its vfat driver under QEMU and runs a
# static hexlist there, and mtools reads the volume back. list.txt must hold
# the short names that mdir lists, and each picture file must be there under
# its short name, with the bytes hexlist makes of its picture anywhere else.
#
#   bash tests/fat/hexlistOnFat.sh STATIC_HEXLIST NATIVE_HEXLIST WORK_DIR
#
# The kernel and the initramfs: tests/fat/vm.sh.
set -euo pipefail
HEXLIST_STATIC=$1
HEXLIST_NATIVE=$2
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

# The initramfs: an init that mounts the volume, runs hexlist in the card
# folder, unmounts and powers off.
INITRD_DIR="$WORK/initrd"
rm -rf "$INITRD_DIR"
mkdir -p "$INITRD_DIR"
{
    printf '%s' "$FAT_INIT_START"
    cat <<'INIT'
if mount -t vfat /dev/vda /mnt; then
    cd /mnt/card && ./hexlist > /mnt/card/console.out 2>&1
    echo "hexlist status $?" >> /mnt/card/console.out
    cd /
    umount /mnt
fi
sync
poweroff -f
INIT
} > "$INITRD_DIR/init"
fat_initrd "$INITRD_DIR" "$WORK/initrd.gz"

# The card folder: the example card, with a second name that shares the
# first six characters of another, so that ~2 is given too.
CARD="$WORK/card"
rm -rf "$CARD" && mkdir -p "$CARD"
cp "$ROOT"/examples/card/* "$CARD/"
cp "$CARD/My First Demo.hex" "$CARD/My First Dance.hex"
cp "$CARD/game.png" "$CARD/My First Dance.png"
cp "$HEXLIST_STATIC" "$CARD/hexlist"

IMAGE="$WORK/fat.img"
rm -f "$IMAGE"
mformat -C -i "$IMAGE" -T 65536 -h 4 -s 32 ::
mmd -i "$IMAGE" ::card
(cd "$CARD" && for f in hexlist *.png *.hex; do mcopy -i "$IMAGE" "$f" "::card/$f"; done)

fat_boot "$WORK" "$IMAGE" "$WORK/initrd.gz" hexlist

# Read the volume back.
BACK="$WORK/back"
rm -rf "$BACK" && mkdir -p "$BACK"
mcopy -i "$IMAGE" -n "::card/console.out" "::card/list.txt" "$BACK/" ||
    { echo "FAILED: hexlist left no list.txt on the volume"; tail -n 20 "$WORK/boot.log"; exit 1; }
echo "-- hexlist on the volume:"
cat "$BACK/console.out"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
grep -qx 'hexlist status 0' "$BACK/console.out" || fail "hexlist did not end with status 0"

# mdir lists each entry as: short name, extension, size, date, time, long
# name (only when it differs). The .hex entries in directory order, as the
# scan meets them.
expected="$WORK/list.expected"
: > "$expected"
mdir -i "$IMAGE" ::card | awk '$2 == "HEX" || $2 == "hex"' > "$WORK/hex.entries"
while read -r base ext size date time long; do
    if [ -n "$long" ]; then name=$long; else name="$base.$ext"; fi
    # The title: the long name cut to 31 characters, then without its extension.
    title=${name:0:31}
    [[ $title == *.* ]] && title=${title%.*}
    printf '%-8s %-32s\r\n' "$base" "$title" >> "$expected"
    png="$CARD/${name%.*}.png"
    [ -f "$png" ] || continue
    # The same picture converted by hexlist off the volume.
    scratch="$WORK/native" && rm -rf "$scratch" && mkdir -p "$scratch"
    cp "$HEXLIST_NATIVE" "$scratch/hexlist"
    cp "$png" "$scratch/one.png" && : > "$scratch/one.hex"
    (cd "$scratch" && ./hexlist >/dev/null)
    if mcopy -i "$IMAGE" -n "::card/$base.sht" "$WORK/got.sht" 2>/dev/null; then
        cmp -s "$WORK/got.sht" "$scratch/one.sht" || fail "$base.sht does not hold the picture of $name"
    else
        fail "no $base.sht for $name"
    fi
done < "$WORK/hex.entries"
cmp -s "$expected" "$BACK/list.txt" || {
    fail "list.txt does not list the short names that mdir lists"
    echo "-- expected:"; tr -d '\r' < "$expected"; echo "-- on the volume:"; tr -d '\r' < "$BACK/list.txt"
}
grep -q '~2' "$expected" || fail "the card gave no ~2 short name, the test lost its point"

echo "-- list.txt on the volume:"
tr -d '\r' < "$BACK/list.txt"
if [ "$failures" -eq 0 ]; then
    echo "FAT volume: 1 passed, 0 failed"
else
    echo "FAT volume: 0 passed, 1 failed"
    exit 1
fi
