// picfit run for real: a picture of another size goes through picfit and
// then hexlist; the refusals with their messages, leaving everything else
// as it was; the command line.

#include <gtest/gtest.h>

#include <algorithm>

#include <stb_image.h>

#include <map>

#include "e2e.h"

namespace {

class Picfit : public ::testing::Test {
protected:
    TempDir work;
    fs::path program = programFromEnv("KIV_PICFIT");

    RunResult picfit(const std::string& args) { return runProgram(program, work.path(), "", args); }
};

std::map<std::string, std::string> filesIn(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).generic_string()] = readFile(entry.path());
    return files;
}

const PixelFn scene = [](int x, int y) {
    // A sky gradient, a bright sun and dark ground.
    if (y > 35) return Rgba{30, 90, 20, 255};
    if ((x - 70) * (x - 70) + (y - 15) * (y - 15) < 100) return Rgba{255, 240, 120, 255};
    return Rgba{static_cast<unsigned char>(40 + y * 4), 80, 200, 255};
};

}  // namespace

TEST_F(Picfit, CoverGoesThroughHexlistAsItIs)
{
    fs::create_directory(work / "art");
    writePng(work / "art/Space Race.png", 100, 50, scene);
    RunResult run = picfit("'art/Space Race.png'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "Wrote Space Race.png from art/Space Race.png (100x50), framed as --crop 0,0,100,50\n");

    // 64 x 64, every pixel pure black or pure white, opaque.
    int w, h, n;
    unsigned char* pixels = stbi_load((work / "Space Race.png").string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 64);
    std::string expected(512, '\0');
    int lit = 0, barPixelsLit = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const unsigned char* p = pixels + (y * 64 + x) * 4;
            ASSERT_TRUE((p[0] == 0 || p[0] == 255) && p[1] == p[0] && p[2] == p[0] && p[3] == 255) << x << "," << y;
            if (p[0] == 255) {
                expected[(y / 8) * 64 + x] = static_cast<char>(expected[(y / 8) * 64 + x] | (1 << (y % 8)));
                ++lit;
                if (y < 16 || y >= 48) ++barPixelsLit;
            }
        }
    stbi_image_free(pixels);
    EXPECT_GT(lit, 200);             // the sky and the sun
    EXPECT_EQ(barPixelsLit, 0);      // 100 x 50 contained: black bars of 16 rows above and below

    // hexlist lights exactly the white pixels.
    TempDir card;
    fs::path hexlist = programFromEnv("KIV_HEXLIST");
    fs::copy_file(hexlist, card / hexlist.filename());
    writeFile(card / "Space Race.hex", "");
    ASSERT_EQ(runProgram(card / hexlist.filename(), work.path()).status, 0);
    fs::path picture;
    for (const auto& entry : fs::directory_iterator(work.path()))
        if (entry.path().extension() == ".sht") picture = entry.path();
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(readFile(picture), expected);

    // Fitting the fitted picture again changes nothing.
    fs::create_directory(work / "again");
    ASSERT_EQ(picfit("-o again --dither ordered --fit cover 'Space Race.png'").status, 0);
    EXPECT_EQ(readFile(work / "again/Space Race.png").size() > 0, true);
    unsigned char* again = stbi_load((work / "again/Space Race.png").string().c_str(), &w, &h, &n, 1);
    ASSERT_NE(again, nullptr);
    std::string bytes(512, '\0');
    for (int i = 0; i < 64 * 64; ++i)
        if (again[i] == 255) bytes[(i / 64 / 8) * 64 + i % 64] |= static_cast<char>(1 << ((i / 64) % 8));
    stbi_image_free(again);
    EXPECT_EQ(bytes, expected);
}

