// A game stuck in a short loop: what it reads there, to tell its developer
// what it waits on. A loop of a few instructions that the chip has run for
// a long time awake, with no interrupt taken, waits on something that is
// not coming: a register bit nothing will set, or a variable nothing will
// change.
#pragma once

#include <cstdint>
#include <string>

// The loop's instructions lie in the flash from `first` to `last` (byte
// addresses, `last` the start of the last instruction); `registers` are the
// chip's 32 registers now (for a load through X, Y or Z). Says where it
// spins and what it polls, as "at 0x0142, polling ADCSRA (0x7A) bit 6".
// Empty when the loop reads no memory (a program that stopped on purpose),
// or polls a button's pins, which the player may yet change.
std::string describeSpinLoop(const std::uint8_t* flash, std::uint32_t flashBytes, std::uint32_t first, std::uint32_t last,
                             const std::uint8_t* registers);

// The data-space address the instruction `op` (then `next`, its second
// word) reads, with `registers` as they are before it runs; -1 when it
// reads none through IN, SBIC, SBIS, LDS, LD or LDD.
long dataReadBy(std::uint16_t op, std::uint16_t next, const std::uint8_t* registers);
