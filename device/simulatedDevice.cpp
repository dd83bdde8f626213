#include "simulatedDevice.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <mutex>

#include "chipTimer.h"
#include "highSpeedTimer.h"
#include "spinLoop.h"

extern "C" {
#include <simavr/avr_eeprom.h>
#include <simavr/avr_ioport.h>
#include <simavr/avr_spi.h>
#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_cycle_timers.h>
#include <simavr/sim_interrupts.h>
#include <simavr/sim_io.h>
#include <simavr/sim_irq.h>
#include <simavr/sim_core.h>
}

namespace {

// Data-space addresses of the registers the wiring uses.
constexpr avr_io_addr_t PORTD = 0x2B;
constexpr avr_io_addr_t SPCR = 0x4C, SPSR = 0x4D, SPDR = 0x4E;
constexpr avr_io_addr_t SPL = 0x5D, SPH = 0x5E;
constexpr avr_io_addr_t usbFirst = 0xD7, usbLast = 0xF4;  // UHWCON to UEINT
constexpr std::uint8_t chipSelect = 1 << 6, dataCommand = 1 << 4, resetPin = 1 << 7;
constexpr std::uint8_t SPIF = 1 << 7, WCOL = 1 << 6, SPI2X = 1 << 0;
constexpr std::uint8_t SPIE = 1 << 7, SPE = 1 << 6, DORD = 1 << 5, MSTR = 1 << 4;

// A screen counts as sent when the game has sent nothing for this long.
constexpr avr_cycle_count_t idleCycles = SimulatedDevice::clockHz / 1000;

// How far the clock moves at a time once the chip has stopped for good.
constexpr std::uint64_t stoppedStep = 1000;

// A loop the chip runs awake for a long time within this many bytes of
// the flash, with no interrupt taken, is one it is stuck in. The addresses
// it runs are gathered a window of this many cycles at a time.
constexpr avr_flashaddr_t spinBytes = 32;
constexpr std::uint64_t spinWindow = 1 << 16;

// What the RAM holds before the program writes it, to tell what it used.
constexpr std::uint8_t untouched = 0xA5;

struct Pin {
    char port;
    int bit;
};
constexpr Pin buttonPins[] = {{'F', 7}, {'F', 6}, {'F', 5}, {'F', 4}, {'E', 6}, {'B', 4}};

std::map<avr_t*, SimulatedDevice::Chip*>& chips()
{
    static std::map<avr_t*, SimulatedDevice::Chip*> all;
    return all;
}

}  // namespace

struct SimulatedDevice::Chip {
    SimulatedDevice& device;
    avr_t* avr = nullptr;
    avr_spi_t* spi = nullptr;
    DisplayController display;
    std::unique_ptr<ChipTimer> timer0, timer1, timer3;
    std::unique_ptr<HighSpeedTimer> timer4;
    std::uint64_t busyUntil = 0;      // the cycle the byte going out is done
    bool spifDue = false;             // that byte's SPIF, unwatched (SPIE off): set when SPSR is read
    void (*spiReset)(avr_io_t*) = nullptr;
    std::uint64_t slept = 0, sleptAtFrame = 0, frameCycle = 0;
    bool unsent = false;              // display changes not yet sent as a screen
    bool idlePending = false;         // the idle timer is set, for idleAt or sooner
    avr_cycle_count_t idleAt = 0;     // when the display will have been idle for idleCycles
    bool stopped = false;             // asleep with interrupts off: for good
    // The chip has run within spinBytes of the flash, awake, since
    // watch.spin_since: the lowest and highest addresses of the
    // instructions run in this window of spinWindow cycles and in the last
    // whole one; and its stack, which must stay in the RAM.
    avr_flat_watch_t watch{0, 0, 0, 0, spinBytes, 0, 0, spinWindow, static_cast<std::uint16_t>(SimulatedDevice::ramStart - 1)};
    std::string crash;

    const SimulatedDevice::Core core;

    // A debugger's hold on the run: its breakpoints (one a word of the
    // flash), watchpoints, and whether the instruction at the PC runs next
    // whatever breakpoint is there (the run goes on from where it stopped).
    SimulatedDevice::Debugger* debugger = nullptr;
    std::vector<bool> breakAt;
    std::size_t breakpoints = 0;
    struct Watchpoint {
        std::uint32_t address, length;
        SimulatedDevice::Watch kind;
    };
    std::vector<Watchpoint> watchpoints;
    bool passBreak = false;

    Chip(SimulatedDevice& owner, SimulatedDevice::Core which) : device(owner), core(which) {}

    bool breakpointAt(avr_flashaddr_t pc) const { return breakpoints > 0 && (pc >> 1) < breakAt.size() && breakAt[pc >> 1]; }

    // With no debugger (gone, its breakpoints left), the run goes on.
    void stopFor(const SimulatedDevice::Stop& why)
    {
        if (debugger != nullptr) debugger->stopped(device, why);
        passBreak = true;
    }

