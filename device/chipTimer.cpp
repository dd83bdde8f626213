/*
 * Models AVR timers for simavr without stepping them clock by clock. The state is a place in the
 * counting period, true as of a number of timer clocks since an origin cycle; bringUpToDate
 * carries it forward in one go, raising the flags and driving the pin for what was passed. That
 * happens when the program reads the counter or flags, when it writes a register, and when a
 * simavr cycle timer fires at the next event that matters. A register write catches up under the
 * old settings first, then changes them, places the counter anew and schedules the next event.
 * Anything that uses the place, TOP or the active compare values relies on that order.
 */
#include "chipTimer.h"

#include <algorithm>
#include <limits>

extern "C" {
#include <simavr/avr_ioport.h>
#include <simavr/sim_core.h>
#include <simavr/sim_cycle_timers.h>
#include <simavr/sim_irq.h>
}

// Data-space addresses; a 16-bit register's low byte (its high byte is the
// next). 0 where the timer has no such register.
struct ChipTimer::Layout {
    const char* kind;
    bool wide;
    avr_io_addr_t tifr, timsk, controlA, controlB, controlC, count, capture, compare[3];
    std::uint8_t overflowVector, compareVector[3], captureVector;
    char pinPort;  // OCnA's port where the device listens to it, else 0
    int pinBit;
};

namespace {

// The constructor picks a row by the number of its Which, so the rows must keep that order. A 0
// address marks a register the timer lacks, and the loops over registers skip it.
const ChipTimer::Layout layouts[] = {
    {"timer0", false, 0x35, 0x6E, 0x44, 0x45, 0, 0x46, 0, {0x47, 0x48, 0}, 23, {21, 22, 0}, 0, 0, 0},
    {"timer1", true, 0x36, 0x6F, 0x80, 0x81, 0x82, 0x84, 0x86, {0x88, 0x8A, 0x8C}, 20, {17, 18, 19}, 16, 0, 0},
    {"timer3", true, 0x38, 0x71, 0x90, 0x91, 0x92, 0x94, 0x96, {0x98, 0x9A, 0x9C}, 35, {32, 33, 34}, 31, 'C', 6},
};

// The flags' bits in TIFRn (and their enables' in TIMSKn).
constexpr std::uint8_t TOV = 0, ICF = 5;
// Compare channels 0, 1 and 2 have bits 1, 2 and 3, between the overflow flag at 0 and the capture
// flag at 5.
constexpr std::uint8_t compareBit(int i) { return static_cast<std::uint8_t>(1 + i); }

// The clock select: CPU cycles a timer clock, as a shift; 6 and 7 (the Tn
// pin) count nothing here.
constexpr int prescalerShift[8] = {-1, 0, 3, 6, 8, 10, -1, -1};

enum class TopFrom { fixed, compareA, capture };
// With one slope the counter goes from TOP straight to 0, so atBottom there means the clock that
// leaves TOP; see updatePlace.
enum class Update { immediate, atTop, atBottom };
// With atMax the flag comes only when the counter passes its largest value, so a lower TOP sets
// none while the counter stays within it.
enum class Overflow { atMax, atTop, atBottom };

// Actions on the pin share an int with the levels 0 and 1, so these two must be other numbers.
constexpr int toggle = 2, nothing = -1;

}  // namespace

// A waveform generation mode: one slope (0 to TOP, then 0) or two (0 to TOP
// and back), where TOP comes from, when OCRnx takes its buffer, where TOVn
// is set, whether it is a PWM mode (for the compare output), and whether
// COMnA = 1 toggles OCnA in it.
struct ChipTimer::Mode {
    bool dual;
    TopFrom top;
    std::uint16_t fixedTop;
    Update update;
    Overflow overflow;
    bool pwm, toggles;
};