TEST_F(Picfit, RefusedInputsAreReportedAndLeftAlone)
{
    fs::create_directory(work / "in");
    fs::create_directory(work / "art");
    writePng(work / "in/good.png", 30, 20, scene);
    writePng(work / "art/good.png", 30, 20, scene);  // the same output as in/good.png
    writePng(work / "same.png", 30, 20, scene);      // its output would be itself
    writeFile(work / "in/broken.png", "not a picture at all");
    // A header that announces 9000 x 9000 pixels.
    std::string huge = readFile(sourceDir() / "tests/fixtures/palette-trns.png");
    for (int i = 0; i < 4; ++i) huge[16 + i] = huge[20 + i] = static_cast<char>(9000u >> (24 - 8 * i));
    writeFile(work / "in/huge.png", huge);
    // A JPEG whose first segment says it runs far past the end of the file:
    // the picture, read from memory through a stream that cannot seek there,
    // would have the decoder go on inside that segment and meet an oversized
    // Huffman table (found by fuzzing; the sanitized build sees the write).
    fs::copy_file(sourceDir() / "tests/fixtures/jpeg-huffman-overflow-past-a-skip.jpg", work / "in/astray.jpg");
    std::map<std::string, std::string> before = filesIn(work.path());

    RunResult run = picfit("in/good.png same.png in/missing.png in/broken.png in/huge.png in/astray.jpg art/good.png");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "Wrote good.png from in/good.png (30x20), framed as --crop 0,0,30,20\n"
              "ERROR: same.png: its output same.png would replace the input same.png\n"
              "ERROR: in/missing.png: cannot be read\n"
              "ERROR: in/broken.png: not a picture the decoder reads\n"
              "ERROR: in/huge.png: too large: 9000x9000 (at most 16384 on a side and 64 megapixels)\n"
              "ERROR: in/astray.jpg: not a picture the decoder reads\n"
              "ERROR: art/good.png: its output good.png was already written from in/good.png\n")
        << run.output;
    // Nothing was touched but the one output, and no temporary stayed.
    std::map<std::string, std::string> after = filesIn(work.path());
    EXPECT_EQ(after.count("good.png"), 1u);
    after.erase("good.png");
    EXPECT_EQ(after, before);
}