    std::uint16_t flashWord(avr_flashaddr_t at) const
    {
        return at + 1 <= avr->flashend ? static_cast<std::uint16_t>(avr->flash[at] | (avr->flash[at + 1] << 8)) : 0;
    }

    // After a step or a run: how it crashed the chip, said with where and
    // when, or that the chip stopped for good. False when it crashed.
    bool settle(int state, bool stackLow)
    {
        if (state == cpu_Crashed) {
            // The core's message may have said how already (log()); else
            // the program ran off the flash.
            char say[160];
            std::snprintf(say, sizeof say, "the program ran past the end of the flash (0x%04X)", avr->flashend + 1);
            if (crash.empty()) crash = say;
        } else if (stackLow) {
            char say[160];
            std::snprintf(say, sizeof say, "the stack overflowed the RAM at 0x%04X", avr->pc);
            crash = say + named(avr->pc);
        } else if (state == cpu_Done) {
            stopped = true;  // asleep with interrupts off: nothing wakes it
        }
        if (crash.empty()) return true;
        char when[64];
        std::snprintf(when, sizeof when, ", %.3f s after it started", deviceSeconds(avr->cycle));
        crash += when;
        return false;
    }

    // " in f() at game.c:12" for a program address, when the game's
    // symbols name it.
    std::string named(std::uint32_t pc) const { return device.placeOf ? device.placeOf(pc) : std::string(); }

    // One step, told to onStep when a profile is taken.
    int stepOne(bool& stackLow)
    {
        if (!device.onStep) {
            const int state = step();
            stackLow = avr_flat_watch(avr, &watch) != 0;
            return state;
        }
        SimulatedDevice::Stepped stepped;
        stepped.pc = avr->pc;
        stepped.opcode = flashWord(avr->pc);
        const std::uint64_t before = avr->cycle, sleptBefore = slept;
        int state;
        if (core == SimulatedDevice::Core::reference || avr->run != avr_callback_run_raw) {
            stepped.ran = avr->state == cpu_Running;
            state = avr_run(avr);
            stepped.cycles = avr->cycle - before;
            stepped.next = avr->pc;
        } else {
            avr_flashaddr_t newPc = avr->pc;
            if (avr->state == cpu_Running) {
                newPc = avr_run_one_flat(avr);
                stepped.ran = true;
            }
            stepped.cycles = avr->cycle - before;
            stepped.next = newPc;
            const std::uint64_t ran = avr->cycle;
            state = avr_flat_finish(avr, newPc);
            stepped.slept = slept - sleptBefore;
            stepped.interrupt = state != cpu_Crashed && avr->pc != newPc;
            stepped.vector = avr->pc;
            const std::uint64_t after = avr->cycle - ran;
            stepped.interruptCycles = stepped.interrupt && after > stepped.slept ? after - stepped.slept : 0;
        }
        stackLow = avr_flat_watch(avr, &watch) != 0;
        stepped.sp = static_cast<std::uint16_t>(avr->data[SPL] | (avr->data[SPH] << 8));
        device.onStep(stepped);
        return state;
    }

    // One step with the watchpoints looked at: the data it reads (as
    // decoded before it runs) and the bytes it changes.
    int stepWatched(bool& stackLow, SimulatedDevice::Stop& hit)
    {
        hit.kind = SimulatedDevice::Stop::start;
        if (watchpoints.empty()) return stepOne(stackLow);
        long read = -1;
        if (avr->state == cpu_Running)
            read = dataReadBy(flashWord(avr->pc), flashWord(avr->pc + 2), avr->data);
        std::vector<std::uint8_t> before;
        for (const Watchpoint& w : watchpoints)
            before.insert(before.end(), avr->data + w.address, avr->data + w.address + w.length);
        const int state = stepOne(stackLow);
        std::size_t at = 0;
        for (const Watchpoint& w : watchpoints) {
            const bool reads = w.kind != SimulatedDevice::Watch::write && read >= static_cast<long>(w.address) &&
                               read < static_cast<long>(w.address + w.length);
            bool changed = false;
            if (w.kind != SimulatedDevice::Watch::read)
                for (std::uint32_t i = 0; i < w.length; ++i) changed = changed || avr->data[w.address + i] != before[at + i];
            at += w.length;
            if ((reads || changed) && hit.kind == SimulatedDevice::Stop::start) {
                hit.kind = SimulatedDevice::Stop::watchpoint;
                hit.watch = w.kind;
                hit.address = w.address;
            }
        }
        return state;
    }

    // One step of the chip, as simavr's own run loop takes it: an
    // instruction when it is awake, then the timers that are due, its
    // sleep until the next one, an interrupt. On simavr's core it is that
    // loop's step itself; so is a watchdog reset, which simavr takes
    // through a run callback of its own and then puts its loop back.
    int step()
    {
        if (core == SimulatedDevice::Core::reference || avr->run != avr_callback_run_raw) return avr_run(avr);
        avr_flashaddr_t newPc = avr->pc;
        if (avr->state == cpu_Running)
            newPc = avr_run_one_flat(avr);
        return avr_flat_finish(avr, newPc);
    }