namespace {

using Mode = ChipTimer::Mode;
constexpr Mode normal16{false, TopFrom::fixed, 0xFFFF, Update::immediate, Overflow::atMax, false, false};
// Indexed by the four mode bits that mode() gathers. Row 4, for one, counts up to compare A and
// starts again; row 15 does the same as PWM, with buffered compare values.
const Mode modes16[16] = {
    normal16,
    {true, TopFrom::fixed, 0x00FF, Update::atTop, Overflow::atBottom, true, false},
    {true, TopFrom::fixed, 0x01FF, Update::atTop, Overflow::atBottom, true, false},
    {true, TopFrom::fixed, 0x03FF, Update::atTop, Overflow::atBottom, true, false},
    {false, TopFrom::compareA, 0, Update::immediate, Overflow::atMax, false, false},
    {false, TopFrom::fixed, 0x00FF, Update::atBottom, Overflow::atTop, true, false},
    {false, TopFrom::fixed, 0x01FF, Update::atBottom, Overflow::atTop, true, false},
    {false, TopFrom::fixed, 0x03FF, Update::atBottom, Overflow::atTop, true, false},
    {true, TopFrom::capture, 0, Update::atBottom, Overflow::atBottom, true, false},
    {true, TopFrom::compareA, 0, Update::atBottom, Overflow::atBottom, true, true},
    {true, TopFrom::capture, 0, Update::atTop, Overflow::atBottom, true, false},
    {true, TopFrom::compareA, 0, Update::atTop, Overflow::atBottom, true, true},
    {false, TopFrom::capture, 0, Update::immediate, Overflow::atMax, false, false},
    normal16,  // reserved
    {false, TopFrom::capture, 0, Update::atBottom, Overflow::atTop, true, false},
    {false, TopFrom::compareA, 0, Update::atBottom, Overflow::atTop, true, true},
};
constexpr Mode normal8{false, TopFrom::fixed, 0xFF, Update::immediate, Overflow::atMax, false, false};
const Mode modes8[8] = {
    normal8,
    {true, TopFrom::fixed, 0xFF, Update::atTop, Overflow::atBottom, true, false},
    {false, TopFrom::compareA, 0, Update::immediate, Overflow::atMax, false, false},
    {false, TopFrom::fixed, 0xFF, Update::atBottom, Overflow::atMax, true, false},
    normal8,  // reserved
    {true, TopFrom::compareA, 0, Update::atTop, Overflow::atBottom, true, true},
    normal8,  // reserved
    {false, TopFrom::compareA, 0, Update::atBottom, Overflow::atTop, true, true},
};

// One bit number serves for both registers, as a flag and its enable sit at the same position in
// TIFRn and TIMSKn. The rest of the vector is zero.
avr_int_vector_t vectorOf(avr_io_addr_t timsk, avr_io_addr_t tifr, std::uint8_t number, std::uint8_t bit)
{
    avr_int_vector_t vector{};
    vector.vector = number;
    vector.enable = AVR_IO_REGBIT(timsk, bit);
    vector.raised = AVR_IO_REGBIT(tifr, bit);
    return vector;
}

}  // namespace

// Hands simavr the addresses of this object's vectors and module and `this` for the callbacks, so
// the timer must stay where it is for as long as the avr_t uses them. reset() comes last, as it
// needs the layout and hooks.
ChipTimer::ChipTimer(avr_t* avr, Which which)
    : avr_(avr), layout_(layouts[static_cast<int>(which)]), wide_(layout_.wide)
{
    const Layout& l = layout_;
    overflow_ = vectorOf(l.timsk, l.tifr, l.overflowVector, TOV);
    avr_register_vector(avr, &overflow_);
    for (int i = 0; i < 3; ++i) {
        if (!l.compare[i]) continue;
        compare_[i] = vectorOf(l.timsk, l.tifr, l.compareVector[i], compareBit(i));
        avr_register_vector(avr, &compare_[i]);
    }
    if (l.capture) {
        capture_ = vectorOf(l.timsk, l.tifr, l.captureVector, ICF);
        avr_register_vector(avr, &capture_);
    }
    auto wire = [&](avr_io_addr_t addr) {
        avr->io[AVR_DATA_TO_IO(addr)].w.c = write;
        avr->io[AVR_DATA_TO_IO(addr)].w.param = this;
    };
    for (avr_io_addr_t addr : {l.tifr, l.timsk, l.controlA, l.controlB, l.controlC, l.count, l.capture, l.compare[0],
                               l.compare[1], l.compare[2]}) {
        if (!addr) continue;
        wire(addr);
        // Only the counter, capture and compare registers have a high byte. Hooking the address
        // after one of the others would take a neighbour's register, such as 0x37 after timer1's
        // flags at 0x36.
        if (wide_ && addr != l.tifr && addr != l.timsk && addr != l.controlA && addr != l.controlB && addr != l.controlC)
            wire(static_cast<avr_io_addr_t>(addr + 1));
    }
    if (l.pinPort) pin_ = avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ(l.pinPort), l.pinBit);
    module_.owner = this;
    module_.io.kind = l.kind;
    // simavr passes back the avr_io_t it was given; the cast to Module holds only while `io` is
    // that struct's first member.
    module_.io.reset = [](avr_io_t* io) { reinterpret_cast<Module*>(io)->owner->reset(); };
    avr_register_io(avr, &module_.io);
    reset();
}

