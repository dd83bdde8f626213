// glyphgen: cuts the font strip font.png (8 pixels high, the glyphs of '!'
// to '~' in one row) into glyphs and writes the C header kivfont.h, both
// in the working directory. Ends with status 0, or 1 when the strip is
// refused or the header cannot be written.

#include "fontStrip.h"

int main() { return generateFontHeader("font.png", "kivfont.h"); }
