// The simulated device's parts on their own: the display controller as the
// bytes of games drive it, the title finder on made-up screen sequences,
// and the HEX reader's image.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "displayController.h"
#include "games/pictures.h"
#include "intelHex.h"
#include "titleScreen.h"

namespace {

void commands(DisplayController& display, std::initializer_list<int> bytes)
{
    for (int byte : bytes) display.receive(static_cast<std::uint8_t>(byte), false);
}

// A controller set up as games set it up: on, remapped, COM scan reversed.
DisplayController gameDisplay()
{
    DisplayController display;
    commands(display, {0xAE, 0x8D, 0x14, 0xA1, 0xC8, 0xDA, 0x12, 0xAF});
    return display;
}

int litAt(const Screen& screen, int x, int y) { return screen[static_cast<std::size_t>(y * screenWidth + x)]; }
int litCount(const Screen& screen)
{
    int n = 0;
    for (std::uint8_t p : screen) n += p;
    return n;
}

}  // namespace

TEST(DisplayController, EachAddressingModeFillsItsWindowAndSaysWhenItWraps)
{
    struct Case {
        const char* name;
        std::initializer_list<int> setup;
        int bytes;                        // data bytes to the wrap
        std::initializer_list<int> placed;  // RAM index of each byte, in order
    } cases[] = {
        {"horizontal", {0x20, 0x00, 0x21, 10, 12, 0x22, 2, 3}, 6, {266, 267, 268, 394, 395, 396}},
        {"vertical", {0x20, 0x01, 0x21, 10, 12, 0x22, 2, 3}, 6, {266, 394, 267, 395, 268, 396}},
        {"page", {0x20, 0x02, 0xB7, 0x0E, 0x17}, 2, {1022, 1023}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayController display = gameDisplay();
        commands(display, c.setup);
        int n = 0;
        for (int index : c.placed) {
            ++n;
            EXPECT_EQ(display.receive(static_cast<std::uint8_t>(n), true), n == c.bytes);
            EXPECT_EQ(display.ram()[static_cast<std::size_t>(index)], n);
        }
        // The next byte starts the window again.
        display.receive(0xEE, true);
        EXPECT_EQ(display.ram()[static_cast<std::size_t>(*c.placed.begin())], 0xEE);
    }
}

TEST(DisplayController, ShowsItsRamAsItsSettingsSay)
{
    struct Case {
        const char* name;
        std::initializer_list<int> setting;
        int x, y, lit;  // one pixel and how many are lit in all
    } cases[] = {
        {"as games set it", {}, 0, 0, 1},
        {"no segment remap: mirrored", {0xA0}, 127, 0, 1},
        {"COM scan not reversed: upside down", {0xC0}, 0, 63, 1},
        {"start line 1", {0x41}, 0, 63, 1},
        {"inverted", {0xA7}, 1, 0, 8191},
        {"entire display on", {0xA5}, 5, 5, 8192},
        {"display off", {0xAE}, 0, 0, 0},
        {"charge pump off", {0x8D, 0x10}, 0, 0, 0},
        {"contrast 0xAF is an argument, not display on", {0xAE, 0x81, 0xAF}, 0, 0, 0},
        {"fading's 0xAE is an argument, not display off", {0x23, 0xAE}, 0, 0, 1},
        {"zoom's 0xA7 is an argument, not inverse", {0xD6, 0xA7}, 0, 0, 1},
        {"sequential COM pins", {0xDA, 0x02, 0x20, 0x00}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayController display = gameDisplay();
        commands(display, {0x20, 0x00, 0x21, 0, 127, 0x22, 0, 7});
        display.receive(0x01, true);  // the pixel at column 0, row 0
        commands(display, c.setting);
        const Screen screen = display.shown();
        EXPECT_EQ(litCount(screen), c.lit);
        if (c.lit > 0) {
            EXPECT_EQ(litAt(screen, c.x, c.y), 1);
        }
        if (c.lit == 8191) {
            EXPECT_EQ(litAt(screen, 0, 0), 0);
        }
    }
}

TEST(DisplayController, ResetRestoresTheSettingsAndKeepsTheRam)
{
    DisplayController display = gameDisplay();
    commands(display, {0x20, 0x00, 0xA7});
    display.receive(0x80, true);
    display.reset();
    EXPECT_FALSE(display.lit());
    EXPECT_EQ(display.ram()[0], 0x80);
    commands(display, {0x8D, 0x14, 0xAF});
    // Back to page addressing, mirrored and upside down, not inverted.
    EXPECT_EQ(litCount(display.shown()), 1);
    EXPECT_EQ(litAt(display.shown(), 127, 56), 1);
}

namespace {

constexpr std::uint64_t second = 16000000;

Screen boxAt(int top, int left = 40, int width = 48, int height = 16)
{
    Screen screen{};
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            if (y >= 0 && y < screenHeight && (y == top || x == left || (x + y) % 3 == 0))
                screen[static_cast<std::size_t>(y * screenWidth + x)] = 1;
    return screen;
}

}  // namespace

TEST(TitleFinder, PassesOverBlankScreensAndPicturesThatSlidIn)
{
    TitleFinder finder(second / 2);
    std::uint64_t now = 0;
    finder.sent(Screen{}, now);
    finder.timeIs(now += second);  // blank for a second: no title
    for (int top = -16; top <= 24; ++top) finder.sent(boxAt(top), now += second / 60);
    finder.timeIs(now += 2 * second);  // the logo at rest for two seconds
    EXPECT_FALSE(finder.found());
    const Screen title = boxAt(10, 4, 100, 40);
    const std::uint64_t shown = now + second / 60;
    finder.sent(title, shown);
    finder.sent(title, shown + second / 4);  // sent again, unchanged
    finder.timeIs(shown + second / 2 - 1);
    EXPECT_FALSE(finder.found());
    finder.timeIs(shown + second / 2);
    ASSERT_TRUE(finder.found());
    EXPECT_EQ(finder.title(), title);
    EXPECT_EQ(finder.since(), shown);
    // Later screens change nothing.
    finder.sent(boxAt(0), shown + second);
    finder.timeIs(shown + 3 * second);
    EXPECT_EQ(finder.title(), title);
}

TEST(TitleFinder, WithoutAStillScreenOffersTheLastPicture)
{
    TitleFinder finder(second / 2);
    std::uint64_t now = 0;
    for (int i = 0; i < 100; ++i) finder.sent(boxAt(i % 2 ? 5 : 20, 10 + i % 7), now += second / 10);
    const Screen last = boxAt(99 % 2 ? 5 : 20, 10 + 99 % 7);
    finder.sent(Screen{}, now += second / 10);  // and a blank one at the end
    finder.timeIs(now + second / 10);
    EXPECT_FALSE(finder.found());
    EXPECT_TRUE(finder.anyPicture());
    EXPECT_EQ(finder.title(), last);
    EXPECT_EQ(finder.since(), now - second / 10);
}

namespace {

Screen drawn(const std::function<bool(int, int)>& pixel)
{
    Screen screen{};
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) screen[static_cast<std::size_t>(y * screenWidth + x)] = pixel(x, y) ? 1 : 0;
    return screen;
}

// A pixel of made-up noise, the same for the same arguments.
bool noise(int frame, int x, int y)
{
    std::uint32_t h = static_cast<std::uint32_t>(frame) * 73856093u ^ static_cast<std::uint32_t>(x) * 19349663u ^
                      static_cast<std::uint32_t>(y) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h & 1;
}

// How many pixels lit in `a` are not in `b`.
int missing(const Screen& a, const Screen& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] && !b[i];
    return n;
}

// How the finder judges a game that shows frame(0), frame(1)... 60 times a
// second for 15 s: when it took what, or what it offers at the end.
struct Judged {
    TitleKind kind;
    Screen title;
    double since, at;  // seconds
};

Judged judge(const std::function<Screen(int)>& frame)
{
    TitleFinder finder(second / 2);
    std::uint64_t now = 0;
    for (int i = 0; now < 15 * second && !finder.found(); ++i) {
        now = static_cast<std::uint64_t>(i) * second / 60;
        finder.sent(frame(i), now);
        finder.timeIs(now + second / 120);
    }
    return {finder.kind(), finder.title(), static_cast<double>(finder.since()) / second, static_cast<double>(now) / second};
}

}  // namespace