// A running timer's counter and flags are worked out when read; a stopped
// one's stand in its registers, read as memory (a loop that polls them is
// then one the core can count the rounds of).
void ChipTimer::readsWorkedOut()
{
    const Layout& l = layout_;
    // The hooks follow running_, so this must be called after any change to it. Only the low byte
    // of the counter is hooked: readCount puts the high byte in memory.
    avr_->io[AVR_DATA_TO_IO(l.count)].r.c = running_ ? readCount : nullptr;
    avr_->io[AVR_DATA_TO_IO(l.count)].r.param = this;
    avr_->io[AVR_DATA_TO_IO(l.tifr)].r.c = running_ ? readFlags : nullptr;
    avr_->io[AVR_DATA_TO_IO(l.tifr)].r.param = this;
    if (!running_) {
        const std::uint32_t now = count();
        avr_->data[l.count] = static_cast<std::uint8_t>(now);
        if (wide_) avr_->data[l.count + 1] = static_cast<std::uint8_t>(now >> 8);
    }
}

void ChipTimer::reset()
{
    avr_cycle_timer_cancel(avr_, tick, this);
    const Layout& l = layout_;
    for (avr_io_addr_t addr : {l.tifr, l.timsk, l.controlA, l.controlB, l.controlC, l.count, l.capture, l.compare[0],
                               l.compare[1], l.compare[2]}) {
        if (!addr) continue;
        avr_->data[addr] = 0;
        // In the wide layouts the two-byte registers lie from the counter's address upwards, and
        // the flag, mask and control registers below it, so this test picks out those with a high
        // byte.
        if (wide_ && addr >= l.count) avr_->data[addr + 1] = 0;
    }
    running_ = false;
    shift_ = 0;
    origin_ = avr_->cycle;
    doneClock_ = 0;
    place_ = 0;
    leadIn_ = blockCompare_ = false;
    active_[0] = active_[1] = active_[2] = 0;
    icr_ = 0;
    temp_ = 0;
    // The registers are zero by now, so mode() gives row 0, whose TOP is fixed. Asked before the
    // loop above, it would give the old mode.
    top_ = mode().fixedTop;
    readsWorkedOut();
}

// Two bits come from control A and the rest from control B, moved down by one. On a wide timer A =
// 0x03 and B = 0x18 give 3 | 0x0C = 15. The reference points into a static table, so write() can
// compare modes by address.
const ChipTimer::Mode& ChipTimer::mode() const
{
    const std::uint8_t a = avr_->data[layout_.controlA], b = avr_->data[layout_.controlB];
    if (wide_) return modes16[(a & 3) | ((b >> 1) & 0x0C)];
    return modes8[(a & 3) | ((b >> 1) & 4)];
}

bool ChipTimer::dual() const { return mode().dual; }

// With TOP 255 two slopes take 510 clocks, since 0 and TOP are each passed once, and one slope
// takes 256. A TOP of 0 on two slopes gives 1, as the period is used as a divisor.
std::uint32_t ChipTimer::period() const
{
    if (dual()) return top_ > 0 ? 2 * top_ : 1;
    return top_ + 1;
}

