// A test game written as the fastest games paint the screen: the SPI at
// half the clock, and the picture sent by a loop that puts a byte into SPDR
// every 18 cycles, counted, never waiting for SPIF. The controller is set
// up byte by byte waiting for SPIF, the picture goes out in vertical
// addressing (down each column), then the display is inverted, and the chip
// sleeps with interrupts off for good.
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdbool.h>
#include <util/delay.h>

#include "../pictures.h"

static uint8_t columns[1024];  // column by column, pages top to bottom

static void sendWaiting(uint8_t byte)
{
    SPDR = byte;
    while (!(SPSR & _BV(SPIF))) {
    }
}

// 18 cycles a byte: ld 2, out 1, five rjmp .+0 10, nop 1, sbiw 2, brne 2.
static void sendCounted(const uint8_t* bytes, uint16_t count)
{
    __asm__ volatile(
        "1: ld __tmp_reg__, Z+\n\t"
        "out %[spdr], __tmp_reg__\n\t"
        "rjmp .+0\n\trjmp .+0\n\trjmp .+0\n\trjmp .+0\n\trjmp .+0\n\t"
        "nop\n\t"
        "sbiw %[count], 1\n\t"
        "brne 1b\n\t"
        : "+z"(bytes), [count] "+w"(count)
        : [spdr] "I"(_SFR_IO_ADDR(SPDR)));
}

int main(void)
{
    DDRB |= _BV(PB0) | _BV(PB1) | _BV(PB2);          // SS, SCK, MOSI
    DDRD |= _BV(PD6) | _BV(PD4) | _BV(PD7);          // CS, D/C, reset
    SPCR = _BV(SPE) | _BV(MSTR);
    SPSR = _BV(SPI2X);
    PORTD |= _BV(PD7);
    _delay_ms(1);
    PORTD &= ~_BV(PD7);
    _delay_ms(10);
    PORTD |= _BV(PD7);
    PORTD &= ~(_BV(PD6) | _BV(PD4));
    static const uint8_t start[] = {0xAE, 0x8D, 0x14, 0x20, 0x01, 0x21, 0, 127, 0x22, 0, 7, 0xA1, 0xC8, 0xDA, 0x12, 0xA6, 0xAF};
    for (uint8_t i = 0; i < sizeof start; ++i) sendWaiting(start[i]);

    for (int x = 0; x < 128; ++x)
        for (int page = 0; page < 8; ++page) {
            uint8_t byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (countedPixel(x, page * 8 + bit)) byte |= 1 << bit;
            columns[x * 8 + page] = byte;
        }
    _delay_ms(300);
    PORTD |= _BV(PD4);
    sendCounted(columns, sizeof columns);
    _delay_us(2);
    PORTD &= ~_BV(PD4);
    _delay_ms(200);
    sendWaiting(0xA7);

    cli();
    sleep_enable();
    sleep_cpu();
    return 0;
}
