// The layout rules of fontstrip on small synthetic glyph sets: each rule
// once, what is stored instead, its warning, and that glyphgen's cutting
// gives the stored glyphs back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stripLayout.h"

namespace {

// A glyph from rows of '#' and '.', the last `below` rows under the baseline.
SourceGlyph drawn(const std::vector<std::string>& rows, int below = 0)
{
    SourceGlyph glyph;
    glyph.present = true;
    glyph.rows = static_cast<int>(rows.size());
    glyph.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    glyph.top = glyph.rows - below;
    for (const std::string& row : rows)
        for (char p : row) glyph.pixels.push_back(p == '#');
    return glyph;
}

// Every character a one-column bar of the rows 2 to 6, but the ones given.
std::vector<SourceGlyph> fontWith(char c, const SourceGlyph& glyph)
{
    std::vector<SourceGlyph> glyphs(glyphCount, drawn({"#", "#", "#", "#", "#"}));
    glyphs[c - firstCharacter] = glyph;
    return glyphs;
}

}  // namespace

TEST(StripLayout, EachRuleStoresWhatTheStripCanHoldAndSaysSo)
{
    struct Row {
        const char* what;
        char c;
        SourceGlyph glyph;
        std::vector<std::uint8_t> stored;  // baseline 6: a glyph's bottom row is row 6
        std::string warning;               // "" for none
    } rows[] = {
        {"side columns dropped", 'A', drawn({"..#.#..", "..###.."}), {0x60, 0x40, 0x60}, ""},
        {"double quote padded to four", '"', drawn({"#.#", "#.#", "...", "...", "...", "..."}), {0x06, 0x00, 0x06, 0x00}, ""},
        {"double quote of five", '"', drawn({"#.#.#"}), {0x40, 0x00, 0x40, 0x00},
         "'\"' is 5 columns wide: its first 4 are stored"},
        {"empty column inside", 'i', drawn({"#.#"}), {0x40, 0x40},
         "'i' has an empty column inside: it is stored with the gap closed"},
        {"six columns", 'W', drawn({"######"}), {0x40, 0x40, 0x40, 0x40, 0x40},
         "'W' is 6 columns wide: its first 5 are stored"},
        {"missing", 'q', SourceGlyph{}, {}, "'q' is not in the font: an empty glyph is stored"},
        {"below the cell", 'g', drawn({"#", "#", "#"}, 2), {0xC0}, "'g' reaches 1 row below the cell: its bottom row is cut"},
        {"above the cell", 'T', drawn(std::vector<std::string>(9, "#")), {0x7F},
         "'T' reaches 2 rows above the cell: its top 2 rows are cut"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        StripLayout layout = layOutStrip(fontWith(r.c, r.glyph), 6);
        EXPECT_EQ(layout.glyphs[r.c - firstCharacter], r.stored);
        if (r.warning.empty())
            EXPECT_TRUE(layout.warnings.empty()) << layout.warnings[0];
        else
            EXPECT_EQ(layout.warnings, std::vector<std::string>{r.warning});
        EXPECT_TRUE(cutsBackExactly(layout));
        EXPECT_EQ(layout.usable, glyphCount - (r.stored.empty() ? 1 : 0));
    }
}

TEST(StripLayout, TheBaselineRowPlacesEveryGlyph)
{
    // A one-pixel glyph on the baseline lands in the row the baseline lies under.
    for (int baseline = 0; baseline < cellRows; ++baseline) {
        StripLayout layout = layOutStrip(std::vector<SourceGlyph>(glyphCount, drawn({"#"})), baseline);
        EXPECT_EQ(layout.glyphs[0], std::vector<std::uint8_t>{static_cast<std::uint8_t>(1u << baseline)}) << baseline;
        EXPECT_TRUE(cutsBackExactly(layout));
    }
}
