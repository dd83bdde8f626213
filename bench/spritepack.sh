#!/usr/bin/env bash
# spritegen --compress on the sprite sheets and animations of Debian's games
# (bench/spritePictures.py: pingus-data, kobodeluxe-data), each sprite's
# arrays against their plain bytes and against raw deflate (zlib level 9, no
# header) of the array's frames taken together and of each frame alone, as
# the frames unpack. On the simulated chip (simavr), the unpacker's flash and
# the cycles of unpacking every frame of the sheets of 32 x 32 and smaller,
# and of drawing a frame at an odd y packed and plain.
#
# Writes bench/spritepack-results.md.
#   bash bench/spritepack.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/deps.sh"
need_build_packages
need_packages python3 kobodeluxe-data gcc-avr binutils-avr avr-libc libsimavr-dev simavr
configure_and_build "$ROOT/build-bench" -DKIV_TESTS=ON -DKIV_BENCH=OFF --target spritegen runAvr >/dev/null

BIN="$ROOT/build-bench"
WORK="$BIN/spritepack-bench"
rm -rf "$WORK" && mkdir -p "$WORK/packages" "$WORK/headers" "$WORK/avr"
(cd "$WORK/packages" && apt-get download pingus-data >/dev/null 2>&1 && dpkg-deb -x pingus-data_*.deb pingus)
python3 "$ROOT/bench/spritePictures.py" "$WORK/packages/pingus/usr/share/games/pingus/data/images" \
    /usr/share/kobo-deluxe/gfx > "$WORK/pictures.txt"

i=0
while read -r picture w h; do
    i=$((i + 1))
    "$BIN/spritegen/spritegen" --frames "${w}x${h}" "$picture" -o "$WORK/headers/plain$i.h" >/dev/null
    "$BIN/spritegen/spritegen" --compress --frames "${w}x${h}" "$picture" -o "$WORK/headers/packed$i.h" >/dev/null
done < "$WORK/pictures.txt"

# The unpacker alone, as a game links it.
printf '#include "spriteunpack.h"\nvoid unpack(const unsigned char *s, unsigned f, unsigned char *o) { spriteUnpack(s, f, o); }\n' \
    > "$WORK/avr/unpacker.c"
avr-gcc -mmcu=atmega32u4 -Os -I"$ROOT/spritegen" -c "$WORK/avr/unpacker.c" -o "$WORK/avr/unpacker.o"
avr-size -A "$WORK/avr/unpacker.o" | awk '$1 == ".text" {print $2}' > "$WORK/flash.txt"

python3 - "$WORK" "$ROOT" "$BIN/tests/runAvr" "$ROOT/bench/spritepack-results.md" <<'PY'
import glob, os, re, subprocess, sys, zlib
work, root, runavr, out = sys.argv[1:5]

def arrays(path):
    text = open(path, newline="").read()
    found, meta = [], None
    for m in re.finditer(r"// (\w+): [^\r\n]*, (\d+)x(\d+), (\d+) frames?, [^\r\n]*\r\n|const unsigned char (\w+)\[\] PROGMEM = \{(.*?)\};", text, re.S):
        if m.group(1):
            meta = (m.group(1), int(m.group(2)), int(m.group(3)), int(m.group(4)))
            continue
        body = re.sub(r"//[^\n]*", "", m.group(6))
        found.append((m.group(5), meta, bytes(int(x, 0) for x in re.findall(r"0x[0-9a-f]+|\d+", body))))
    return found

def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return len(c.compress(data) + c.flush())

