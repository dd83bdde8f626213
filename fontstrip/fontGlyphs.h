// Reading the glyphs of '!' to '~' from a font file through FreeType: BDF,
// PCF (also gzip-compressed), TrueType and OpenType.
#pragma once

#include <string>
#include <vector>

#include "stripLayout.h"

struct FontGlyphs {
    std::vector<SourceGlyph> glyphs;  // '!' first, 94 of them
    int pixelSize = 0;                // the strike or the rendering size, in pixels
    bool outline = false;             // rendered from outlines (else a bitmap strike)
    std::string family;
};

// size: the pixel size wanted, or 0 for the largest whose glyphs fit the
// 8 rows of a cell on `baseline`. False, with the reason in `error`, when
// the file is no font FreeType reads or has no such size.
bool readFontGlyphs(const char* path, int size, int baseline, FontGlyphs& font, std::string& error);
