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
    "$BIN/spritegen/spritegen" --compress=fast --frames "${w}x${h}" "$picture" -o "$WORK/headers/fast$i.h" >/dev/null
done < "$WORK/pictures.txt"

# The unpacker alone, as a game links it.
printf '#include "spriteunpack.h"\nvoid unpack(const unsigned char *s, unsigned f, unsigned char *o) { spriteUnpack(s, f, o); }\n' \
    > "$WORK/avr/unpacker.c"
avr-gcc -mmcu=atmega32u4 -Os -I"$ROOT/spritegen" -c "$WORK/avr/unpacker.c" -o "$WORK/avr/unpacker.o"
avr-size -A "$WORK/avr/unpacker.o" | awk '$1 == ".text" {print $2}' > "$WORK/flash.txt"

python3 - "$WORK" "$ROOT" "$BIN/tests/runAvr" "$ROOT/bench/spritepack-results.md" "$BIN/spritegen/spritegen" <<'PY'
import os, re, subprocess, sys, zlib
work, root, runavr, out, spritegen = sys.argv[1:6]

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

def onChip(plainHeader, packedHeader, name, frames, mask, interleaved):
    """Runs tests/avr/unpackCheck.cpp on one sprite: the cycles of unpacking each
    of its arrays' frames, and of drawing each frame packed and plain."""
    d = f"{work}/avr"
    open(f"{d}/spriteTables.h", "w").write(
        "struct SpriteRef { const char* name; const unsigned char *image, *mask; unsigned char interleaved; unsigned frames; };\n"
        "extern const SpriteRef packedSprites[], plainSprites[];\nextern const unsigned spriteCount;\n#define FRAME_BYTES_MOST 400\n")
    for which, header in (("packed", packedHeader), ("plain", plainHeader)):
        open(f"{d}/{which}.h", "w", newline="").write(open(header, newline="").read())
        open(f"{d}/{which}Table.cpp", "w").write(
            f'#include "{which}.h"\n#include "spriteTables.h"\nextern const SpriteRef {which}Sprites[] = {{\n'
            f'    {{"{name}", {name}, {name + "_mask" if mask else "nullptr"}, {int(interleaved)}, {frames}}},\n}};\n'
            + ("extern const unsigned spriteCount = 1;\n" if which == "plain" else ""))
    subprocess.run(["cp", f"{root}/spritegen/spriteunpack.h", d], check=True)
    subprocess.run(["avr-g++", "-mmcu=atmega32u4", "-Os", "-std=c++17", f"-I{d}", f"{d}/packedTable.cpp", f"{d}/plainTable.cpp",
                    f"{root}/tests/avr/unpackCheck.cpp", "-o", f"{d}/check.elf"], check=True)
    ran = subprocess.run([runavr, f"{d}/check.elf"], capture_output=True, text=True, check=True).stdout
    assert "wrong bytes 0, wrong draws 0" in ran, ran
    unpack = [int(c) for c in re.findall(r"\[(\d+) cycles\]", re.search(r": unpack(.*)", ran).group(1))]
    draws = [int(c) for c in re.findall(r"\[(\d+) cycles\]", re.search(r": draws[^\n]*", ran).group(0))]
    return unpack, list(zip(draws[0::2], draws[1::2]))

