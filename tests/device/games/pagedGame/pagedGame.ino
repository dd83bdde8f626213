// A second test game on the usual core, written another way: it never
// sleeps (delay() waits awake), sends the screen page by page in page
// addressing, shows a blank screen for a second, then its title until A is
// pressed, when it plays a tone with the core's tone() on the speaker (PC6,
// the board's pin 5) and inverts the display.
#include <SPI.h>

#include "../pictures.h"

const uint8_t chipSelect = 12, dataCommand = 4, resetPin = 6, speaker = 5, buttonA = 7;

uint8_t page[128];
bool started = false;

void command(uint8_t c)
{
    digitalWrite(dataCommand, LOW);
    SPI.transfer(c);
}

void sendTitle()
{
    for (uint8_t p = 0; p < 8; ++p) {
        for (uint8_t x = 0; x < 128; ++x) {
            uint8_t byte = 0;
            for (uint8_t bit = 0; bit < 8; ++bit)
                if (pagedPixel(x, p * 8 + bit)) byte |= 1 << bit;
            page[x] = byte;
        }
        command(0xB0 | p);
        command(0x00);
        command(0x10);
        digitalWrite(dataCommand, HIGH);
        for (uint8_t x = 0; x < 128; ++x) SPI.transfer(page[x]);
    }
}

void setup()
{
    pinMode(buttonA, INPUT_PULLUP);
    pinMode(chipSelect, OUTPUT);
    pinMode(dataCommand, OUTPUT);
    pinMode(resetPin, OUTPUT);
    SPI.begin();
    SPI.beginTransaction(SPISettings(8000000, MSBFIRST, SPI_MODE0));
    digitalWrite(resetPin, LOW);
    delay(5);
    digitalWrite(resetPin, HIGH);
    digitalWrite(chipSelect, LOW);
    const uint8_t start[] = {0xAE, 0x8D, 0x14, 0x20, 0x02, 0xA1, 0xC8, 0xAF};
    for (uint8_t c : start) command(c);
    // A blank screen first: the controller's RAM cleared, page by page.
    for (uint8_t p = 0; p < 8; ++p) {
        command(0xB0 | p);
        command(0x00);
        command(0x10);
        digitalWrite(dataCommand, HIGH);
        for (uint8_t x = 0; x < 128; ++x) SPI.transfer(0);
    }
    delay(1000);
}

void loop()
{
    if (!started) sendTitle();
    if (!started && digitalRead(buttonA) == LOW) {
        started = true;
        tone(speaker, 440, 100);
        command(0xA7);
    }
    delay(20);
}
