#include "glyphScan.h"

#include <cstring>

int scanGlyphs(const unsigned char* rgba, int w, GlyphSink sink, void* context)
{
    GlyphRecord glyph;
    glyph.character = '!';
    std::memset(glyph.byte, 0, sizeof glyph.byte);
    int j = 0;
    int handed = 0;

    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < stripHeight; ++y) {
            const unsigned char* pixel = rgba + (static_cast<long long>(y) * w + x) * 4;
            if (pixel[0] != 0) glyph.byte[j] |= static_cast<unsigned char>(1u << y);
        }

        bool ends;
        if (glyph.character == '"') {
            ends = j >= 3;  // four columns, whatever they hold
        } else if (glyph.byte[j] == 0) {
            ends = true;  // the empty separator stays as a zero byte
        } else if (j >= 4) {
            ends = true;
            ++x;  // the column after a fifth lit one is the separator: not read
        } else {
            ends = false;
        }

        if (!ends) {
            ++j;
            continue;
        }
        sink(glyph, context);
        ++handed;
        std::memset(glyph.byte, 0, sizeof glyph.byte);
        j = 0;
        if (glyph.character >= '~') break;
        ++glyph.character;
    }
    return handed;
}