def measure(mode):
    """Sizes of every array, cycles on the chip, for --compress=MODE's headers."""
    rows, total, cycles, draws = [], [0, 0, 0, 0], [], []
    for i, (picture, w, h) in enumerate(pictures, 1):
        plain, packed = arrays(f"{work}/headers/plain{i}.h"), arrays(f"{work}/headers/{mode}{i}.h")
        for (name, meta, p), (_, _, q) in zip(plain, packed):
            frames = meta[3]
            data = p[2:]
            n = len(data) // frames
            whole = deflate(data)
            each = sum(deflate(data[f * n:(f + 1) * n]) for f in range(frames))
            rows.append(f"| {os.path.basename(os.path.dirname(picture))}/{os.path.basename(picture)} | {name} | {meta[1]}x{meta[2]} | {frames} | {len(p)} | {len(q)} | {100 * (len(p) - len(q)) / len(p):.0f}% | {whole} | {each} |")
            for k, v in enumerate((len(p), len(q), whole, each)):
                total[k] += v
        # On the chip: the sheets whose frames and masks fit its memory.
        name, meta, p = plain[0]
        frameBytes = meta[1] * ((meta[2] + 7) // 8)
        if frameBytes > 200:
            continue
        mask = any(a[0] == name + "_mask" for a in plain)
        unpack, drawn = onChip(f"{work}/headers/plain{i}.h", f"{work}/headers/{mode}{i}.h", name, meta[3], mask, False)
        cycles += [(frameBytes, c) for c in unpack]
        draws.append((name, meta[1], meta[2], "separate" if mask else "none", drawn))
        # The sheets of 16 x 16 frames in the other mask forms too.
        if meta[1] == 16 and meta[2] == 16:
            for form in ("interleaved", "none"):
                for which, extra in (("plain", []), (mode, [f"--compress={'smallest' if mode == 'packed' else 'fast'}"])):
                    subprocess.run([spritegen, *extra, "--mask", form, "--frames", f"{w}x{h}", picture, "-o",
                                    f"{work}/headers/{which}{i}{form}.h"], check=True, capture_output=True)
                unpack, drawn = onChip(f"{work}/headers/plain{i}{form}.h", f"{work}/headers/{mode}{i}{form}.h", name,
                                       meta[3], False, form == "interleaved")
                draws.append((name, meta[1], meta[2], form, drawn))
    return rows, total, cycles, draws

pictures = [line.split() for line in open(f"{work}/pictures.txt")]
results = {mode: measure(mode) for mode in ("packed", "fast")}
flash = open(f"{work}/flash.txt").read().strip()
mean = lambda xs: sum(xs) / len(xs)
lines = [f"The unpacker: {flash} bytes of flash (avr-gcc -Os for the ATmega32U4). {len(pictures)} pictures.", ""]
lines += ["| --compress= | arrays | plain bytes | packed bytes | of plain | / deflate, frames together | / deflate, each frame | "
          "frames unpacked on the chip | cycles per output byte | slowest frame, per byte |",
          "|---|---|---|---|---|---|---|---|---|---|"]
for mode, label in (("packed", "smallest"), ("fast", "fast")):
    rows, total, cycles, draws = results[mode]
    lines.append(f"| {label} | {len(rows)} | {total[0]} | {total[1]} | {100 * total[1] / total[0]:.1f}% | {total[1] / total[2]:.2f} | "
                 f"{total[1] / total[3]:.2f} | {len(cycles)} | {sum(c for _, c in cycles) / sum(b for b, _ in cycles):.1f} | "
                 f"{max(c / b for b, c in cycles):.1f} |")
rows, total, _, _ = results["packed"]
lines += ["", f"Raw deflate (zlib level 9, no header) of each array's frames together: {total[2]} bytes; of each frame alone: {total[3]}.", ""]
for mode, label in (("packed", "smallest"), ("fast", "fast")):
    draws = results[mode][3]
    lines += [f"Drawing each frame at x 9, y 13 (an odd row: every byte lands on two pages), --compress={label} against plain:", "",
              "| sheet | frame | mask | frames | plain draw cycles, mean | packed draw cycles, mean | packed / plain, mean | worst |",
              "|---|---|---|---|---|---|---|---|"]
    lines += [f"| {n} | {w}x{h} | {m} | {len(d)} | {mean([b for _, b in d]):.0f} | {mean([a for a, _ in d]):.0f} | "
              f"{mean([a / b for a, b in d]):.2f} | {max(a / b for a, b in d):.2f} |" for n, w, h, m, d in draws]
    lines.append("")
lines += ["Per array, --compress (smallest):", "",
          "| picture | array | frame | frames | plain bytes | packed bytes | saved | deflate, frames together | deflate, each frame |",
          "|---|---|---|---|---|---|---|---|---|"] + rows
open(out, "w").write("\n".join(lines) + "\n")
print("\n".join(lines[:7]))
PY
