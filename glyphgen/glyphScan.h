// Cuts a font strip, 8 pixels high, into the glyphs of '!' to '~'.
//
// Each column of the strip is a page byte: bit y is set when the pixel in
// row y has a non-zero red component. A glyph is its lit columns followed
// by one empty separator column; after 5 lit columns the next column is
// the separator whatever it holds and is skipped unread. The double quote
// alone always takes exactly 4 columns, empty or not. A glyph the strip
// ends in the middle of is dropped with every later character; columns
// after the glyph of '~' are ignored.
#pragma once

constexpr int stripHeight = 8;

struct GlyphRecord {
    char character;          // '!' to '~'
    unsigned char byte[5];   // its columns, leftmost first, zero past the last
};

// Receives each finished glyph, in character order, as soon as it ends.
using GlyphSink = void (*)(const GlyphRecord& glyph, void* context);

// rgba: the strip, w x 8 pixels of 4 bytes. Returns the number of glyphs
// handed to `sink`.
int scanGlyphs(const unsigned char* rgba, int w, GlyphSink sink, void* context);
