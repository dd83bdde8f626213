// Screen tests and scripts of presses as hexrun reads them: expected
// screens given with or without a time, their pictures' tones, and the
// lines of a script.

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>

#include "inputScript.h"
#include "screenTest.h"

namespace fs = std::filesystem;

namespace {

// A 128x64 RGB picture of the colours `colour` gives, in a fresh file.
std::string picture(const std::string& name, Color (*colour)(int x, int y))
{
    // The name is fixed for each picture, so a run writes over what an earlier one left behind;
    // the caller removes the file.
    const fs::path path = fs::temp_directory_path() / ("kiv-screenTest-" + name);
    std::vector<unsigned char> rgb;
    // Row by row from the top, three bytes a pixel: the order stb_image_write takes its pixels in.
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            const Color c = colour(x, y);
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    // The last argument is the bytes from one row to the next: 128 * 3 = 384, as the rows are
    // packed without padding.
    stbi_write_png(path.string().c_str(), screenWidth, screenHeight, 3, rgb.data(), screenWidth * 3);
    return path.string();
}

}  // namespace

TEST(ScreenTest, ReadsExpectedScreensWithOrWithoutATime)
{
    // Amber on blue: the lighter is lit, whichever colours they are.
    const std::string amber = picture("amber.png", [](int x, int y) { return x == y ? Color{255, 176, 0} : Color{0, 0, 90}; });
    // Pictures of one tone have no lighter and darker to compare, so the tone itself must decide:
    // white counts as all 8192 pixels lit, black as none.
    const std::string white = picture("white.png", [](int, int) { return Color{255, 255, 255}; });
    const std::string black = picture("black.png", [](int, int) { return Color{0, 0, 0}; });
    // The red runs 0, 100, 200 across the columns: three tones, one more than a screen may have.
    const std::string three = picture("three.png", [](int x, int) { return Color{static_cast<std::uint8_t>(x % 3 * 100), 0, 0}; });
    struct Case {
        std::string given;
        bool read, timed;
        double seconds;
        long lit;
        std::string problem;
    } cases[] = {
        {amber, true, false, 0, 64, ""},
        {"2.5:" + amber, true, true, 2.5, 64, ""},
        {"0:" + white, true, true, 0, 128 * 64, ""},
        {black, true, false, 0, 0, ""},
        // The part before the colon is no time: the whole is a name.
        {"title:" + amber, false, false, 0, 0, "title:" + amber + ": cannot be read"},
        {"4000:" + amber, false, false, 0, 0, "4000:" + amber + ": cannot be read"},
        {"2:", false, false, 0, 0, "give SCREEN.png or S:SCREEN.png, S in seconds"},
        {three, false, false, 0, 0, three + ": more than two tones; give a screen as hexrun writes it, lit pixels the lighter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        ScreenExpectation expected;
        std::string problem;
        // The problem is compared for accepted cases too, where it must stay empty.
        EXPECT_EQ(readExpectation(c.given, expected, problem), c.read);
        EXPECT_EQ(problem, c.problem);
        if (!c.read) continue;
        EXPECT_EQ(expected.timed, c.timed);
        // Exact comparison holds here, since 2.5 and 0 have exact binary values.
        EXPECT_EQ(expected.seconds, c.seconds);
        // A pixel is 0 or 1, so the sum is the number lit. For the amber picture that is the
        // diagonal x == y, one pixel in each of 64 rows.
        long lit = 0;
        for (auto pixel : expected.screen) lit += pixel;
        EXPECT_EQ(lit, c.lit);
    }
    // The checks above are EXPECTs, which do not leave the test when they fail, so the files are
    // removed either way.
    for (const std::string& path : {amber, white, black, three}) fs::remove(path);
}

TEST(ScreenTest, DrawsTheScreensAndWhereTheyDiffer)
{
    Screen expected{}, shown{};
    expected[0] = expected[1] = 1;  // (0,0) lit in both, (1,0) only expected
    // A pixel's index is y * 128 + x, so 130 is row 1, column 2.
    shown[0] = shown[130] = 1;      // (2,1) only shown
    // Indexes 1 and 130 differ; index 0, lit in both, does not count.
    EXPECT_EQ(differingPixels(expected, shown), 2);
    EXPECT_EQ(differingPixels(shown, shown), 0);
    const Image picture = differencePicture(expected, shown);
    // Three panels of 128 with two gaps of 4 make 392, so the panels start at x = 0, 132 and 264.
    // In the third, a pixel lit in both is white, one that differs either way is red, and one dark
    // in both is black.
    ASSERT_EQ(picture.width, 3 * 128 + 8);
    ASSERT_EQ(picture.height, 64);
    struct Pixel {
        int x, y;
        std::uint8_t r, g, b;
    } pixels[] = {
        {0, 0, 255, 255, 255},       {1, 0, 255, 255, 255},       {2, 1, 0, 0, 0},  // expected
        {128, 0, 128, 128, 128},                                                     // the gap
        {132, 0, 255, 255, 255},     {133, 0, 0, 0, 0},           {134, 1, 255, 255, 255},  // shown
        {264, 0, 255, 255, 255},     {265, 0, 255, 0, 0},         {266, 1, 255, 0, 0},  {267, 1, 0, 0, 0},
    };
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        const Color c = picture.at(p.x, p.y);
        EXPECT_EQ(c.r, p.r);
        EXPECT_EQ(c.g, p.g);
        EXPECT_EQ(c.b, p.b);
    }
}

TEST(InputScript, ReadsAPressALine)
{
    std::vector<ButtonPress> presses;
    std::string problem;
    // One script mixes CR LF and LF ends, a blank line, spaces around a press, a capital button
    // and a last line without an end. Comments and blank lines give no press, so three remain.
    ASSERT_TRUE(readPressScript("# the first level\r\na@2.5+0.1\r\n\n  right@3+1.5 \t\nB@10\n# done", presses, problem)) << problem;
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].button, Button::a);
    EXPECT_EQ(presses[0].at, 2.5);
    EXPECT_EQ(presses[0].hold, 0.1);
    EXPECT_EQ(presses[1].button, Button::right);
    EXPECT_EQ(presses[1].hold, 1.5);
    EXPECT_EQ(presses[2].button, Button::b);
    EXPECT_EQ(presses[2].at, 10);
    // The script gives this press no hold, so 0.1 s is the default.
    EXPECT_EQ(presses[2].hold, 0.1);

    const std::string form = "give BUTTON@T or BUTTON@T+HOLD, a press a line, BUTTON one of up, down, left, right, a, b, T and HOLD in seconds";
    struct Bad {
        std::string script, problem;
    } bad[] = {
        {"a@1\njump@2\n", "line 2: \"jump@2\" is no press: " + form},
        {"a@1\n\n# x\nb@1+0\n", "line 4: \"b@1+0\" is no press: " + form},
        {"up@3601", "line 1: \"up@3601\" is no press: " + form},
        {"a@1 b@2", "line 1: \"a@1 b@2\" is no press: " + form},
        {"a@1+", "line 1: \"a@1+\" is no press: " + form},
        {std::string("\x89PNG\r\n\x1a\n", 8), "line 1: no press: " + form},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.script);
        // Fresh for each script, so nothing read or said for one case carries into the next.
        std::vector<ButtonPress> read;
        std::string said;
        EXPECT_FALSE(readPressScript(c.script, read, said));
        EXPECT_EQ(said, c.problem);
    }
}
