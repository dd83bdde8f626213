// What the recorded test games show (recordedGame.c), for the games and the
// tests that check their screens, GIFs and screen tests alike.
#pragma once

#include <stdbool.h>
#include <stdint.h>

// The buttons game: a frame round the screen, and a box a button (up,
// right, left, down, A, B from the left), filled while it is held (bit i
// of `held` for button i), an outline otherwise.
static inline bool buttonsPixel(int x, int y, uint8_t held)
{
    if (x == 0 || y == 0 || x == 127 || y == 63) return true;
    if (y < 24 || y >= 40 || x < 6) return false;
    const int box = (x - 6) / 20, inBox = (x - 6) % 20;
    if (box >= 6 || inBox >= 16) return false;
    if (held & (1 << box)) return true;
    return inBox == 0 || inBox == 15 || y == 24 || y == 39;
}

// The animation, frame `frame` (from 0): a 12x12 square moving 3 pixels
// right a frame along a line, coming back to the left after 38 frames, and
// the frame's number in binary as ten dots along the top.
static inline bool animationPixel(int x, int y, uint16_t frame)
{
    if (y >= 2 && y < 4 && x >= 4 && x < 4 + 10 * 4 && (x - 4) % 4 < 2) return (frame >> ((x - 4) / 4)) & 1;
    if (y == 40) return true;
    const int left = 3 * (frame % 38);
    return y >= 28 && y < 40 && x >= left && x < left + 12;
}
