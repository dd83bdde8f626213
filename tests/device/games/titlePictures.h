// What the title games (titleGame/titleGame.c, built once for each game
// below, and blinkGame/blinkGame.ino) draw, pixel by pixel and frame by
// frame: the games (built for the chip) and the tests (built for this
// machine) both include it, so that a test knows each screen a game shows.
// x 0..127 from the left, y 0..63 from the top; `frame` counts the screens a
// game has sent, 0 for its first, 62.5 of them a second.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __AVR__
#include <avr/pgmspace.h>
#define TITLE_FLASH PROGMEM
#define titleFlashByte(address) pgm_read_byte(address)
#define titleFlashWord(address) pgm_read_word(address)
#define TITLE_STRING(text) PSTR(text)
#else
#define TITLE_FLASH
#define titleFlashByte(address) (*(const uint8_t*)(address))
#define titleFlashWord(address) (*(const uint16_t*)(address))
#define TITLE_STRING(text) (text)
#endif

// The games, each a title as real games show theirs.
enum TitleGame {
    titleBlink,   // a still title, "PRESS A" under it on 16 frames and off 16, for ever
    titleStars,   // a still title, eight one-pixel stars drifting left, 1 to 3 pixels a frame
    titleScroll,  // a still title over a band whose text scrolls left a pixel a frame
    titleBounce,  // the whole title, a 64x24 logo, bouncing a pixel a frame each way, never still
    titleSlide,   // a still title, a car driving across it 2 pixels a frame
    titleNoise,   // nothing stable at all: new noise on every screen
    titleBold,    // a still title: one line of bold capitals, 97x13, nothing else (2% lit)
    titleBoxed,   // a still title in a 60x60 window: a solid banner across its top, a box at its bottom
    titleBanded,  // a still title in a 60x40 window: solid bands across its top and bottom, lettering between
    splashA,      // the shared splash until A is pressed, then a still title of its own
    splashB,      // the same, another title
    splashC,      // the same, another title
    splashOnB,    // the shared splash until B (not A) is pressed, then a still title of its own
    levelPackA,   // a game's levels 1-40: its title, the same in all three, until A; then play, changing all over
    levelPackB,   // its levels 41-80
    levelPackC,   // its levels 81-120
    introThenTitle,  // a maker's credit, still for 2 s (125 frames), then a still title of its own
    titleLoop,       // a still title for 2 s, then a table of high scores for 2 s, and again, for ever
    titleDemo,       // a still title for 10 s (625 frames), then a demo changing all over for 5 s, and again
    titleMenu,       // a still menu of two lines of small text, nothing else, for ever
    creditWaits,     // a maker's credit until A is pressed, then a still title of its own
    savePrompt,      // "NEW SAVE FILE" and "PRESS A" until A is pressed, then a still title of its own
    titleFine,       // a still title: its name in small letters a pixel thick under a border across the screen
    titleBlocks,     // a still title of a few chunky lit blocks on dark, a tenth of the screen lit
    titleFramed,     // a still title lit all over but a thin dark frame and its name in dark letters
    levelPackNext    // a level pack's program that waits, for ever, on "LOAD THE NEXT GAME"
};

// titleDemo's title and demo, in frames.
#define titleDemoTitleFrames 625
#define titleDemoFrames 937

// How many frames the intro, and each part of the title's loop, is shown.
#define titleIntroFrames 125

// A 5x7 font, rows top to bottom, bit 4 the leftmost column: a space,
// A to Z, 0 to 9.
static const uint8_t titleFont[37][7] TITLE_FLASH = {
    {0, 0, 0, 0, 0, 0, 0},
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // A
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},  // B
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // C
    {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E},  // D
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // E
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // F
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},  // G
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // H
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},  // J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},  // L
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},  // M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},  // N
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // O
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // P
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},  // Q
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // R
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},  // V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},  // W
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},  // X
    {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04},  // Y
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},  // Z
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
};

// Column 0..4, row 0..6 of a character's glyph; any other character is a
// space.
static inline bool titleFontPixel(char c, int column, int row)
{
    int glyph = 0;
    if (c >= 'A' && c <= 'Z')
        glyph = 1 + (c - 'A');
    else if (c >= '0' && c <= '9')
        glyph = 27 + (c - '0');
    return (titleFlashByte(&titleFont[glyph][row]) >> (4 - column)) & 1;
}