// Whole timer clocks since origin_, which must not lie after `cycle`. From origin 1000 with shift
// 6, cycle 1200 gives 200 >> 6 = 3.
std::uint64_t ChipTimer::clocksAt(std::uint64_t cycle) const { return (cycle - origin_) >> shift_; }

// Places run on past TOP on the way down: with TOP 255, place 300 is count 210.
std::uint32_t ChipTimer::countAt(std::uint32_t place) const { return place > top_ ? 2 * top_ - place : place; }

// The inverse of countAt: count 210 on the way down with TOP 255 is place 300. At 0 and at TOP the
// direction makes no difference, as each has one place only.
std::uint32_t ChipTimer::placeOf(std::uint32_t count, bool down) const
{
    return dual() && down && count > 0 && count < top_ ? 2 * top_ - count : count;
}

// Standing on TOP counts as going down, since the next clock leads downwards.
bool ChipTimer::countingDown() const { return !leadIn_ && dual() && place_ >= top_ && top_ > 0; }

std::uint32_t ChipTimer::count() const { return leadIn_ ? place_ : countAt(place_); }

// Events fall on the clock that leaves a place, so the place the counter stands on is 1 clock
// away, not 0. With a period of 256, from place 250 to leave place 5 takes 1 + (5 + 256 - 250) %
// 256 = 12 clocks.
std::uint64_t ChipTimer::clocksToLeave(std::uint32_t place) const
{
    const std::uint32_t length = period();
    return 1 + (place + length - place_) % length;
}

// The value in the register itself, which may be ahead of active_. A channel the timer lacks gives
// 0, the same as its active_, so it never looks like a waiting buffer.
std::uint32_t ChipTimer::buffered(int i) const
{
    const avr_io_addr_t addr = layout_.compare[i];
    if (!addr) return 0;
    return avr_->data[addr] | (wide_ ? avr_->data[addr + 1] << 8 : 0);
}

bool ChipTimer::bufferWaiting() const
{
    if (mode().update == Update::immediate) return false;
    for (int i = 0; i < 3; ++i)
        if (buffered(i) != active_[i]) return true;
    return false;
}

// The place whose leaving brings the update. For BOTTOM on two slopes that is the last place of
// the period, from which the next clock reaches 0.
std::uint32_t ChipTimer::updatePlace() const
{
    return mode().update == Update::atBottom && dual() ? period() - 1 : top_;
}

// With COMnA = 1 a PWM mode drives the pin only where its row says that it toggles; 0 leaves the
// pin alone.
bool ChipTimer::pinDriven() const
{
    if (pin_ == nullptr) return false;
    const int com = avr_->data[layout_.controlA] >> 6;
    const Mode& m = mode();
    return com != 0 && (!m.pwm || com != 1 || m.toggles);
}

// COMnA = 2 clears the pin on a match and 3 sets it; on the way down of a two-slope PWM mode they
// swap. Callers check pinDriven first, so 0 does not get here.
int ChipTimer::pinOnMatch(bool down) const
{
    const int com = avr_->data[layout_.controlA] >> 6;
    if (com == 1) return toggle;
    if (!mode().pwm) return com == 2 ? 0 : 1;
    if (dual() && down) return com == 2 ? 1 : 0;
    return com == 2 ? 0 : 1;
}

// One-slope PWM undoes the match at the start of each period: with COMnA = 2 the pin goes high at
// BOTTOM and low at the match.
int ChipTimer::pinOnBottom() const
{
    const int com = avr_->data[layout_.controlA] >> 6;
    const Mode& m = mode();
    if (!m.pwm || m.dual || com == 1) return nothing;
    return com == 2 ? 1 : 0;
}

void ChipTimer::drivePin(int level)
{
    if (level == pinLevel_) return;
    pinLevel_ = level;
    avr_raise_irq(pin_, static_cast<std::uint32_t>(level));
}

