// The profile of a game by function, from its ELF's symbols (gameElf.h):
// the cycles each function spent, its own instructions (self) and with the
// functions it called (total), the code that interrupts ran counted apart
// from the code they interrupted; and the flash and RAM each symbol takes,
// largest first, as avr-size and avr-nm count them.
//
// It follows every step the chip takes (SimulatedDevice::onStep): a step's
// cycles go to the function its instruction lies in, and to every function
// on the calls under it. A call (CALL, RCALL, ICALL, EICALL) or an
// interrupt taken opens a frame; the frame ends when the stack pointer
// comes back up to where it was before the return address went on, by
// RET, RETI or anything else that unwinds the stack. A jump to another
// function (a tail call) runs on in its caller's frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gameElf.h"
#include "simulatedDevice.h"

class FunctionProfile {
public:
    explicit FunctionProfile(const GameElf& elf);

    // Follows the device's steps from now on (it then runs an instruction
    // at a time).
    void attachTo(SimulatedDevice& device);
    void stepped(const SimulatedDevice::Stepped& step);

    struct Row {
        std::string name;            // the function, or "(no function)" for code no symbol covers
        std::uint32_t address = 0;
        std::uint64_t self = 0, total = 0, calls = 0;
        bool interrupt = false;      // run in an interrupt
    };
    // The functions that ran, by cycles of their own, largest first; those
    // run in interrupts after the others.
    std::vector<Row> rows() const;
    std::uint64_t cycles() const { return cycles_; }              // all awake cycles followed
    std::uint64_t interruptCycles() const { return interrupts_; }  // those in interrupts, their entry too

    // The profile as hexrun prints it.
    std::string text() const;

private:
    struct Frame {
        std::uint32_t sp;   // the stack pointer before the return address went on
        int function;       // into functions_; -1 while it runs no function's code yet
        bool interrupt;
    };
    struct Totals {
        std::uint64_t self = 0, total = 0, calls = 0;
    };
    const GameElf& elf_;
    std::vector<const GameSymbol*> functions_;  // the ELF's functions, and one for code none covers
    std::vector<int> functionOfWord_;           // the function of each word of the flash
    std::vector<Totals> main_, inInterrupt_;
    std::vector<Frame> frames_;
    std::vector<std::uint64_t> counted_;        // the step a function's total last took (once a step)
    std::uint64_t steps_ = 0, cycles_ = 0, interrupts_ = 0;

    int functionAt(std::uint32_t pc) const;
};

// The flash and RAM each of the ELF's symbols takes, largest first, with
// the type letter avr-nm gives it (T code or data in the flash, D data
// with initial values, B data without; lower case when local).
std::string symbolSizesText(const GameElf& elf);