    // Steps until the clock reaches `until`, or a step the run must look
    // at (see avr_run_flat()), each watched. Plain instructions run on in
    // the flat core; any other step (a timer due, an interrupt, sleep) is
    // taken here. `stackLow` tells whether the stack went below the RAM.
    int run(std::uint64_t until, bool& stackLow)
    {
        const avr_cycle_timer_slot_p next = avr->cycle_timers.timer;
        if (core == SimulatedDevice::Core::flat && avr->run == avr_callback_run_raw && avr->state == cpu_Running &&
            avr->interrupt_state <= 0 &&
            !(next != nullptr && next->when <= avr->cycle)) {
            const int state = avr_run_flat(avr, until, &watch);
            const unsigned stack = avr->data[SPL] | (avr->data[SPH] << 8);
            stackLow = stack < watch.stack_floor && avr->cycle > 64;
            return state;
        }
        const int state = step();
        stackLow = avr_flat_watch(avr, &watch) != 0;
        return state;
    }

    void sendFrame()
    {
        unsent = false;
        if (idlePending) {
            idlePending = false;
            avr_cycle_timer_cancel(avr, idle, this);
        }
        if (!device.onFrame) return;
        Frame frame;
        frame.cycle = avr->cycle;
        frame.busyCycles = (avr->cycle - frameCycle) - (slept - sleptAtFrame);
        frame.screen = display.shown();
        frameCycle = avr->cycle;
        sleptAtFrame = slept;
        device.onFrame(frame);
    }

    // The display idle since its last byte for idleCycles: what it was sent
    // is a screen. The timer is set once and, when bytes came since, set
    // again for the time left, not set anew at every byte.
    static avr_cycle_count_t idle(avr_t*, avr_cycle_count_t when, void* param)
    {
        auto* chip = static_cast<Chip*>(param);
        if (when < chip->idleAt) return chip->idleAt;
        chip->idlePending = false;
        if (chip->unsent) chip->sendFrame();
        return 0;
    }

    void idleFromNow()
    {
        idleAt = avr->cycle + idleCycles;
        if (idlePending) return;
        idlePending = true;
        avr_cycle_timer_register(avr, idleCycles, idle, this);
    }

    static avr_cycle_count_t deadline(avr_t*, avr_cycle_count_t, void*) { return 0; }

    static avr_cycle_count_t byteSent(avr_t* avr, avr_cycle_count_t, void* param)
    {
        auto* chip = static_cast<Chip*>(param);
        avr_raise_interrupt(avr, &chip->spi->spi);
        return 0;
    }

    // A byte's end that nothing watches (SPIE off) schedules nothing: its
    // SPIF is set here, when the program next touches the SPI's registers
    // at or after the byte's end. With no interrupt enabled, raising the
    // interrupt would set that flag and nothing else.
    void settleSpi()
    {
        if (!spifDue || avr->cycle < busyUntil) return;
        unwatchedDone();
        avr->data[SPSR] |= SPIF;
    }

    // SPIF cleared, and the interrupt it raised; with neither up there is
    // nothing to clear.
    void clearSpif()
    {
        if (spi->spi.pending || (avr->data[SPSR] & SPIF)) avr_clear_interrupt(avr, &spi->spi);
    }

    void unwatchedDone()
    {
        spifDue = false;
        avr->io[AVR_DATA_TO_IO(SPSR)].r.c = nullptr;
    }

    // The SPI clock's divisor: SPR1:0 give 4, 16, 64, 128; SPI2X halves it.
    int spiDivisor() const
    {
        static const int divisors[] = {4, 16, 64, 128};
        const int divisor = divisors[avr->data[SPCR] & 3];
        return (avr->data[SPSR] & SPI2X) ? divisor / 2 : divisor;
    }

    static void writeSpdr(avr_t* avr, avr_io_addr_t addr, std::uint8_t value, void* param)
    {
        auto* chip = static_cast<Chip*>(param);
        if (avr->cycle < chip->busyUntil) {  // still sending: the chip drops it
            avr->data[SPSR] |= WCOL;
            return;
        }
        chip->settleSpi();
        chip->clearSpif();
        avr->data[SPSR] &= static_cast<std::uint8_t>(~WCOL);
        avr->data[addr] = value;
        const std::uint8_t control = avr->data[SPCR];
        if (!(control & SPE) || !(control & MSTR)) return;
        chip->busyUntil = avr->cycle + 8ull * static_cast<unsigned>(chip->spiDivisor());
        if (control & SPIE) {
            avr_cycle_timer_register(avr, chip->busyUntil - avr->cycle, byteSent, chip);
        } else {
            chip->spifDue = true;
            avr->io[AVR_DATA_TO_IO(SPSR)].r.c = readSpsr;
            avr->io[AVR_DATA_TO_IO(SPSR)].r.param = chip;
        }
        const std::uint8_t port = avr->data[PORTD];
        if (port & chipSelect) return;
        std::uint8_t byte = value;
        if (control & DORD) {  // least significant bit first: the controller sees it mirrored
            std::uint8_t mirrored = 0;
            for (int i = 0; i < 8; ++i)
                if (byte & (1 << i)) mirrored |= static_cast<std::uint8_t>(0x80 >> i);
            byte = mirrored;
        }
        chip->received(byte, (port & dataCommand) != 0);
    }