// Frames of made-up games, 60 a second: each title, still or moving, is
// taken as soon as it can be, as what a person would call its title screen;
// the rest are passed over.
TEST(TitleFinder, TakesStillAndMovingTitlesAndPassesOverTheRest)
{
    using Picture = std::function<bool(int, int)>;
    const Screen title = drawn(titlePixel);
    const Screen prompted = drawn([](int x, int y) { return titlePixel(x, y) || promptPixel(x, y); });
    auto lit = [](const Screen& s, int x, int y) { return s[static_cast<std::size_t>(y * screenWidth + x)] != 0; };
    // The start-up logo slides in for 40 frames and stays a second, then a
    // blank screen until the title at frame 120 (2 s).
    auto logoFirst = [](int i, const Picture& title) {
        if (i < 40) return drawn([&](int x, int y) { return logoPixel(x - 40, y - (i - 16)); });
        if (i < 100) return drawn([&](int x, int y) { return logoPixel(x - 40, y - 23); });
        if (i < 120) return Screen{};
        return drawn(title);
    };
    auto cursorAt = [](int left, int x, int y) { return y >= 52 && y < 58 && x >= left && x < left + 6; };
    auto star = [](int i, int x, int y) {
        for (int n = 0; n < 10; ++n)
            if (x == (n * 37 + 3 * i) % 128 && y == (n * 23 + 5) % 64) return true;
        return false;
    };
    auto banner = [](int i, int x, int y) {
        if (y < 53) return titlePixel(x, y) && y != 61;
        const int u = x + i;
        return (u % 12) < 9 && ((u / 12) * 7 + (u % 12) * 3 + y * 5) % 7 < 4;
    };
    auto sprite = [](int i, int x, int y) {  // a 12x12 box, 2 pixels a frame
        const int left = (2 * i) % 150 - 12;
        if (x >= left && x < left + 12 && y >= 16 && y < 28) return x > left && x < left + 11 && y > 16 && y < 27;
        return titlePixel(x, y);
    };
    auto bob = [](int i) { return std::abs((i / 3) % 8 - 4) - 2; };  // -2..2 and back, a pixel every 3 frames
    // A thin title, 556 lit pixels, and a bar of 432 under it.
    auto thin = [](int x, int y) { return x == 2 || x == 125 || y == 2 || y == 61 || (y >= 20 && y < 30 && x >= 20 && x < 108 && (x / 4 + y) % 5 == 0); };
    auto bar = [](int x, int y) { return x >= 40 && x < 88 && y >= 48 && y < 57; };
    auto level = [](int i, int x, int y) {  // 2 pixels a frame, under a score and the player
        const int u = x + 2 * i;
        if (y < 7) return x < 40 && x % 6 < 5 && (x / 2 + y) % 3 != 0;
        if (y == 8 || (x >= 20 && x < 28 && y >= 44 && y < 52)) return true;
        if (y >= 30 && y < 33 && (u / 24) % 4 == 1) return true;
        return y >= 56 - ((u / 16) % 3) * 4 && (u / 40) % 5 != 4 && (u + y) % 4 != 0;
    };

    struct Case {
        const char* name;
        std::function<Screen(int)> frame;
        TitleKind kind;
        std::function<bool(const Screen&)> taken;  // what was taken is right
        double since;  // still: when it was shown; moving: when the title came
    } cases[] = {
        {"still", [&](int i) { return logoFirst(i, titlePixel); }, TitleKind::still, [&](const Screen& s) { return s == title; }, 2},
        {"drawn letter by letter, then still: taken whole",
         [&](int i) { return logoFirst(i, [&](int x, int y) { return titlePixel(x, y) && x < 8 * (i - 119); }); }, TitleKind::still,
         [&](const Screen& s) { return s == title; }, 135.0 / 60},
        {"a cursor moved once, then still: the screen it rests on",
         [&](int i) { return logoFirst(i, [&](int x, int y) { return titlePixel(x, y) || cursorAt(i < 140 ? 20 : 90, x, y); }); },
         TitleKind::still, [&](const Screen& s) { return lit(s, 92, 54) && !lit(s, 22, 54); }, 140.0 / 60},
        {"a glint across the title once, then still: the title after it",
         [&](int i) {
             return logoFirst(i, [&](int x, int y) {
                 const int glint = i - 126;  // three frames: a diagonal band, lit over the title
                 return (glint >= 0 && glint < 3 && std::abs(x - y - 30 * glint) < 3) != titlePixel(x, y);
             });
         },
         TitleKind::still, [&](const Screen& s) { return s == title; }, 129.0 / 60},
        {"a prompt blinking four times a second: the frame that shows it",
         [&](int i) { return logoFirst(i, [&](int x, int y) { return titlePixel(x, y) || ((i / 8) % 2 == 0 && promptPixel(x, y)); }); },
         TitleKind::moving, [&](const Screen& s) { return s == prompted; }, 2},
        {"a prompt blinking slowly, 0.4 s on and 0.4 s off",
         [&](int i) { return logoFirst(i, [&](int x, int y) { return titlePixel(x, y) || ((i / 24) % 2 == 0 && promptPixel(x, y)); }); },
         TitleKind::moving, [&](const Screen& s) { return s == prompted; }, 2},
        {"a bar blinking under a thin title, as large as most of it",
         [&](int i) { return logoFirst(i, [&](int x, int y) { return thin(x, y) || ((i / 8) % 2 == 0 && bar(x, y)); }); },
         TitleKind::moving, [&](const Screen& s) { return s == drawn([&](int x, int y) { return thin(x, y) || bar(x, y); }); }, 2},
        {"ten stars moving", [&](int i) { return logoFirst(i, [&](int x, int y) { return titlePixel(x, y) || star(i, x, y); }); },
         TitleKind::moving, [&](const Screen& s) { return missing(title, s) == 0 && missing(s, title) <= 10; }, 2},
        {"a banner scrolling along the bottom sixth", [&](int i) { return logoFirst(i, [&](int x, int y) { return banner(i, x, y); }); },
         TitleKind::moving,
         [&](const Screen& s) {
             const Screen top = drawn([&](int x, int y) { return y < 53 && lit(s, x, y); });
             return top == drawn([](int x, int y) { return y < 53 && titlePixel(x, y); });
         },
         2},
        {"a sprite walking over the title", [&](int i) { return logoFirst(i, [&](int x, int y) { return sprite(i, x, y); }); },
         TitleKind::moving, [&](const Screen& s) { return missing(title, s) + missing(s, title) <= 12 * 12; }, 2},
        {"a title bobbing up and down", [&](int i) { return logoFirst(i, [&](int x, int y) { return titlePixel(x, y - bob(i)); }); },
         TitleKind::moving,
         [&](const Screen& s) {
             for (int d = -2; d <= 2; ++d)
                 if (s == drawn([&](int x, int y) { return titlePixel(x, y - d); })) return true;
             return false;
         },
         2},
        {"a title bobbing over a still prompt",
         [&](int i) { return logoFirst(i, [&](int x, int y) { return (y < 48 && titlePixel(x, y - bob(i))) || promptPixel(x, y); }); },
         TitleKind::moving,
         [&](const Screen& s) {
             for (int d = -2; d <= 2; ++d)
                 if (s == drawn([&](int x, int y) { return (y < 48 && titlePixel(x, y - d)) || promptPixel(x, y); })) return true;
             return false;
         },
         2},
        {"a level scrolling whole under a still score, then the title",
         [&](int i) { return i < 180 ? drawn([&](int x, int y) { return level(i, x, y); }) : title; }, TitleKind::still,
         [&](const Screen& s) { return s == title; }, 3},
        {"a striped ground scrolling, the same again every few frames, then the title",
         [&](int i) { return i < 180 ? drawn([&](int x, int y) { return ((x + 2 * i) / 5 + y / 3) % 3 == 0; }) : title; },
         TitleKind::still, [&](const Screen& s) { return s == title; }, 3},
        {"noise: the last screen at the end", [&](int i) { return drawn([&](int x, int y) { return noise(i, x, y); }); },
         TitleKind::fallback, [&](const Screen& s) { return s == drawn([&](int x, int y) { return noise(900, x, y); }); }, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Judged judged = judge(c.frame);
        EXPECT_EQ(judged.kind, c.kind);
        EXPECT_TRUE(c.taken(judged.title));
        if (c.kind == TitleKind::moving) {
            // Taken from the animation's first half second or so.
            EXPECT_GE(judged.since, c.since);
            EXPECT_LE(judged.since, judged.at);
            EXPECT_LT(judged.at, c.since + 1);
        } else {
            EXPECT_NEAR(judged.since, c.since, 1e-6);
        }
    }
}

// A splash taken for the title is matched by any screen of its animation,
// nearly the same; passed over, it is found again half a second later if
// it is still there, and what follows it is looked for as before.
TEST(TitleFinder, WhatIsPassedOverIsLookedForAgain)
{
    const Screen title = drawn(titlePixel), withPrompt = drawn([](int x, int y) { return titlePixel(x, y) || promptPixel(x, y); });
    Screen oneOff = title;
    oneOff[5] ^= 1;
    Screen tooMany = title;
    for (int i = 0; i < 64; ++i) tooMany[static_cast<std::size_t>(i * 7)] ^= 1;  // 64 of about 1,840 lit in either
    EXPECT_TRUE(TitleFinder::nearlySame(title, oneOff));
    EXPECT_FALSE(TitleFinder::nearlySame(title, tooMany));
    EXPECT_FALSE(TitleFinder::nearlySame(title, withPrompt));

    // At the edge of one pixel in 32 of those lit in either, and with pixels
    // moved between bands of rows (told apart by their counts before their
    // pixels): as the pixels counted one by one say.
    auto byPixels = [](const Screen& a, const Screen& b) {
        int differ = 0, either = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            differ += a[i] != b[i];
            either += a[i] || b[i];
        }
        return 32 * differ <= either;
    };
    const Screen block = drawn([](int x, int y) { return x < 62 && y >= 16 && y < 48; });  // 1,984 lit
    for (int changed = 60; changed <= 68; ++changed) {
        Screen added = block, removed = block, moved = block;
        for (int i = 0; i < changed; ++i) {
            added[static_cast<std::size_t>(i % 64 * screenWidth + 100 + i / 64)] = 1;  // in every band
            removed[static_cast<std::size_t>((16 + i % 32) * screenWidth + i / 32)] = 0;
            if (i % 2 == 0) {
                moved[static_cast<std::size_t>((16 + i / 2 % 32) * screenWidth + 61 - i / 64)] = 0;
                moved[static_cast<std::size_t>((56 + i / 2 % 8) * screenWidth + i / 16)] = 1;  // to the last band
            }
        }
        for (const Screen* other : {&added, &removed, &moved}) {
            SCOPED_TRACE(changed);
            EXPECT_EQ(TitleFinder::nearlySame(block, *other), byPixels(block, *other));
            EXPECT_EQ(TitleFinder::nearlySame(*other, block), byPixels(block, *other));
        }
    }
    Screen lastAdded = block;
    for (int i = 0; i < 64; ++i) lastAdded[static_cast<std::size_t>(i * screenWidth + 100)] = 1;  // 32 * 64 = 2,048
    EXPECT_TRUE(TitleFinder::nearlySame(block, lastAdded));
    lastAdded[100 + 64 * screenWidth - screenWidth + 1] = 1;
    EXPECT_FALSE(TitleFinder::nearlySame(block, lastAdded));

    TitleFinder finder(second / 2);
    std::uint64_t now = 0;
    auto show = [&](int frames, const std::function<Screen(int)>& frame) {
        for (int i = 0; i < frames && !finder.found(); ++i) finder.sent(frame(i), now += second / 60);
    };
    show(60, [&](int i) { return (i / 8) % 2 ? title : withPrompt; });  // blinking
    ASSERT_TRUE(finder.found());
    EXPECT_EQ(finder.kind(), TitleKind::moving);
    EXPECT_EQ(finder.title(), withPrompt);
    EXPECT_TRUE(finder.tookLike(oneOff));
    EXPECT_FALSE(finder.tookLike(drawn(countedPixel)));
    const std::uint64_t passed = now;
    finder.passOver(passed);
    EXPECT_FALSE(finder.found());
    show(60, [&](int i) { return (i / 8) % 2 ? title : withPrompt; });
    ASSERT_TRUE(finder.found());
    EXPECT_GE(now, passed + second / 2);
    EXPECT_LE(now, passed + second / 2 + second / 60);

    // A still one likewise; then the next screen is the title.
    finder.passOver(now);
    show(60, [&](int) { return title; });
    ASSERT_TRUE(finder.found());
    EXPECT_EQ(finder.kind(), TitleKind::still);
    finder.passOver(now);
    const std::uint64_t shown = now + second / 60;
    show(60, [&](int) { return drawn(countedPixel); });
    ASSERT_TRUE(finder.found());
    EXPECT_EQ(finder.title(), drawn(countedPixel));
    EXPECT_EQ(finder.since(), shown);
}

TEST(IntelHex, PutsTheDataInTheImageAndCountsWhatLiesBeyond)
{
    std::vector<unsigned char> image;
    // Two bytes at 0x0002, then 0x55 at 0x10000 (past the image).
    const HexCheck check = checkIntelHex(":02000200ABCD84\n:020000040001F9\n:0100000055AA\n:00000001FF\n", &image, 8);
    ASSERT_TRUE(check.valid) << check.problem;
    EXPECT_EQ(check.programBytes, 0x10001);
    EXPECT_EQ(image, (std::vector<unsigned char>{0xFF, 0xFF, 0xAB, 0xCD, 0xFF, 0xFF, 0xFF, 0xFF}));
}
