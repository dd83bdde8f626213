// A test game as its developer builds it, with symbols and line
// information (avr-gcc -g), for the debugger, the profile by function and
// the messages that name a function and a line. Timer 1 ticks 30 times a
// second and its interrupt sets frameDue; the main loop waits for it in a
// function of its own (waitForFrame), then draws a bar as wide as the
// frame's number (drawFrame, through sendByte), then records the frame
// (recordFrame), whose bug stores past the end of its array: from the
// fourth frame on, far past the end of the RAM.
#include <avr/interrupt.h>
#include <avr/io.h>
#include <stdint.h>

volatile uint8_t frameDue;
volatile uint16_t frameCount;
volatile uint8_t history[8];
uint8_t score = 7;

ISR(TIMER1_COMPA_vect) { frameDue = 1; }

__attribute__((noinline)) static void sendByte(uint8_t byte)
{
    SPDR = byte;
    while (!(SPSR & _BV(SPIF))) {
    }
}

__attribute__((noinline)) void waitForFrame(void)
{
    while (!frameDue) {
    }
    frameDue = 0;
}

__attribute__((noinline)) void drawFrame(uint16_t number)
{
    PORTD |= _BV(PD4);
    for (uint16_t i = 0; i < 1024; ++i) sendByte(i < 128 && i < number ? 0xFF : 0x00);
    PORTD &= ~_BV(PD4);
}

__attribute__((noinline)) void recordFrame(uint16_t number)
{
    history[number * 700u] = (uint8_t)number;
}

int main(void)
{
    DDRB |= _BV(PB0) | _BV(PB1) | _BV(PB2);  // SS, SCK, MOSI
    DDRD |= _BV(PD6) | _BV(PD4) | _BV(PD7);  // CS, D/C, reset
    PORTD |= _BV(PD7);
    PORTD &= ~(_BV(PD6) | _BV(PD4));
    SPCR = _BV(SPE) | _BV(MSTR);
    SPSR = _BV(SPI2X);
    static const uint8_t start[] = {0xAE, 0x8D, 0x14, 0x20, 0x00, 0x21, 0, 127, 0x22, 0, 7, 0xA1, 0xC8, 0xAF};
    for (uint8_t i = 0; i < sizeof start; ++i) sendByte(start[i]);

    // Timer 1 in CTC mode at the clock over 64: 8333 counts make 30 Hz.
    TCCR1A = 0;
    TCCR1B = _BV(WGM12) | _BV(CS11) | _BV(CS10);
    OCR1A = 8332;
    TIMSK1 = _BV(OCIE1A);
    sei();
    for (;;) {
        waitForFrame();
        ++frameCount;
        drawFrame(frameCount);
        recordFrame(frameCount);
        score += 3;
    }
}
