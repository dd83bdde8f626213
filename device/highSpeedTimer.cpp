#include "highSpeedTimer.h"

#include <algorithm>

extern "C" {
#include <simavr/sim_core.h>
#include <simavr/sim_cycle_timers.h>
}

namespace {

// Data-space addresses of the timer's registers.
constexpr avr_io_addr_t TIFR4 = 0x39, PLLFRQ = 0x52, TIMSK4 = 0x72, TCNT4 = 0xBE, TC4H = 0xBF;
constexpr avr_io_addr_t TCCR4A = 0xC0, TCCR4B = 0xC1, TCCR4C = 0xC2, TCCR4D = 0xC3, TCCR4E = 0xC4;
constexpr avr_io_addr_t OCR4A = 0xCF, OCR4B = 0xD0, OCR4C = 0xD1, OCR4D = 0xD2;
constexpr std::uint8_t TOV4 = 2, OCF4B = 5, OCF4A = 6, OCF4D = 7;
constexpr std::uint8_t PWM4A = 1 << 1, PWM4B = 1 << 0, PWM4D = 1 << 0, WGM40 = 1 << 0, PSR4 = 1 << 6;

avr_int_vector_t vectorOf(std::uint8_t number, std::uint8_t bit)
{
    avr_int_vector_t vector{};
    vector.vector = number;
    vector.enable = AVR_IO_REGBIT(TIMSK4, bit);
    vector.raised = AVR_IO_REGBIT(TIFR4, bit);
    return vector;
}

// The clocks from the counter at place `from` until it is next at place
// `phase`, in a period of `period` places.
std::uint32_t clocksTo(std::uint32_t from, std::uint32_t phase, std::uint32_t period)
{
    return 1 + (phase + period - (from + 1) % period) % period;
}

}  // namespace

HighSpeedTimer::HighSpeedTimer(avr_t* avr) : avr_(avr)
{
    overflow_ = vectorOf(41, TOV4);
    compareA_ = vectorOf(38, OCF4A);
    compareB_ = vectorOf(39, OCF4B);
    compareD_ = vectorOf(40, OCF4D);
    for (avr_int_vector_t* vector : vectors()) avr_register_vector(avr, vector);
    for (avr_io_addr_t addr : {TIFR4, PLLFRQ, TIMSK4, TCNT4, TC4H, TCCR4A, TCCR4B, TCCR4C, TCCR4D, TCCR4E, OCR4A, OCR4B, OCR4C, OCR4D}) {
        avr->io[AVR_DATA_TO_IO(addr)].w.c = write;
        avr->io[AVR_DATA_TO_IO(addr)].w.param = this;
    }
    for (avr_io_addr_t addr : {TCNT4, TIFR4}) avr->io[AVR_DATA_TO_IO(addr)].r.param = this;
    avr->io[AVR_DATA_TO_IO(TCNT4)].r.c = read;
    module_.owner = this;
    module_.io.kind = "timer4";
    module_.io.reset = [](avr_io_t* io) { reinterpret_cast<Module*>(io)->owner->reset(); };
    avr_register_io(avr, &module_.io);
    reset();
}

void HighSpeedTimer::reset()
{
    avr_cycle_timer_cancel(avr_, tick, this);
    for (avr_io_addr_t addr : {TIFR4, TIMSK4, TCNT4, TC4H, TCCR4A, TCCR4B, TCCR4C, TCCR4D, TCCR4E, OCR4A, OCR4B, OCR4D})
        avr_->data[addr] = 0;
    avr_->data[OCR4C] = 0xFF;
    avr_->data[PLLFRQ] = 0x04;
    ocr_[0] = ocr_[1] = ocr_[3] = 0;
    ocr_[2] = 0xFF;
    running_ = false;
    avr_->io[AVR_DATA_TO_IO(TIFR4)].r.c = nullptr;
    baseCycle_ = avr_->cycle;
    phase_ = 0;
    clocksDone_ = 0;
}

bool HighSpeedTimer::dualSlope() const
{
    const bool pwm = (avr_->data[TCCR4A] & (PWM4A | PWM4B)) || (avr_->data[TCCR4C] & PWM4D);
    return pwm && (avr_->data[TCCR4D] & WGM40);
}

std::uint32_t HighSpeedTimer::top() const { return ocr_[2]; }

std::uint32_t HighSpeedTimer::period() const
{
    if (dualSlope()) return top() > 0 ? 2 * top() : 1;
    return top() + 1;
}

std::uint32_t HighSpeedTimer::count() const
{
    return dualSlope() && phase_ > top() ? period() - phase_ : phase_;
}

std::array<avr_int_vector_t*, 4> HighSpeedTimer::vectors() { return {&overflow_, &compareA_, &compareB_, &compareD_}; }

void HighSpeedTimer::takeClock()
{
    const unsigned select = avr_->data[TCCR4B] & 0x0F;
    running_ = select != 0;
    if (!running_) return;
    const std::uint64_t prescale = 1ull << (select - 1);
    const unsigned postscale = (avr_->data[PLLFRQ] >> 4) & 3;
    shift_ = -1;
    if (postscale == 0) {  // the CPU clock
        num_ = 1;
        den_ = prescale;
        shift_ = static_cast<int>(select - 1);
    } else {  // the PLL's, 8 MHz times PDIV + 2, over 1, 1.5 or 2
        const std::uint64_t pllMHz = 8ull * ((avr_->data[PLLFRQ] & 0x0F) + 2);
        num_ = 2 * pllMHz;
        den_ = 16ull * (postscale + 1) * prescale;
    }
}

std::uint64_t HighSpeedTimer::clocksAt(std::uint64_t cycle) const
{
    if (!running_) return 0;
    return shift_ >= 0 ? (cycle - baseCycle_) >> shift_ : (cycle - baseCycle_) * num_ / den_;
}

