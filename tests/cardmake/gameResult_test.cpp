// What is kept of a game's runs: its screens a bit a pixel, held once
// however many games show them, and the strip of its distinct screens.

#include <gtest/gtest.h>

#include "gameResult.h"

namespace {

constexpr int pixels = keptWidth * keptHeight;

PackedScreen screenWith(std::initializer_list<int> lit)
{
    std::vector<std::uint8_t> screen(pixels, 0);
    for (int at : lit) screen[static_cast<std::size_t>(at)] = 1;
    return packScreen(screen.data());
}

}  // namespace

// The first pixel is the first byte's high bit, as screenCode writes the
// screens a run presses past: the codes made of kept screens must be the
// same as those made of the screens themselves.
TEST(GameResult, ScreensAreKeptABitAPixelFirstPixelHighBit)
{
    const PackedScreen packed = screenWith({0, 9, pixels - 1});
    EXPECT_EQ(packed[0], 0x80);
    EXPECT_EQ(packed[1], 0x40);
    EXPECT_EQ(packed[packed.size() - 1], 0x01);
    std::vector<std::uint8_t> back(pixels, 7);
    unpackScreen(packed, back.data());
    for (int i = 0; i < pixels; ++i) ASSERT_EQ(back[static_cast<std::size_t>(i)], i == 0 || i == 9 || i == pixels - 1 ? 1 : 0) << i;
}

TEST(GameResult, AScreenShownBySeveralGamesIsHeldOnce)
{
    ScreenPool pool;
    const HeldScreen a = pool.held(screenWith({1, 2}));
    EXPECT_EQ(pool.held(screenWith({1, 2})), a);
    const HeldScreen b = pool.held(screenWith({1, 3}));
    EXPECT_NE(b, a);
    EXPECT_EQ(*b, screenWith({1, 3}));
    EXPECT_EQ(pool.held(screenWith({1, 3})), b);
}

// The strip: the distinct screens of both runs in order of time (the run
// pressed past a shared screen shows what the first showed up to it), no
// more than its length however many intros a game passes.
TEST(GameResult, TheStripHoldsTheDistinctScreensInOrderOfTime)
{
    ScreenPool pool;
    auto shown = [&](std::uint64_t cycle, int pixel) { return ShownScreen{cycle, pool.held(screenWith({pixel}))}; };
    GameResult result;
    result.run.shown = true;
    result.run.intros = {shown(10, 1)};
    result.run.screen = shown(20, 2);  // the shared screen
    result.pressed = true;
    result.afterPress.shown = true;
    result.afterPress.intros = {shown(10, 1), shown(20, 2)};
    result.afterPress.screen = shown(35, 3);
    result.makeStrip();
    std::vector<std::uint64_t> cycles;
    for (const ShownScreen& one : result.strip) cycles.push_back(one.cycle);
    EXPECT_EQ(cycles, (std::vector<std::uint64_t>{10, 20, 35}));

    GameResult many;
    many.run.shown = true;
    for (int i = 0; i < 40; ++i) many.run.intros.push_back(shown(static_cast<std::uint64_t>(100 + i), 100 + i));
    many.run.screen = shown(1000, 5);
    many.makeStrip();
    ASSERT_EQ(many.strip.size(), GameResult::stripLength);
    EXPECT_EQ(many.strip.front().cycle, 100u);
    EXPECT_EQ(many.strip.back().cycle, 100u + GameResult::stripLength - 1);

    GameResult none;  // a run that showed nothing has no screens
    none.run.why = "its game crashed the chip";
    none.makeStrip();
    EXPECT_TRUE(none.strip.empty());
}

// The title comes from the run pressed past the shared screen only where
// that led to a title of the game's own.
TEST(GameResult, TheTitleIsPastTheSharedScreenOnlyWhereThatLedToOne)
{
    GameResult result;
    result.run.why = "first";
    result.afterPress.why = "after";
    EXPECT_EQ(result.decided().why, "first");
    result.pressed = result.ownTitle = true;
    EXPECT_EQ(result.decided().why, "after");
}