    void received(std::uint8_t byte, bool data)
    {
        unsent = true;
        if (display.receive(byte, data))
            sendFrame();
        else
            idleFromNow();
    }

    static std::uint8_t readSpdr(avr_t* avr, avr_io_addr_t, void* param)
    {
        auto* chip = static_cast<Chip*>(param);
        chip->settleSpi();
        chip->clearSpif();
        avr->data[SPSR] &= static_cast<std::uint8_t>(~WCOL);
        return 0;  // the display sends nothing back
    }

    static std::uint8_t readSpsr(avr_t* avr, avr_io_addr_t addr, void* param)
    {
        auto* chip = static_cast<Chip*>(param);
        chip->settleSpi();
        if (chip->spifDue) avr_flat_read_holds(chip->busyUntil);  // a loop waiting for SPIF is counted up to it
        return avr->data[addr];
    }

    // SPIF and WCOL are the chip's to set; a program writes SPI2X only.
    static void writeSpsr(avr_t* avr, avr_io_addr_t addr, std::uint8_t value, void* param)
    {
        static_cast<Chip*>(param)->settleSpi();
        avr->data[addr] = static_cast<std::uint8_t>((avr->data[addr] & (SPIF | WCOL)) | (value & SPI2X));
    }

    // SPIE turned on while a byte is going out: its end is watched now,
    // and raises the interrupt when it comes.
    static void writeSpcr(avr_t* avr, avr_io_addr_t addr, std::uint8_t value, void* param)
    {
        auto* chip = static_cast<Chip*>(param);
        chip->settleSpi();
        avr->data[addr] = value;
        if (chip->spifDue && (value & SPIE)) {
            chip->unwatchedDone();
            avr_cycle_timer_register(avr, chip->busyUntil - avr->cycle, byteSent, chip);
        }
    }

    // A reset ends the byte going out, as it cancels the chip's timers.
    static void resetSpi(avr_io_t* io)
    {
        auto found = chips().find(io->avr);
        if (found != chips().end()) {
            Chip* chip = found->second;
            if (chip->spifDue) chip->unwatchedDone();
            chip->idlePending = false;
            if (chip->spiReset) chip->spiReset(io);
        }
    }

    static void writePortD(avr_t* avr, avr_io_addr_t addr, std::uint8_t value, void* param)
    {
        auto* chip = static_cast<Chip*>(param);
        const std::uint8_t before = avr->data[addr];
        // The ports' own handler keeps PIN and the pins' levels right.
        chip->portDWrite.c(avr, addr, value, chip->portDWrite.param);
        if ((before & resetPin) && !(value & resetPin)) {
            chip->display.reset();
            chip->unsent = true;
            chip->idleFromNow();
        }
    }

    // The speaker's two pins, as the chip drives them.
    int speakerPins[2] = {0, 0};
    int speakerLevel = 0;

    static void speakerPin(avr_irq_t* irq, std::uint32_t value, void* param)
    {
        auto* chip = static_cast<Chip*>(param);
        chip->speakerPins[irq == chip->speakerIrq(7) ? 1 : 0] = value ? 1 : 0;
        const int level = chip->speakerPins[0] - chip->speakerPins[1];
        if (level == chip->speakerLevel) return;
        chip->speakerLevel = level;
        if (chip->device.onSpeaker) chip->device.onSpeaker(chip->avr->cycle, level);
    }

    avr_irq_t* speakerIrq(int bit) const { return avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('C'), bit); }

    static void sleep(avr_t* avr, avr_cycle_count_t howLong)
    {
        auto found = chips().find(avr);
        if (found != chips().end()) found->second->slept += howLong + 1;
    }

    static void log(avr_t* avr, const int level, const char* format, va_list arguments)
    {
        if (level > LOG_ERROR || avr == nullptr) return;
        auto found = chips().find(avr);
        if (found == chips().end()) return;
        char text[256];
        std::vsnprintf(text, sizeof text, format, arguments);
        std::string& crash = found->second->crash;
        if (!crash.empty()) return;
        if (std::strstr(text, "Invalid Opcode") != nullptr) {
            char say[160];
            std::snprintf(say, sizeof say, "an instruction the chip does not have at 0x%04X", avr->pc);
            crash = say + found->second->named(avr->pc);
        }
    }

    struct {
        void* param;
        avr_io_write_t c;
    } portDWrite{};

    avr_irq_t* buttonIrq(Button button) const
    {
        const Pin& pin = buttonPins[static_cast<int>(button)];
        return avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ(pin.port), pin.bit);
    }
};

