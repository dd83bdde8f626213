// A font as the display holds it: five column bytes (bit 0 on top) for each
// character from space to '~'; characters a table does not reach are blank.
#pragma once

#include <string>

#include "image.h"

struct DisplayFont {
    unsigned char columns[95][5] = {};
    int glyphs = 0;  // characters the table holds, space included
};

// The example font, compiled in from the header glyphgen made of it.
const DisplayFont& labelFont();

// Columns a character takes: up to its last lit column, at least 1, and 3
// for a blank one (the space).
int glyphWidth(const DisplayFont& font, char c);
int textWidth(const DisplayFont& font, const std::string& text, int scale);

// Draws `text` with its top-left corner at (x, y), each font pixel a
// scale x scale square, one blank column between characters.
void drawText(Image& image, const DisplayFont& font, int x, int y, const std::string& text, int scale, Color color);
