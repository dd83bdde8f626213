// The simulated device's parts on their own: the display controller as the
// bytes of games drive it, the title finder on made-up screen sequences,
// and the HEX reader's image.

#include <gtest/gtest.h>

#include <initializer_list>

#include "displayController.h"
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
        if (c.lit > 0) EXPECT_EQ(litAt(screen, c.x, c.y), 1);
        if (c.lit == 8191) EXPECT_EQ(litAt(screen, 0, 0), 0);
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

TEST(IntelHex, PutsTheDataInTheImageAndCountsWhatLiesBeyond)
{
    std::vector<unsigned char> image;
    // Two bytes at 0x0002, then 0x55 at 0x10000 (past the image).
    const HexCheck check = checkIntelHex(":02000200ABCD84\n:020000040001F9\n:0100000055AA\n:00000001FF\n", &image, 8);
    ASSERT_TRUE(check.valid) << check.problem;
    EXPECT_EQ(check.programBytes, 0x10001);
    EXPECT_EQ(image, (std::vector<unsigned char>{0xFF, 0xFF, 0xAB, 0xCD, 0xFF, 0xFF, 0xFF, 0xFF}));
}
