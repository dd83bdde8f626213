// The chip's high-speed timer (timer/counter 4), which simavr's chip does
// not have: its 10-bit counter (TCNT4 through TC4H) clocked by the CPU
// clock or the PLL's (PLLFRQ's PLLTM), divided by 1 to 16384 (TCCR4B's
// CS4), counting up to OCR4C and back to 0 (normal, fast PWM and
// single-slope PWM6 modes) or up and down again (phase and frequency
// correct, dual-slope PWM6: WGM40 with a PWM on), with its flags set when
// the datasheet says (TOV4 at 0, OCF4A, OCF4B and OCF4D at their compare
// values), cleared by writing ones, and their interrupts (TIMSK4).
// Computed when read: only the next place an enabled interrupt waits for is
// scheduled; the counter and the other flags are worked out when the
// program reads them or writes the timer's registers.
// Its output pins and dead time are not modelled, and compare values take
// effect at once, not at the next TOP.
#pragma once

#include <array>
#include <cstdint>

extern "C" {
#include <simavr/sim_avr.h>
#include <simavr/sim_interrupts.h>
#include <simavr/sim_io.h>
}

class HighSpeedTimer {
public:
    // Wires the timer's registers and interrupts into the chip.
    explicit HighSpeedTimer(avr_t* avr);
    HighSpeedTimer(const HighSpeedTimer&) = delete;
    HighSpeedTimer& operator=(const HighSpeedTimer&) = delete;

    // The chip was reset: the timer stopped, its registers as at power-on.
    void reset();

private:
    static void write(avr_t* avr, avr_io_addr_t addr, std::uint8_t value, void* param);
    static std::uint8_t read(avr_t* avr, avr_io_addr_t addr, void* param);
    static avr_cycle_count_t tick(avr_t* avr, avr_cycle_count_t when, void* param);

    // The flags of the places the counter passed up to now set; the next
    // place that sets one waited for.
    void bringUpToDate();
    // The clocks until the next flag of `enabled` (TIFR4's bits) is set;
    // ~0 for never.
    std::uint64_t clocksToNext(std::uint8_t enabled) const;
    void schedule();
    std::uint32_t top() const;
    std::uint32_t period() const;  // timer clocks from 0 back to 0
    bool dualSlope() const;
    std::uint32_t count() const;  // TCNT4 after the clocks accounted for
    std::array<avr_int_vector_t*, 4> vectors();  // overflow, compare A, B, D
    // Timer clocks a CPU cycle, as num_ / den_ (a shift of shift_ from the
    // CPU clock); running_ false when stopped.
    void takeClock();
    std::uint64_t clocksAt(std::uint64_t cycle) const;
    std::uint64_t cycleOfClock(std::uint64_t clocks) const;

    avr_t* avr_;
    // The chip's module list holds this, so that a reset of the chip
    // resets the timer.
    struct Module {
        avr_io_t io;
        HighSpeedTimer* owner;
    } module_{};
    avr_int_vector_t overflow_{}, compareA_{}, compareB_{}, compareD_{};
    bool running_ = false;
    std::uint64_t num_ = 1, den_ = 1;
    int shift_ = 0;
    std::uint64_t baseCycle_ = 0;  // the cycle the clocks are counted from
    std::uint32_t phase_ = 0;      // the counter's place after clocksDone_
    std::uint32_t ocr_[4] = {0, 0, 0xFF, 0};  // OCR4A to OCR4D, 10 bits each
    std::uint64_t clocksDone_ = 0;  // clocks since baseCycle_ accounted for
};
