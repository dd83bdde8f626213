// preview run for real: pictures, catalogues and fonts drawn into a PNG
// that the test decodes again, the text form, and the refusals.

#include <gtest/gtest.h>

#include <stb_image.h>

#include <cstdlib>

#include "e2e.h"
#include "glyphPictures.h"
#include "catalogue.h"
#include "render.h"

namespace {

// Tests of this fixture write their input files into a temporary folder of their own, run the
// preview program there, and check its exit status, its printed text and single pixels of the PNG
// it wrote. decode turns that PNG into RGB bytes, and displayPixel maps a display pixel of one
// picture on the sheet to its place in them. The order is fixed: write the inputs, run, then
// decode. A second run in the same test sees the files of the first, which the test of stale pages
// depends on.
class Preview : public ::testing::Test {
protected:
    TempDir work;
    fs::path program = programFromEnv("KIV_PREVIEW");

    RunResult preview(const std::string& args) { return runProgram(program, work.path(), "", args); }
};

struct Decoded {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Rows lie one after another, three bytes a pixel: in an image 100 wide, (2, 1) starts at byte
    // (1 * 100 + 2) * 3 = 306. The coordinates are not checked, so callers first assert that width
    // is above 0 and then stay inside the sheet.
    Color at(int x, int y) const
    {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

Decoded decode(const fs::path& png)
{
    Decoded d;
    int n;
    // The last argument asks for three channels whatever the file stores, which is why rgb holds
    // width * height * 3 bytes. n receives the file's own channel count and is not needed.
    unsigned char* pixels = stbi_load(png.string().c_str(), &d.width, &d.height, &n, 3);
    // A file that is absent or does not decode gives a Decoded of width 0. Tests assert on the
    // width, so such a failure stops them before at() indexes an empty vector.
    if (pixels == nullptr) return d;
    d.rgb.assign(pixels, pixels + d.width * d.height * 3);
    stbi_image_free(pixels);
    return d;
}

bool same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The display pixel (x, y) of the picture at index on a sheet.
Color displayPixel(const Decoded& d, int index, int x, int y)
{
    // A display pixel covers several image pixels. This samples its top left one; the picture's
    // origin comes from index and the step between neighbours is pitch.
    return d.at(layout::pictureX(index) + x * layout::pitch, layout::pictureY(index) + y * layout::pitch);
}

std::string picture(std::initializer_list<std::pair<int, unsigned char>> bytes)
{
    // 64 x 64 pixels at one bit each are 512 bytes. Byte page * 64 + column holds eight rows of
    // one column, lowest bit on top. So {69, 0xFF} is page 1, column 5, rows 8 to 15, and {511,
    // 0x80} is page 7, column 63, bit 7, which is pixel (63,63). Bytes not listed stay dark.
    std::string sht(512, '\0');
    for (auto [index, value] : bytes) sht[index] = static_cast<char>(value);
    return sht;
}

}  // namespace

TEST_F(Preview, PicturesLandOnTheirDisplayPixels)
{
    // Pixel (0,0), pixel (63,63) and column 5 of rows 8 to 15.
    writeFile(work / "one.sht", picture({{0, 0x01}, {511, 0x80}, {69, 0xFF}}));
    writeFile(work / "two.sht", std::string(512, '\xFF'));
    RunResult run = preview("one.sht two.sht -o out.png");
    ASSERT_EQ(run.status, 0) << run.output;
    // The whole output is compared, so an added warning or note would fail here too.
    EXPECT_EQ(run.output, "Preview written to out.png\n");
    Decoded d = decode(work / "out.png");
    ASSERT_GT(d.width, 0);

    EXPECT_TRUE(same(displayPixel(d, 0, 0, 0), colors::lit));
    // The neighbour of each single lit pixel must be dark; otherwise a picture drawn all lit, or
    // shifted by one, could pass.
    EXPECT_TRUE(same(displayPixel(d, 0, 1, 0), colors::unlit));
    EXPECT_TRUE(same(displayPixel(d, 0, 63, 63), colors::lit));
    EXPECT_TRUE(same(displayPixel(d, 0, 62, 63), colors::unlit));
    for (int y = 8; y < 16; ++y) EXPECT_TRUE(same(displayPixel(d, 0, 5, y), colors::lit)) << y;
    // Row 16 starts the next page, byte 2 * 64 + 5 = 133, which was left 0. It shows that the lit
    // column ends with its byte.
    EXPECT_TRUE(same(displayPixel(d, 0, 5, 16), colors::unlit));
    // Each display pixel is 2 x 2 with a one-pixel gap.
    int x0 = layout::pictureX(0), y0 = layout::pictureY(0);
    EXPECT_TRUE(same(d.at(x0 + 1, y0 + 1), colors::lit));
    EXPECT_TRUE(same(d.at(x0 + 2, y0), colors::grid));
    EXPECT_TRUE(same(d.at(x0, y0 + 2), colors::grid));
    // The second picture is all lit.
    for (int i = 0; i < 64; ++i) EXPECT_TRUE(same(displayPixel(d, 1, i, 63 - i), colors::lit)) << i;
}

TEST_F(Preview, CatalogueShowsEveryEntryWithPlaceholders)
{
    fs::create_directory(work / "card");
    // Four entries for four cases: a good picture, a missing file, a file of the wrong length, and
    // a name longer than eight characters. Titles are padded to 32 characters, and the last line
    // is longer than the others because its name overruns the name column.
    writeFile(work / "card/list.txt",
              "game     game                            \r\n"
              "LOST     Lost Game                       \r\n"
              "SHORT    Short File                      \r\n"
              "MyLongGameName My Long Game Name               \r\n");
    writeFile(work / "card/game.sht", picture({{0, 0x01}}));
    writeFile(work / "card/SHORT.sht", "too short");
    // The name hexlist cuts it to; Windows drops a trailing dot from names.
    writeFile(work / (underRunner() ? "card/MyLongGameName" : "card/MyLongGameName."), std::string(512, '\xFF'));
    // No -o is given, so the sheet goes to the default name, preview.png. Missing and damaged
    // pictures do not make the run fail: the status is still 0.
    RunResult run = preview("card/list.txt");
    ASSERT_EQ(run.status, 0) << run.output;
    Decoded d = decode(work / "preview.png");
    ASSERT_GT(d.width, 0);
    EXPECT_TRUE(same(displayPixel(d, 0, 0, 0), colors::lit));
    EXPECT_TRUE(same(displayPixel(d, 0, 1, 0), colors::unlit));
    // Offset 2 falls into the gap between display pixels, where a drawn picture shows the grid
    // colour. Finding the placeholder colour there proves that a filled box was drawn and not an
    // empty picture.
    EXPECT_TRUE(same(d.at(layout::pictureX(1) + 2, layout::pictureY(1) + 2), colors::placeholder));
    EXPECT_TRUE(same(d.at(layout::pictureX(2) + 2, layout::pictureY(2) + 2), colors::placeholder));
    EXPECT_TRUE(same(displayPixel(d, 3, 10, 10), colors::lit));
    // The device cannot open the picture of a name longer than 8.3: framed.
    EXPECT_TRUE(same(d.at(layout::pictureX(3) - 4, layout::pictureY(3) + 20), colors::warning));
    EXPECT_TRUE(same(d.at(layout::pictureX(0) - 4, layout::pictureY(0) + 20), colors::background));

    run = preview("--ascii card/list.txt");
    ASSERT_EQ(run.status, 0);
    // The note has to follow its title directly, since both are searched for as one string.
    EXPECT_NE(run.output.find("My Long Game Name\n! not an 8.3 name: the device cannot open \"MyLongGameName.\"\n"),
              std::string::npos)
        << run.output;
    // The first and the last occurrence are the same, so just one of the four entries carries the
    // note.
    EXPECT_EQ(run.output.find("! not an 8.3"), run.output.rfind("! not an 8.3"));

    // The title sits under its picture: some of its pixels are text.
    int titleTop = layout::pictureY(0) + layout::pictureSide + 8;
    bool text = false;
    // One pixel in the text colour within this 60 x 16 area is enough. The test therefore does not
    // depend on the shapes of the letters or their exact position.
    for (int y = titleTop; y < titleTop + 16; ++y)
        for (int x = layout::pictureX(0); x < layout::pictureX(0) + 60; ++x) text |= same(d.at(x, y), colors::text);
    EXPECT_TRUE(text);
}

TEST_F(Preview, FontSpecimenDrawsTheHeadersGlyphs)
{
    fs::copy_file(sourceDir() / "tests/fixtures/kivfont.expected.h", work / "kivfont.h");
    RunResult run = preview("kivfont.h -o font.png");
    ASSERT_EQ(run.status, 0) << run.output;
    Decoded d = decode(work / "font.png");
    ASSERT_GT(d.width, 0);

    std::vector<std::vector<unsigned char>> glyphs;
    std::string error;
    // The expected pixels come from the text drawings of the glyphs, while the picture was made
    // from the header. The two sources must agree for the test to pass.
    ASSERT_TRUE(readGlyphPictures((sourceDir() / "examples/font/glyphs.txt").string(), glyphs, error)) << error;
    for (char c : {'A', 'g', '~', '\\'}) {
        SCOPED_TRACE(std::string(1, c));
        // The list starts at '!', so 'A' is entry 65 - 33 = 32. A space would give index -1 and
        // must not be added to the characters above.
        const std::vector<unsigned char>& columns = glyphs[c - '!'];
        for (int col = 0; col < 5; ++col)
            for (int row = 0; row < 8; ++row) {
                // A glyph may have fewer than five columns; the missing ones must be drawn unlit.
                // The size test comes first because it guards columns[col]. Bit 0 is the top row.
                bool lit = col < static_cast<int>(columns.size()) && (columns[col] & (1u << row));
                Color shown = d.at(layout::glyphX(c) + col * layout::pitch, layout::glyphY(c) + row * layout::pitch);
                EXPECT_TRUE(same(shown, lit ? colors::lit : colors::unlit)) << "column " << col << " row " << row;
            }
    }
}

TEST_F(Preview, PicturesShowAsHexlistConvertsThem)
{
    // Lit where red is above 128, whatever green and blue are.
    writePng(work / "art.png", 64, 64, [](int x, int y) {
        // 129 and 128 lie on the two sides of the limit. Green and blue are full everywhere, so a
        // conversion that weighed all three channels would light the whole picture and not just
        // the diagonal.
        return Rgba{static_cast<unsigned char>(x == y ? 129 : 128), 255, 255, 255};
    });
    // 80 x 64 is not the size of a picture, so this file takes a place on the sheet but is shown
    // as a placeholder.
    writePng(work / "wide.png", 80, 64, [](int, int) { return Rgba{255, 255, 255, 255}; });
    RunResult run = preview("art.png wide.png -o out.png");
    ASSERT_EQ(run.status, 0) << run.output;
    Decoded d = decode(work / "out.png");
    ASSERT_GT(d.width, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_TRUE(same(displayPixel(d, 0, x, y), x == y ? colors::lit : colors::unlit)) << x << "," << y;
    EXPECT_TRUE(same(d.at(layout::pictureX(1) + 2, layout::pictureY(1) + 2), colors::placeholder));

    run = preview("--ascii wide.png");
    EXPECT_NE(run.output.find("wide.png\n[80x64, not 64x64]\n"), std::string::npos) << run.output;
}

TEST_F(Preview, TextFormUsesHalfBlocks)
{
    writeFile(work / "top.sht", picture({{0, 0x01}, {1, 0x02}, {2, 0x03}}));
    RunResult run = preview("--ascii top.sht");
    ASSERT_EQ(run.status, 0);
    // Column 0: upper half; column 1: lower half; column 2: both.
    EXPECT_NE(run.output.find("top.sht\n\xE2\x96\x80\xE2\x96\x84\xE2\x96\x88" + std::string(61, ' ') + "\n"),
              std::string::npos)
        << run.output;
    // The text form goes to the output alone and leaves no PNG behind.
    EXPECT_FALSE(fs::exists(work / "preview.png"));
}

TEST_F(Preview, BadInputIsRefusedWithItsReason)
{
    writeFile(work / "odd.txt", "game     game                            \r\nnot a catalogue line\r\n");
    writeFile(work / "short.sht", std::string(100, '\0'));
    writeFile(work / "notes.h", "#define NOT_A_FONT 1\r\n");
    writeFile(work / "broken.h", "const unsigned char font[] PROGMEM = \r\n{\r\n   0x00, 0x00, 0x00, 0x00, 0x00, // space\r\n"
                                 "   0x5f, 0x00, zz\r\n};\r\n");
    // The bytes of this glyph line are well formed, but its comment names "#" in the place after
    // the space, where "!" belongs. A table in the wrong order is thus found by its comments.
    writeFile(work / "shuffled.h", "const unsigned char font[] PROGMEM = \r\n{\r\n   0x00, 0x00, 0x00, 0x00, 0x00, // space\r\n"
                                   "   0x5f, 0x00, 0x00, 0x00, 0x00, // #\r\n};\r\n");
    writeFile(work / "open.h", "const unsigned char font[] PROGMEM = \r\n{\r\n");
    writeFile(work / "picture.png", "x");
    struct Row {
        std::string args;
        std::string output;
    } rows[] = {
        {"odd.txt", "ERROR: odd.txt: line 2 is 20 characters long, not 41 to 48\n"},
        {"short.sht", "ERROR: short.sht: a picture file holds 512 bytes, this one 100\n"},
        {"notes.h", "ERROR: notes.h: not a font table: it does not begin with \"const unsigned char font[]\" and \"{\"\n"},
        {"broken.h", "ERROR: broken.h: line 4 is not a glyph line of five bytes\n"},
        {"shuffled.h", "ERROR: shuffled.h: line 4 is the glyph of \"#\" where \"!\" belongs\n"},
        {"open.h", "ERROR: open.h: the font table has no closing \"};\"\n"},
        {"picture.png", "ERROR: picture.png: not a catalogue (.txt), picture file (.sht), font header (.h) or picture\n"},
        {"absent.txt", "ERROR: absent.txt: cannot be read\n"},
    };
    // The rows share one folder, so a PNG written by any of them would also fail the rows after
    // it. absent.txt is deliberately not written. Status 1 stands for bad input, where wrong
    // options give 2.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args);
        RunResult run = preview(r.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, r.output);
        EXPECT_FALSE(fs::exists(work / "preview.png"));
    }
}

TEST_F(Preview, CommandLineManners)
{
    struct Row {
        std::string args;
        int status;
        // The output need only begin with this text, since the usage and the version number that
        // follow may change.
        std::string start;
    } rows[] = {
        {"--help", 0, "usage: preview [-o FILE] [--ascii] FILE...\n"},
        {"--version", 0, "preview "},
        {"", 2, "ERROR: no files to preview\nusage: preview"},
        {"--frobnicate list.txt", 2, "ERROR: unknown option --frobnicate\nusage: preview"},
        {"list.txt -o", 2, "ERROR: -o needs a file name\nusage: preview"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args);
        RunResult run = preview(r.args);
        EXPECT_EQ(run.status, r.status);
        // rfind with position 0 can match at the very start only, which makes it a "starts with"
        // test.
        EXPECT_EQ(run.output.rfind(r.start, 0), 0u) << run.output;
        EXPECT_FALSE(fs::exists(work / "preview.png"));
    }
    // One version number, the project's.
    std::string version = preview("--version").output;
    // "preview " is 8 characters and the newline one more, so a size above 9 means the version is
    // not empty. No space from position 8 on means that nothing else follows it.
    EXPECT_TRUE(version.size() > 9 && version.back() == '\n' && version.find(' ', 8) == std::string::npos) << version;
}

TEST(DeviceNames, OnlyEightThreeNamesOpenOnTheDevice)
{
    // Eight characters are the limit, and lower case and several signs are allowed. The names
    // refused below are empty, hold nine characters, or contain a space, a dot or one of + ; [ ] ,
    // =.
    for (const char* name : {"GAME", "game", "SPACER~1", "A", "$#!'()@^", "12345678"}) EXPECT_TRUE(isDeviceName(name)) << name;
    for (const char* name : {"", "My First Demo", "NINECHARS", "Tiny.v2", "A+B", "semi;", "[x]", "a,b", "EQ=1"})
        EXPECT_FALSE(isDeviceName(name)) << name;
}

TEST(DeviceNames, TitlesShowWholeInTheDevicesFontOnly)
{
    for (const char* title : {"", "game", "My First Demo", "!~ {}|", "A  B"}) EXPECT_TRUE(deviceCanShow(title)) << title;
    // UTF-8 letters outside ASCII fail, and so do the control characters on both sides of the
    // range: a tab is below ' ', and 0x7F comes directly after '~'. An empty title counts as shown
    // whole.
    for (const char* title : {"Café", "Ёлка", "ゼルダ", "🚀 Rocket", "tab\there", "del\x7f"})
        EXPECT_FALSE(deviceCanShow(title)) << title;
}

TEST_F(Preview, TitlesTheDeviceCannotShowAreMarked)
{
    // "Café" has a character outside ' ' to '~'; "CAFE~1" is an 8.3 name.
    writeFile(work / "list.txt", "CAFE~1   Café                           \r\n"
                                 "GAME     Game                            \r\n");
    writeFile(work / "CAFE~1.sht", picture({}));
    writeFile(work / "GAME.sht", picture({}));
    RunResult run = preview("--ascii list.txt");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Café\n! title not shown whole: the device's font has the characters ' ' to '~' only\n"),
              std::string::npos)
        << run.output;
    // The second entry is the control: no note may follow a title that the device can show.
    EXPECT_EQ(run.output.find("Game\n!"), std::string::npos) << run.output;
    // The same catalogue is run again without --ascii, because the mark has two forms: a line in
    // the text and a frame on the sheet.
    ASSERT_EQ(preview("list.txt").status, 0);
    Decoded d = decode(work / "preview.png");
    ASSERT_GT(d.width, 0);
    EXPECT_TRUE(same(d.at(layout::pictureX(0) - 4, layout::pictureY(0) + 20), colors::warning));
    EXPECT_TRUE(same(d.at(layout::pictureX(1) - 4, layout::pictureY(1) + 20), colors::background));
}

namespace {

// A catalogue of `count` games in `folder`: game k's picture lights the
// display pixel (k % 64, k / 64), so a sheet tells which game it shows.
void writeCard(const fs::path& folder, int count)
{
    fs::create_directories(folder);
    std::string list;
    for (int k = 0; k < count; ++k) {
        char name[16], line[64];
        // Six characters such as G00149 are a valid 8.3 name, so these cards bring no warnings
        // into outputs that are compared whole.
        std::snprintf(name, sizeof name, "G%05d", k);
        // 8 + 1 + 32 = 41 characters, the shortest line a catalogue may have.
        std::snprintf(line, sizeof line, "%-8s %-32s\r\n", name, name);
        list += line;
        // Game 149 has column 149 % 64 = 21 and row 149 / 64 = 2: byte (2 / 8) * 64 + 21 = 21 with
        // bit 2, value 4. The scheme is unique for up to 64 * 64 games.
        writeFile(folder / (std::string(name) + ".sht"),
                  picture({{(k / 64 / 8) * 64 + k % 64, static_cast<unsigned char>(1u << ((k / 64) % 8))}}));
    }
    writeFile(folder / "list.txt", list);
}

// The games a page shows: for each picture on it, the one lit pixel's game.
std::vector<int> gamesOn(const Decoded& d, int pictures)
{
    std::vector<int> games;
    for (int i = 0; i < pictures; ++i) {
        int game = -1;
        // Eight rows are searched, enough for games 0 to 511. Both loops stop at the first lit
        // pixel, and -1 is kept if there is none, so a placeholder cannot pass as game 0.
        for (int y = 0; y < 8 && game < 0; ++y)
            for (int x = 0; x < 64 && game < 0; ++x)
                if (same(displayPixel(d, i, x, y), colors::lit)) game = y * 64 + x;
        games.push_back(game);
    }
    return games;
}

}  // namespace

TEST_F(Preview, LargeCataloguesComeInPagesAndLeaveNoStalePage)
{
    // 150 entries at 64 a page fill two pages and leave 22 for the third.
    writeCard(work / "card", 150);
    RunResult run = preview("card/list.txt");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "Preview written to preview-1.png: card/list.txt (entries 1 to 64 of 150)\n"
                          "Preview written to preview-2.png: card/list.txt (entries 65 to 128 of 150)\n"
                          "Preview written to preview-3.png: card/list.txt (entries 129 to 150 of 150)\n");
    const int counts[] = {64, 64, 22};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        Decoded d = decode(work / ("preview-" + std::to_string(page + 1) + ".png"));
        ASSERT_GT(d.width, 0);
        EXPECT_LE(d.width, 8192);
        EXPECT_LE(d.height, 8192);
        EXPECT_LT(d.height, 2 * d.width) << "a grid, not a column";
        std::vector<int> expected;
        // Page 1 must show games 64 to 127 in this order, so an entry lost, repeated or moved
        // across a page break is noticed.
        for (int k = 0; k < counts[page]; ++k) expected.push_back(page * 64 + k);
        EXPECT_EQ(gamesOn(d, counts[page]), expected);
    }
    EXPECT_FALSE(fs::exists(work / "preview.png"));

    // A smaller card in the same place: the third page goes; a file of the
    // same pattern that preview did not make stays, and is named.
    writeFile(work / "preview-9.png", "mine");
    // 70 entries make two pages, 64 and 6. The first two old pages are overwritten, and the third
    // is left over and must be removed.
    writeCard(work / "small", 70);
    run = preview("small/list.txt");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "Preview written to preview-1.png: small/list.txt (entries 1 to 64 of 70)\n"
                          "Preview written to preview-2.png: small/list.txt (entries 65 to 70 of 70)\n"
                          "Removed preview-3.png, a page of an earlier preview\n"
                          "NOTE: preview-9.png is not part of this preview\n");
    EXPECT_FALSE(fs::exists(work / "preview-3.png"));
    EXPECT_EQ(readFile(work / "preview-9.png"), "mine");

    // One page again: under the name asked for, the numbered pages gone.
    fs::remove(work / "preview-9.png");
    run = preview("card/G00001.sht -o preview.png");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "Preview written to preview.png\n"
                          "Removed preview-1.png, a page of an earlier preview\n"
                          "Removed preview-2.png, a page of an earlier preview\n");
    // Game 1 lights pixel (1,0), so the sheet is shown to hold the new picture and not an old
    // page.
    EXPECT_EQ(gamesOn(decode(work / "preview.png"), 1), std::vector<int>{1});
}