// simavr does not free its chips' signal lines (IRQs) when a chip ends, nor
// the watch it keeps on an external interrupt's pin held low (one a pin,
// while the pin is low); a leak checker is told so, and reports any other
// leak still.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KIV_LEAK_CHECKED)
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:avr_init_irq\nleak:avr_alloc_irq\nleak:avr_irq_register_notify\nleak:avr_extint_irq_notify\n"
           "leak:avr_extint_start_poll\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

SimulatedDevice::SimulatedDevice(const std::vector<unsigned char>& program, Core core)
    : chip_(std::make_unique<Chip>(*this, core))
{
    static std::once_flag decoded;
    std::call_once(decoded, avr_flat_core_init);
    avr_global_logger_set(Chip::log);
    avr_t* avr = avr_make_mcu_by_name("atmega32u4");
    chip_->avr = avr;
    chip_->display.asTheLoaderLeavesIt();
    chips()[avr] = chip_.get();
    avr_init(avr);
    avr->log = LOG_NONE;
    avr->frequency = clockHz;
    avr->sleep = Chip::sleep;
    std::vector<unsigned char> flash(program.begin(), program.begin() + std::min<long>(flashBytes, static_cast<long>(program.size())));
    if (!flash.empty()) avr_loadcode(avr, flash.data(), static_cast<std::uint32_t>(flash.size()), 0);
    avr->codeend = avr->flashend;

    chip_->timer0 = std::make_unique<ChipTimer>(avr, ChipTimer::Which::timer0);
    chip_->timer1 = std::make_unique<ChipTimer>(avr, ChipTimer::Which::timer1);
    chip_->timer3 = std::make_unique<ChipTimer>(avr, ChipTimer::Which::timer3);
    chip_->timer4 = std::make_unique<HighSpeedTimer>(avr);
    for (avr_io_t* io = avr->io_port; io != nullptr; io = io->next)
        if (io->kind != nullptr && std::strcmp(io->kind, "spi") == 0) chip_->spi = reinterpret_cast<avr_spi_t*>(io);
    // Our own SPI in place of simavr's.
    avr->io[AVR_DATA_TO_IO(SPDR)].w.c = Chip::writeSpdr;
    avr->io[AVR_DATA_TO_IO(SPDR)].w.param = chip_.get();
    avr->io[AVR_DATA_TO_IO(SPDR)].r.c = Chip::readSpdr;
    avr->io[AVR_DATA_TO_IO(SPDR)].r.param = chip_.get();
    avr->io[AVR_DATA_TO_IO(SPSR)].w.c = Chip::writeSpsr;
    avr->io[AVR_DATA_TO_IO(SPSR)].w.param = chip_.get();
    avr->io[AVR_DATA_TO_IO(SPCR)].w.c = Chip::writeSpcr;
    avr->io[AVR_DATA_TO_IO(SPCR)].w.param = chip_.get();
    chip_->spiReset = chip_->spi->io.reset;
    chip_->spi->io.reset = Chip::resetSpi;
    chip_->portDWrite.c = avr->io[AVR_DATA_TO_IO(PORTD)].w.c;
    chip_->portDWrite.param = avr->io[AVR_DATA_TO_IO(PORTD)].w.param;
    avr->io[AVR_DATA_TO_IO(PORTD)].w.c = Chip::writePortD;
    avr->io[AVR_DATA_TO_IO(PORTD)].w.param = chip_.get();

    // The device's USB has no host: the controller's registers hold what the
    // program writes and nothing answers (simavr's USB controller, which
    // expects a host, is not wired). The PLL still locks, as on the chip.
    for (avr_io_addr_t addr = usbFirst; addr <= usbLast; ++addr) {
        avr->io[AVR_DATA_TO_IO(addr)].r = {};
        avr->io[AVR_DATA_TO_IO(addr)].w = {};
    }

    // Nothing reads the serial port: simavr neither gathers what the game
    // sends there into lines for a console nor sleeps the host while the
    // game polls it (a game that polls would run at a crawl).
    std::uint32_t uartFlags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('1'), &uartFlags);

    avr_irq_register_notify(chip_->speakerIrq(6), Chip::speakerPin, chip_.get());
    avr_irq_register_notify(chip_->speakerIrq(7), Chip::speakerPin, chip_.get());

    // Buttons up: their pins read high through the pull-ups.
    for (Button button : {Button::up, Button::right, Button::left, Button::down, Button::a, Button::b}) {
        avr_irq_t* irq = chip_->buttonIrq(button);
        irq->value = 0;
        avr_raise_irq(irq, 1);
    }
    std::memset(avr->data + ramStart, untouched, static_cast<std::size_t>(ramBytes));
}

SimulatedDevice::~SimulatedDevice()
{
    chips().erase(chip_->avr);
    avr_terminate(chip_->avr);
    avr_flat_free(chip_->avr);
    std::free(chip_->avr);
}