// A line of `length` characters of `text` (in the flash on the chip) with its
// top left at (left, top), each character a cell 6x7 (the glyph and a
// column of space), `scale` pixels a side for each of the font's.
static inline bool titleTextPixel(const char* text, int length, int scale, int left, int top, int x, int y)
{
    if (y < top || y >= top + 7 * scale || x < left || x >= left + 6 * scale * length) return false;
    const int cell = (x - left) / scale;
    const int index = cell / 6, column = cell % 6;
    return column < 5 && titleFontPixel((char)titleFlashByte(text + index), column, (y - top) / scale);
}

// A string literal's line at (left, top), or centred across the screen.
#define titleText(text, scale, left, top, x, y) \
    titleTextPixel(TITLE_STRING(text), (int)sizeof(text) - 1, scale, left, top, x, y)
#define titleCentredText(text, scale, top, x, y) \
    titleText(text, scale, (128 - (int)(sizeof(text) - 1) * 6 * (scale) + (scale)) / 2, top, x, y)

static inline bool titleInBox(int x, int y, int left, int top, int right, int bottom)
{
    return x >= left && x <= right && y >= top && y <= bottom;
}

static inline bool titleOnBoxEdge(int x, int y, int left, int top, int right, int bottom)
{
    return titleInBox(x, y, left, top, right, bottom) && (x == left || x == right || y == top || y == bottom);
}

// The library splash three of the title games and the blink game share:
// "POWERED BY", a diamond with a dot in it, "PIXKIT".
static inline bool splashPixel(int x, int y)
{
    const int dx = x < 64 ? 64 - x : x - 64, dy = y < 29 ? 29 - y : y - 29;
    const int distance = dx + dy;
    return titleCentredText("POWERED BY", 1, 5, x, y) || (distance >= 9 && distance <= 11) || distance <= 3 ||
           titleCentredText("PIXKIT", 2, 45, x, y);
}

// "PRESS A", the prompt that blinks under titleBlink's and the blink game's
// titles. It is alone in its band (page 6, rows 48 to 55, x 43 to 83).
static inline bool titlePromptPixel(int x, int y) { return titleCentredText("PRESS A", 1, 49, x, y); }
static inline bool titleInPromptBand(int x, int y) { return titleInBox(x, y, 43, 48, 83, 55); }
static inline bool titlePromptShown(uint16_t frame) { return ((frame >> 4) & 1) == 0; }

// titleStars' stars: star i (0..7) at row titleStarY(i), moving left
// 1 to 3 pixels a frame and coming back on the right.
static const uint8_t titleStarRows[8] TITLE_FLASH = {3, 8, 13, 18, 49, 53, 57, 61};
static const uint8_t titleStarStarts[8] TITLE_FLASH = {5, 40, 90, 120, 20, 70, 100, 60};
static const uint8_t titleStarSpeeds[8] TITLE_FLASH = {1, 2, 3, 1, 2, 1, 3, 2};
static inline int titleStarY(int star) { return titleFlashByte(&titleStarRows[star]); }
static inline int titleStarX(int star, uint16_t frame)
{
    const uint8_t travelled = (uint8_t)((uint16_t)frame * titleFlashByte(&titleStarSpeeds[star]));
    return (uint8_t)(titleFlashByte(&titleStarStarts[star]) - travelled) & 127;
}

// titleScroll's band: page 6 (rows 48 to 55) shows a strip of text 132
// columns long, wrapped round, moved a column left each frame: screen
// column x shows the strip's column (x + frame) % 132.
enum { titleBannerLength = 132 };
static inline uint8_t titleBannerByte(int stripColumn)
{
    static const char text[] TITLE_FLASH = "HI 004200  PRESS A    ";
    const int column = stripColumn % 6;
    if (column == 5) return 0;
    const char c = (char)titleFlashByte(&text[stripColumn / 6]);
    uint8_t byte = 0;
    for (int row = 0; row < 7; ++row)
        if (titleFontPixel(c, column, row)) byte |= (uint8_t)(2 << row);  // row 49 down
    return byte;
}
static inline int titleBannerColumn(int x, uint16_t frame)
{
    const int column = x + frame % titleBannerLength;
    return column >= titleBannerLength ? column - titleBannerLength : column;
}

