// On Windows the command prompt hands wildcards to the programs as they were
// typed: the programs expand them themselves. Run through KIV_RUNNER (the
// Windows build under Wine) with quoted patterns; elsewhere the shell does
// the expanding and these tests are skipped.

#include <gtest/gtest.h>

#include "e2e.h"

namespace {

// Builds a small tree of pictures in a temporary directory, runs the programs there with patterns
// in single quotes, and checks the exit status, the messages and the files left behind. SetUp lays
// out the same tree before each test, so the expected names and counts in the tests depend on what
// it copies. The tests hold to one rule throughout: a pattern without a match is an error with
// status 1, though the matches of the other patterns are still processed.
class Wildcards : public ::testing::Test {
protected:
    TempDir work;

    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so no test meets a
        // half-built tree.
        if (!underRunner()) GTEST_SKIP() << "the shell expands wildcards on this system";
        const fs::path art = sourceDir() / "examples/art";
        fs::create_directories(work / "art/sub");
        fs::copy_file(art / "Space Race.jpg", work / "art/Space Race.jpg");
        // The upper-case extension and the Cyrillic name make '*.jpg' prove that it ignores case
        // and keeps non-ASCII names intact.
        fs::copy_file(art / "Space Race.jpg", work / "art/Ёлка.JPG");
        fs::copy_file(art / "Ghost Maze.png", work / "art/Ghost Maze.png");
        fs::copy_file(art / "Moon Lander.bmp", work / "art/sub/Moon Lander.bmp");
        // A directory whose name fits '*.jpg' and '*.*': it must not be taken for a picture.
        fs::create_directory(work / "art/folder.jpg");
    }

    RunResult run(const char* program, const std::string& args)
    {
        return runProgram(programFromEnv(program), work.path(), "", args);
    }
};

}  // namespace

TEST_F(Wildcards, PicfitTakesTheFilesAPatternMatches)
{
    RunResult fitted = run("KIV_PICFIT", "-o covers 'art/*.jpg' 'art\\*\\*.bmp' 'art/*.xyz'");
    EXPECT_EQ(fitted.status, 1) << fitted.output;
    EXPECT_NE(fitted.output.find("ERROR: art/*.xyz: no file matches\n"), std::string::npos) << fitted.output;
    // Files only, in either case, sorted; the pattern that matched nothing
    // does not keep the others from being written.
    EXPECT_NE(fitted.output.find("from art/Space Race.jpg (320x200), framed as --crop 0,0,320,200\nWrote covers\\Ёлка.png from art/Ёлка.JPG"),
              std::string::npos)
        << fitted.output;
    EXPECT_NE(fitted.output.find("from art\\sub\\Moon Lander.bmp"), std::string::npos) << fitted.output;
    for (const char* cover : {"Space Race.png", "Ёлка.png", "Moon Lander.png"}) EXPECT_TRUE(fs::exists(work / "covers" / cover));
    EXPECT_FALSE(fs::exists(work / "covers/folder.png"));
    EXPECT_FALSE(fs::exists(work / "covers/Ghost Maze.png"));
}

TEST_F(Wildcards, PreviewAndFontstripTakePatternsToo)
{
    ASSERT_EQ(run("KIV_PICFIT", "-o covers 'art/*.*'").status, 0);
    // Ghost Maze.png fits both patterns and is listed twice: one match of the first and three of
    // the second make the 4 pictures.
    RunResult shown = run("KIV_PREVIEW", "--ascii 'covers/?host*' 'covers/*.png'");
    ASSERT_EQ(shown.status, 0) << shown.output;
    EXPECT_EQ(shown.output.rfind("== 4 pictures\n\nGhost Maze.png\n", 0), 0u) << shown.output;
    // The heading and its blank line take 15 characters, so a search from 20 starts inside the
    // first name and finds only a second one.
    EXPECT_NE(shown.output.find("Ghost Maze.png\n", 20), std::string::npos);
    RunResult none = run("KIV_PREVIEW", "'covers/*.sht'");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.output, "ERROR: covers/*.sht: no file matches\n");
    EXPECT_FALSE(fs::exists(work / "preview.png"));

    const fs::path fixed = "/usr/share/fonts/X11/misc/5x8.pcf.gz";
    if (!fs::exists(fixed)) GTEST_SKIP() << fixed << " is missing (Debian: xfonts-base)";
    fs::copy_file(fixed, work / "5x8.pcf.gz");
    fs::copy_file(fixed, work / "copy.pcf.gz");
    EXPECT_EQ(run("KIV_FONTSTRIP", "'5x?.pcf.gz'").status, 0);
    EXPECT_TRUE(fs::exists(work / "font.png"));
    // Both copies match here, while '5x?.pcf.gz' above matched one; too many fonts is status 2,
    // not the 1 of a pattern without a match.
    RunResult two = run("KIV_FONTSTRIP", "'*.pcf.gz'");
    EXPECT_EQ(two.status, 2);
    EXPECT_EQ(two.output.rfind("ERROR: one font at a time\n", 0), 0u) << two.output;
}

TEST_F(Wildcards, CardmakeTakesTheHexFilesAPatternMatches)
{
    fs::create_directories(work / "games");
    writeFile(work / "games/Zap.hex", ":0100000011EE\r\n:00000001FF\r\n");
    // Written after Zap.hex yet expected first in list.txt, so the order of creation must not show
    // through.
    writeFile(work / "games/Rock.hex", ":0100000022DD\r\n:00000001FF\r\n");
    RunResult made = run("KIV_CARDMAKE", "-o card 'games/*.hex' 'games/*.bin'");
    EXPECT_EQ(made.status, 1) << made.output;
    EXPECT_NE(made.output.find("ERROR: games/*.bin: no file matches\n"), std::string::npos) << made.output;
    EXPECT_EQ(readFile(work / "card/list.txt"),
              "ROCK     Rock                            \r\nZAP      Zap                             \r\n");
}