std::uint64_t HighSpeedTimer::cycleOfClock(std::uint64_t clocks) const
{
    if (shift_ >= 0) return baseCycle_ + (clocks << shift_);
    return baseCycle_ + (clocks * den_ + num_ - 1) / num_;
}

void HighSpeedTimer::bringUpToDate()
{
    const std::uint64_t now = clocksAt(avr_->cycle);
    if (now > clocksDone_) {
        const std::uint32_t length = period();
        const std::uint64_t step = now - clocksDone_;
        auto passed = [&](std::uint32_t phase) { return clocksTo(phase_, phase, length) <= step; };
        if (passed(0)) avr_raise_interrupt(avr_, &overflow_);
        avr_int_vector_t* compares[] = {&compareA_, &compareB_, nullptr, &compareD_};
        for (int i : {0, 1, 3}) {
            const std::uint32_t value = ocr_[i];
            if (value > top()) continue;
            if (passed(value) || (dualSlope() && passed(length - value))) avr_raise_interrupt(avr_, compares[i]);
        }
        clocksDone_ = now;
        phase_ = static_cast<std::uint32_t>(
            (phase_ + (step < length ? static_cast<std::uint32_t>(step) : static_cast<std::uint32_t>(step % length))) % length);
    }
}

std::uint64_t HighSpeedTimer::clocksToNext(std::uint8_t enabled) const
{
    const std::uint32_t length = period();
    std::uint64_t next = ~0ull;
    if (enabled & (1 << TOV4)) next = clocksTo(phase_, 0, length);
    const std::uint8_t bits[] = {OCF4A, OCF4B, 0, OCF4D};
    for (int i : {0, 1, 3}) {
        const std::uint32_t value = ocr_[i];
        if (value > top() || !(enabled & (1 << bits[i]))) continue;
        next = std::min<std::uint64_t>(next, clocksTo(phase_, value, length));
        if (dualSlope()) next = std::min<std::uint64_t>(next, clocksTo(phase_, (length - value) % length, length));
    }
    return next;
}

void HighSpeedTimer::schedule()
{
    avr_cycle_timer_cancel(avr_, tick, this);
    if (!running_) return;
    // Only what an enabled interrupt waits for; the other flags are set
    // when the program reads them.
    const std::uint64_t next = clocksToNext(avr_->data[TIMSK4]);
    if (next == ~0ull) return;
    const std::uint64_t at = cycleOfClock(clocksDone_ + next);
    avr_cycle_timer_register(avr_, at > avr_->cycle ? at - avr_->cycle : 1, tick, this);
}

avr_cycle_count_t HighSpeedTimer::tick(avr_t*, avr_cycle_count_t, void* param)
{
    auto* timer = static_cast<HighSpeedTimer*>(param);
    timer->bringUpToDate();
    timer->schedule();
    return 0;
}

std::uint8_t HighSpeedTimer::read(avr_t* avr, avr_io_addr_t addr, void* param)
{
    auto* timer = static_cast<HighSpeedTimer*>(param);
    timer->bringUpToDate();
    if (addr == TIFR4) {
        // The flags stay until the next one is set (or the program writes
        // a register): a loop that polls them is counted up to there.
        const std::uint64_t next = timer->clocksToNext(0xFF);
        avr_flat_read_holds(next == ~0ull ? ~0ull : timer->cycleOfClock(timer->clocksDone_ + next));
        return avr->data[TIFR4];
    }
    const std::uint32_t count = timer->count();
    avr->data[TC4H] = static_cast<std::uint8_t>(count >> 8);  // the high bits, for reading TC4H next
    return static_cast<std::uint8_t>(count);
}

void HighSpeedTimer::write(avr_t* avr, avr_io_addr_t addr, std::uint8_t value, void* param)
{
    auto* timer = static_cast<HighSpeedTimer*>(param);
    timer->bringUpToDate();
    if (addr == TIFR4) {  // a one clears its flag
        for (avr_int_vector_t* vector : timer->vectors())
            if (value & (1 << vector->raised.bit)) avr_clear_interrupt(avr, vector);
        return;
    }
    if (addr == TIMSK4) {  // a flag already up interrupts once enabled
        avr->data[addr] = value;
        for (avr_int_vector_t* vector : timer->vectors())
            if (avr_regbit_get(avr, vector->enable) && avr_regbit_get(avr, vector->raised)) avr_raise_interrupt(avr, vector);
        timer->schedule();
        return;
    }
    if (addr == TC4H) {
        avr->data[addr] = value & 0x07;
        return;
    }
    // Everything else changes the count or its clock: the flags up to now
    // first, then the counter goes on from where it is.
    std::uint32_t count = timer->count();
    const std::uint32_t high = (avr->data[TC4H] & 0x03u) << 8;
    switch (addr) {
    case TCNT4: count = high | value; break;
    case OCR4A: timer->ocr_[0] = high | value; break;
    case OCR4B: timer->ocr_[1] = high | value; break;
    case OCR4C: timer->ocr_[2] = high | value; break;
    case OCR4D: timer->ocr_[3] = high | value; break;
    case TCCR4B: value &= static_cast<std::uint8_t>(~PSR4); break;  // the prescaler's reset clears itself
    default: break;
    }
    if (addr != TCNT4) avr->data[addr] = value;
    timer->takeClock();
    // The flags of a stopped timer stand in TIFR4, read as memory.
    avr->io[AVR_DATA_TO_IO(TIFR4)].r.c = timer->running_ ? read : nullptr;
    timer->baseCycle_ = avr->cycle;
    timer->clocksDone_ = 0;
    // Counting up from the count it had (or was given), within the period.
    timer->phase_ = count < timer->period() ? count : 0;
    timer->schedule();
}
