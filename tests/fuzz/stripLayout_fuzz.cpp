// libFuzzer target: fontstrip's layout on arbitrary glyph bitmaps. The
// strip must always cut back into the stored glyphs, and a glyph is stored
// other than the font draws it (empty side columns dropped) only with a
// warning about it.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "stripLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    int baseline = data[0] % cellRows;
    std::size_t at = 1;
    auto next = [&]() { return at < size ? data[at++] : 0; };
    std::vector<SourceGlyph> glyphs(glyphCount);
    for (SourceGlyph& glyph : glyphs) {
        std::uint8_t shape = next();
        glyph.present = shape != 0;
        if (!glyph.present) continue;
        glyph.width = 1 + shape % 8;
        glyph.rows = 1 + (shape / 8) % 12;
        glyph.top = static_cast<int>(next() % 14) - 2;
        for (int i = 0; i < glyph.width * glyph.rows; ++i) glyph.pixels.push_back(next() & 1);
    }
    StripLayout layout = layOutStrip(glyphs, baseline);
    if (!cutsBackExactly(layout)) std::abort();
    for (int i = 0; i < glyphCount; ++i) {
        char c = static_cast<char>(firstCharacter + i);
        bool warned = false;
        for (const std::string& warning : layout.warnings) warned |= warning[1] == c;
        if (warned) continue;
        // No warning: the stored columns are the font's, side columns dropped.
        const SourceGlyph& g = glyphs[i];
        std::vector<std::uint8_t> columns(g.width, 0);
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.pixels[y * g.width + x]) columns[x] |= static_cast<std::uint8_t>(1u << (baseline + 1 - g.top + y));
        while (!columns.empty() && columns.back() == 0) columns.pop_back();
        while (!columns.empty() && columns.front() == 0) columns.erase(columns.begin());
        if (c == '"') columns.resize(quoteColumns, 0);
        if (layout.glyphs[i] != columns) std::abort();
    }
    return 0;
}
