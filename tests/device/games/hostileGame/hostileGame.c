// Test games that do what no real game does, to show that the simulated
// device holds: each is built with one ATTACK and goes on with it, from a
// fixed seed, until the chip stops it.
//   ATTACK_REGISTERS  random values to random I/O registers (all but the
//                     stack pointer and SREG)
//   ATTACK_USB        random values to the USB controller's registers,
//                     endpoint numbers and FIFOs a game never configured
//   ATTACK_SPM        self-programming with random Z, RAMPZ and SPMCSR
//   ATTACK_MEMORY     LPM and ELPM from any Z, then stores to any address,
//                     up past the end of the RAM
#include <avr/io.h>
#include <stdint.h>

static uint16_t state = 0xACE1;

static uint16_t nextRandom(void)
{
    state ^= state << 7;
    state ^= state >> 9;
    state ^= state << 8;
    return state;
}

static void registers(uint16_t first, uint16_t count)
{
    for (;;) {
        const uint16_t address = first + nextRandom() % count;
        if (address == 0x5D || address == 0x5E || address == 0x5F) continue;  // SPL, SPH, SREG
        *(volatile uint8_t*)address = (uint8_t)nextRandom();
        (void)*(volatile uint8_t*)(first + nextRandom() % count);
    }
}

static void selfProgram(void)
{
    for (;;) {
        static const uint8_t commands[] = {_BV(SPMEN), _BV(PGERS) | _BV(SPMEN), _BV(PGWRT) | _BV(SPMEN),
                                           _BV(RWWSRE) | _BV(SPMEN), _BV(BLBSET) | _BV(SPMEN)};
        const uint16_t z = nextRandom();
        const uint8_t rampz = (uint8_t)nextRandom();
        const uint8_t command = commands[nextRandom() % sizeof commands];
        const uint16_t word = nextRandom();
        __asm__ volatile(
            "out %[rampz], %[high]\n\t"
            "movw r0, %[word]\n\t"
            "out %[spmcsr], %[command]\n\t"
            "spm\n\t"
            "clr r1\n\t"
            :
            : [rampz] "I"(_SFR_IO_ADDR(RAMPZ)), [spmcsr] "I"(_SFR_IO_ADDR(SPMCSR)), [high] "r"(rampz),
              [command] "r"(command), "z"(z), [word] "r"(word)
            : "r0", "r1", "memory");
    }
}

static void memory(void)
{
    uint8_t sum = 0;
    for (uint16_t i = 0; i < 2000; ++i) {
        const uint16_t z = nextRandom();
        const uint8_t rampz = (uint8_t)nextRandom();
        uint8_t low, extended;
        __asm__ volatile("lpm %0, Z" : "=r"(low) : "z"(z));
        __asm__ volatile("out %[rampz], %[high]\n\telpm %0, Z"
                         : "=r"(extended)
                         : "z"(z), [rampz] "I"(_SFR_IO_ADDR(RAMPZ)), [high] "r"(rampz));
        sum += low + extended;
    }
    // Stores climb through the RAM to past its end; the stack is left be.
    for (uint16_t address = 0xA00;; address += 7)
        if (address < 0xAF0 || address > 0xAFF) *(volatile uint8_t*)address = sum;
}

int main(void)
{
#if defined(ATTACK_REGISTERS)
    registers(0x20, 0xE0);
#elif defined(ATTACK_USB)
    PLLCSR = _BV(PINDIV) | _BV(PLLE);
    USBCON = _BV(USBE) | _BV(OTGPADE);
    registers(0xD7, 0xF5 - 0xD7);
#elif defined(ATTACK_SPM)
    selfProgram();
#elif defined(ATTACK_MEMORY)
    memory();
#else
#error "build with one ATTACK_..."
#endif
}
