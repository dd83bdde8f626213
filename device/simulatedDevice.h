// The device, simulated: its chip (an ATmega32U4 at 16 MHz, simavr's) with
// the program loaded, wired as the device is:
//   display controller on the SPI bus, chip select PD6, data/command PD4,
//   reset PD7; buttons to ground with the chip's pull-ups: up PF7, right PF6,
//   left PF5, down PF4, A PE6, B PB4; the speaker on PC6 and PC7.
// The SPI bus is ours, not simavr's: a byte takes the chip's 8 SPI clocks
// (16 cycles at half the clock), SPIF is set when it has gone out, and a
// byte written while one is going out is lost with WCOL set, as on the chip.
// The USB controller is one with no host plugged in (its registers hold
// what is written, nothing answers), and nothing reads the serial port.
// The program is a stranger's: whatever it does, the simulation stays
// within the chip's memories (simavr is patched where it did not:
// device/simavr/), and a program that does what the chip cannot crashes
// the chip, with a message. A read or write of the data space past the
// end of the RAM is not such a thing: the chip has no memory there, so a
// write goes nowhere and a read gives 0, and the game runs on; they are
// counted for its developer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "displayController.h"

enum class Button { up, right, left, down, a, b };

// A screen the game sent, at the device's time `cycle`; busyCycles is how
// many cycles since the screen before it the chip spent awake.
struct Frame {
    std::uint64_t cycle = 0, busyCycles = 0;
    Screen screen{};
};

class SimulatedDevice {
public:
    static constexpr std::uint64_t clockHz = 16000000;
    static constexpr long flashBytes = 32768;   // the chip's flash
    static constexpr long ramStart = 0x100, ramBytes = 2560;  // its RAM, 0x100 to 0xAFF

    // The chip's core: simavr's decoded through a table (the one the
    // programs run), or simavr's own core and run loop, which it is held
    // to (lockstep()).
    enum class Core { flat, reference };

    // `program` is the flash image from address 0 (at most flashBytes).
    explicit SimulatedDevice(const std::vector<unsigned char>& program, Core core = Core::flat);
    ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    // Runs the chip until its clock reaches `cycle`. False when the program
    // crashed the chip: crash() then says how, where and when.
    bool runUntil(std::uint64_t cycle);
    std::uint64_t cycle() const;
    const std::string& crash() const;

    void setButton(Button button, bool pressed);

    // What the panel shows now.
    Screen screen() const;
    // Called with each screen the game sends: when a whole addressing
    // window has been written, or when the game stops sending for a
    // millisecond after sending something.
    std::function<void(const Frame&)> onFrame;

    // Called when the speaker's level changes: +1 with PC6 high and PC7 low,
    // -1 the other way round, 0 with both the same, at the device's time
    // `cycle`.
    std::function<void(std::uint64_t cycle, int level)> onSpeaker;

    // Names a program address (a byte address) for messages that give
    // one, as " in waitForFrame() at game.c:212", when the game's symbols
    // are known (gameElf.h); unset or "" gives the address alone.
    std::function<std::string(std::uint32_t pc)> placeOf;

    // Cycles the chip spent asleep since it started.
    std::uint64_t sleptCycles() const;
    // Reads and writes of the data space past the end of the RAM so far:
    // how many, and the first one's address, program counter (a byte
    // address), time and kind.
    struct Strays {
        std::uint64_t count = 0;
        unsigned address = 0, pc = 0;
        std::uint64_t cycle = 0;
        bool write = false;
    };
    Strays strays() const;
    // The short loop the chip is running in, awake, with no interrupt taken
    // since `since`, and what it polls there (spinLoop.h); empty `where`
    // when it is asleep or has stopped.
    struct Spin {
        std::uint64_t since = 0;
        std::string where;
        std::uint32_t at = 0;  // the loop's first address
    };
    Spin spin() const;
    // RAM the program has used so far: all but the largest stretch it
    // never wrote (the free space between its variables and its stack).
    long ramUsed() const;