rows, total = [], [0, 0, 0, 0]
pictures = [line.split()[0] for line in open(f"{work}/pictures.txt")]
cycles = []  # (bytes, cycles) of every frame unpacked on the chip
draws = []
for i, picture in enumerate(pictures, 1):
    plain, packed = arrays(f"{work}/headers/plain{i}.h"), arrays(f"{work}/headers/packed{i}.h")
    for (name, meta, p), (_, _, q) in zip(plain, packed):
        frames = meta[3]
        data = p[2:]
        n = len(data) // frames
        whole = deflate(data)
        each = sum(deflate(data[f * n:(f + 1) * n]) for f in range(frames))
        rows.append(f"| {os.path.basename(os.path.dirname(picture))}/{os.path.basename(picture)} | {name} | {meta[1]}x{meta[2]} | {frames} | {len(p)} | {len(q)} | {100 * (len(p) - len(q)) / len(p):.0f}% | {whole} | {each} |")
        for k, v in enumerate((len(p), len(q), whole, each)):
            total[k] += v
    # On the chip: sheets whose frames (with a mask) fit its memory.
    name, meta, p = plain[0]
    frameBytes = meta[1] * ((meta[2] + 7) // 8)
    if frameBytes > 200:
        continue
    mask = any(a[0] == name + "_mask" for a in plain)
    d = f"{work}/avr"
    open(f"{d}/spriteTables.h", "w").write(
        "struct SpriteRef { const char* name; const unsigned char *image, *mask; unsigned char interleaved; unsigned frames; };\n"
        "extern const SpriteRef packedSprites[], plainSprites[];\nextern const unsigned spriteCount;\n#define FRAME_BYTES_MOST 400\n")
    for which in ("packed", "plain"):
        text = open(f"{work}/headers/{which}{i}.h", newline="").read()
        open(f"{d}/{which}.h", "w", newline="").write(text)
        open(f"{d}/{which}Table.cpp", "w").write(
            f'#include "{which}.h"\n#include "spriteTables.h"\nextern const SpriteRef {which}Sprites[] = {{\n'
            f'    {{"{name}", {name}, {name + "_mask" if mask else "nullptr"}, 0, {meta[3]}}},\n}};\n'
            + ("extern const unsigned spriteCount = 1;\n" if which == "plain" else ""))
    subprocess.run(["cp", f"{root}/spritegen/spriteunpack.h", d], check=True)
    subprocess.run(["avr-g++", "-mmcu=atmega32u4", "-Os", "-std=c++17", f"-I{d}", f"{d}/packedTable.cpp", f"{d}/plainTable.cpp",
                    f"{root}/tests/avr/unpackCheck.cpp", "-o", f"{d}/check.elf"], check=True)
    ran = subprocess.run([runavr, f"{d}/check.elf"], capture_output=True, text=True, check=True).stdout
    assert "wrong bytes 0, wrong draws 0" in ran, ran
    unpack = re.search(r": unpack(.*)", ran).group(1)
    for c in re.findall(r"\[(\d+) cycles\]", unpack):
        cycles.append((frameBytes, int(c)))
    m = re.search(r"draw packed \[(\d+) cycles\] plain \[(\d+) cycles\]", ran)
    draws.append((name, meta[1], meta[2], mask, int(m.group(1)), int(m.group(2))))

flash = open(f"{work}/flash.txt").read().strip()
perByte = sum(c for _, c in cycles) / sum(b for b, _ in cycles)
worst = max(c / b for b, c in cycles)
lines = [
    f"{len(pictures)} pictures, {len(rows)} arrays: plain {total[0]} bytes, packed {total[1]} ({100 * total[1] / total[0]:.1f}%); "
    f"raw deflate of each array's frames together {total[2]} (packed / deflate {total[1] / total[2]:.2f}), "
    f"of each frame alone {total[3]} (packed / deflate {total[1] / total[3]:.2f}).",
    "",
    f"On the simulated ATmega32U4 (16 MHz): the unpacker {flash} bytes of flash (avr-gcc -Os); {len(cycles)} frames of "
    f"{len(draws)} sheets unpacked at {perByte:.1f} cycles per output byte on average, {worst:.1f} at worst.",
    "",
    "| sheet | frame, drawn at x 9, y 13 | mask | packed draw cycles | plain draw cycles | packed / plain |",
    "|---|---|---|---|---|---|",
] + [f"| {n} | {w}x{h} | {'separate' if m else 'none'} | {a} | {b} | {a / b:.2f} |" for n, w, h, m, a, b in draws] + [
    "",
    "| picture | array | frame | frames | plain bytes | packed bytes | saved | deflate, frames together | deflate, each frame |",
    "|---|---|---|---|---|---|---|---|---|",
] + rows
open(out, "w").write("\n".join(lines) + "\n")
print("\n".join(lines[:4]))
PY
