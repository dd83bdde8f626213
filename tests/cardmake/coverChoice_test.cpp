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