TEST_F(Picfit, CommandLine)
{
    writePng(work / "pic.png", 64, 32, scene);
    struct Row {
        std::string args;
        int status;
        std::string start;
    } rows[] = {
        {"--help", 0, "usage: picfit [-o DIR]"},
        {"--version", 0, "picfit "},
        {"", 2, "ERROR: no pictures to fit\nusage: picfit"},
        {"--sharpen pic.png", 2, "ERROR: unknown option --sharpen\nusage: picfit"},
        {"--fit squash pic.png", 2, "ERROR: --fit takes auto, contain, cover or stretch, not \"squash\"\n"},
        {"--threshold 300 pic.png", 2, "ERROR: --threshold takes a number from 0 to 255, or auto, not \"300\"\n"},
        {"--dither floyd --threshold 99 pic.png", 2, "ERROR: --threshold goes with --dither none only\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args);
        RunResult run = picfit(r.args);
        EXPECT_EQ(run.status, r.status);
        EXPECT_EQ(run.output.rfind(r.start, 0), 0u) << run.output;
    }
    EXPECT_EQ(readFile(work / "pic.png").size() > 0, true);
    EXPECT_EQ(fs::exists(work / "out"), false);

    // --ascii: the line, then the picture in 32 lines of half blocks.
    RunResult run = picfit("-o out --ascii --threshold=auto pic.png");
    ASSERT_EQ(run.status, 0) << run.output;
    std::size_t firstLine = run.output.find('\n');
    EXPECT_EQ(run.output.rfind("Wrote out", 0), 0u);
    std::string picture = run.output.substr(firstLine + 1);
    EXPECT_EQ(std::count(picture.begin(), picture.end(), '\n'), 32);
    EXPECT_NE(picture.find("\xE2\x96"), std::string::npos);
    EXPECT_TRUE(fs::exists(work / "out/pic.png"));
}

namespace {

// A cover's quadrants, top left, top right, bottom left, bottom right:
// '#' all lit, '.' all unlit, '?' mixed.
std::string quadrants(const fs::path& cover)
{
    int w, h, n;
    unsigned char* grey = stbi_load(cover.string().c_str(), &w, &h, &n, 1);
    if (grey == nullptr || w != 64 || h != 64) return "(no cover)";
    std::string seen;
    for (int q = 0; q < 4; ++q) {
        int lit = 0;
        for (int y = (q / 2) * 32; y < (q / 2) * 32 + 32; ++y)
            for (int x = (q % 2) * 32; x < (q % 2) * 32 + 32; ++x) lit += grey[y * 64 + x] == 255;
        seen += lit == 32 * 32 ? '#' : lit == 0 ? '.' : '?';
    }
    stbi_image_free(grey);
    return seen;
}

// Grey levels, stored values, one a quadrant.
PixelFn quadrantGreys(unsigned char tl, unsigned char tr, unsigned char bl, unsigned char br)
{
    return [=](int x, int y) {
        unsigned char v = y < 32 ? (x < 32 ? tl : tr) : (x < 32 ? bl : br);
        return Rgba{v, v, v, 255};
    };
}

}  // namespace

// What each picture option does, on pictures whose result is plain: the
// cover's quadrants lit or not.
TEST_F(Picfit, PictureOptionsDoWhatTheySay)
{
    // White in the top left quadrant, the rest black: kept as it is after
    // the steps that move it.
    writePng(work / "corner.png", 64, 64, [](int x, int y) {
        unsigned char v = x < 32 && y < 32 ? 255 : 0;
        return Rgba{v, v, v, 255};
    });
    // The left half white, the right black, twice the display's width.
    writePng(work / "wide.png", 128, 64, [](int x, int) {
        unsigned char v = x < 64 ? 255 : 0;
        return Rgba{v, v, v, 255};
    });
    writePng(work / "greys.png", 64, 64, quadrantGreys(100, 150, 64, 200));
    // 64 x 32 (contain: bars of 16 rows above and below), the left half
    // transparent, the right half black.
    writePng(work / "clear.png", 64, 32, [](int x, int) { return Rgba{0, 0, 0, static_cast<unsigned char>(x < 32 ? 0 : 255)}; });
    struct Row {
        std::string args, quadrants;
    } rows[] = {
        {"corner.png", "#..."},
        {"--rotate 90 corner.png", ".#.."},
        {"--rotate 180 corner.png", "...#"},
        {"--rotate 270 corner.png", "..#."},
        {"--flip h corner.png", ".#.."},
        {"--flip v corner.png", "..#."},
        {"--rotate 90 --flip h corner.png", "#..."},  // turned, then mirrored
        {"--flip v --rotate 90 corner.png", "...#"},
        {"wide.png --fit cover --threshold 128", "#.#."},  // the middle square
        {"wide.png --fit cover --crop 0,0,64,64", "####"},  // the region in its place
        {"wide.png --crop 32,0,64,64", "#.#."},
        {"wide.png --crop 64,0,64,64", "...."},
        {"wide.png --crop 0,0,64,32 --fit stretch --threshold 128", "####"},
        {"clear.png --fit contain --dither none", "...."},
        {"clear.png --fit contain --dither none --background white", "#?#?"},  // bars and the transparent half white
        // 100, 150 / 64, 200 in stored values, made two tones at a plain
        // threshold after the adjustment.
        {"greys.png --threshold 128", ".#.#"},
        {"greys.png --threshold 128 --brightness 50", "####"},   // 177, 202 / 160, 227
        {"greys.png --threshold 128 --brightness -50", "...."},  // 50, 75 / 32, 100
        {"greys.png --threshold 60", "####"},
        {"greys.png --threshold 60 --contrast 50", ".#.#"},      // 45, 195 / 0, 255
        {"greys.png --threshold 140 --contrast -50", "...#"},    // 118, 135 / 106, 152
        {"greys.png --threshold 100 --contrast 100", ".#.#"},    // 0, 255 / 0, 255
        {"greys.png --threshold 100 --gamma 2", "####"},         // 160, 196 / 128, 226
        {"greys.png --threshold 100 --gamma 0.5", "...#"},       // 39, 88 / 16, 157
        // 118, 255 / 35, 255: the brightness comes before the contrast
        // (the other way round, 100 would be 87).
        {"greys.png --threshold 100 --gamma 0.8 --contrast 50 --brightness 20", "##.#"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        RunResult run = picfit("-o out " + row.args);
        ASSERT_EQ(run.status, 0) << run.output;
        std::string stem = row.args.substr(0, row.args.find(".png"));
        stem = stem.substr(stem.rfind(' ') + 1);
        EXPECT_EQ(quadrants(work / "out" / (stem + ".png")), row.quadrants);
    }
}

// The options at the values that change nothing give the bytes of a run
// without them, for every kind of picture and method.
TEST_F(Picfit, NeutralPictureOptionsChangeNothing)
{
    writePng(work / "scene.png", 100, 50, scene);
    writePng(work / "sprite.png", 40, 30, [](int x, int y) {
        return Rgba{static_cast<unsigned char>(x * 6), 200, static_cast<unsigned char>(y * 8),
                    static_cast<unsigned char>((x + y) % 3 == 0 ? 0 : 255)};
    });
    for (const char* method : {"", "--dither light-true --fit cover", "--dither ordered --fit stretch --invert"}) {
        SCOPED_TRACE(method);
        ASSERT_EQ(picfit(std::string("-o plain ") + method + " scene.png sprite.png").status, 0);
        for (const char* neutral : {"--brightness 0 --contrast 0 --gamma 1", "--background black",
                                    "--rotate 0 --flip none --crop none", "--gamma 1.0 --brightness -0"}) {
            SCOPED_TRACE(neutral);
            fs::remove_all(work / "same");
            ASSERT_EQ(picfit(std::string("-o same ") + method + " " + neutral + " scene.png sprite.png").status, 0);
            EXPECT_EQ(readFile(work / "same/scene.png"), readFile(work / "plain/scene.png"));
            EXPECT_EQ(readFile(work / "same/sprite.png"), readFile(work / "plain/sprite.png"));
        }
        // The whole picture as the region: each picture's own size.
        ASSERT_EQ(picfit(std::string("-o whole ") + method + " --crop 0,0,100,50 scene.png").status, 0);
        EXPECT_EQ(readFile(work / "whole/scene.png"), readFile(work / "plain/scene.png"));
    }
}

TEST_F(Picfit, PictureOptionsOutOfRangeAreABadCommandLine)
{
    writePng(work / "pic.png", 64, 32, scene);
    struct Row {
        std::string args, error;
    } rows[] = {
        {"--crop 1,2,3", "--crop takes X,Y,W,H: a corner from 0,0 and a size from 1x1, in the picture's pixels (8,0,48,48), or none, not \"1,2,3\""},
        {"--crop 0,0,0,8", "--crop takes X,Y,W,H: a corner from 0,0 and a size from 1x1, in the picture's pixels (8,0,48,48), or none, not \"0,0,0,8\""},
        {"--crop -1,0,8,8", "--crop takes X,Y,W,H: a corner from 0,0 and a size from 1x1, in the picture's pixels (8,0,48,48), or none, not \"-1,0,8,8\""},
        {"--rotate 45", "--rotate takes 90, 180 or 270 (degrees clockwise), or 0, not \"45\""},
        {"--rotate -90", "--rotate takes 90, 180 or 270 (degrees clockwise), or 0, not \"-90\""},
        {"--flip x", "--flip takes h (left to right) or v (top to bottom), or none, not \"x\""},
        {"--background grey", "--background takes black or white, not \"grey\""},
        {"--brightness 101", "--brightness takes a whole number from -100 to 100 (0 changes nothing), not \"101\""},
        {"--contrast=-101", "--contrast takes a whole number from -100 to 100 (0 changes nothing), not \"-101\""},
        {"--contrast 2.5", "--contrast takes a whole number from -100 to 100 (0 changes nothing), not \"2.5\""},
        {"--gamma 0.1", "--gamma takes a number from 0.2 to 5 (1 changes nothing), not \"0.1\""},
        {"--gamma 5.01", "--gamma takes a number from 0.2 to 5 (1 changes nothing), not \"5.01\""},
        {"--gamma nan", "--gamma takes a number from 0.2 to 5 (1 changes nothing), not \"nan\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        RunResult run = picfit(row.args + " pic.png");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output.rfind("ERROR: " + row.error + "\nusage: picfit", 0), 0u) << run.output;
    }
    RunResult missing = picfit("pic.png --gamma");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.output.rfind("ERROR: --gamma needs a number from 0.2 to 5 (1 changes nothing)\n", 0), 0u) << missing.output;
    EXPECT_FALSE(fs::exists(work / "pic.png.png"));

    // A region the picture does not hold: that picture is refused, naming
    // its size; the others go on.
    writePng(work / "big.png", 100, 40, scene);
    RunResult outside = picfit("-o out --crop 40,0,60,40 pic.png big.png");
    EXPECT_EQ(outside.status, 1);
    // (The Windows build joins the folder and the name with its own separator.)
    std::string said = outside.output;
    std::replace(said.begin(), said.end(), '\\', '/');
    EXPECT_EQ(said, "ERROR: pic.png: the region 40,0,60,40 of --crop reaches outside the picture, which is 64x32\n"
                    "Wrote out/big.png from big.png (100x40)\n");
    EXPECT_FALSE(fs::exists(work / "out/pic.png"));
}
