// Test programs that check the simulated chip against its datasheet from
// the inside: each does what one CHECK says and shows what it measured as
// bytes on the screen, result i in column i of the top page (bit 0 on top),
// sent in horizontal addressing once it is done. Built once a CHECK:
//   CHECK_STRAYS    stores past the end of the RAM by every addressing mode,
//                   up past 0x0AFF and down past 0x0000 (a pointer
//                   decremented from 0 wraps to 0xFFFF), then loads from the
//                   same places: each load gives 0, the RAM stays as it
//                   was, and the game runs on.
//                   Results: the 8 loads, then r2 after a store of 0x77 to
//                   the data space's address 2 (the registers' place),
//                   then 0xA5 if the RAM held, then 0x3C to show it ran to
//                   the end.
//   CHECK_WAITS     waits on each bit a game polls, timed by timer 1 (each
//                   wait given up after a long time, as 0xFFFF): results
//                   are 16-bit counts, low byte first, in this order:
//                     the ADC's first conversion (ADSC clears), in cycles
//                     the ADC's next conversion, in cycles
//                     timer 0's overflow flag (TOV0) at clk/1, in cycles
//                     timer 3's compare flag (OCF3A) at clk/8, in cycles
//                     timer 4's overflow flag (TOV4) at clk/1, in cycles
//                     the PLL's lock (PLOCK), in cycles
//                     an EEPROM write (EEPE clears), in 64 cycles
//                     the watchdog's 16 ms interrupt flag (WDIF), in 64 cycles
//                   then the byte written to the EEPROM read back, and how
//                   many of timer 4's overflow interrupts (one a
//                   millisecond) came in 10 ms; then, the display not
//                   selected, in cycles as 16-bit counts:
//                     a byte's SPIF at the SPI clock over 128 (1024 cycles)
//                     a byte's SPIF at the clock over 2 (16 cycles)
//                     the SPI's interrupt, SPIE turned on while the byte
//                     goes out at the clock over 128 (1024 and its entry)
//                   and how many SPI interrupts came (one), then SPSR's
//                   SPIF and WCOL after a second byte written too soon,
//                   after the first one's end, and after SPDR is read.
//   CHECK_TIMERS    times timers 0, 1 and 3 in every waveform mode, at the
//                   clock over 64, with TOP (where it is a register) 100 in
//                   OCR0A, 300 in OCRnA or 400 in ICRn, and the other
//                   compare at 30 (timer 0) or 50: for each, the timer
//                   clocks from one setting of the flag that marks its
//                   period (TOVn, or OCFnA or ICFn where TOVn is never set)
//                   to the next, as a 16-bit count (0xFFFF when it never
//                   came), then the flags set in
//                   between and with it, in order (TIFRn's new bits, six
//                   bytes, 0 past the last; OCFnC, at its reset value 0,
//                   left out). Timed by timer 3 (timer 1 for timer 3) at the
//                   clock over 8. In the normal mode TCNTn starts at 0xFF00,
//                   and again after the first flag; two more settings
//                   write OCRnA (to 200) after the first flag, in a mode
//                   that takes it at once (CTC) and one that takes it at
//                   BOTTOM (fast PWM). 28 settings, in checkTimers' order;
//                   the results run on into the second page.
//   CHECK_NO_SETUP  draws without setting the display up, as a game the
//                   card's loader started may: 1024 bytes sent as data, no
//                   command, no reset. The picture is the results' form: the
//                   bytes 0, 1, 2, ... in every page.
//   CHECK_SPIN      spins on a bit nothing sets (timer 1's overflow flag
//                   with timer 1 stopped), interrupts off, after showing a
//                   blank screen.
#include <avr/interrupt.h>
#include <avr/io.h>
#include <stdint.h>
#include <util/delay.h>

static uint8_t results[256];
static uint8_t resultCount;

static void result(uint8_t value) { results[resultCount++] = value; }

__attribute__((unused)) static void result16(uint16_t value)
{
    result((uint8_t)value);
    result((uint8_t)(value >> 8));
}

static void send(uint8_t byte)
{
    SPDR = byte;
    while (!(SPSR & _BV(SPIF))) {
    }
}

static void startSpi(void)
{
    DDRB |= _BV(PB0) | _BV(PB1) | _BV(PB2);  // SS, SCK, MOSI
    DDRD |= _BV(PD6) | _BV(PD4) | _BV(PD7);  // CS, D/C, reset
    PORTD |= _BV(PD7);
    PORTD &= ~(_BV(PD6) | _BV(PD4));
    SPCR = _BV(SPE) | _BV(MSTR);
    SPSR = _BV(SPI2X);
}

