#!/usr/bin/env bash
# Builds comet.hex from comet.c (Debian: gcc-avr, avr-libc).
set -euo pipefail
cd "$(dirname "$0")"
avr-gcc -mmcu=atmega32u4 -DF_CPU=16000000UL -Os -std=gnu11 -Wall -o comet.elf comet.c
avr-objcopy -O ihex comet.elf comet.hex
rm comet.elf
