// How a cover reads, measured: shapes a person sees against the specks a
// picture of many colours breaks up into.

#include <gtest/gtest.h>

#include <functional>

#include "coverChoice.h"

namespace {

CoverClarity clarityOf(const std::function<bool(int, int)>& lit)
{
    std::uint8_t pixels[64 * 64];
    for (int i = 0; i < 64 * 64; ++i) pixels[i] = lit(i % 64, i / 64) ? 1 : 0;
    return coverClarity(pixels);
}

}  // namespace

TEST(CoverClarity, ShapesReadAndSpecksDoNot)
{
    // A title: seven block letters 6 wide, 2 apart, on a dark ground.
    const CoverClarity title = clarityOf([](int x, int y) { return y >= 20 && y < 36 && x >= 4 && x < 60 && (x - 4) % 8 < 6; });
    EXPECT_DOUBLE_EQ(title.shapes, 7 * 96 / 4096.0);  // the letters, each a shape
    EXPECT_DOUBLE_EQ(title.specks, 0.0);
    // Dither: every other pixel lit, each a speck of one.
    const CoverClarity dither = clarityOf([](int x, int y) { return (x + y) % 2 == 0; });
    EXPECT_DOUBLE_EQ(dither.shapes, 0.0);
    EXPECT_DOUBLE_EQ(dither.specks, 1.0);
    // One tone all over: nothing but ground.
    const CoverClarity blank = clarityOf([](int, int) { return false; });
    EXPECT_DOUBLE_EQ(blank.shapes, 0.0);
    EXPECT_DOUBLE_EQ(blank.specks, 0.0);
    EXPECT_DOUBLE_EQ(title.score(), 1.0);
    EXPECT_DOUBLE_EQ(dither.score(), 0.0);
    EXPECT_DOUBLE_EQ(blank.score(), 0.0);
    // As much in specks (64 lone pixels) as in a shape (an 8 x 8 block).
    const CoverClarity half = clarityOf([](int x, int y) {
        return y < 16 ? x % 4 == 0 && y % 4 == 0 : x >= 20 && x < 28 && y >= 30 && y < 38;
    });
    EXPECT_DOUBLE_EQ(half.score(), 0.5);
}

namespace {

CoverReading readingOf(const std::function<bool(int, int)>& lit)
{
    std::uint8_t pixels[64 * 64];
    for (int i = 0; i < 64 * 64; ++i) pixels[i] = lit(i % 64, i / 64) ? 1 : 0;
    return readCover(pixels);
}

// A row of `count` letters, each an outline `width` x `height` (a letter O,
// its strokes `stroke` wide; solid where the stroke fills it), `gap` apart.
bool letterRow(int x, int y, int left, int top, int count, int width, int height, int gap, int stroke = 1)
{
    if (y < top || y >= top + height || x < left || x >= left + count * (width + gap)) return false;
    const int cx = (x - left) % (width + gap), cy = y - top;
    if (cx >= width) return false;
    return cx < stroke || cx >= width - stroke || cy < stroke || cy >= height - stroke;
}

}  // namespace

// What a cover shows: a name in letters whose strokes are kept, text that
// names nothing, nearly nothing.
TEST(CoverReading, NamesTextAndNothing)
{
    struct Case {
        const char* what;
        std::function<bool(int, int)> lit;
        int rows;
        bool textOnly, nearlyBlank, showsName;
    } cases[] = {
        {"a name: five letters 12 tall", [](int x, int y) { return letterRow(x, y, 4, 20, 5, 8, 12, 3); }, 1, false, false, true},
        {"a name on a lit ground", [](int x, int y) { return !letterRow(x, y, 4, 20, 5, 8, 12, 3); }, 1, false, false, true},
        {"a name over a small prompt",
         [](int x, int y) { return letterRow(x, y, 4, 10, 5, 8, 14, 3) || letterRow(x, y, 12, 44, 5, 4, 6, 2); }, 2, false, false,
         true},
        {"lettering shrunk into blobs", [](int x, int y) { return letterRow(x, y, 4, 20, 5, 8, 12, 3, 4); }, 0, false, false, false},
        {"letters run together", [](int x, int y) { return letterRow(x, y, 4, 20, 5, 8, 12, 0); }, 0, false, false, false},
        {"a menu: two rows alike",
         [](int x, int y) { return letterRow(x, y, 4, 14, 7, 5, 7, 2) || letterRow(x, y, 4, 30, 6, 5, 7, 2); }, 2, true, false,
         false},
        {"a frame with a paddle",
         [](int x, int y) { return x == 0 || y == 0 || x == 63 || y == 63 || (y == 50 && x >= 28 && x < 36); }, 0, false, true,
         false},
        {"all lit", [](int, int) { return true; }, 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CoverReading reading = readingOf(c.lit);
        EXPECT_EQ(reading.letteringRows, c.rows);
        EXPECT_EQ(reading.textOnly, c.textOnly);
        EXPECT_EQ(reading.nearlyBlank(), c.nearlyBlank);
        EXPECT_EQ(reading.showsName(), c.showsName);
    }
}