// The pin after the next `clocks` clocks in this stretch of the period: the
// last of the places that act on it decides, or the number of toggles.
void ChipTimer::pinAfter(std::uint64_t clocks)
{
    const std::uint32_t length = period();
    const std::uint32_t value = active_[0];
    if (value > top_) return;
    struct Act {
        std::uint32_t place;
        int does;
    } acts[3];
    int count = 0;
    const bool both = dual() && value > 0 && value < top_;
    // On two slopes the match at TOP is the turn, counted as on the way down.
    acts[count++] = {value, pinOnMatch(dual() && value == top_ && top_ > 0)};
    if (both) acts[count++] = {2 * top_ - value, pinOnMatch(true)};
    if (pinOnBottom() != nothing) acts[count++] = {top_, pinOnBottom()};
    std::uint64_t latest = 0, toggles = 0;
    int level = nothing;
    for (int i = 0; i < count; ++i) {
        std::uint64_t first = clocksToLeave(acts[i].place);
        // A match held back by a counter write is put off by a whole period. Only the matches,
        // which stand first in acts, are held back, not the action at BOTTOM.
        if (blockCompare_ && first == 1 && i < (both ? 2 : 1)) first += length;
        if (first > clocks) continue;
        // How often the act falls in the span: first at 10, period 256 and 600 clocks give 1 + 590
        // / 256 = 3 times, the last at clock 522.
        const std::uint64_t times = 1 + (clocks - first) / length;
        if (acts[i].does == toggle) {
            toggles += times;
            continue;
        }
        const std::uint64_t last = first + (times - 1) * length;
        if (last >= latest) {  // BOTTOM after a match on the same clock
            latest = last;
            level = acts[i].does;
        }
    }
    if (level != nothing) drivePin(level);
    // Only an odd number of toggles changes the pin. Toggles and set levels don't mix in one call,
    // as COMnA = 1 makes each match a toggle and gives nothing at BOTTOM.
    if (toggles & 1) drivePin(!pinLevel_);
}

// The flags of the places left in the next `clocks` clocks, none of which
// passes a place where the compare values are taken.
void ChipTimer::leave(std::uint64_t clocks)
{
    const std::uint32_t length = period();
    auto left = [&](std::uint32_t place, bool compare) {
        std::uint64_t first = clocksToLeave(place);
        if (compare && blockCompare_ && first == 1) first += length;
        return first <= clocks;
    };
    const Mode& m = mode();
    // A flag is raised at most once here, however many periods the clocks span. In atMax modes
    // leaving TOP counts only when TOP is the largest value.
    if (m.overflow == Overflow::atBottom ? left(length - 1, false)
                                         : (m.overflow == Overflow::atTop || top_ == maximum()) && left(top_, false))
        avr_raise_interrupt(avr_, &overflow_);
    for (int i = 0; i < 3; ++i) {
        if (!layout_.compare[i]) continue;
        const std::uint32_t value = active_[i];
        // The counter doesn't reach a value above TOP within the period, so there is no match.
        if (value > top_) continue;
        // A value strictly between 0 and TOP is met twice in a two-slope period, once each way; 0
        // and TOP are met once.
        if (left(value, true) || (m.dual && value > 0 && value < top_ && left(2 * top_ - value, true)))
            avr_raise_interrupt(avr_, &compare_[i]);
    }
    if (m.top == TopFrom::capture && left(top_, false)) avr_raise_interrupt(avr_, &capture_);
    if (pinDriven()) pinAfter(clocks);
}

