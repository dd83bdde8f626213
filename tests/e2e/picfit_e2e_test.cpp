// picfit run for real: a picture of another size goes through picfit and
// then hexlist; the refusals with their messages, leaving everything else
// as it was; the command line.

#include <gtest/gtest.h>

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
    EXPECT_EQ(run.output, "Wrote Space Race.png from art/Space Race.png (100x50)\n");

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
    std::map<std::string, std::string> before = filesIn(work.path());

    RunResult run = picfit("in/good.png same.png in/missing.png in/broken.png in/huge.png art/good.png");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "Wrote good.png from in/good.png (30x20)\n"
              "ERROR: same.png: its output same.png would replace the input same.png\n"
              "ERROR: in/missing.png: cannot be read\n"
              "ERROR: in/broken.png: not a picture the decoder reads\n"
              "ERROR: in/huge.png: too large: 9000x9000 (at most 16384 on a side and 64 megapixels)\n"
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
        {"--fit squash pic.png", 2, "ERROR: --fit takes contain, cover or stretch, not \"squash\"\n"},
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