bool SimulatedDevice::runUntil(std::uint64_t cycle)
{
    avr_t* avr = chip_->avr;
    if (!chip_->crash.empty()) return false;
    // A sleeping chip wakes at its next timer: one at `cycle` ends the
    // sleep there, so that the run stops on time.
    if (cycle > avr->cycle) avr_cycle_timer_register(avr, cycle - avr->cycle, Chip::deadline, chip_.get());
    std::uint64_t polls = 0;
    while (avr->cycle < cycle) {
        if (chip_->stopped) {
            // Nothing runs, but what is under way ends: the last byte goes
            // out, and the display's last changes count as a screen sent.
            const std::uint64_t to = std::min<std::uint64_t>(cycle, avr->cycle + stoppedStep);
            chip_->slept += to - avr->cycle;
            avr->cycle = to;
            avr_cycle_timer_process(avr);
            continue;
        }
        bool stackLow = false;
        int state;
        SimulatedDevice::Stop hit;
        if (chip_->debugger != nullptr || onStep || chip_->breakpoints > 0) {
            // A debugger is asked now and then whether to stop; the chip
            // stops at a breakpoint before its instruction, and runs an
            // instruction at a time while watchpoints are set, or for a
            // profile, or from the breakpoint it stopped at.
            if (chip_->debugger != nullptr) {
                // (A step the debugger took meanwhile may have crashed it.)
                if ((polls++ & 1023) == 0 && chip_->debugger->stopAsked()) {
                    chip_->stopFor({SimulatedDevice::Stop::asked});
                    if (!chip_->crash.empty()) return false;
                    continue;
                }
            }
            if (!chip_->passBreak && chip_->breakpointAt(avr->pc)) {
                chip_->stopFor({SimulatedDevice::Stop::breakpoint, Watch::write, avr->pc});
                if (!chip_->crash.empty()) return false;
                continue;
            }
            if (chip_->passBreak || !chip_->watchpoints.empty() || onStep)
                state = chip_->stepWatched(stackLow, hit);
            else
                state = chip_->run(cycle, stackLow);
            chip_->passBreak = false;
        } else {
            state = chip_->run(cycle, stackLow);
        }
        if (!chip_->settle(state, stackLow)) {
            chip_->stopFor({SimulatedDevice::Stop::crashed});
            return false;
        }
        if (hit.kind == SimulatedDevice::Stop::watchpoint) {
            chip_->stopFor(hit);
            if (!chip_->crash.empty()) return false;
        }
    }
    return true;
}

bool SimulatedDevice::step()
{
    if (!chip_->crash.empty()) return false;
    if (chip_->stopped) return true;
    bool stackLow = false;
    const int state = chip_->stepOne(stackLow);
    chip_->passBreak = false;
    return chip_->settle(state, stackLow);
}

bool SimulatedDevice::stoppedForGood() const { return chip_->stopped; }

