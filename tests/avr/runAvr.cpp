// Runs a program built for the display's chip (an ATmega32U4 at 16 MHz)
// on the simulated chip until it sleeps with interrupts off, and prints what
// it says: each byte it writes to GPIOR0 as text, and where it writes 1 and
// then 2 to GPIOR1, the cycles between the two, as "[N cycles]".
//
//   runAvr PROGRAM.elf
// Status 0 when the program ran to its end, 1 when it crashed or ran past
// two billion cycles.

#include <cstdio>

extern "C" {
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_io.h>
}

namespace {

// GPIOR0 and GPIOR1 as data addresses (I/O addresses 0x1E and 0x2A).
constexpr avr_io_addr_t textPort = 0x3E, markPort = 0x4A;

avr_cycle_count_t started = 0;

void text(avr_t*, avr_io_addr_t, uint8_t value, void*) { std::putchar(value); }

void mark(avr_t* avr, avr_io_addr_t, uint8_t value, void*)
{
    if (value == 1) started = avr->cycle;
    if (value == 2) std::printf("[%llu cycles]", static_cast<unsigned long long>(avr->cycle - started));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: runAvr PROGRAM.elf\n");
        return 2;
    }
    elf_firmware_t firmware{};
    if (elf_read_firmware(argv[1], &firmware) != 0) {
        std::fprintf(stderr, "%s: not a program for the chip\n", argv[1]);
        return 1;
    }
    avr_t* avr = avr_make_mcu_by_name("atmega32u4");
    if (avr == nullptr) return 1;
    avr_init(avr);
    avr->log = 0;
    avr_load_firmware(avr, &firmware);
    avr->frequency = 16000000;
    avr_register_io_write(avr, textPort, text, nullptr);
    avr_register_io_write(avr, markPort, mark, nullptr);
    int state = cpu_Running;
    while (state != cpu_Done && state != cpu_Crashed && avr->cycle < 2000000000ull) state = avr_run(avr);
    std::fflush(stdout);
    if (state != cpu_Done) {
        std::fprintf(stderr, "%s: %s after %llu cycles\n", argv[1], state == cpu_Crashed ? "crashed" : "still running",
                     static_cast<unsigned long long>(avr->cycle));
        return 1;
    }
    return 0;
}