// titleBounce's logo, 64x24, its top left at (titleBounceX, titleBounceY):
// both go back and forth a pixel a frame, x over 0..64, y over 0..40.
static inline bool titleBounceLogoPixel(int x, int y)
{
    return titleOnBoxEdge(x, y, 0, 0, 63, 23) || titleOnBoxEdge(x, y, 2, 2, 61, 21) ||
           titleText("BOUNCE", 1, 15, 5, x, y) || titleText("BALL", 1, 21, 13, x, y);
}
static inline int titleBackAndForth(uint16_t frame, int range)
{
    const int step = frame % (2 * range);
    return step <= range ? step : 2 * range - step;
}
static inline int titleBounceX(uint16_t frame) { return titleBackAndForth(frame, 64); }
static inline int titleBounceY(uint16_t frame) { return titleBackAndForth(frame, 40); }

// titleSlide's car, 16x8, its top left at (titleCarX, 44): it covers what is
// under it, leaves at the right and comes back from the left, every 72
// frames.
static const uint16_t titleCarRows[8] TITLE_FLASH = {0x07E0, 0x0910, 0x1108, 0x7FFE, 0xFFFF, 0xFFFF, 0x381C, 0x1008};
enum { titleCarTop = 44 };
static inline int titleCarX(uint16_t frame) { return (frame % 72) * 2 - 16; }
static inline bool titleCarPixel(int x, int y)
{
    return x >= 0 && x < 16 && y >= 0 && y < 8 && ((titleFlashWord(&titleCarRows[y]) >> (15 - x)) & 1);
}

// titleNoise's screen: every byte of the display's RAM (page by page, 128
// columns each) is noise from its place and the frame.
static inline uint8_t titleNoiseByte(uint16_t frame, uint16_t index)
{
    uint16_t h = (uint16_t)(index * 0x9E37u + frame * 0x3B5Du + 1u);
    h ^= h >> 7;
    h = (uint16_t)(h * 0x6F4Du);
    h ^= h >> 8;
    h = (uint16_t)(h * 0x4A35u);
    h ^= h >> 7;
    return (uint8_t)h;
}

// titleBold's title: "TILLY" in bold capitals 9x13 (the font's columns 2,
// 2, 1, 2, 2 pixels wide, its rows 2 pixels tall but the middle one), a
// letter every 22 pixels: 97x13 from (15, 25).
static inline bool titleBoldPixel(int x, int y)
{
    if (x < 15 || x >= 15 + 97 || y < 25 || y >= 25 + 13) return false;
    const int letter = (x - 15) / 22, cx = (x - 15) % 22, cy = y - 25;
    if (cx >= 9) return false;
    const int column = cx < 4 ? cx / 2 : cx == 4 ? 2 : (cx + 1) / 2;
    const int row = cy < 6 ? cy / 2 : cy == 6 ? 3 : (cy + 1) / 2;
    return titleFontPixel((char)titleFlashByte(TITLE_STRING("TILLY") + letter), column, row);
}

