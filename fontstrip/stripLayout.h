// Laying a font's glyphs out as the strip glyphgen cuts: every glyph on one
// baseline in a cell of 8 rows, its empty columns at both sides dropped,
// then its lit columns and one empty separator; the double quote in
// exactly four columns with no separator; a missing character as a single
// empty column. What the strip cannot hold is changed as little as it can
// be and said in a warning.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int cellRows = 8;
constexpr int firstCharacter = '!';
constexpr int glyphCount = '~' - '!' + 1;  // 94
constexpr int maxGlyphColumns = 5;
constexpr int quoteColumns = 4;

// A glyph as the font draws it: `rows` x `width` pixels (1 lit), row by
// row, and how many of its rows lie above the baseline.
struct SourceGlyph {
    bool present = false;
    int width = 0, rows = 0;
    int top = 0;
    std::vector<std::uint8_t> pixels;
};

struct StripLayout {
    std::vector<std::uint8_t> strip;                // the strip's columns as page bytes (bit 0 on top)
    std::vector<std::vector<std::uint8_t>> glyphs;  // the columns stored for each character, '!' first
    std::vector<std::string> warnings;              // "'<c>' ...", in character order
    int usable = 0;                                 // glyphs with a lit pixel
};

// `baseline`: the cell row that the baseline lies under (0 to 7).
StripLayout layOutStrip(const std::vector<SourceGlyph>& glyphs, int baseline);

// Whether glyphgen's own cutting of `layout.strip` gives back exactly the
// stored glyphs, all 94 of them.
bool cutsBackExactly(const StripLayout& layout);
