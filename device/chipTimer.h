// The chip's timer/counters 0 (8 bits), 1 and 3 (16 bits), as the datasheet
// has them: every waveform mode (normal, CTC with TOP in OCRnA or ICRn, fast
// PWM, phase correct and phase and frequency correct PWM with a fixed TOP,
// OCRnA or ICRn), the compare values double-buffered in the PWM modes and
// taken at TOP or BOTTOM, ICRn written where it is TOP, the 16-bit
// registers through the shared TEMP byte, the flags set on the timer clock
// the datasheet gives (a compare flag as the counter leaves the compare
// value, TOVn at MAX, TOP or BOTTOM by the mode, ICFn at TOP where ICRn is
// TOP), a write to TCNTn blocking the compare on the next timer clock, and
// OC3A on the speaker's PC6.
//
// Computed when read, not ticked: nothing is scheduled for a timer nobody
// watches. Its counter and flags are worked out from the time when the
// program reads them or writes one of its registers; a timer event is
// scheduled only for the next place an enabled interrupt's flag is set or
// the speaker's pin changes.
//
// Not modelled: input capture (ICRn holds what is written), the external
// clock inputs (CS 6 and 7 stop the timer), the prescaler's reset (GTCCR),
// and output pins other than OC3A (nothing on the device listens to them).
// The prescaler starts counting when the timer's clock is selected.
// The reserved modes (timer 0's 4 and 6, timers 1 and 3's 13), for which the
// datasheet gives no TOP and no update, count as the normal mode does.
#pragma once

#include <cstdint>

extern "C" {
#include <simavr/sim_avr.h>
#include <simavr/sim_interrupts.h>
#include <simavr/sim_io.h>
}

class ChipTimer {
public:
    enum class Which { timer0, timer1, timer3 };

    // Wires the timer's registers and interrupts into the chip.
    ChipTimer(avr_t* avr, Which which);
    ChipTimer(const ChipTimer&) = delete;
    ChipTimer& operator=(const ChipTimer&) = delete;

    // The chip was reset: the timer stopped, its registers as at power-on.
    void reset();

    // The registers' addresses and the interrupts of one timer; a
    // waveform generation mode.
    struct Layout;
    struct Mode;

private:
    static void write(avr_t* avr, avr_io_addr_t addr, std::uint8_t value, void* param);
    static std::uint8_t readCount(avr_t* avr, avr_io_addr_t addr, void* param);
    static std::uint8_t readFlags(avr_t* avr, avr_io_addr_t addr, void* param);
    static avr_cycle_count_t tick(avr_t* avr, avr_cycle_count_t when, void* param);

    const Mode& mode() const;
    std::uint32_t maximum() const { return wide_ ? 0xFFFF : 0xFF; }
    std::uint32_t period() const;
    bool dual() const;
    // The timer clocks counted by the CPU cycle `cycle`.
    std::uint64_t clocksAt(std::uint64_t cycle) const;
    // The counter's value at the place `place` of the period.
    std::uint32_t countAt(std::uint32_t place) const;
    // The place of the period with the counter at `count`, counting down
    // when `down` (on a dual slope).
    std::uint32_t placeOf(std::uint32_t count, bool down) const;
    bool countingDown() const;
    std::uint32_t count() const;
    // The clocks from the last one accounted for until the counter next
    // leaves place `place`.
    std::uint64_t clocksToLeave(std::uint32_t place) const;

    // The flags of every place the counter left up to now set, the pin
    // driven, and compare values taken where the mode takes them.
    void bringUpToDate();
    void advance(std::uint64_t clocks);
    void leave(std::uint64_t clocks);
    void takeBuffered();
    // The counter at `count` from now on, in the present mode.
    void placeCounter(std::uint32_t count, bool down);
    // The clocks until the next flag of `enabled` (TIFRn's bits) is set,
    // or the speaker's pin changes when `pin`; the most there is for never.
    std::uint64_t clocksToNext(std::uint8_t enabled, bool pin) const;
    void schedule();
    void readsWorkedOut();

    // The speaker's pin, OC3A, by the compare output mode: what a compare
    // match (counting up or down) and BOTTOM do to it (0 clear, 1 set,
    // toggle, or nothing).
    bool pinDriven() const;
    void drivePin(int level);
    int pinOnMatch(bool down) const;
    int pinOnBottom() const;
    void pinAfter(std::uint64_t clocks);
    std::uint32_t buffered(int i) const;
    bool bufferWaiting() const;
    std::uint32_t updatePlace() const;

    avr_t* avr_;
    const Layout& layout_;
    const bool wide_;
    struct Module {
        avr_io_t io;
        ChipTimer* owner;
    } module_{};
    avr_int_vector_t overflow_{}, compare_[3]{}, capture_{};
    avr_irq_t* pin_ = nullptr;
    int pinLevel_ = 0;

    bool running_ = false;
    unsigned shift_ = 0;                // the prescaler: 1 << shift_ CPU cycles a clock
    std::uint64_t origin_ = 0;          // the cycle the prescaler started counting
    std::uint64_t doneClock_ = 0;       // clocks accounted for
    std::uint32_t place_ = 0;           // where the counter is in its period after them
    bool leadIn_ = false;               // above TOP: counting up to MAX first (place_ is the count)
    bool blockCompare_ = false;         // TCNTn written: no compare on the next clock
    std::uint32_t top_ = 0;             // TOP as the counter uses it now
    std::uint32_t active_[3] = {0, 0, 0};  // OCRnx as the compare uses them
    std::uint32_t icr_ = 0;
    std::uint8_t temp_ = 0;             // the high byte of a 16-bit access
};