SimulatedDevice::Lockstep SimulatedDevice::lockstep(const std::vector<unsigned char>& program, std::uint64_t cycles,
                                                    const std::vector<Press>& presses, Stride stride)
{
    SimulatedDevice flat(program, Core::flat), reference(program, Core::reference);
    avr_t* a = flat.chip_->avr;
    avr_t* b = reference.chip_->avr;
    const avr_flat_watch_t& wa = flat.chip_->watch;
    const avr_flat_watch_t& wb = reference.chip_->watch;
    Lockstep result;
    std::size_t pressed = 0;
    std::uint64_t compared = 0;
    char say[256];
    // The registers and I/O after every step, the RAM every few (and at
    // the end): a byte written differently stays different until written
    // again, and comparing all of it each time would take most of the run.
    const std::size_t dataBytes = static_cast<std::size_t>(a->ramend) + 1;
    constexpr std::uint64_t ramEvery = 16;
    while (a->cycle < cycles && a->state != cpu_Done && a->state != cpu_Crashed && flat.chip_->crash.empty()) {
        for (; pressed < presses.size() && presses[pressed].cycle <= a->cycle; ++pressed) {
            flat.setButton(presses[pressed].button, presses[pressed].down);
            reference.setButton(presses[pressed].button, presses[pressed].down);
        }
        const avr_flashaddr_t pc = a->pc;
        bool stackLow = false;
        if (stride == Stride::instruction) {
            const bool awake = a->state == cpu_Running;
            flat.chip_->run(a->cycle + 1, stackLow);
            reference.chip_->step();
            if (awake) ++result.instructions;
        } else {
            std::uint64_t until = cycles;
            if (pressed < presses.size()) until = std::min<std::uint64_t>(until, presses[pressed].cycle);
            flat.chip_->run(std::max<std::uint64_t>(until, a->cycle + 1), stackLow);
            const auto stepReference = [&] {
                if (b->state == cpu_Running) ++result.instructions;
                reference.chip_->run(b->cycle + 1, stackLow);
            };
            const auto stopped = [](const avr_t* avr) { return avr->state == cpu_Done || avr->state == cpu_Crashed; };
            while (b->cycle < a->cycle && !stopped(b)) stepReference();
            // Then the steps that take no time (a crash, a wake-up into an
            // interrupt) the flat core ended on.
            for (int more = 0; more < 4 && b->cycle == a->cycle && (b->pc != a->pc || b->state != a->state) && !stopped(b);
                 ++more)
                stepReference();
        }
        ++compared;
        const char* what = nullptr;
        unsigned where = 0;
        if (a->pc != b->pc) {
            what = "the program counter";
        } else if (a->cycle != b->cycle) {
            what = "the cycle count";
        } else if (a->state != b->state) {
            what = "the state";
        } else if (std::memcmp(a->sreg, b->sreg, sizeof a->sreg) != 0) {
            what = "SREG";
        } else if (flat.chip_->crash != reference.chip_->crash) {
            what = "the crash";
        } else if (stride == Stride::run &&
                   (wa.spin_low != wb.spin_low || wa.spin_high != wb.spin_high || wa.spin_since != wb.spin_since ||
                    wa.loop_first != wb.loop_first || wa.loop_last != wb.loop_last || wa.window_end != wb.window_end)) {
            what = "the watch on the loop it spins in";
        } else if (std::memcmp(a->data, b->data, ramStart) != 0 ||
                   ((stride == Stride::run || compared % ramEvery == 0) && std::memcmp(a->data, b->data, dataBytes) != 0)) {
            while (a->data[where] == b->data[where]) ++where;
            what = where < 32 ? "a register" : where == SPL || where == SPH ? "the stack pointer" : where < ramStart ? "an I/O register" : "the RAM";
        }
        if (what != nullptr) {
            std::snprintf(say, sizeof say,
                          "%s differs after %s at 0x%04X (cycle %llu): pc 0x%04X/0x%04X, cycle %llu/%llu, "
                          "data[0x%03X] 0x%02X/0x%02X (flat/simavr)",
                          what, stride == Stride::instruction ? "the instruction" : "the run from", pc,
                          static_cast<unsigned long long>(b->cycle), a->pc, b->pc,
                          static_cast<unsigned long long>(a->cycle), static_cast<unsigned long long>(b->cycle), where,
                          a->data[where], b->data[where]);
            result.divergence = say;
            break;
        }
    }
    if (result.divergence.empty() && std::memcmp(a->data, b->data, dataBytes) != 0) {
        unsigned where = 0;
        while (a->data[where] == b->data[where]) ++where;
        std::snprintf(say, sizeof say, "the RAM differs at the end: data[0x%03X] 0x%02X/0x%02X (flat/simavr)", where,
                      a->data[where], b->data[where]);
        result.divergence = say;
    }
    result.cycles = a->cycle;
    return result;
}

std::uint64_t SimulatedDevice::cycle() const { return chip_->avr->cycle; }
const std::string& SimulatedDevice::crash() const { return chip_->crash; }

void SimulatedDevice::setButton(Button button, bool pressed) { avr_raise_irq(chip_->buttonIrq(button), pressed ? 0 : 1); }

Screen SimulatedDevice::screen() const { return chip_->display.shown(); }

std::uint64_t SimulatedDevice::sleptCycles() const { return chip_->slept; }

SimulatedDevice::Spin SimulatedDevice::spin() const
{
    const avr_t* avr = chip_->avr;
    Spin spin;
    if (chip_->stopped || avr->state != cpu_Running) return spin;
    spin.since = chip_->watch.spin_since;
    if (avr->cycle < spin.since + 2 * spinWindow) return spin;  // no whole window of it yet
    spin.at = chip_->watch.loop_first;
    spin.where = describeSpinLoop(avr->flash, avr->flashend + 1, chip_->watch.loop_first, chip_->watch.loop_last, avr->data);
    return spin;
}

SimulatedDevice::Strays SimulatedDevice::strays() const
{
    const avr_t* avr = chip_->avr;
    Strays strays;
    strays.count = avr->stray.count;
    if (strays.count > 0) {
        strays.address = avr->stray.address;
        strays.pc = avr->stray.pc;
        strays.cycle = avr->stray.cycle;
        strays.write = avr->stray.write != 0;
    }
    return strays;
}

long SimulatedDevice::ramUsed() const
{
    const std::uint8_t* ram = chip_->avr->data + ramStart;
    long longest = 0;
    for (long i = 0; i < ramBytes;) {
        long j = i;
        while (j < ramBytes && ram[j] == untouched) ++j;
        if (j - i > longest) longest = j - i;
        i = j + 1;
    }
    return ramBytes - longest;
}

SimulatedDevice::Registers SimulatedDevice::registers() const
{
    const avr_t* avr = chip_->avr;
    Registers registers;
    std::memcpy(registers.r, avr->data, 32);
    for (int i = 0; i < 8; ++i)
        if (avr->sreg[i]) registers.sreg |= static_cast<std::uint8_t>(1 << i);
    registers.sp = static_cast<std::uint16_t>(avr->data[SPL] | (avr->data[SPH] << 8));
    registers.pc = avr->pc;
    return registers;
}

