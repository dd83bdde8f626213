// The simulated chip's fuzzing program: it carries out a script that the
// fuzzer writes into the flash at scriptStart, so that the fuzzer mutates
// what the program does rather than raw code. A step is four bytes, an
// operation and its operands a, b, c (ab: the address a + 256 b):
//    0  write c to the I/O register 0x20 + b % 0xE0 (any of them: the stack
//       pointer, RAMPZ, the peripherals)
//    1  read the I/O register 0x20 + b % 0xE0
//    2  store c at ab        3  load from ab (any address: past the RAM too)
//    4  spm with Z = ab, SPMCSR = c, r1:r0 = the last value loaded
//    5  EEPROM write of c at ab      6  EEPROM read at ab
//    7  sei     8  cli      9  sleep in the mode of SMCR = a
//   10  lpm from Z = ab     11  elpm from Z = ab, RAMPZ = c
//   12  wait ab loops of four cycles
//   13  start the watchdog with WDTCSR = c
//   14  the script again from its start
//   15  ijmp to the word ab
// Any other operation does nothing; a step of 0xFF (erased flash) ends
// the script, and the chip sleeps with interrupts off for good.
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <stdint.h>

#define scriptStart 0x4000u
#define scriptEnd 0x7F00u

static uint8_t loaded;

int main(void)
{
    uint16_t at = scriptStart;
    for (;;) {
        if (at + 4 > scriptEnd) break;
        const uint8_t op = pgm_read_byte(at), a = pgm_read_byte(at + 1), b = pgm_read_byte(at + 2),
                      c = pgm_read_byte(at + 3);
        at += 4;
        const uint16_t ab = a | (uint16_t)b << 8;
        if (op == 0xFF) break;
        switch (op) {
        case 0: *(volatile uint8_t*)(0x20 + b % 0xE0) = c; break;
        case 1: loaded = *(volatile uint8_t*)(0x20 + b % 0xE0); break;
        case 2: *(volatile uint8_t*)ab = c; break;
        case 3: loaded = *(volatile uint8_t*)ab; break;
        case 4:
            __asm__ volatile("mov r0, %[low]\n\tmov r1, %[low]\n\tout %[spmcsr], %[command]\n\tspm\n\tclr r1\n\t"
                             :
                             : [spmcsr] "I"(_SFR_IO_ADDR(SPMCSR)), [command] "r"(c), [low] "r"(loaded), "z"(ab)
                             : "r0", "r1", "memory");
            break;
        case 5:
            EEAR = ab;
            EEDR = c;
            __asm__ volatile("sbi %[eecr], %[mpe]\n\tsbi %[eecr], %[pe]\n\t"
                             :
                             : [eecr] "I"(_SFR_IO_ADDR(EECR)), [mpe] "I"(EEMPE), [pe] "I"(EEPE));
            break;
        case 6:
            EEAR = ab;
            EECR = _BV(EERE);
            loaded = EEDR;
            break;
        case 7: __asm__ volatile("sei"); break;
        case 8: __asm__ volatile("cli"); break;
        case 9:
            SMCR = a;
            __asm__ volatile("sleep");
            break;
        case 10: __asm__ volatile("lpm %0, Z" : "=r"(loaded) : "z"(ab)); break;
        case 11:
            RAMPZ = c;
            __asm__ volatile("elpm %0, Z" : "=r"(loaded) : "z"(ab));
            break;
        case 12:
            for (volatile uint16_t i = ab; i != 0; --i) {
            }
            break;
        case 13:
            WDTCSR = _BV(WDCE) | _BV(WDE);
            WDTCSR = c;
            break;
        case 14: at = scriptStart; break;
        case 15: __asm__ volatile("ijmp" : : "z"(ab)); break;
        default: break;
        }
    }
    __asm__ volatile("cli");
    SMCR = _BV(SE);
    for (;;) __asm__ volatile("sleep");
}