// What each game draws once and keeps: its title; for titleBounce the logo
// at the top left (the game moves it); for the splash games the title
// after the splash. The animated games draw their moving parts over it
// (titleGamePixel).
static inline bool titleStillPixel(enum TitleGame game, int x, int y)
{
    switch (game) {
    case titleBlink: {  // in a box, over a row of peaks
        const int peak = 8 - (x % 16 < 8 ? 8 - x % 16 : x % 16 - 8);
        return titleOnBoxEdge(x, y, 13, 6, 114, 27) || titleCentredText("CAVE RUN", 2, 10, x, y) ||
               (x >= 8 && x < 120 && y == 44 - peak) || titlePromptPixel(x, y);
    }
    case titleStars:  // over a horizon
        return titleCentredText("STAR HAWK", 2, 24, x, y) || y == 44;
    case titleScroll:  // and a subtitle, over the band's two lines
        return titleCentredText("SKY DUEL", 2, 6, x, y) || titleCentredText("TWO PLANES", 1, 26, x, y) || y == 45 ||
               y == 58;
    case titleBounce:
        return titleBounceLogoPixel(x, y);
    case titleSlide:  // over a road with a dashed middle line
        return titleCentredText("ROAD KING", 2, 8, x, y) || y == 38 || y == 58 || (y == 48 && x % 8 < 4);
    case titleNoise:
        return false;
    case titleBold:
        return titleBoldPixel(x, y);
    case titleBoxed:  // x 34..93, y 2..61
        if (titleInBox(x, y, 34, 2, 93, 11)) return !titleCentredText("MOLE", 1, 4, x, y);
        return titleCentredText("MINER", 2, 20, x, y) || titleCentredText("DIG DEEP", 1, 38, x, y) ||
               titleInBox(x, y, 52, 52, 75, 61);
    case titleBanded:  // x 34..93, y 12..51
        return titleInBox(x, y, 34, 12, 93, 17) || titleInBox(x, y, 34, 46, 93, 51) ||
               titleCentredText("GEMS", 2, 21, x, y) || titleCentredText("QUEST", 1, 37, x, y);
    case splashA: {  // lily pads on the water
        const int pads[3][2] = {{24, 46}, {64, 50}, {104, 46}};
        for (int i = 0; i < 3; ++i) {
            const int dx = x - pads[i][0], dy = y - pads[i][1];
            if (dx * dx + dy * dy <= 25) return true;
        }
        return titleCentredText("FROG HOP", 2, 10, x, y) || y == 58;
    }
    case splashB:  // between two checkered strips
        return titleCentredText("TANK WAR", 2, 25, x, y) || ((y < 4 || y >= 60) && (x / 4 + y / 4) % 2 == 0);
    case splashC:  // over a maze
        if (titleCentredText("ICE MAZE", 2, 4, x, y)) return true;
        if (x < 8 || x > 119 || y < 24 || y > 56) return false;
        return (y % 8 == 0 && (x / 8 + y / 8) % 5 != 0) || (x % 16 == 8 && (y / 8 + x / 16) % 3 == 0);
    case splashOnB:  // in a double frame
        return titleCentredText("DUNGEON", 2, 25, x, y) || titleOnBoxEdge(x, y, 0, 0, 127, 63) ||
               titleOnBoxEdge(x, y, 3, 3, 124, 60);
    case levelPackA:
    case levelPackB:
    case levelPackC:  // the pack's one title, over a row of blocks
        return titleCentredText("BLOCK PACK", 2, 12, x, y) || titleCentredText("PRESS A", 1, 36, x, y) ||
               (y >= 52 && y < 60 && x % 12 < 10);
    case introThenTitle:  // over a sword
        return titleCentredText("KNIGHT", 2, 8, x, y) || (y == 40 && x >= 24 && x < 104) || (x == 32 && y >= 36 && y <= 44);
    case titleDemo:  // over a racing flag
        return titleCentredText("RALLY", 2, 6, x, y) ||
               (x >= 48 && x < 80 && y >= 30 && y < 54 && ((x - 48) / 4 + (y - 30) / 4) % 2 == 0);
    case titleMenu:
        return titleText("1 PLAYER", 1, 40, 20, x, y) || titleText("2 PLAYERS", 1, 40, 34, x, y);
    case creditWaits:  // after the credit (titleWaitingPixel)
        return titleText("ROBOTS", 2, 28, 12, x, y) || titleText("PRESS A", 1, 44, 44, x, y);
    case savePrompt:
        return titleText("DRAGON", 2, 28, 12, x, y) || (y == 40 && x >= 20 && x < 108);
    case titleFine:  // a border of thin waves across the whole screen, the name small in its middle
        return ((y == 4 || y == 59) && x % 4 != 3) || titleText("MARSH", 1, 50, 28, x, y);
    case titleBlocks:  // 804 of 8192 pixels lit
        return titleInBox(x, y, 16, 16, 39, 31) || titleInBox(x, y, 52, 40, 75, 55) || titleInBox(x, y, 88, 8, 111, 19) ||
               titleInBox(x, y, 0, 60, 11, 63);
    case titleFramed:
        return !(titleOnBoxEdge(x, y, 1, 1, 126, 62) || titleText("SNOW", 2, 40, 24, x, y));
    case levelPackNext:
        return titleText("LOAD THE", 1, 40, 20, x, y) || titleText("NEXT GAME", 1, 37, 34, x, y);
    case titleLoop:  // under a planet's ring
        return titleCentredText("ORBIT", 2, 30, x, y) || (y == 14 && x >= 20 && x < 108) ||
               titleInBox(x, y, 56, 6, 71, 22);
    }
    return false;
}

