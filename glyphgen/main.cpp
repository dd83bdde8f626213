// glyphgen: cuts the font strip font.png (8 pixels high, the glyphs of '!'
// to '~' in one row) into glyphs and writes the C header kivfont.h, both
// in the working directory.

#include <stb_image.h>

#include <cstdio>

#include "fontHeader.h"
#include "glyphScan.h"

namespace {

void writeGlyph(const GlyphRecord& glyph, void* header)
{
    writeGlyphLine(static_cast<std::FILE*>(header), glyph);
}

}  // namespace

int main()
{
    int w = 0, h = 0, n = 0;
    unsigned char* strip = stbi_load("font.png", &w, &h, &n, 4);
    if (strip == nullptr) {
        std::printf("ERROR: could not open file");
        return 1;
    }
    if (h != stripHeight) {
        std::printf("ERROR: Unexpected image height %d\n", h);
        stbi_image_free(strip);
        return 1;
    }

    // Opened only now, so a strip that fails above leaves an existing
    // header as it was.
    std::FILE* header = std::fopen("kivfont.h", "wb");
    if (header == nullptr) {
        std::printf("ERROR: Unable to open output file %s\n", "kivfont.h");
        stbi_image_free(strip);
        return 1;
    }
    writeHeaderOpening(header);
    scanGlyphs(strip, w, writeGlyph, header);
    writeHeaderClosing(header);
    std::fclose(header);
    stbi_image_free(strip);
    return 0;
}