// Cuts the clocks into stretches in which the compare values and TOP stay the same, as leave()
// needs: first the way up to MAX if the counter is above TOP, then up to each update of the
// buffers.
void ChipTimer::advance(std::uint64_t clocks)
{
    while (clocks > 0) {
        if (leadIn_) {  // up to MAX and round to 0, matching on the way
            // Clocks until the counter has rounded to 0: from 0xFFF0 on a wide timer, 0xFFFF -
            // 0xFFF0 + 1 = 16.
            const std::uint64_t wrap = maximum() - place_ + 1;
            const std::uint64_t step = std::min(clocks, wrap);
            for (int i = 0; i < 3; ++i) {
                const std::uint32_t value = active_[i];
                if (layout_.compare[i] && value >= place_ && value - place_ + 1 <= step &&
                    !(blockCompare_ && value == place_))
                    avr_raise_interrupt(avr_, &compare_[i]);
            }
            blockCompare_ = false;
            doneClock_ += step;
            clocks -= step;
            if (step < wrap) {
                place_ += static_cast<std::uint32_t>(step);
                return;
            }
            if (mode().overflow != Overflow::atTop) avr_raise_interrupt(avr_, &overflow_);
            leadIn_ = false;
            place_ = 0;
            continue;
        }
        std::uint64_t step = clocks;
        bool update = bufferWaiting();
        if (update) {
            const std::uint64_t at = clocksToLeave(updatePlace());
            if (at <= step)
                step = at;
            else
                update = false;
        }
        // leave() measures from place_, so it must run before the place moves on; the buffers are
        // taken only after that, from the new place.
        leave(step);
        // A counter write holds back a match on the very next clock only, and at least one clock
        // has now gone by.
        blockCompare_ = false;
        place_ = static_cast<std::uint32_t>((place_ + step) % period());
        doneClock_ += step;
        clocks -= step;
        if (update) takeBuffered();
    }
}

// At TOP or BOTTOM, as the mode has it: the compare values take their
// buffers, and with them TOP where OCRnA is TOP.
void ChipTimer::takeBuffered()
{
    // Direction and count are worked out with the old TOP, so both are read before placeCounter
    // changes it.
    const bool down = countingDown();
    const std::uint32_t at = count();
    for (int i = 0; i < 3; ++i) active_[i] = buffered(i);
    placeCounter(at, down);
}

// Finds the place that stands for `count` under the present mode and TOP. If TOP has dropped below
// it, say to 100 with the counter at 150, the counter has missed TOP and runs on to MAX before it
// wraps: the lead-in.
void ChipTimer::placeCounter(std::uint32_t count, bool down)
{
    const Mode& m = mode();
    top_ = m.top == TopFrom::fixed ? m.fixedTop : m.top == TopFrom::compareA ? active_[0] : icr_;
    leadIn_ = count > top_;
    place_ = leadIn_ ? count : placeOf(count, down);
}

// Harmless to call twice: within the same timer clock there is nothing left to advance.
void ChipTimer::bringUpToDate()
{
    if (!running_) return;
    const std::uint64_t now = clocksAt(avr_->cycle);
    if (now > doneClock_) advance(now - doneClock_);
}

// Clocks until the next flag in `enabled` (bits as in TIMSKn) or, with `pin`, the next action on
// the pin; the largest 64-bit number if none is to come. It changes nothing, so readFlags can ask
// about flags that are not enabled.
std::uint64_t ChipTimer::clocksToNext(std::uint8_t enabled, bool pin) const
{
    const Mode& m = mode();
    constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t next = never;
    const std::uint32_t length = period();
    auto consider = [&](std::uint32_t place, bool compare) {
        std::uint64_t at = clocksToLeave(place);
        if (compare && blockCompare_ && at == 1) at += length;
        next = std::min(next, at);
    };
    if (leadIn_) {
        if (enabled || pin) next = maximum() - place_ + 1;
        for (int i = 0; i < 3; ++i)
            if ((enabled & (1 << compareBit(i))) && active_[i] > place_) next = std::min<std::uint64_t>(next, active_[i] - place_ + 1);
    } else {
        if (enabled & (1 << TOV)) {
            if (m.overflow == Overflow::atBottom)
                consider(length - 1, false);
            else if (m.overflow == Overflow::atTop || top_ == maximum())
                consider(top_, false);
        }
        for (int i = 0; i < 3; ++i) {
            // The pin follows channel A alone, so its match counts even with its interrupt off.
            const bool drives = i == 0 && pin;
            if (!(enabled & (1 << compareBit(i))) && !drives) continue;
            const std::uint32_t value = active_[i];
            if (value > top_) continue;
            consider(value, true);
            if (m.dual && value > 0 && value < top_) consider(2 * top_ - value, true);
        }
        if ((enabled & (1 << ICF)) && m.top == TopFrom::capture) consider(top_, false);
        if (pin && pinOnBottom() != nothing) consider(top_, false);
        // New compare values can move the places found above, so the wait goes no further than the
        // update; the caller then works out the next event afresh.
        if (next != never && bufferWaiting()) consider(updatePlace(), false);
    }
    return next;
}