// The results in the top page, the rest blank; with the display set up
// unless the loader's set-up is what is checked.
__attribute__((unused)) static void showResults(uint8_t setUp)
{
    startSpi();
    if (setUp) {
        static const uint8_t start[] = {0xAE, 0x8D, 0x14, 0x20, 0x00, 0x21, 0, 127, 0x22, 0, 7, 0xA1, 0xC8, 0xAF};
        for (uint8_t i = 0; i < sizeof start; ++i) send(start[i]);
    }
    PORTD |= _BV(PD4);
    for (uint16_t i = 0; i < 1024; ++i) send(i < sizeof results ? results[i] : 0);
    PORTD &= ~_BV(PD4);
}

#if defined(CHECK_STRAYS)

__attribute__((noinline)) static void strays(void)
{
    // Stores past the end, by every addressing mode: STS; ST X, X+, -X
    // (from 0: down past zero to 0xFFFF); ST Y+q, Z+q; ST -Y, Z; PUSH with
    // the stack pointer past the end.
    // Y is the frame pointer: kept in r18:r19 meanwhile.
    __asm__ volatile(
        "movw r18, r28\n\t"
        "ldi r24, 0x5A\n\t"
        "sts 0x0B00, r24\n\t"
        "ldi r26, 0x00\n\tldi r27, 0x0C\n\tst X, r24\n\t"
        "st X+, r24\n\t"
        "ldi r26, 0x00\n\tldi r27, 0x00\n\tst -X, r24\n\t"
        "ldi r28, 0xC0\n\tldi r29, 0xFF\n\tstd Y+63, r24\n\t"
        "ldi r30, 0x00\n\tldi r31, 0x10\n\tstd Z+5, r24\n\t"
        "ldi r28, 0x01\n\tldi r29, 0x81\n\tst -Y, r24\n\t"
        "ldi r30, 0x00\n\tldi r31, 0x0D\n\tst Z, r24\n\t"
        "in r20, __SP_L__\n\tin r21, __SP_H__\n\t"
        "ldi r22, 0x00\n\tldi r23, 0x0E\n\tout __SP_H__, r23\n\tout __SP_L__, r22\n\t"
        "push r24\n\t"
        "out __SP_H__, r21\n\tout __SP_L__, r20\n\t"
        "movw r28, r18\n\t" ::
            : "r18", "r19", "r20", "r21", "r22", "r23", "r24", "r26", "r27", "r28", "r29", "r30", "r31", "memory");
    // The same places read back, each by the mode that wrote it.
    // The same places read back, each by the mode that wrote it, into
    // r2 to r9, then into `results`.
    __asm__ volatile(
        "movw r18, r28\n\t"
        "lds r2, 0x0B00\n\t"
        "ldi r26, 0x00\n\tldi r27, 0x0C\n\tld r3, X\n\t"
        "ldi r26, 0x00\n\tldi r27, 0x00\n\tld r4, -X\n\t"
        "ldi r28, 0xC0\n\tldi r29, 0xFF\n\tldd r5, Y+63\n\t"
        "ldi r30, 0x00\n\tldi r31, 0x10\n\tldd r6, Z+5\n\t"
        "ldi r28, 0x01\n\tldi r29, 0x81\n\tld r7, -Y\n\t"
        "ldi r30, 0x00\n\tldi r31, 0x0D\n\tld r8, Z+\n\t"
        "in r20, __SP_L__\n\tin r21, __SP_H__\n\t"
        "ldi r22, 0xFF\n\tldi r23, 0x0D\n\tout __SP_H__, r23\n\tout __SP_L__, r22\n\t"
        "pop r9\n\t"
        "out __SP_H__, r21\n\tout __SP_L__, r20\n\t"
        "movw r28, r18\n\t"
        "ldi r30, lo8(results)\n\tldi r31, hi8(results)\n\t"
        "st Z+, r2\n\tst Z+, r3\n\tst Z+, r4\n\tst Z+, r5\n\tst Z+, r6\n\tst Z+, r7\n\tst Z+, r8\n\tst Z+, r9\n\t" ::
            : "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r18", "r19", "r20", "r21", "r22", "r23", "r26", "r27",
              "r30", "r31", "memory");
    resultCount = 8;
    // The registers are the first 32 bytes of the data space: a store to 2
    // is a store to r2.
    uint8_t viaData;
    __asm__ volatile("ldi r24, 0x77\n\tsts 0x0002, r24\n\tmov %0, r2\n\t" : "=r"(viaData) : : "r2", "r24");
    result(viaData);
}

