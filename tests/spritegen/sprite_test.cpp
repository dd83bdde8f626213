// spritegen's parts: the names it gives, the page-byte layout of frames and
// masks, and which art is taken as drawn.

#include <gtest/gtest.h>

#include "spriteBytes.h"
#include "spriteNames.h"

TEST(SpriteNames, StemsBecomeIdentifiers)
{
    struct Row {
        const char* path;
        const char* name;
    } rows[] = {{"Player Ship.png", "player_ship"},  {"art/Hero-Run__01.png", "hero_run_01"},
                {"C:\\art\\BOSS.gif", "boss"},        {"3d.png", "_3d"},
                {"Café Racer.png", "caf_racer"},      {"ゼルダ.png", ""},
                {"  spaced  .png", "spaced"},         {"noextension", "noextension"},
                {".hidden.png", "hidden"},            {"a.b.c.png", "a_b_c"}};
    for (const Row& row : rows) EXPECT_EQ(identifierFromPath(row.path), row.name) << row.path;
    EXPECT_EQ(macroName("player_ship2"), "PLAYER_SHIP2");
}

TEST(SpriteNames, OnlyIdentifiersThatAreNoKeywordsNameArrays)
{
    for (const char* good : {"ship", "_3d", "Ship_2", "x", "_lower"}) EXPECT_EQ(nameProblem(good), "") << good;
    for (const char* bad : {"", "2ship", "my ship", "ship-2", "é", "int", "class", "static_assert", "PROGMEM", "__x",
                            "_Upper", "main"})
        EXPECT_NE(nameProblem(bad), "") << bad;
}

TEST(SpriteBytes, FramesArePagesOfColumnsWithTheirMasks)
{
    // Two frames of 3 x 10: in the first, (0,0) lit, (2,9) lit, (1,8)
    // transparent; the second all lit and drawn.
    SpriteFrame first{std::vector<std::uint8_t>(30, 0), std::vector<std::uint8_t>(30, 1)};
    first.lit[0] = 1;
    first.lit[9 * 3 + 2] = 1;
    first.opaque[8 * 3 + 1] = 0;
    SpriteFrame second{std::vector<std::uint8_t>(30, 1), std::vector<std::uint8_t>(30, 1)};
    std::vector<SpriteFrame> frames = {first, second};
    std::vector<std::uint8_t> image, mask, interleaved;
    spriteBytes(frames, 3, 10, false, image, &mask);
    EXPECT_EQ(image, (std::vector<std::uint8_t>{3, 10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0x03, 0x03, 0x03}));
    EXPECT_EQ(mask, (std::vector<std::uint8_t>{3, 10, 0xFF, 0xFF, 0xFF, 0x03, 0x02, 0x03, 0xFF, 0xFF, 0xFF, 0x03, 0x03, 0x03}));
    spriteBytes(frames, 3, 10, true, interleaved, nullptr);
    ASSERT_EQ(interleaved.size(), 2u + 2 * 12);
    EXPECT_EQ(interleaved[2], 0x01);  // image, then mask, of page 0 column 0
    EXPECT_EQ(interleaved[3], 0xFF);
    EXPECT_EQ(interleaved[2 + 2 * 4], 0x00);  // page 1 column 1: unlit, row 8 not drawn
    EXPECT_EQ(interleaved[3 + 2 * 4], 0x02);
}

TEST(SpriteTones, TwoColourArtIsTakenAsDrawnAndOtherArtAtHalfTheLight)
{
    auto art = [](std::vector<std::vector<unsigned char>> pixels) {
        SpriteArt a;
        a.width = static_cast<int>(pixels.size());
        a.height = 1;
        std::vector<unsigned char> frame;
        for (const auto& p : pixels) frame.insert(frame.end(), p.begin(), p.end());
        a.frames.push_back(frame);
        return a;
    };
    auto lit = [](const SpriteArt& a, const ToneSettings& tones) {
        std::string s;
        SpriteFrame f = spriteTones(a, tones)[0];
        for (std::size_t i = 0; i < f.lit.size(); ++i) s += f.opaque[i] ? (f.lit[i] ? '#' : '.') : ' ';
        return s;
    };
    ToneSettings plain;
    // Red and dark blue, a clear pixel: the lighter colour lit, as drawn.
    SpriteArt twoColours = art({{200, 0, 0, 255}, {0, 0, 90, 255}, {200, 0, 0, 255}, {9, 9, 9, 0}});
    EXPECT_EQ(lit(twoColours, plain), "#.# ");
    // One dark colour: unlit; one light: lit.
    EXPECT_EQ(lit(art({{60, 60, 60, 255}, {0, 0, 0, 0}}), plain), ". ");
    EXPECT_EQ(lit(art({{250, 250, 250, 255}, {0, 0, 0, 0}}), plain), "# ");
    // Greys: lit above half the light (stored 188 and up), whatever the alpha.
    SpriteArt greys = art({{187, 187, 187, 255}, {188, 188, 188, 255}, {255, 255, 255, 200}, {128, 128, 128, 255}});
    EXPECT_EQ(lit(greys, plain), ".##.");
    ToneSettings inverted;
    inverted.invert = true;
    EXPECT_EQ(lit(twoColours, inverted), ".#. ");
    ToneSettings low;
    low.threshold = 100;
    EXPECT_EQ(lit(greys, low), "####");
}
