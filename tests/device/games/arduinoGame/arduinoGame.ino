// A test game on the usual core for the chip, built as games are: its USB
// start, millis() on timer 0, SPI through the core's library, the EEPROM,
// and an idle sleep between frames. It slides the start-up logo in, holds
// it, shows a blank screen, then its title until A is pressed, then the
// buttons held. Every screen is sent whole, 62.5 times a second.
#include <EEPROM.h>
#include <SPI.h>
#include <avr/sleep.h>

#include "../pictures.h"

const uint8_t chipSelect = 12, dataCommand = 4, resetPin = 6;  // PD6, PD4, PD7
const uint8_t buttonPins[6] = {A0, A1, A2, A3, 7, 8};          // PF7 PF6 PF5 PF4 PE6 PB4
const uint8_t startCommands[] = {0xAE, 0xD5, 0xF0, 0xA8, 0x3F, 0xD3, 0x00, 0x40, 0x8D, 0x14, 0x20, 0x00,
                                 0xA1, 0xC8, 0xDA, 0x12, 0x81, 0xCF, 0xD9, 0xF1, 0xDB, 0x40, 0xA4, 0xA6, 0xAF};

uint8_t screen[1024];
unsigned long frameStart;
int frame = 0;
bool playing = false;

void plot(int x, int y)
{
    if (x >= 0 && x < 128 && y >= 0 && y < 64) screen[(y / 8) * 128 + x] |= 1 << (y % 8);
}

void sendScreen()
{
    digitalWrite(dataCommand, LOW);
    SPI.transfer(0x21);
    SPI.transfer(0);
    SPI.transfer(127);
    SPI.transfer(0x22);
    SPI.transfer(0);
    SPI.transfer(7);
    digitalWrite(dataCommand, HIGH);
    for (int i = 0; i < 1024; ++i) SPI.transfer(screen[i]);
}

uint8_t held()
{
    uint8_t mask = 0;
    for (uint8_t i = 0; i < 6; ++i)
        if (digitalRead(buttonPins[i]) == LOW) mask |= 1 << i;
    return mask;
}

void setup()
{
    for (uint8_t pin : buttonPins) pinMode(pin, INPUT_PULLUP);
    pinMode(chipSelect, OUTPUT);
    pinMode(dataCommand, OUTPUT);
    pinMode(resetPin, OUTPUT);
    SPI.begin();
    SPI.beginTransaction(SPISettings(8000000, MSBFIRST, SPI_MODE0));
    digitalWrite(resetPin, HIGH);
    delay(1);
    digitalWrite(resetPin, LOW);
    delay(10);
    digitalWrite(resetPin, HIGH);
    digitalWrite(chipSelect, LOW);
    digitalWrite(dataCommand, LOW);
    for (uint8_t c : startCommands) SPI.transfer(c);
    // A game's saved state: an erased EEPROM reads 0xFF, and a first start
    // writes its marker.
    if (EEPROM.read(0) == 0xFF) EEPROM.write(0, 0x42);
    frameStart = millis();
}

void loop()
{
    while (millis() - frameStart < 16) {
        set_sleep_mode(SLEEP_MODE_IDLE);
        sleep_mode();
    }
    frameStart += 16;
    memset(screen, 0, sizeof screen);
    const uint8_t buttons = held();
    if (playing) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                if (playPixel(x, y, buttons)) plot(x, y);
    } else if (frame < 40) {  // the logo slides down, a row a frame
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 48; ++x)
                if (logoPixel(x, y)) plot(40 + x, frame - 16 + y);
    } else if (frame < 100) {  // and stays a second
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 48; ++x)
                if (logoPixel(x, y)) plot(40 + x, 23 + y);
    } else if (frame >= 110) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                if (titlePixel(x, y)) plot(x, y);
        if ((buttons & (1 << 4)) && EEPROM.read(0) == 0x42) playing = true;
    }
    sendScreen();
    ++frame;
}
