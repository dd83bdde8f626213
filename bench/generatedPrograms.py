"""Writes programs made of random instructions, as Intel HEX, for the chip's
speed bench: each sets its registers, then loops for ever over a body of
random instructions of the kinds compiled code is made of (arithmetic and
logic on registers and constants, moves, multiplies, loads and stores of
RAM through Y with a displacement, reads of the flash through Z, skips and
short branches forward), with timer 0 running and its overflow interrupt
counting in RAM. The same seed gives the same programs.

    python3 bench/generatedPrograms.py OUT_DIR COUNT [SEED]
"""
import os
import random
import sys

BODY = 400  # instructions in a program's loop


def ldi(d, k):
    return 0xE000 | ((k & 0xF0) << 4) | ((d - 16) << 4) | (k & 0x0F)


def two(op, d, r):
    return op | ((r & 0x10) << 5) | (d << 4) | (r & 0x0F)


def program(rng):
    # Registers r0..r25 are the program's to change; Y (r28:r29) points at
    # RAM and Z (r30:r31) into the flash; r26, r27 are left alone.
    free = list(range(0, 26))
    high = [r for r in free if r >= 16]
    words = [0xC000 | 0x3F]  # rjmp past the vectors to word 0x40
    words += [0x0000] * (0x2E - len(words))
    # Timer 0's overflow (word 0x2E): lds r26,0x0200; inc r26; sts 0x0200,r26; reti
    words += [0x91A0, 0x0200, 0x95A3, 0x93A0, 0x0200, 0x9518]
    words += [0x0000] * (0x40 - len(words))  # main at word 0x40
    words += [ldi(28, 0x00), ldi(29, 0x02), ldi(30, 0x00), ldi(31, 0x01)]
    for r in high:
        words.append(ldi(r, rng.randrange(256)))
    words += [ldi(16, 3), 0xBD05, ldi(16, 1), 0x9300, 0x006E, 0x9478]  # TCCR0B=clk/64, TIMSK0=TOIE0, sei
    start = len(words)
    body = []
    while len(body) < BODY:
        kind = rng.randrange(10)
        d, r = rng.choice(free), rng.choice(free)
        if kind < 4:  # add adc sub sbc and or eor mov cp cpc
            op = rng.choice([0x0C00, 0x1C00, 0x1800, 0x0800, 0x2000, 0x2800, 0x2400, 0x2C00, 0x1400, 0x0400])
            body.append(two(op, d, r))
        elif kind < 6:  # subi sbci andi ori cpi
            op = rng.choice([0x5000, 0x4000, 0x7000, 0x6000, 0x3000])
            k = rng.randrange(256)
            body.append(op | ((k & 0xF0) << 4) | ((rng.choice(high) - 16) << 4) | (k & 0x0F))
        elif kind == 6:  # inc dec com neg lsr ror asr swap
            body.append(rng.choice([0x9403, 0x940A, 0x9400, 0x9401, 0x9406, 0x9407, 0x9405, 0x9402]) | (d << 4))
        elif kind == 7:  # ldd / std through Y, within 64 bytes of 0x0200
            q = rng.randrange(1, 64)
            store = rng.randrange(2)
            body.append(0x8008 | (store << 9) | ((q & 0x20) << 8) | ((q & 0x18) << 7) | (q & 7) | (d << 4))
        elif kind == 8:  # lpm rd, Z (the flash's first page and on) or mul
            body.append(0x9004 | (d << 4) if rng.randrange(2) else two(0x9C00, d, r))
        else:  # a skip or a short branch forward over the next instruction
            body.append(rng.choice([0xFE00 | (d << 4) | rng.randrange(8),  # sbrs
                                    0xFC00 | (d << 4) | rng.randrange(8),  # sbrc
                                    0xF008 | rng.randrange(8),             # brbs s, .+2
                                    0xF408 | rng.randrange(8)]))           # brbc s, .+2
            body.append(two(0x0C00, d, r))
    words += body
    words.append(0xC000 | ((start - len(words) - 1) & 0xFFF))  # rjmp back to the body
    return words


def intel_hex(words):
    data = b''.join(bytes([w & 0xFF, w >> 8]) for w in words)
    lines = []
    for at in range(0, len(data), 16):
        chunk = data[at:at + 16]
        record = bytes([len(chunk), at >> 8, at & 0xFF, 0]) + chunk
        lines.append(':' + (record + bytes([-sum(record) & 0xFF])).hex().upper())
    lines.append(':00000001FF')
    return '\n'.join(lines) + '\n'


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 20261218)
    os.makedirs(out, exist_ok=True)
    for n in range(count):
        with open(os.path.join(out, f'generated{n + 1:02d}.hex'), 'w') as f:
            f.write(intel_hex(program(rng)))


if __name__ == '__main__':
    main()
