// spritegen's parts: the names it gives, the page-byte layout of frames and
// masks, and which art is taken as drawn.

#include <gtest/gtest.h>

#include "spriteBytes.h"
#include "spriteCompress.h"
#include "spriteunpack.h"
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

// Packed arrays come back, through the unpacker the device runs, as the
// plain bytes of each frame, whichever frame is asked for first.
TEST(SpritePacking, EveryFrameUnpacksOnItsOwnToThePlainBytes)
{
    auto plainArray = [](int width, int height, int frames, int step, auto byteAt) {
        std::vector<std::uint8_t> plain = {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height)};
        std::size_t frameBytes = static_cast<std::size_t>(width) * ((height + 7) / 8) * step;
        for (int f = 0; f < frames; ++f)
            for (std::size_t i = 0; i < frameBytes; ++i) plain.push_back(static_cast<std::uint8_t>(byteAt(f, i)));
        return plain;
    };
    std::uint32_t seed = 12345;
    auto noise = [&](int, std::size_t) { return (seed = seed * 1103515245u + 12345u) >> 24; };
    struct Row {
        const char* what;
        std::vector<std::uint8_t> plain;
        int frames;
        bool interleaved, stored;
    } rows[] = {
        {"one blank frame", plainArray(16, 16, 1, 1, [](int, std::size_t) { return 0; }), 1, false, false},
        {"stripes in frames", plainArray(24, 20, 5, 1, [](int f, std::size_t i) { return (i / 3 + f) % 4 ? 0x0F : 0xF0; }), 5,
         false, false},
        {"interleaved", plainArray(8, 8, 3, 2, [](int f, std::size_t i) { return i % 2 ? 0xFF : (i * f) & 0x3C; }), 3, true,
         false},
        // Long frames: lengths of two bytes, copies from far back.
        {"large frames", plainArray(200, 64, 3, 1, [](int f, std::size_t i) { return (i % 200 < 100u + f) ? i % 7 : 0xAA; }), 3,
         false, false},
        {"noise", plainArray(16, 16, 4, 1, noise), 4, false, true},
        {"one frame of noise", plainArray(5, 3, 1, 1, noise), 1, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PackedSprite packed = packSprite(row.plain, row.frames, row.interleaved);
        EXPECT_EQ(packed.stored, row.stored);
        const std::size_t frameBytes = (row.plain.size() - 2) / row.frames;
        // Stored: the plain bytes, the form byte and each frame's length.
        const std::size_t lengths = row.frames * (frameBytes >= 0x80 ? 2 : 1);
        if (row.stored) EXPECT_EQ(packed.bytes.size(), row.plain.size() + 1 + lengths);
        else EXPECT_LT(packed.bytes.size(), row.plain.size());
        EXPECT_EQ(packed.bytes[0], row.plain[0]);
        EXPECT_EQ(packed.bytes[1], row.plain[1]);
        ASSERT_EQ(packed.frames.size(), static_cast<std::size_t>(row.frames) + 1);
        EXPECT_EQ(packed.frames.back(), packed.bytes.size());
        ASSERT_EQ(spriteFrameBytes(packed.bytes.data()), frameBytes);
        for (int f = row.frames - 1; f >= 0; --f) {
            std::vector<std::uint8_t> out(frameBytes + 1, 0x5A);
            spriteUnpack(packed.bytes.data(), static_cast<unsigned>(f), out.data());
            EXPECT_TRUE(std::equal(out.begin(), out.end() - 1, row.plain.begin() + 2 + static_cast<std::size_t>(f) * frameBytes)) << "frame " << f;
            EXPECT_EQ(out.back(), 0x5A) << "written past the frame";
        }
    }
}

// Drawing clips at every edge and leaves the rest of the screen alone: the
// packed draw and the plain one give the same screen, and that screen is
// the one drawn pixel by pixel here.
TEST(SpritePacking, DrawingClipsAtTheEdgesAsThePlainDrawDoes)
{
    // A 10 x 12 sprite of two frames: lit where (x + y + f) % 3 == 0, drawn
    // where x != y.
    std::vector<SpriteFrame> frames;
    for (int f = 0; f < 2; ++f) {
        SpriteFrame frame{std::vector<std::uint8_t>(120), std::vector<std::uint8_t>(120)};
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 10; ++x) {
                frame.opaque[y * 10 + x] = x != y;
                frame.lit[y * 10 + x] = x != y && (x + y + f) % 3 == 0;
            }
        frames.push_back(frame);
    }
    std::vector<std::uint8_t> image, mask, interleaved;
    spriteBytes(frames, 10, 12, false, image, &mask);
    spriteBytes(frames, 10, 12, true, interleaved, nullptr);
    PackedSprite packedImage = packSprite(image, 2, false), packedMask = packSprite(mask, 2, false),
                 packedInterleaved = packSprite(interleaved, 2, true);
    auto start = [] {
        std::vector<std::uint8_t> screen(1024);
        for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i * 37 + (i >> 7));
        return screen;
    };
    for (int x : {-12, -3, 0, 60, 121, 128}) {
        for (int y : {-13, -5, 0, 13, 56, 63}) {
            for (int form = 0; form < 3; ++form) {
                SCOPED_TRACE("x " + std::to_string(x) + ", y " + std::to_string(y) + ", form " + std::to_string(form));
                std::vector<std::uint8_t> expected = start(), packed = start(), plain = start();
                for (int py = 0; py < 12; ++py)
                    for (int px = 0; px < 10; ++px) {
                        int sx = x + px, sy = y + py;
                        if (sx < 0 || sx >= 128 || sy < 0 || sy >= 64) continue;
                        if (form != 0 && px == py) continue;  // not drawn
                        std::uint8_t bit = static_cast<std::uint8_t>(1u << (sy % 8)), &at = expected[(sy / 8) * 128 + sx];
                        at = px != py && (px + py + 1) % 3 == 0 ? at | bit : at & ~bit;
                    }
                if (form == 0) {
                    spriteDraw(packed.data(), x, y, packedImage.bytes.data(), nullptr, 1);
                    spriteDrawPlain(plain.data(), x, y, image.data(), nullptr, 0, 1);
                } else if (form == 1) {
                    spriteDraw(packed.data(), x, y, packedImage.bytes.data(), packedMask.bytes.data(), 1);
                    spriteDrawPlain(plain.data(), x, y, image.data(), mask.data(), 0, 1);
                } else {
                    spriteDraw(packed.data(), x, y, packedInterleaved.bytes.data(), nullptr, 1);
                    spriteDrawPlain(plain.data(), x, y, interleaved.data(), nullptr, 1, 1);
                }
                EXPECT_EQ(packed, expected);
                EXPECT_EQ(plain, expected);
            }
        }
    }
}

// A sprite no column wide draws nothing, wherever it is put.
TEST(SpritePacking, ASpriteOfNoWidthDrawsNothing)
{
    const std::vector<std::uint8_t> empty = {0, 8};
    for (int x : {-3, 0, 60, 127}) {
        std::vector<std::uint8_t> screen(1024, 0x5A);
        spriteDrawPlain(screen.data(), x, 13, empty.data(), nullptr, 0, 0);
        EXPECT_EQ(screen, std::vector<std::uint8_t>(1024, 0x5A)) << "x " << x;
    }
}
