// Test games for recordings and screen tests, one program each:
//   RECORDED_TONE       a 440 Hz tone on the speaker's pins (PC6 and PC7 in
//                       opposite levels, both turned over by timer 1's
//                       compare match interrupt 880 times a second) for 1 s,
//                       then silence; a still screen (its first animation
//                       frame) all along.
//   RECORDED_BUTTONS    the buttons held, shown (buttonsPixel), about 60
//                       screens a second.
//   RECORDED_ANIMATION  an animation at 30 frames a second (animationPixel),
//                       each frame sent as timer 1's interrupt says, the chip
//                       asleep between.
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <util/delay.h>

#include "../recordedPictures.h"

static void send(uint8_t byte)
{
    SPDR = byte;
    while (!(SPSR & _BV(SPIF))) {
    }
}

static void startDisplay(void)
{
    DDRB |= _BV(PB0) | _BV(PB1) | _BV(PB2);  // SS, SCK, MOSI
    DDRD |= _BV(PD6) | _BV(PD4) | _BV(PD7);  // CS, D/C, reset
    SPCR = _BV(SPE) | _BV(MSTR);
    SPSR = _BV(SPI2X);
    PORTD |= _BV(PD7);
    _delay_ms(1);
    PORTD &= ~_BV(PD7);
    _delay_ms(10);
    PORTD |= _BV(PD7);
    PORTD &= ~(_BV(PD6) | _BV(PD4));
    static const uint8_t start[] = {0xAE, 0x8D, 0x14, 0x20, 0x00, 0xA1, 0xC8, 0xDA, 0x12, 0xA6, 0xAF};
    for (uint8_t i = 0; i < sizeof start; ++i) send(start[i]);
}

// The whole screen, each byte from the picture: `picture` gives a pixel.
static void sendScreen(bool (*picture)(int x, int y, uint16_t arg), uint16_t arg)
{
    PORTD &= ~_BV(PD4);
    static const uint8_t window[] = {0x21, 0, 127, 0x22, 0, 7};
    for (uint8_t i = 0; i < sizeof window; ++i) send(window[i]);
    PORTD |= _BV(PD4);
    for (int page = 0; page < 8; ++page)
        for (int x = 0; x < 128; ++x) {
            uint8_t byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (picture(x, page * 8 + bit, arg)) byte |= 1 << bit;
            send(byte);
        }
}

#if defined(RECORDED_TONE) || defined(RECORDED_ANIMATION)
static bool animation(int x, int y, uint16_t frame) { return animationPixel(x, y, frame); }
#endif

#if defined(RECORDED_TONE)

static volatile uint16_t toggles;

ISR(TIMER1_COMPA_vect)
{
    PINC = _BV(PC6) | _BV(PC7);  // both pins turned over
    if (++toggles == 880) {
        TCCR1B = 0;
        PORTC &= ~(_BV(PC6) | _BV(PC7));
    }
}

int main(void)
{
    DDRC |= _BV(PC6) | _BV(PC7);
    PORTC = (PORTC & ~_BV(PC7)) | _BV(PC6);
    // CTC at 16 MHz / 8 / 2272: 880.28 compare matches a second.
    OCR1A = 2271;
    TCCR1A = 0;
    TCCR1B = _BV(WGM12) | _BV(CS11);
    TIMSK1 = _BV(OCIE1A);
    sei();
    startDisplay();
    sendScreen(animation, 0);
    set_sleep_mode(SLEEP_MODE_IDLE);
    for (;;) sleep_mode();
}

#elif defined(RECORDED_BUTTONS)

static bool buttons(int x, int y, uint16_t held) { return buttonsPixel(x, y, (uint8_t)held); }

int main(void)
{
    PORTF |= _BV(PF7) | _BV(PF6) | _BV(PF5) | _BV(PF4);
    PORTE |= _BV(PE6);
    PORTB |= _BV(PB4);
    startDisplay();
    for (;;) {
        uint8_t held = 0;
        if (!(PINF & _BV(PF7))) held |= 1 << 0;
        if (!(PINF & _BV(PF6))) held |= 1 << 1;
        if (!(PINF & _BV(PF5))) held |= 1 << 2;
        if (!(PINF & _BV(PF4))) held |= 1 << 3;
        if (!(PINE & _BV(PE6))) held |= 1 << 4;
        if (!(PINB & _BV(PB4))) held |= 1 << 5;
        sendScreen(buttons, held);
        _delay_ms(4);
    }
}

#elif defined(RECORDED_ANIMATION)

static volatile uint16_t ticks;

ISR(TIMER1_COMPA_vect) { ++ticks; }

int main(void)
{
    // CTC at 16 MHz / 64 / 8333: 30.0012 interrupts a second.
    OCR1A = 8332;
    TCCR1A = 0;
    TCCR1B = _BV(WGM12) | _BV(CS11) | _BV(CS10);
    TIMSK1 = _BV(OCIE1A);
    startDisplay();
    sei();
    set_sleep_mode(SLEEP_MODE_IDLE);
    for (uint16_t frame = 0;; ++frame) {
        while (ticks <= frame) sleep_mode();
        sendScreen(animation, frame);
    }
}

#else
#error "which game: RECORDED_TONE, RECORDED_BUTTONS or RECORDED_ANIMATION"
#endif