// introThenTitle's intro: its maker's credit.
static inline bool titleCreditPixel(int x, int y)
{
    return titleCentredText("BYTE WORKS", 2, 16, x, y) || titleCentredText("PRESENTS", 1, 40, x, y);
}

// titleLoop's table of high scores.
static inline bool titleScoresPixel(int x, int y)
{
    return titleCentredText("HIGH SCORES", 1, 4, x, y) || titleCentredText("AAA 9000", 1, 20, x, y) ||
           titleCentredText("BBB 8000", 1, 32, x, y) || titleCentredText("CCC 7000", 1, 44, x, y);
}

// The screens creditWaits and savePrompt wait on for A before their titles.
static inline bool titleWaitingPixel(enum TitleGame game, int x, int y)
{
    if (game == creditWaits)
        return titleText("MADE BY ANNA", 1, 28, 16, x, y) || titleText("WWW ANNA ORG", 1, 28, 30, x, y) ||
               titleOnBoxEdge(x, y, 8, 12, 20, 40);
    return titleText("NEW SAVE FILE", 1, 24, 20, x, y) || titleText("PRESS A", 1, 44, 34, x, y);
}

static inline bool titleLevelPack(enum TitleGame game) { return game == levelPackA || game == levelPackB || game == levelPackC; }

// The screen a game sends as its frame `frame`. For the splash games: the
// title after the splash (splashPixel before A, or B, is pressed), the same
// on every frame.
static inline bool titleGamePixel(enum TitleGame game, uint16_t frame, int x, int y)
{
    switch (game) {
    case titleBlink:
        if (titleInPromptBand(x, y) && !titlePromptShown(frame)) return false;
        break;
    case titleStars:
        for (int star = 0; star < 8; ++star)
            if (y == titleStarY(star) && x == titleStarX(star, frame)) return true;
        break;
    case titleScroll:
        if (y >= 48 && y < 56) return (titleBannerByte(titleBannerColumn(x, frame)) >> (y - 48)) & 1;
        break;
    case titleBounce:
        return titleBounceLogoPixel(x - titleBounceX(frame), y - titleBounceY(frame));
    case titleSlide: {
        const int carX = titleCarX(frame);
        if (titleInBox(x, y, carX, titleCarTop, carX + 15, titleCarTop + 7)) return titleCarPixel(x - carX, y - titleCarTop);
        break;
    }
    case titleNoise:
        return (titleNoiseByte(frame, (uint16_t)((y / 8) * 128 + x)) >> (y % 8)) & 1;
    case introThenTitle:
        if (frame < titleIntroFrames) return titleCreditPixel(x, y);
        break;
    case titleLoop:
        if ((frame / titleIntroFrames) % 2) return titleScoresPixel(x, y);
        break;
    case titleDemo:
        if (frame % titleDemoFrames >= titleDemoTitleFrames)
            return (titleNoiseByte(frame, (uint16_t)((y / 8) * 128 + x)) >> (y % 8)) & 1;
        break;
    default:
        break;
    }
    return titleStillPixel(game, x, y);
}

// The blink game (on the usual core): the splash until A is pressed, then
// this, `frame` counted from the title's first screen: a wizard's hat under
// its name, and the blinking "PRESS A".
static inline bool blinkGamePixel(uint16_t frame, int x, int y)
{
    if (titleInPromptBand(x, y)) return titlePromptShown(frame) && titlePromptPixel(x, y);
    const int halfWidth = (y - 26) / 2;
    return titleCentredText("WIZARD", 2, 8, x, y) || (y >= 26 && y <= 40 && x >= 64 - halfWidth && x <= 64 + halfWidth) ||
           titleInBox(x, y, 52, 41, 76, 42);
}