TEST_F(Preview, SpritesShowTheirFramesAndWhatTheMaskLeavesOut)
{
    // Two sprites of 2 x 3: "dot" with 2 frames and a mask; "bar" with
    // its mask interleaved.
    writeFile(work / "sprites.h",
              "#define DOT_WIDTH 2\r\n#define DOT_HEIGHT 3\r\n#define DOT_FRAMES 2\r\n"
              "const unsigned char dot[] PROGMEM = {\r\n    2, 3,\r\n    // frame 0\r\n    0x01, 0x04,\r\n"
              "    // frame 1\r\n    0x02, 0x00,\r\n};\r\n"
              "const unsigned char dot_mask[] PROGMEM = {\r\n    2, 3,\r\n    0x07, 0x05,\r\n    0x03, 0x07,\r\n};\r\n"
              "#define BAR_WIDTH 2\r\n#define BAR_HEIGHT 3\r\n#define BAR_FRAMES 1\r\n"
              "const unsigned char bar[] PROGMEM = {\r\n    2, 3,\r\n    0x07, 0x07, 0x00, 0x01,\r\n};\r\n");
    RunResult run = preview("--ascii sprites.h");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "== sprites.h: dot (2x3, 2 frames, mask separate)\n"
                          "frame 0\n#.\n. \n.#\n"
                          "frame 1\n..\n#.\n .\n"
                          "\n== sprites.h: bar (2x3, 1 frame, mask interleaved)\n"
                          "#.\n# \n# \n\n");
    run = preview("sprites.h");
    ASSERT_EQ(run.status, 0) << run.output;
    Decoded d = decode(work / "preview.png");
    ASSERT_GT(d.width, 0);
    // The first frame of dot: (0,0) lit, (1,0) unlit, (1,1) not drawn.
    auto pixel = [&](int frame, int x, int y) {
        return d.at(layout::margin + frame * (2 * layout::pitch + 8) + x * layout::pitch,
                    layout::margin + layout::headingHeight + y * layout::pitch);
    };
    EXPECT_TRUE(same(pixel(0, 0, 0), colors::lit));
    EXPECT_TRUE(same(pixel(0, 1, 0), colors::unlit));
    EXPECT_TRUE(same(pixel(0, 1, 1), colors::clear));
    EXPECT_TRUE(same(pixel(1, 0, 1), colors::lit));

    // An array that does not hold what its #defines say is refused.
    writeFile(work / "broken.h", "#define X_WIDTH 2\n#define X_FRAMES 3\nconst unsigned char x[] PROGMEM = {2, 3, 0x01};\n");
    run = preview("broken.h");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "ERROR: broken.h: array x holds 1 bytes of frames, not 6 (3 frames of 2x3)\n");
}
