// Test games whose titles behave as real games' do: built once for each of
// titlePictures.h's games, with TITLE_GAME one of its names (titleBlink,
// splashA, ...). Written as small games are: the SPI and the display set up
// by hand, a frame every 16 ms from timer 1 with the chip asleep between,
// the picture kept in RAM and sent whole in horizontal addressing. What
// stays still is drawn once into `still`; each frame starts from a copy of
// it, with the moving parts drawn over.
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdbool.h>
#include <string.h>
#include <util/delay.h>

#include "../titlePictures.h"

#ifndef TITLE_GAME
#error "build with -DTITLE_GAME=<one of titlePictures.h's games>"
#endif

static const enum TitleGame game = TITLE_GAME;

static uint8_t still[1024], screen[1024];
static volatile uint8_t ticks;

ISR(TIMER1_COMPA_vect) { ++ticks; }

static void send(uint8_t byte)
{
    SPDR = byte;
    while (!(SPSR & _BV(SPIF))) {
    }
}

static void sendScreen(void)
{
    PORTD &= ~_BV(PD4);
    send(0x21);
    send(0);
    send(127);
    send(0x22);
    send(0);
    send(7);
    PORTD |= _BV(PD4);
    for (uint16_t i = 0; i < sizeof screen; ++i) send(screen[i]);
    PORTD &= ~_BV(PD4);
}

static void drawStill(bool splash)
{
    for (uint8_t page = 0; page < 8; ++page)
        for (uint8_t x = 0; x < 128; ++x) {
            uint8_t byte = 0;
            for (uint8_t bit = 0; bit < 8; ++bit)
                if (splash ? (game == creditWaits || game == savePrompt ? titleWaitingPixel(game, x, page * 8 + bit)
                                                                        : splashPixel(x, page * 8 + bit))
                           : titleStillPixel(game, x, page * 8 + bit))
                    byte |= 1 << bit;
            still[page * 128 + x] = byte;
        }
}

static void setPixel(int x, int y, bool lit)
{
    if (x < 0 || x >= 128 || y < 0 || y >= 64) return;
    uint8_t* byte = &screen[(y / 8) * 128 + x];
    if (lit)
        *byte |= 1 << (y % 8);
    else
        *byte &= ~(1 << (y % 8));
}

// titleBounce: the logo, kept in the still picture's top three pages, put
// at (left, top) on a blank screen.
static void drawLogo(int left, int top)
{
    memset(screen, 0, sizeof screen);
    const uint8_t page = top / 8, shift = top % 8;
    for (uint8_t x = 0; x < 64; ++x)
        for (uint8_t row = 0; row < 3; ++row) {
            const uint8_t byte = still[row * 128 + x];
            screen[(page + row) * 128 + left + x] |= byte << shift;
            if (shift && page + row + 1 < 8) screen[(page + row + 1) * 128 + left + x] |= byte >> (8 - shift);
        }
}

// A level pack's play, once A is pressed on its title: the screen changes
// all over, as a fast game's does, each program's level its own.
static bool playing;

static void drawFrame(uint16_t frame)
{
    if (playing || (game == titleDemo && frame % titleDemoFrames >= titleDemoTitleFrames)) {
        for (uint16_t i = 0; i < sizeof screen; ++i) screen[i] = titleNoiseByte(frame + (playing ? 1000 * (game - levelPackA) : 0), i);
        return;
    }
    if (game == titleNoise) {
        for (uint16_t i = 0; i < sizeof screen; ++i) screen[i] = titleNoiseByte(frame, i);
        return;
    }
    if (game == titleBounce) {
        drawLogo(titleBounceX(frame), titleBounceY(frame));
        return;
    }
    if ((game == introThenTitle || game == titleLoop) && frame % titleIntroFrames == 0) {
        // A new picture of the intro or the loop: drawn once, kept.
        for (uint8_t page = 0; page < 8; ++page)
            for (uint8_t x = 0; x < 128; ++x) {
                uint8_t byte = 0;
                for (uint8_t bit = 0; bit < 8; ++bit)
                    if (titleGamePixel(game, frame, x, page * 8 + bit)) byte |= 1 << bit;
                still[page * 128 + x] = byte;
            }
    }
    memcpy(screen, still, sizeof screen);
    if (game == titleBlink && !titlePromptShown(frame)) {
        for (uint8_t x = 43; x <= 83; ++x) screen[6 * 128 + x] = 0;
    } else if (game == titleStars) {
        for (uint8_t star = 0; star < 8; ++star) setPixel(titleStarX(star, frame), titleStarY(star), true);
    } else if (game == titleScroll) {
        for (uint8_t x = 0; x < 128; ++x) screen[6 * 128 + x] = titleBannerByte(titleBannerColumn(x, frame));
    } else if (game == titleSlide) {
        const int left = titleCarX(frame);
        for (uint8_t y = 0; y < 8; ++y)
            for (uint8_t x = 0; x < 16; ++x) setPixel(left + x, titleCarTop + y, titleCarPixel(x, y));
    }
}

static bool pressed(uint8_t pins, uint8_t bit) { return !(pins & _BV(bit)); }

int main(void)
{
    DDRB |= _BV(PB0) | _BV(PB1) | _BV(PB2);  // SS, SCK, MOSI
    DDRD |= _BV(PD6) | _BV(PD4) | _BV(PD7);  // CS, D/C, reset
    PORTE |= _BV(PE6);                       // A and B, with their pull-ups
    PORTB |= _BV(PB4);
    SPCR = _BV(SPE) | _BV(MSTR);
    SPSR = _BV(SPI2X);

    // The splash games wait on the shared splash, creditWaits and
    // savePrompt on a screen of their own, for a button.
    const bool splash = game == splashA || game == splashB || game == splashC || game == splashOnB || game == creditWaits ||
                        game == savePrompt;
    bool onSplash = splash;
    if (game != titleNoise) drawStill(splash);

    PORTD |= _BV(PD7);
    _delay_ms(1);
    PORTD &= ~_BV(PD7);
    _delay_ms(10);
    PORTD |= _BV(PD7);
    PORTD &= ~(_BV(PD6) | _BV(PD4));
    static const uint8_t start[] = {0xAE, 0xD5, 0xF0, 0xA8, 0x3F, 0xD3, 0x00, 0x40, 0x8D, 0x14, 0x20, 0x00,
                                    0xA1, 0xC8, 0xDA, 0x12, 0x81, 0xCF, 0xD9, 0xF1, 0xDB, 0x40, 0xA4, 0xA6, 0xAF};
    for (uint8_t i = 0; i < sizeof start; ++i) send(start[i]);

    // 16 MHz / 64 / 4000: 62.5 interrupts a second.
    OCR1A = 3999;
    TCCR1B = _BV(WGM12) | _BV(CS11) | _BV(CS10);
    TIMSK1 = _BV(OCIE1A);
    set_sleep_mode(SLEEP_MODE_IDLE);
    sei();

    for (uint16_t frame = 0;; ++frame) {
        if (onSplash && pressed(game == splashOnB ? PINB : PINE, game == splashOnB ? PB4 : PE6)) {
            drawStill(false);
            onSplash = false;
        }
        if (titleLevelPack(game) && pressed(PINE, PE6)) playing = true;
        drawFrame(frame);
        sendScreen();
        cli();
        while (!ticks) {
            sleep_enable();
            sei();
            sleep_cpu();
            sleep_disable();
            cli();
        }
        ticks = 0;
        sei();
    }
}