    // Runs `program` on both cores side by side until the device's time
    // reaches `cycles` or the chips stop, with the buttons pressed and let
    // go as `presses` say, and compares the program counter, the cycle
    // count, the state, SREG and the whole data space (registers, I/O,
    // stack pointer, RAM). Stride::instruction compares after every
    // instruction; Stride::run lets the flat core run as far as it does in
    // a game (up to the next timer, press or step of its own) while simavr
    // steps to the same cycle, and compares the watch on the run (the loop
    // it spins in) as well. `divergence` says the first difference; it is
    // empty when the cores ran alike.
    struct Press {
        std::uint64_t cycle;
        Button button;
        bool down;
    };
    struct Lockstep {
        std::uint64_t instructions = 0, cycles = 0;
        std::string divergence;
    };
    enum class Stride { instruction, run };
    static Lockstep lockstep(const std::vector<unsigned char>& program, std::uint64_t cycles,
                             const std::vector<Press>& presses = {}, Stride stride = Stride::instruction);

    // For a debugger (gdbServer.h) and a profiler (functionProfile.h): the
    // chip's state, its memories, breakpoints and watchpoints, a step.
    struct Registers {
        std::uint8_t r[32] = {};
        std::uint8_t sreg = 0;
        std::uint16_t sp = 0;
        std::uint32_t pc = 0;  // a byte address
    };
    Registers registers() const;
    void setRegisters(const Registers& registers);
    // The flash (bytes from 0), the data space (registers, I/O, RAM: 0 to
    // 0xAFF; an I/O register read as it holds, written as the program
    // would write it) and the EEPROM. False for a span that reaches past
    // the memory's end.
    enum class Space { flash, data, eeprom };
    bool readMemory(Space space, std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>& bytes) const;
    bool writeMemory(Space space, std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    // A breakpoint at the flash's byte address `pc`: the run stops before
    // its instruction, at the cycle it would start (on the flat core too).
    // False when `pc` lies past the flash.
    bool setBreakpoint(std::uint32_t pc, bool on);
    // A watchpoint on `length` bytes of the data space from `address`: the
    // run stops after an instruction that reads them (read), changes them
    // (write), or either (access). While one is set the chip runs an
    // instruction at a time.
    enum class Watch { write, read, access };
    bool setWatchpoint(std::uint32_t address, std::uint32_t length, Watch kind, bool on);
    // Why the run stopped for the debugger.
    struct Stop {
        enum Kind { start, breakpoint, watchpoint, asked, step, crashed } kind = start;
        Watch watch = Watch::write;   // for a watchpoint: which, and the address it saw
        std::uint32_t address = 0;
    };
    // What holds a run for a debugger: stopped() is called inside
    // runUntil() when the chip stops (at the start, a breakpoint, a
    // watchpoint, when stopAsked(), polled as it runs, says so, and when
    // the game crashes the chip), and returns when the run is to go on;
    // it may look, change and step the chip meanwhile.
    class Debugger {
    public:
        virtual ~Debugger() = default;
        virtual void stopped(SimulatedDevice& device, const Stop& why) = 0;
        virtual bool stopAsked() = 0;
    };
    void attach(Debugger* debugger);
    // Runs one instruction (and the interrupt taken after it, if any), a
    // breakpoint at the PC passed over. False when the chip crashed.
    bool step();
    bool stoppedForGood() const;  // asleep with interrupts off: nothing runs

    // Each step the chip takes, for a profile: when set, the chip runs an
    // instruction at a time. `pc` is the instruction's, `cycles` its own;
    // `interrupt` says an interrupt was taken after it, at `vector`, in
    // `interruptCycles`; `slept` the cycles it then slept; `sp` is the
    // stack pointer after it all.
    struct Stepped {
        std::uint32_t pc = 0, next = 0, vector = 0;
        std::uint16_t opcode = 0, sp = 0;
        std::uint64_t cycles = 0, interruptCycles = 0, slept = 0;
        bool ran = false, interrupt = false;
    };
    std::function<void(const Stepped&)> onStep;

    struct Chip;

private:
    std::unique_ptr<Chip> chip_;
};

// The seconds of the device's time in `cycles`.
inline double deviceSeconds(std::uint64_t cycles) { return static_cast<double>(cycles) / SimulatedDevice::clockHz; }