// Cancelling first leaves at most one tick pending. With no interrupt enabled and no pin to drive
// there is none at all, and the timer catches up when it is next used.
void ChipTimer::schedule()
{
    avr_cycle_timer_cancel(avr_, tick, this);
    if (!running_) return;
    const std::uint64_t next = clocksToNext(avr_->data[layout_.timsk], pinDriven());
    if (next == std::numeric_limits<std::uint64_t>::max()) return;
    // Counted from the origin, not from now, so that no part of a clock is lost: origin 1000, 3
    // clocks done, 2 to go and shift 6 give cycle 1000 + (5 << 6) = 1320.
    const std::uint64_t at = origin_ + ((doneClock_ + next) << shift_);
    avr_cycle_timer_register(avr_, at > avr_->cycle ? at - avr_->cycle : 1, tick, this);
}

avr_cycle_count_t ChipTimer::tick(avr_t*, avr_cycle_count_t, void* param)
{
    auto* timer = static_cast<ChipTimer*>(param);
    timer->bringUpToDate();
    timer->schedule();
    // 0 tells simavr not to repeat the timer; schedule() has already registered the next one where
    // it is needed.
    return 0;
}

std::uint8_t ChipTimer::readCount(avr_t* avr, avr_io_addr_t addr, void* param)
{
    auto* timer = static_cast<ChipTimer*>(param);
    timer->bringUpToDate();
    const std::uint32_t count = timer->count();
    if (timer->wide_) {  // the high byte latched, for reading TCNTnH next
        timer->temp_ = static_cast<std::uint8_t>(count >> 8);
        // The high byte is then read as plain memory, so a program that reads low before high gets
        // both halves of one count: 0x1234 comes as 0x34, then 0x12.
        avr->data[addr + 1] = timer->temp_;
    }
    return static_cast<std::uint8_t>(count);
}

std::uint8_t ChipTimer::readFlags(avr_t* avr, avr_io_addr_t addr, void* param)
{
    auto* timer = static_cast<ChipTimer*>(param);
    timer->bringUpToDate();
    // The flags stay as they are until the next one is set (or the program
    // writes a register): a loop that polls them is counted up to there.
    const std::uint64_t next = timer->clocksToNext(0xFF, false);
    // Tells the core up to which cycle this answer holds. The mask 0xFF above takes in flags whose
    // interrupts are off, since a polling program sees those too.
    if (next != std::numeric_limits<std::uint64_t>::max())
        avr_flat_read_holds(timer->origin_ + ((timer->doneClock_ + next) << timer->shift_));
    else
        avr_flat_read_holds(std::numeric_limits<avr_cycle_count_t>::max());
    return avr->data[addr];
}

