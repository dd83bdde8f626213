// Test games that use the chip's timers as real games do, one program a
// TIMER_GAME, each sending 30 frames a second (its frame number in every
// byte) on the time timer 0 keeps (its overflow every 1024 µs at the clock
// over 64 in fast PWM, counted as milliseconds, as the usual core keeps it):
//   beepSleep   leaves timer 3 counting at the clock over 8 with a top of 0
//               (CTC, OCR3A 0, no interrupt, no pin), as a beep's set-up
//               does until the first tone, and sleeps in its frame wait.
//   icrSound    plays a tone from timer 1 in phase correct PWM with TOP in
//               ICR1 (255) at the clock over 8, its overflow interrupt
//               turning the speaker's PC6 over (every 4080 cycles), and
//               waits on the milliseconds for its frames, awake.
//   fastSound   turns the speaker over from the high-speed timer's
//               overflow at 31.25 kHz (timer 4 at the clock over 2, TOP
//               255), and paces its frames by polling the microseconds
//               (timer 0's count and overflow flag read with interrupts
//               off, as the usual core's micros() reads them).
//   pinTone     sounds a tone from timer 3's compare output, OC3A on the
//               speaker's PC6 toggled by the timer (CTC, OCR3A 99, at the
//               clock over 8: every 800 cycles), and sleeps in its frame
//               wait.
//   heldButton  sleeps in its frame wait, as beepSleep does with no other
//               timer, for a button held for seconds.
// Each counts the frames A (PE6) is held down in, sent as the frame's last
// byte.
// Needs: 2.1 KB of flash, 20 bytes of RAM.
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdint.h>
#include <util/delay.h>

#define beepSleep 1
#define icrSound 2
#define fastSound 3
#define heldButton 4
#define pinTone 5

static volatile uint32_t overflows;

ISR(TIMER0_OVF_vect) { ++overflows; }

__attribute__((unused)) static uint32_t millis(void)
{
    cli();
    const uint32_t count = overflows;
    sei();
    return count * 1024 / 1000;
}

__attribute__((unused)) static uint32_t micros(void)
{
    const uint8_t sreg = SREG;
    cli();
    uint32_t count = overflows;
    const uint8_t t = TCNT0;
    if ((TIFR0 & _BV(TOV0)) && t < 255) ++count;
    SREG = sreg;
    return ((count << 8) + t) * 4;
}

#if TIMER_GAME == icrSound
ISR(TIMER1_OVF_vect) { PINC = _BV(PC6); }
#elif TIMER_GAME == fastSound
ISR(TIMER4_OVF_vect) { PINC = _BV(PC6); }
#endif

static void send(uint8_t byte)
{
    SPDR = byte;
    while (!(SPSR & _BV(SPIF))) {
    }
}

static void sendFrame(uint8_t number, uint8_t last)
{
    PORTD |= _BV(PD4);
    for (uint16_t i = 0; i < 1023; ++i) send(number);
    send(last);
    PORTD &= ~_BV(PD4);
}

int main(void)
{
    DDRB |= _BV(PB0) | _BV(PB1) | _BV(PB2);  // SS, SCK, MOSI
    DDRD |= _BV(PD6) | _BV(PD4) | _BV(PD7);  // CS, D/C, reset
    DDRC |= _BV(PC6) | _BV(PC7);
    PORTE |= _BV(PE6);
    SPCR = _BV(SPE) | _BV(MSTR);
    SPSR = _BV(SPI2X);
    PORTD |= _BV(PD7);
    _delay_ms(1);
    PORTD &= ~_BV(PD7);
    _delay_ms(10);
    PORTD |= _BV(PD7);
    PORTD &= ~(_BV(PD6) | _BV(PD4));
    static const uint8_t start[] = {0xAE, 0x8D, 0x14, 0x20, 0x00, 0x21, 0, 127, 0x22, 0, 7, 0xA1, 0xC8, 0xAF};
    for (uint8_t i = 0; i < sizeof start; ++i) send(start[i]);

    TCCR0A = _BV(WGM01) | _BV(WGM00);
    TCCR0B = _BV(CS01) | _BV(CS00);
    TIMSK0 = _BV(TOIE0);
#if TIMER_GAME == beepSleep
    TCCR3A = 0;
    OCR3A = 0;
    TCCR3B = _BV(WGM32) | _BV(CS31);
#elif TIMER_GAME == pinTone
    TCCR3A = _BV(COM3A0);
    OCR3A = 99;
    TCCR3B = _BV(WGM32) | _BV(CS31);
#elif TIMER_GAME == icrSound
    TCCR1A = _BV(WGM11);
    TCCR1B = _BV(WGM13);
    ICR1 = 255;
    TIMSK1 = _BV(TOIE1);
    TCCR1B = _BV(WGM13) | _BV(CS11);
#elif TIMER_GAME == fastSound
    TC4H = 0;
    OCR4C = 255;
    TIMSK4 = _BV(TOIE4);
    TCCR4B = _BV(CS41);
#endif
    sei();

    uint8_t frame = 0, held = 0;
#if TIMER_GAME == fastSound
    uint32_t last = micros();
#else
    uint32_t next = 0;
#endif
    for (;;) {
        sendFrame(frame++, held);
#if TIMER_GAME == fastSound
        while (micros() - last < 33333) {
        }
        last += 33333;
#else
        next += 33;
#if TIMER_GAME == icrSound
        while (millis() < next) {
        }
#else
        set_sleep_mode(SLEEP_MODE_IDLE);
        while (millis() < next) sleep_mode();
#endif
#endif
        if (!(PINE & _BV(PE6))) ++held;
    }
}