int main(void)
{
    // Where the stores would land if the chip wrapped addresses at 2 KB or
    // 4 KB, and the last byte of the RAM: none may change.
    volatile uint8_t* const wrapped[] = {(volatile uint8_t*)0x0100, (volatile uint8_t*)0x0300, (volatile uint8_t*)0x0400,
                                         (volatile uint8_t*)0x0500, (volatile uint8_t*)0x0600, (volatile uint8_t*)0x07FF,
                                         (volatile uint8_t*)0x0AFF};
    uint8_t before[7];
    for (uint8_t i = 0; i < 7; ++i) before[i] = *wrapped[i];
    strays();
    uint8_t held = 0xA5;
    for (uint8_t i = 0; i < 7; ++i)
        if (*wrapped[i] != before[i]) held = 0;
    result(held);
    result(0x3C);
    showResults(1);
    for (;;) {
    }
}

#elif defined(CHECK_WAITS)

// Timer 1 counts the CPU clock (or a 64th of it) from 0; the wait is given
// up at its top.
static void startCount(uint8_t prescale)
{
    TCCR1B = 0;
    TCNT1 = 0;
    TIFR1 = _BV(TOV1);
    TCCR1B = prescale;
}

static volatile uint8_t overflows;

ISR(TIMER4_OVF_vect) { ++overflows; }

static volatile uint8_t spiInterrupts;
static volatile uint16_t spiInterruptAt;

ISR(SPI_STC_vect)
{
    spiInterruptAt = TCNT1;
    ++spiInterrupts;
}

#define WAIT_FOR(condition)                       \
    do {                                          \
        uint8_t late = 0;                         \
        while (!(condition))                      \
            if (TIFR1 & _BV(TOV1)) {              \
                late = 1;                         \
                break;                            \
            }                                     \
        const uint16_t at = TCNT1;                \
        result16(late ? 0xFFFF : at);             \
    } while (0)

