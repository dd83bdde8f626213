/*
 * Builds the strip column by column and then tests it by cutting it again. layOutStrip places each
 * glyph in its cell, trims its sides, fits it to the width allowed and appends it to the strip,
 * keeping a second copy per character in `glyphs`. cutsBackExactly paints the strip as an image,
 * runs scanGlyphs over it and has compareGlyph hold the records against that copy. The two copies
 * must therefore stay in step: a change to the stored columns has to reach both.
 */
#include "stripLayout.h"

#include <algorithm>

#include "glyphScan.h"

namespace {

std::string quoted(char c) { return std::string("'") + c + "'"; }

std::string rows(int n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

// "its top row is cut", "its bottom 2 rows are cut"
std::string cut(const char* side, int n)
{
    return std::string("its ") + side + (n == 1 ? " row is cut" : " " + std::to_string(n) + " rows are cut");
}

// The glyph's columns as page bytes in its cell, rows outside the cell cut.
std::vector<std::uint8_t> cellColumns(const SourceGlyph& glyph, int baseline, int& above, int& below)
{
    std::vector<std::uint8_t> columns(glyph.width, 0);
    above = below = 0;
    int firstRow = baseline + 1 - glyph.top;  // the cell row of the glyph's top row
    for (int y = 0; y < glyph.rows; ++y) {
        int row = firstRow + y;
        bool lit = false;
        for (int x = 0; x < glyph.width; ++x) {
            if (!glyph.pixels[static_cast<std::size_t>(y) * glyph.width + x]) continue;
            lit = true;
            if (row >= 0 && row < cellRows) columns[x] |= static_cast<std::uint8_t>(1u << row);
        }
        // Only rows with a lit pixel count, so blank rows outside the cell raise no warning. With
        // baseline 6 and top 9 the glyph starts at row -2, and a lit top row gives `above` 2; a
        // lit row 9 gives `below` 2.
        if (lit && row < 0) above = std::max(above, -row);
        if (lit && row >= cellRows) below = std::max(below, row - cellRows + 1);
    }
    return columns;
}

}  // namespace

StripLayout layOutStrip(const std::vector<SourceGlyph>& glyphs, int baseline)
{
    StripLayout layout;
    for (int i = 0; i < glyphCount; ++i) {
        char c = static_cast<char>(firstCharacter + i);
        // Indexed by character, so `glyphs` must hold at least glyphCount entries, '!' first.
        const SourceGlyph& glyph = glyphs[i];
        std::vector<std::uint8_t> columns;
        if (!glyph.present) {
            layout.warnings.push_back(quoted(c) + " is not in the font: an empty glyph is stored");
        } else {
            int above, below;
            columns = cellColumns(glyph, baseline, above, below);
            if (above > 0)
                layout.warnings.push_back(quoted(c) + " reaches " + rows(above) + " above the cell: " + cut("top", above));
            if (below > 0)
                layout.warnings.push_back(quoted(c) + " reaches " + rows(below) + " below the cell: " +
                                          cut("bottom", below));
            // Empty columns at both sides are dropped.
            while (!columns.empty() && columns.back() == 0) columns.pop_back();
            std::size_t lead = 0;
            while (lead < columns.size() && columns[lead] == 0) ++lead;
            columns.erase(columns.begin(), columns.begin() + static_cast<long>(lead));
        }
        if (c == '"') {
            // Exactly four columns, empty ones included, no separator.
            if (columns.size() > quoteColumns)
                layout.warnings.push_back(quoted(c) + " is " + std::to_string(columns.size()) +
                                          " columns wide: its first 4 are stored");
            // A narrower quote is filled on the right; a missing one becomes four empty columns.
            columns.resize(quoteColumns, 0);
        } else {
            // An empty column inside would end the glyph there.
            std::size_t kept = 0;
            // Compacts in place, which works because `kept` never passes the column being read:
            // {5, 0, 7} becomes {5, 7} with `kept` 2. The sides are already trimmed, so a
            // shortfall means a gap inside.
            for (std::uint8_t column : columns)
                if (column != 0) columns[kept++] = column;
            if (kept < columns.size()) {
                layout.warnings.push_back(quoted(c) + " has an empty column inside: it is stored with the gap closed");
                columns.resize(kept);
            }
            // Measured after the gaps are closed, so the width counts lit columns alone.
            if (columns.size() > maxGlyphColumns) {
                layout.warnings.push_back(quoted(c) + " is " + std::to_string(columns.size()) +
                                          " columns wide: its first 5 are stored");
                columns.resize(maxGlyphColumns);
            }
        }
        bool lit = false;
        for (std::uint8_t column : columns) lit |= column != 0;
        layout.usable += lit;
        layout.strip.insert(layout.strip.end(), columns.begin(), columns.end());
        if (c != '"') layout.strip.push_back(0);  // the separator
        layout.glyphs.push_back(columns);
    }
    return layout;
}

namespace {

struct CutBack {
    const StripLayout* layout;
    int count = 0;
    bool same = true;
};

void compareGlyph(const GlyphRecord& record, void* context)
{
    auto* cut = static_cast<CutBack*>(context);
    int index = record.character - firstCharacter;
    const std::vector<std::uint8_t>& stored = cut->layout->glyphs[index];
    for (int k = 0; k < maxGlyphColumns; ++k) {
        // Positions past the stored columns must read 0: a glyph of 3 columns expects zeros at 3
        // and 4.
        std::uint8_t expected = k < static_cast<int>(stored.size()) ? stored[k] : 0;
        if (record.byte[k] != expected) cut->same = false;
    }
    ++cut->count;
}

}  // namespace

bool cutsBackExactly(const StripLayout& layout)
{
    // The strip as glyphgen reads it: RGBA, red non-zero where lit.
    int w = static_cast<int>(layout.strip.size());
    // Four bytes a pixel, row by row: with `w` 300, column 2 of row 1 has its red byte at 1208.
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * stripHeight * 4, 0);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < stripHeight; ++y)
            if (layout.strip[x] & (1u << y)) rgba[(static_cast<std::size_t>(y) * w + x) * 4] = 255;
    CutBack cut{&layout};
    scanGlyphs(rgba.data(), w, compareGlyph, &cut);
    // The count matters too: a scan that delivers too few records, all of them matching, would
    // leave `same` true.
    return cut.same && cut.count == glyphCount;
}
