// A test game on the usual core for the chip: the library splash it shares
// with three of the title games until A is pressed, then its title with
// "PRESS A" blinking under it, 16 frames on and 16 off (titlePictures.h).
// A frame every 16 ms of millis(), the chip idle between; each picture is
// drawn once, and a frame only blanks or puts back the prompt.
#include <SPI.h>
#include <avr/sleep.h>

#include "../titlePictures.h"

const uint8_t chipSelect = 12, dataCommand = 4, resetPin = 6, buttonA = 7;  // PD6, PD4, PD7, PE6
const uint8_t startCommands[] = {0xAE, 0xD5, 0xF0, 0xA8, 0x3F, 0xD3, 0x00, 0x40, 0x8D, 0x14, 0x20, 0x00,
                                 0xA1, 0xC8, 0xDA, 0x12, 0x81, 0xCF, 0xD9, 0xF1, 0xDB, 0x40, 0xA4, 0xA6, 0xAF};
const int promptLeft = 43, promptRight = 83, promptPage = 6;  // titleInPromptBand

uint8_t screen[1024];
uint8_t prompt[promptRight - promptLeft + 1];
unsigned long frameStart;
bool onSplash = true;
uint16_t titleFrame = 0;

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

template <class Pixel>
void draw(Pixel pixel)
{
    for (int page = 0; page < 8; ++page)
        for (int x = 0; x < 128; ++x) {
            uint8_t byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (pixel(x, page * 8 + bit)) byte |= 1 << bit;
            screen[page * 128 + x] = byte;
        }
}

void setup()
{
    pinMode(buttonA, INPUT_PULLUP);
    pinMode(chipSelect, OUTPUT);
    pinMode(dataCommand, OUTPUT);
    pinMode(resetPin, OUTPUT);
    draw(splashPixel);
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
    frameStart = millis();
}

void loop()
{
    if (onSplash && digitalRead(buttonA) == LOW) {
        draw([](int x, int y) { return blinkGamePixel(0, x, y); });
        memcpy(prompt, &screen[promptPage * 128 + promptLeft], sizeof prompt);
        onSplash = false;
        frameStart = millis();  // the drawing took a while: no frames to catch up
    }
    if (!onSplash) {
        if (titlePromptShown(titleFrame))
            memcpy(&screen[promptPage * 128 + promptLeft], prompt, sizeof prompt);
        else
            memset(&screen[promptPage * 128 + promptLeft], 0, sizeof prompt);
        ++titleFrame;
    }
    sendScreen();
    while (millis() - frameStart < 16) {
        set_sleep_mode(SLEEP_MODE_IDLE);
        sleep_mode();
    }
    frameStart += 16;
}