void SimulatedDevice::setRegisters(const Registers& registers)
{
    avr_t* avr = chip_->avr;
    std::memcpy(avr->data, registers.r, 32);
    for (int i = 0; i < 8; ++i) avr->sreg[i] = (registers.sreg >> i) & 1;
    avr->data[R_SREG] = registers.sreg;
    avr->data[SPL] = static_cast<std::uint8_t>(registers.sp);
    avr->data[SPH] = static_cast<std::uint8_t>(registers.sp >> 8);
    // The program counter stays in the flash, on an instruction's word.
    if (registers.pc <= avr->flashend) avr->pc = registers.pc & ~1u;
}

namespace {

bool within(std::uint32_t address, std::uint32_t length, std::uint32_t size)
{
    return address <= size && length <= size - address;
}

}  // namespace

bool SimulatedDevice::readMemory(Space space, std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>& bytes) const
{
    const avr_t* avr = chip_->avr;
    const std::uint8_t* from = nullptr;
    std::uint32_t size = 0;
    avr_eeprom_desc_t eeprom{};
    if (space == Space::flash) {
        from = avr->flash;
        size = avr->flashend + 1;
    } else if (space == Space::data) {
        chip_->settleSpi();  // SPSR as the program would read it
        from = avr->data;
        size = static_cast<std::uint32_t>(avr->ramend) + 1;
    } else {
        // simavr's EEPROM gives its memory for a request of none (and
        // answers -1 all the same).
        avr_ioctl(const_cast<avr_t*>(avr), AVR_IOCTL_EEPROM_GET, &eeprom);
        if (eeprom.ee == nullptr) return false;
        from = eeprom.ee;
        size = avr->e2end + 1;
    }
    if (!within(address, length, size)) return false;
    bytes.assign(from + address, from + address + length);
    return true;
}

bool SimulatedDevice::writeMemory(Space space, std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    avr_t* avr = chip_->avr;
    const std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    if (space == Space::flash) {
        if (!within(address, length, avr->flashend + 1)) return false;
        std::memcpy(avr->flash + address, bytes.data(), length);
        // The words written are decoded again where they run.
        for (std::uint32_t word = address & ~1u; word < address + length; word += 2)
            avr_flat_stop_at(avr, word, chip_->breakpointAt(word));
        return true;
    }
    if (space == Space::eeprom) {
        avr_eeprom_desc_t eeprom{};
        avr_ioctl(avr, AVR_IOCTL_EEPROM_GET, &eeprom);
        if (eeprom.ee == nullptr) return false;
        if (!within(address, length, avr->e2end + 1)) return false;
        std::memcpy(eeprom.ee + address, bytes.data(), length);
        return true;
    }
    if (!within(address, length, static_cast<std::uint32_t>(avr->ramend) + 1)) return false;
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint32_t at = address + i;
        const std::uint8_t value = bytes[i];
        if (at == R_SREG) {
            for (int bit = 0; bit < 8; ++bit) avr->sreg[bit] = (value >> bit) & 1;
            avr->data[at] = value;
        } else if (at >= 32 && at < ramStart && at != SPL && at != SPH && avr->io[AVR_DATA_TO_IO(at)].w.c != nullptr) {
            // An I/O register with a handler: written as the program would.
            avr->io[AVR_DATA_TO_IO(at)].w.c(avr, static_cast<avr_io_addr_t>(at), value, avr->io[AVR_DATA_TO_IO(at)].w.param);
        } else {
            avr->data[at] = value;
        }
    }
    return true;
}

bool SimulatedDevice::setBreakpoint(std::uint32_t pc, bool on)
{
    avr_t* avr = chip_->avr;
    if (pc >= avr->flashend) return false;
    std::vector<bool>& at = chip_->breakAt;
    if (at.empty()) at.assign((avr->flashend + 1) / 2, false);
    const std::size_t word = pc >> 1;
    if (at[word] != on) chip_->breakpoints += on ? 1 : static_cast<std::size_t>(-1);
    at[word] = on;
    // The flat core stops there itself; simavr's own is looked at before
    // each of its steps.
    avr_flat_stop_at(avr, word << 1, on);
    return true;
}

bool SimulatedDevice::setWatchpoint(std::uint32_t address, std::uint32_t length, Watch kind, bool on)
{
    avr_t* avr = chip_->avr;
    if (length == 0 || !within(address, length, static_cast<std::uint32_t>(avr->ramend) + 1)) return false;
    auto& all = chip_->watchpoints;
    auto same = [&](const Chip::Watchpoint& w) { return w.address == address && w.length == length && w.kind == kind; };
    const auto found = std::find_if(all.begin(), all.end(), same);
    if (on && found == all.end()) all.push_back({address, length, kind});
    if (!on && found != all.end()) all.erase(found);
    return true;
}

void SimulatedDevice::attach(Debugger* debugger) { chip_->debugger = debugger; }