int main(void)
{
    cli();
    TCCR1A = 0;
    // The ADC at the clock over 128: a first conversion takes 25 of its
    // clocks, the next 13.
    ADMUX = _BV(REFS0) | 0x1E;  // 1.1 V band gap
    ADCSRA = _BV(ADEN) | _BV(ADPS2) | _BV(ADPS1) | _BV(ADPS0);
    startCount(_BV(CS10));
    ADCSRA |= _BV(ADSC);
    WAIT_FOR(!(ADCSRA & _BV(ADSC)));
    startCount(_BV(CS10));
    ADCSRA |= _BV(ADSC);
    WAIT_FOR(!(ADCSRA & _BV(ADSC)));

    // Timer 0 at the clock: 256 counts to its overflow.
    TCCR0A = 0;
    TCNT0 = 0;
    TIFR0 = _BV(TOV0);
    startCount(_BV(CS10));
    TCCR0B = _BV(CS00);
    WAIT_FOR(TIFR0 & _BV(TOV0));
    TCCR0B = 0;

    // Timer 3 at the clock over 8, matching 999: 8000 cycles.
    TCCR3A = 0;
    TCNT3 = 0;
    OCR3A = 999;
    TIFR3 = _BV(OCF3A);
    startCount(_BV(CS10));
    TCCR3B = _BV(CS31);
    WAIT_FOR(TIFR3 & _BV(OCF3A));
    TCCR3B = 0;

    // Timer 4 at the clock, its top (OCR4C) 255: it overflows after 256.
    TCCR4A = 0;
    TC4H = 0;
    TCNT4 = 0;
    OCR4C = 255;
    TIFR4 = _BV(TOV4);
    startCount(_BV(CS10));
    TCCR4B = _BV(CS40);
    WAIT_FOR(TIFR4 & _BV(TOV4));
    TCCR4B = 0;

    // The PLL, from the 16 MHz crystal halved.
    startCount(_BV(CS10));
    PLLCSR = _BV(PINDIV) | _BV(PLLE);
    WAIT_FOR(PLLCSR & _BV(PLOCK));

    // An EEPROM write: erase and write take 3.4 ms.
    EEAR = 17;
    EEDR = 0x6B;
    startCount(_BV(CS11) | _BV(CS10));
    EECR = _BV(EEMPE);
    EECR |= _BV(EEPE);
    WAIT_FOR(!(EECR & _BV(EEPE)));

    // The watchdog as an interrupt at 16 ms (2K cycles of its 128 kHz
    // oscillator), its flag polled with interrupts off.
    MCUSR = 0;
    startCount(_BV(CS11) | _BV(CS10));
    WDTCSR = _BV(WDCE) | _BV(WDE);
    WDTCSR = _BV(WDIE);
    WAIT_FOR(WDTCSR & _BV(WDIF));
    WDTCSR = _BV(WDCE) | _BV(WDE);
    WDTCSR = 0;

    EEAR = 17;
    EECR = _BV(EERE);
    result(EEDR);

    // Timer 4 at the clock over 64, its top 249: an overflow a millisecond.
    TC4H = 0;
    OCR4C = 249;
    TCNT4 = 0;
    TIFR4 = _BV(TOV4);
    TIMSK4 = _BV(TOIE4);
    startCount(_BV(CS11) | _BV(CS10));
    TCCR4B = _BV(CS42) | _BV(CS41) | _BV(CS40);
    sei();
    while (TCNT1 < 2500) {
    }
    cli();
    TCCR4B = 0;
    result(overflows);

    // The SPI, the display not selected.
    DDRB |= _BV(PB0) | _BV(PB1) | _BV(PB2);
    DDRD |= _BV(PD6);
    PORTD |= _BV(PD6);
    SPCR = _BV(SPE) | _BV(MSTR) | _BV(SPR1) | _BV(SPR0);
    SPSR = 0;
    (void)SPSR;
    (void)SPDR;
    startCount(_BV(CS10));
    SPDR = 0x55;
    WAIT_FOR(SPSR & _BV(SPIF));
    (void)SPDR;
    SPCR = _BV(SPE) | _BV(MSTR);
    SPSR = _BV(SPI2X);
    startCount(_BV(CS10));
    SPDR = 0x55;
    WAIT_FOR(SPSR & _BV(SPIF));
    (void)SPDR;
    SPCR = _BV(SPE) | _BV(MSTR) | _BV(SPR1) | _BV(SPR0);
    SPSR = 0;
    startCount(_BV(CS10));
    SPDR = 0x55;
    sei();
    SPCR |= _BV(SPIE);
    while (!spiInterrupts && !(TIFR1 & _BV(TOV1))) {
    }
    cli();
    SPCR &= ~_BV(SPIE);
    result16(spiInterrupts ? spiInterruptAt : 0xFFFF);
    result(spiInterrupts);
    SPDR = 0x55;
    SPDR = 0xAA;
    result(SPSR & (_BV(SPIF) | _BV(WCOL)));
    while (!(SPSR & _BV(SPIF))) {
    }
    result(SPSR & (_BV(SPIF) | _BV(WCOL)));
    (void)SPDR;
    result(SPSR & (_BV(SPIF) | _BV(WCOL)));
    showResults(1);
    for (;;) {
    }
}

#elif defined(CHECK_TIMERS)

struct Setting {
    uint8_t timer, wgm;
    uint8_t newTop;  // OCRnA written to 200 after the first flag
};