// A high byte only waits in temp_. Any other write first brings the timer up to date, then changes
// the register, and most go on to the end, where the counter is placed and the next event
// scheduled.
void ChipTimer::write(avr_t* avr, avr_io_addr_t addr, std::uint8_t value, void* param)
{
    auto* timer = static_cast<ChipTimer*>(param);
    const Layout& l = timer->layout_;
    // The test of `low` keeps a register the timer lacks, at address 0, from claiming address 1.
    auto highOf = [&](avr_io_addr_t low) { return low && addr == low + 1; };
    if (timer->wide_ && (highOf(l.count) || highOf(l.capture) || highOf(l.compare[0]) || highOf(l.compare[1]) ||
                         highOf(l.compare[2]))) {
        timer->temp_ = value;  // written with the low byte
        return;
    }
    // Must come before any change: the clocks gone by have to be counted with the old mode, TOP
    // and prescaler.
    timer->bringUpToDate();
    // With 0x12 waiting in temp_, writing 0x34 gives 0x1234. temp_ keeps its value afterwards, so
    // a low byte written alone goes with the last high byte.
    const std::uint32_t wideValue = timer->wide_ ? (timer->temp_ << 8) | value : value;
    auto store = [&](avr_io_addr_t low) {
        avr->data[low] = value;
        if (timer->wide_) avr->data[low + 1] = timer->temp_;
    };
    if (addr == l.tifr) {  // a one clears its flag
        if (value & (1 << TOV)) avr_clear_interrupt(avr, &timer->overflow_);
        for (int i = 0; i < 3; ++i)
            if (l.compare[i] && (value & (1 << compareBit(i)))) avr_clear_interrupt(avr, &timer->compare_[i]);
        if (l.capture && (value & (1 << ICF))) avr_clear_interrupt(avr, &timer->capture_);
        return;
    }
    if (addr == l.timsk) {  // a flag already up interrupts once enabled
        avr->data[addr] = value;
        avr_int_vector_t* vectors[] = {&timer->overflow_, &timer->compare_[0], &timer->compare_[1], &timer->compare_[2],
                                       &timer->capture_};
        for (avr_int_vector_t* vector : vectors)
            if (vector->vector && avr_regbit_get(avr, vector->enable) && avr_regbit_get(avr, vector->raised))
                avr_raise_interrupt(avr, vector);
        // The mask decides which events are worth waking for, so the pending tick is worked out
        // again.
        timer->schedule();
        return;
    }
    // mode() reads the control registers as they stand, so direction, count and mode are noted
    // before the write alters them.
    const bool down = timer->countingDown();
    std::uint32_t count = timer->count();
    const Mode& before = timer->mode();
    if (addr == l.count) {
        count = wideValue;
        // On an AVR a write to the counter blocks a compare match on the next timer clock.
        timer->blockCompare_ = true;
    } else if (addr == l.capture) {
        if (timer->mode().top != TopFrom::capture) return;  // written only where it is TOP
        store(addr);
        timer->icr_ = wideValue;
    } else if (addr == l.compare[0] || addr == l.compare[1] || addr == l.compare[2]) {
        const int i = addr == l.compare[0] ? 0 : addr == l.compare[1] ? 1 : 2;
        store(addr);
        // In the other modes the value stays in the register until takeBuffered picks it up.
        if (timer->mode().update == Update::immediate) timer->active_[i] = wideValue;
    } else if (addr == l.controlC || (addr == l.controlB && !timer->wide_ && (value & 0xC0))) {
        // The force-compare strobes: a compare's action on the pin, outside
        // the PWM modes, without its flag.
        if ((value & 0x80) && timer->pinDriven() && !timer->mode().pwm) {
            const int does = timer->pinOnMatch(false);
            timer->drivePin(does == toggle ? !timer->pinLevel_ : does);
        }
        if (addr == l.controlC) return;
        // The strobe bits act once and are not kept; the rest of the value goes on to choose mode
        // and clock below.
        value &= 0x3F;
        avr->data[addr] = value;
    } else {
        avr->data[addr] = value;
    }
    if (addr == l.controlB) {
        const int shift = prescalerShift[value & 7];
        const bool run = shift >= 0;
        // The clock count starts again only when the clock itself changes: clocksAt divides all
        // cycles since origin_ by one prescaler, so a new shift needs a new origin. Clock select
        // 3, for one, gives shift 6, 64 cycles a clock.
        if (run != timer->running_ || (run && static_cast<unsigned>(shift) != timer->shift_)) {
            timer->running_ = run;
            timer->shift_ = run ? static_cast<unsigned>(shift) : 0;
            timer->origin_ = avr->cycle;
            timer->doneClock_ = 0;
        }
    }
    if (&timer->mode() != &before)  // a mode of its own: the buffers at once
        for (int i = 0; i < 3; ++i) timer->active_[i] = timer->buffered(i);
    // Done for any write that gets this far, as the mode, TOP or the count may have changed; the
    // count carries over, and its place is found anew.
    timer->placeCounter(count, down);
    timer->readsWorkedOut();
    timer->schedule();
}
