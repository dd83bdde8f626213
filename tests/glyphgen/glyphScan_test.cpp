// Cutting a strip into glyphs: each rule as a small strip drawn column by
// column.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "glyphScan.h"

namespace {

// A strip 8 pixels high from column page bytes; a lit pixel gets `red`.
std::vector<unsigned char> strip(const std::vector<unsigned char>& columns, unsigned char red = 255,
                                 unsigned char alpha = 255)
{
    int w = static_cast<int>(columns.size());
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * 8 * 4, 0);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < 8; ++y) {
            unsigned char* p = &rgba[(y * w + x) * 4];
            p[3] = alpha;
            if (columns[x] & (1u << y)) p[0] = red;
        }
    return rgba;
}

using Record = std::pair<char, std::array<unsigned char, 5>>;

std::vector<Record> scan(const std::vector<unsigned char>& rgba, int w)
{
    std::vector<Record> records;
    scanGlyphs(rgba.data(), w, [](const GlyphRecord& g, void* context) {
        auto* out = static_cast<std::vector<Record>*>(context);
        out->push_back({g.character, {g.byte[0], g.byte[1], g.byte[2], g.byte[3], g.byte[4]}});
    }, &records);
    return records;
}

std::vector<Record> scan(const std::vector<unsigned char>& columns) { return scan(strip(columns), static_cast<int>(columns.size())); }

}  // namespace

TEST(GlyphScan, CuttingRules)
{
    struct Row {
        const char* rule;
        std::vector<unsigned char> columns;
        std::vector<Record> expected;
    } rows[] = {
        {"an empty first column gives '!' an empty glyph; '\"' starts at column 1",
         {0x00, 0x01, 0x00, 0x02, 0x03, 0x7F, 0x00},
         {{'!', {0, 0, 0, 0, 0}}, {'"', {0x01, 0x00, 0x02, 0x03, 0}}, {'#', {0x7F, 0, 0, 0, 0}}}},
        {"two empty columns: a separator, then an empty glyph",
         {0x11, 0x00, 1, 1, 1, 1, 0x22, 0x00, 0x00, 0x33, 0x00},
         {{'!', {0x11, 0, 0, 0, 0}}, {'"', {1, 1, 1, 1, 0}}, {'#', {0x22, 0, 0, 0, 0}}, {'$', {0, 0, 0, 0, 0}},
          {'%', {0x33, 0, 0, 0, 0}}}},
        {"four lit columns and a separator take five columns",
         {1, 2, 3, 4, 0, 0, 0, 0, 0, 9, 0},
         {{'!', {1, 2, 3, 4, 0}}, {'"', {0, 0, 0, 0, 0}}, {'#', {9, 0, 0, 0, 0}}}},
        {"five lit columns then a lit column: it is skipped unread",
         {1, 2, 3, 4, 5, 0xFF, 1, 0, 1, 0, 7, 0},
         {{'!', {1, 2, 3, 4, 5}}, {'"', {1, 0, 1, 0, 0}}, {'#', {7, 0, 0, 0, 0}}}},
        {"seven lit columns: five, one skipped, the seventh starts the next glyph",
         {0x01, 0x00, 2, 2, 2, 2, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x00},
         {{'!', {0x01, 0, 0, 0, 0}}, {'"', {2, 2, 2, 2, 0}}, {'#', {0x10, 0x20, 0x30, 0x40, 0x50}},
          {'$', {0x70, 0, 0, 0, 0}}}},
        {"the strip ends mid-glyph: that glyph and the rest are dropped",
         {1, 0, 1, 1, 1, 1, 6, 6},
         {{'!', {1, 0, 0, 0, 0}}, {'"', {1, 1, 1, 1, 0}}}},
        {"a fifth lit column at the strip's end: the skip ends the scan",
         {1, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2},
         {{'!', {1, 0, 0, 0, 0}}, {'"', {1, 1, 1, 1, 0}}, {'#', {2, 2, 2, 2, 2}}}},
        {"a single column", {0x80}, {}},
        {"an empty strip", {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rule);
        EXPECT_EQ(scan(r.columns), r.expected);
    }
}

TEST(GlyphScan, LitMeansNonZeroRedWhateverTheAlpha)
{
    std::vector<unsigned char> columns = {0x81, 0x00};
    EXPECT_EQ(scan(strip(columns, 1), 2), (std::vector<Record>{{'!', {0x81, 0, 0, 0, 0}}}));
    EXPECT_EQ(scan(strip(columns, 200, 0), 2), (std::vector<Record>{{'!', {0x81, 0, 0, 0, 0}}}));

    // Red 0 is unlit whatever green, blue and alpha hold.
    std::vector<unsigned char> rgba = strip({0x00, 0x00}, 0);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i + 1] = rgba[i + 2] = rgba[i + 3] = 255;
    EXPECT_EQ(scan(rgba, 2), (std::vector<Record>{{'!', {0, 0, 0, 0, 0}}}));
}

TEST(GlyphScan, AllCharactersAndNothingAfterTheTilde)
{
    // 94 one-column glyphs, each with its separator, then more lit columns.
    std::vector<unsigned char> columns;
    for (int c = '!'; c <= '~'; ++c) {
        if (c == '"') {
            columns.insert(columns.end(), {0x22, 0x22, 0x22, 0x22});
        } else {
            columns.push_back(static_cast<unsigned char>(c));
            columns.push_back(0);
        }
    }
    columns.insert(columns.end(), {0xFF, 0x00, 0xFF, 0x00});
    std::vector<Record> records = scan(columns);
    ASSERT_EQ(records.size(), 94u);
    for (int c = '!'; c <= '~'; ++c) {
        const Record& r = records[c - '!'];
        EXPECT_EQ(r.first, static_cast<char>(c));
        EXPECT_EQ(r.second[0], c == '"' ? 0x22 : c);
    }
}