static const struct Setting settings[] = {
    {0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {0, 5, 0}, {0, 6, 0}, {0, 7, 0},
    {1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0}, {1, 5, 0}, {1, 6, 0}, {1, 7, 0},
    {1, 8, 0}, {1, 9, 0}, {1, 10, 0}, {1, 11, 0}, {1, 12, 0}, {1, 13, 0}, {1, 14, 0}, {1, 15, 0},
    {1, 4, 1}, {1, 15, 1}, {3, 10, 0}, {3, 14, 0},
};

struct Timer16 {
    volatile uint8_t *controlA, *controlB, *flags;
    volatile uint16_t *count, *compareA, *compareB, *capture;
};

static void time16(const struct Setting* setting)
{
    const struct Timer16 t1 = {&TCCR1A, &TCCR1B, &TIFR1, &TCNT1, &OCR1A, &OCR1B, &ICR1};
    const struct Timer16 t3 = {&TCCR3A, &TCCR3B, &TIFR3, &TCNT3, &OCR3A, &OCR3B, &ICR3};
    const struct Timer16* t = setting->timer == 1 ? &t1 : &t3;
    volatile uint16_t* watch = setting->timer == 1 ? &TCNT3 : &TCNT1;
    volatile uint8_t* watchControl = setting->timer == 1 ? &TCCR3B : &TCCR1B;
    const uint8_t wgm = setting->wgm;
    // The flag of the period: TOVn, but OCFnA or ICFn in the CTC modes.
    const uint8_t timed = wgm == 4 ? _BV(OCF1A) : wgm == 12 ? _BV(ICF1) : _BV(TOV1);
    *t->controlB = 0;
    *t->controlA = wgm & 3;
    *t->controlB = (uint8_t)((wgm & 0x0C) << 1);
    *t->capture = 400;  // written once ICRn is TOP
    *t->compareA = 300;
    *t->compareB = 50;
    *t->count = wgm == 0 || wgm == 13 ? 0xFF00 : 0;
    *t->flags = 0xFF;
    *watchControl = _BV(CS11);
    *t->controlB |= _BV(CS11) | _BV(CS10);
    uint32_t patience = 0;
    while (!(*t->flags & timed) && ++patience < 200000UL) {
    }
    *t->flags = 0xFF;
    if (wgm == 0 || wgm == 13) *t->count = 0xFF00;
    if (setting->newTop) *t->compareA = 200;
    const uint16_t from = *watch;
    uint8_t order[6] = {0, 0, 0, 0, 0, 0}, seen = 0;
    for (patience = 0; ++patience < 200000UL;) {
        const uint8_t up = *t->flags & (uint8_t)~_BV(OCF1C);
        if (!up) continue;
        *t->flags = up;
        if (seen < 6) order[seen++] = up;
        if (up & timed) break;
    }
    const uint16_t to = patience < 200000UL ? *watch : from - 4;
    *t->controlB = 0;
    *watchControl = 0;
    result16((uint16_t)((uint16_t)(to - from) + 4) >> 3);
    for (uint8_t i = 0; i < 6; ++i) result(order[i]);
}

static void time8(const struct Setting* setting)
{
    const uint8_t wgm = setting->wgm;
    const uint8_t timed = wgm == 2 ? _BV(OCF0A) : _BV(TOV0);
    TCCR0B = 0;
    TCCR0A = wgm & 3;
    TCCR0B = (uint8_t)((wgm & 4) << 1);
    OCR0A = 100;
    OCR0B = 30;
    TCNT0 = 0;
    TIFR0 = 0xFF;
    TCCR3B = _BV(CS31);
    TCCR0B |= _BV(CS01) | _BV(CS00);
    uint32_t patience = 0;
    while (!(TIFR0 & timed) && ++patience < 200000UL) {
    }
    TIFR0 = 0xFF;
    const uint16_t from = TCNT3;
    uint8_t order[6] = {0, 0, 0, 0, 0, 0}, seen = 0;
    for (patience = 0; ++patience < 200000UL;) {
        const uint8_t up = TIFR0;
        if (!up) continue;
        TIFR0 = up;
        if (seen < 6) order[seen++] = up;
        if (up & timed) break;
    }
    const uint16_t to = patience < 200000UL ? TCNT3 : from - 4;
    TCCR0B = 0;
    TCCR3B = 0;
    result16((uint16_t)((uint16_t)(to - from) + 4) >> 3);
    for (uint8_t i = 0; i < 6; ++i) result(order[i]);
}

int main(void)
{
    cli();
    for (uint8_t i = 0; i < sizeof settings / sizeof settings[0]; ++i) {
        TCCR1B = TCCR3B = 0;
        TCCR1A = TCCR3A = 0;
        TCNT1 = TCNT3 = 0;
        if (settings[i].timer == 0)
            time8(&settings[i]);
        else
            time16(&settings[i]);
    }
    showResults(1);
    for (;;) {
    }
}

#elif defined(CHECK_NO_SETUP)

int main(void)
{
    for (uint8_t i = 0; i < 128; ++i) results[i] = i;
    startSpi();
    PORTD |= _BV(PD4);
    for (uint8_t page = 0; page < 8; ++page)
        for (uint8_t i = 0; i < 128; ++i) send(results[i]);
    PORTD &= ~_BV(PD4);
    for (;;) {
    }
}

#elif defined(CHECK_SPIN)

int main(void)
{
    cli();
    showResults(1);
    TCCR1B = 0;
    while (!(TIFR1 & _BV(TOV1))) {
    }
    showResults(1);
    for (;;) {
    }
}

#else
#error "build with one CHECK_..."
#endif
