// A test game whose title never stands still: the arduino game's title
// with a prompt under it that blinks, about a quarter of a second on and a
// quarter off, until A is pressed; then the cycle-counted game's picture,
// still. Each screen is sent whole, waiting for SPIF after each byte, about
// 60 times a second.
#include <avr/io.h>
#include <stdbool.h>
#include <util/delay.h>

#include "../pictures.h"

static uint8_t screen[1024];  // pages top to bottom, columns left to right
static uint8_t prompt[2][48];  // the prompt's bytes in pages 6 and 7

static void send(uint8_t byte)
{
    SPDR = byte;
    while (!(SPSR & _BV(SPIF))) {
    }
}

static void draw(bool (*pixel)(int x, int y))
{
    for (int page = 0; page < 8; ++page)
        for (int x = 0; x < 128; ++x) {
            uint8_t byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (pixel(x, page * 8 + bit)) byte |= 1 << bit;
            screen[page * 128 + x] = byte;
        }
}

static void sendScreen(bool prompted)
{
    PORTD &= ~_BV(PD4);
    static const uint8_t window[] = {0x21, 0, 127, 0x22, 0, 7};
    for (uint8_t i = 0; i < sizeof window; ++i) send(window[i]);
    PORTD |= _BV(PD4);
    for (int i = 0; i < 1024; ++i) {
        const int page = i / 128, x = i % 128;
        send(prompted && page >= 6 && x >= 40 && x < 88 ? screen[i] | prompt[page - 6][x - 40] : screen[i]);
    }
}

int main(void)
{
    DDRB |= _BV(PB0) | _BV(PB1) | _BV(PB2);  // SS, SCK, MOSI
    DDRD |= _BV(PD6) | _BV(PD4) | _BV(PD7);  // CS, D/C, reset
    PORTE |= _BV(PE6);                       // A, pulled up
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

    for (int page = 6; page < 8; ++page)
        for (int x = 40; x < 88; ++x)
            for (int bit = 0; bit < 8; ++bit)
                if (promptPixel(x, page * 8 + bit)) prompt[page - 6][x - 40] |= 1 << bit;
    draw(titlePixel);
    for (uint16_t frame = 0; PINE & _BV(PE6); ++frame) {
        sendScreen((frame / 15) % 2 == 0);
        _delay_ms(16);
    }
    draw(countedPixel);
    for (;;) {
        sendScreen(false);
        _delay_ms(16);
    }
}
