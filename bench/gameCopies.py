"""Writes COUNT games into OUT from the programs given, as many copies of
each as make COUNT, each copy in a folder of its own ("NAME NN") and made
distinct by one byte at 0x6FFF, past every program, where nothing reads it:
the same behaviour, other bytes, so that cardmake takes every one.

    python3 bench/gameCopies.py OUT COUNT PROGRAM.hex...
"""
import os
import sys

out, count, sources = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
for source in sources:
    name = os.path.splitext(os.path.basename(source))[0]
    lines = open(source).read().split('\n')
    end = [line for line in lines if line.startswith(':00000001FF')]
    body = [line for line in lines if line and not line.startswith(':00000001FF')]
    for copy in range(count // len(sources)):
        record = bytes([1, 0x6F, 0xFF, 0, copy])
        extra = ':' + (record + bytes([-sum(record) & 0xFF])).hex().upper()
        folder = os.path.join(out, f'{name} {copy + 1:02d}')
        os.makedirs(folder)
        with open(os.path.join(folder, name + '.hex'), 'w') as hex:
            hex.write('\n'.join(body + [extra] + end) + '\n')
