// Comet, the example game: a small game for the display, written as games
// for it are written, to try hexrun on (comet.hex is this file built with
// avr-gcc: bash build.sh). It slides a logo in, shows its title until A is
// pressed, then flies a ship among falling stars with the arrows.
//
// The display's controller is on the SPI bus (chip select PD6,
// data/command PD4, reset PD7); the buttons pull their pins low (up PF7,
// right PF6, left PF5, down PF4, A PE6, B PB4); the speaker is on PC6 and
// PC7. Timer 0 ticks each millisecond (and sounds a beep, a 500 Hz square
// wave, when the game asks for one); the chip sleeps between frames, 30 a
// second.
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <avr/sleep.h>
#include <stdint.h>
#include <string.h>
#include <util/delay.h>

// Built with -DCOMET_SLEEPS=0 it waits for its next frame awake, as games
// that never sleep do (the benchmarks run it so).
#ifndef COMET_SLEEPS
#define COMET_SLEEPS 1
#endif

static uint8_t screen[1024];
static volatile uint16_t milliseconds;
static volatile uint8_t beeping;  // milliseconds of beep left

ISR(TIMER0_COMPA_vect)
{
    ++milliseconds;
    if (beeping) {
        --beeping;
        PORTC ^= _BV(6);
    } else {
        PORTC &= ~_BV(6);
    }
}

static uint16_t now(void)
{
    uint16_t t;
    cli();
    t = milliseconds;
    sei();
    return t;
}

static void send(uint8_t byte)
{
    SPDR = byte;
    while (!(SPSR & _BV(SPIF))) {
    }
}

static void sendScreen(void)
{
    PORTD &= ~_BV(PD4);
    send(0x21), send(0), send(127), send(0x22), send(0), send(7);
    PORTD |= _BV(PD4);
    for (uint16_t i = 0; i < sizeof screen; ++i) send(screen[i]);
}

static void plot(int16_t x, int16_t y)
{
    if (x >= 0 && x < 128 && y >= 0 && y < 64) screen[(y >> 3) * 128 + x] |= (uint8_t)(1 << (y & 7));
}

static void box(int16_t x, int16_t y, int16_t w, int16_t h)
{
    for (int16_t j = y; j < y + h; ++j)
        for (int16_t i = x; i < x + w; ++i) plot(i, j);
}

// 5x7 letters, a byte a row, bit 4 leftmost.
static const char letters[] PROGMEM = "ACEMOPRST ";
static const uint8_t glyphs[][7] PROGMEM = {
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // A
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // C
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // E
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},  // M
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // O
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // P
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // R
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // T
    {0, 0, 0, 0, 0, 0, 0},                       // space
};

static void text(int16_t x, int16_t y, const char* s, uint8_t scale)
{
    for (; *s; ++s, x += 6 * scale) {
        uint8_t g = 0;
        while (pgm_read_byte(&letters[g]) != *s && pgm_read_byte(&letters[g]) != ' ') ++g;
        for (uint8_t row = 0; row < 7; ++row) {
            const uint8_t bits = pgm_read_byte(&glyphs[g][row]);
            for (uint8_t col = 0; col < 5; ++col)
                if (bits & (0x10 >> col)) box(x + col * scale, y + row * scale, scale, scale);
        }
    }
}

static void logo(int16_t y)
{
    box(44, y, 40, 2);
    box(44, y + 14, 40, 2);
    box(44, y, 2, 16);
    box(82, y, 2, 16);
    for (int16_t i = 0; i < 8; ++i) box(50 + 4 * i, y + 4 + (i & 3) * 2, 2, 2);
}

static void comet(int16_t x, int16_t y)
{
    box(x, y, 4, 4);
    for (int16_t i = 1; i < 12; ++i) plot(x - i, y - i / 2), plot(x - i, y + 3 - i / 3);
}

static uint8_t held(void)  // up right left down A B
{
    return (uint8_t)((!(PINF & _BV(7)) << 0) | (!(PINF & _BV(6)) << 1) | (!(PINF & _BV(5)) << 2) |
                     (!(PINF & _BV(4)) << 3) | (!(PINE & _BV(6)) << 4) | (!(PINB & _BV(4)) << 5));
}

int main(void)
{
    DDRB |= _BV(PB0) | _BV(PB1) | _BV(PB2);
    DDRD |= _BV(PD6) | _BV(PD4) | _BV(PD7);
    DDRC |= _BV(6) | _BV(7);
    PORTF |= 0xF0, PORTE |= _BV(6), PORTB |= _BV(4);  // the buttons' pull-ups
    SPCR = _BV(SPE) | _BV(MSTR);
    SPSR = _BV(SPI2X);
    TCCR0A = _BV(WGM01), TCCR0B = _BV(CS01) | _BV(CS00), OCR0A = 249, TIMSK0 = _BV(OCIE0A);
    sei();
    PORTD |= _BV(PD7);
    _delay_ms(1);
    PORTD &= ~_BV(PD7);
    _delay_ms(10);
    PORTD |= _BV(PD7);
    PORTD &= ~(_BV(PD6) | _BV(PD4));
    static const uint8_t start[] PROGMEM = {0xAE, 0xD5, 0x80, 0xA8, 0x3F, 0xD3, 0x00, 0x40, 0x8D, 0x14, 0x20,
                                            0x00, 0xA1, 0xC8, 0xDA, 0x12, 0x81, 0xCF, 0xD9, 0xF1, 0xDB, 0x40,
                                            0xA4, 0xA6, 0xAF};
    for (uint8_t i = 0; i < sizeof start; ++i) send(pgm_read_byte(&start[i]));

    uint16_t frame = 0, next = now();
    uint8_t playing = 0;
    int16_t shipX = 20, shipY = 30;
    uint16_t seed = 1;
    int16_t stars[8][2];
    for (uint8_t i = 0; i < 8; ++i) stars[i][0] = (int16_t)(16 * i + 8), stars[i][1] = (int16_t)(i * 23 % 64);
    for (;;) {
        while ((int16_t)(now() - next) < 0) {
            if (COMET_SLEEPS) {
                set_sleep_mode(SLEEP_MODE_IDLE);
                sleep_mode();
            }
        }
        next += 33;
        memset(screen, 0, sizeof screen);
        const uint8_t buttons = held();
        if (frame < 24) {
            logo((int16_t)(frame * 2 - 16));
        } else if (frame < 45) {
            logo(30);
        } else if (!playing) {
            text(19, 8, "COMET", 3);
            comet(104, 40);
            text(43, 50, "PRESS A", 1);
            box(0, 0, 128, 1), box(0, 63, 128, 1);
            if (buttons & 0x10) playing = 1, beeping = 60;
        } else {
            shipX += ((buttons >> 1) & 1) - ((buttons >> 2) & 1);
            shipY += ((buttons >> 3) & 1) - (buttons & 1);
            box(shipX, shipY, 6, 3), plot(shipX + 6, shipY + 1);
            for (uint8_t i = 0; i < 8; ++i) {
                stars[i][1] = (int16_t)((stars[i][1] + 1 + (i & 1)) & 63);
                if (stars[i][1] == 0) seed = (uint16_t)(seed * 25173u + 13849u), stars[i][0] = (int16_t)(seed >> 9);
                plot(stars[i][0], stars[i][1]);
            }
        }
        sendScreen();
        ++frame;
    }
}
