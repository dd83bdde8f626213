// What the test games draw, pixel by pixel: the games (built for the chip)
// and the tests (built for this machine) both include it, so that a test
// knows each screen a game shows. x 0..127 from the left, y 0..63 from the
// top.
#pragma once

#include <stdint.h>

// The start-up logo, 48x16: three blocks with a notch each, on an outline.
static inline bool logoPixel(int x, int y)
{
    if (x < 0 || x >= 48 || y < 0 || y >= 16) return false;
    if (y == 0 || y == 15 || x == 0 || x == 47) return true;
    const int block = x / 16, inBlock = x % 16;
    return y >= 3 && y <= 12 && inBlock >= 3 && inBlock <= 12 && !(inBlock >= 6 + block && inBlock <= 8 + block && y >= 6);
}

// The arduino game's title: a frame, a band of stripes and a row of
// "letters" (blocks of varying shapes), different in every part.
static inline bool titlePixel(int x, int y)
{
    if (x == 2 || x == 125 || y == 2 || y == 61) return true;
    if (y >= 8 && y < 24 && x >= 8 && x < 120) return ((x * 3 + y * 5) % 11) < 4;
    if (y >= 32 && y < 48 && x >= 10 && x < 118) {
        const int letter = (x - 10) / 12, inLetter = (x - 10) % 12;
        if (inLetter >= 9) return false;
        return ((letter * 7 + inLetter * 3 + (y - 32) * (letter % 3 + 1)) % 5) < 3;
    }
    return false;
}

// A prompt under the arduino game's title, in a box of 48x9 at (40, 51),
// 5% of the screen: lettering.
static inline bool promptPixel(int x, int y)
{
    return x >= 40 && x < 88 && y >= 51 && y < 60 && (x - 40) % 6 < 5 && (x / 2 + y) % 3 != 0;
}

// The arduino game in play: a 12x12 square for each button held, in a row
// (up, right, left, down, A, B), and a line under them.
static inline bool playPixel(int x, int y, uint8_t held)
{
    if (y == 40 && x >= 4 && x < 124) return true;
    if (y < 20 || y >= 32 || x < 4) return false;
    const int button = (x - 4) / 20, inSquare = (x - 4) % 20;
    return button < 6 && inSquare < 12 && (held & (1 << button));
}

// The cycle-counted game's picture, before it inverts the display.
static inline bool countedPixel(int x, int y)
{
    const int dx = x - 64, dy = y - 32;
    const int r = dx * dx + dy * dy * 4;
    return (r < 900 && r > 400) || (x % 16 == 0 && y % 4 == 0);
}

// The paged game's title: diagonal bands and a box, drawn page by page.
static inline bool pagedPixel(int x, int y)
{
    if (x >= 20 && x < 108 && (y == 10 || y == 53)) return true;
    if (y > 10 && y < 53 && (x == 20 || x == 107)) return true;
    return y > 12 && y < 51 && x > 22 && x < 105 && ((x + 2 * y) / 6) % 3 == 0;
}
