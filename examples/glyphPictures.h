// Reads the glyph pictures of font/glyphs.txt: for each character from '!'
// to '~', its columns as page bytes (bit 0 the top row), from its first lit
// column to its last; the double quote keeps all 4 of its columns.
#pragma once

#include <string>
#include <vector>

// False, with the reason in `error`, when the file cannot be read or a
// picture breaks the strip's rules (an empty column inside a glyph, more
// than 5 columns, a double quote not 4 columns wide).
bool readGlyphPictures(const std::string& path, std::vector<std::vector<unsigned char>>& glyphs, std::string& error);
