// The programs built for another platform (run through KIV_RUNNER) against
// the ones built here, on the same inputs: the bytes that do not depend on
// the platform's short names must be identical.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "e2e.h"

namespace {

bool otherBuild()
{
    const char* runner = std::getenv("KIV_RUNNER");
    return runner != nullptr && *runner != '\0';
}

// Runs a program with no runner: the build of this machine.
RunResult runNative(const fs::path& program, const fs::path& workDir, const std::string& args = "")
{
    const char* runner = std::getenv("KIV_RUNNER");
    std::string saved = runner ? runner : "";
    unsetenv("KIV_RUNNER");
    RunResult result = runProgram(program, workDir, "", args);
    if (!saved.empty()) setenv("KIV_RUNNER", saved.c_str(), 1);
    return result;
}

// The picture file of each title in a card's list.txt, by title.
std::map<std::string, std::string> picturesByTitle(const fs::path& work)
{
    std::map<std::string, std::string> pictures;
    std::string list = readFile(work / "list.txt");
    std::size_t at = 0;
    for (std::size_t end; (end = list.find("\r\n", at)) != std::string::npos; at = end + 2) {
        std::string line = list.substr(at, end - at);
        // short name (at least 8 wide), a space, the title in 32.
        std::string shortName = line.substr(0, line.size() - 33);
        shortName.erase(shortName.find_last_not_of(' ') + 1);
        std::string title = line.substr(line.size() - 32);
        title.erase(title.find_last_not_of(' ') + 1);
        fs::path picture = work / (shortName + ".sht").substr(0, 15);
        pictures[title] = fs::exists(picture) ? readFile(picture) : "(none)";
    }
    return pictures;
}

}  // namespace

TEST(CrossBuild, OutputsMatchTheBuildOfThisMachine)
{
    if (!otherBuild()) GTEST_SKIP() << "no other build to compare (KIV_RUNNER is not set)";
    const fs::path examples = sourceDir() / "examples";

    std::map<std::string, std::string> pictures[2];
    std::string headers[2];
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "this machine's build" : "the other build");
        TempDir card, work;
        fs::path built = side == 0 ? fs::path(KIV_BUILT_HEXLIST) : programFromEnv("KIV_HEXLIST");
        fs::copy_file(built, card / built.filename());
        for (const auto& entry : fs::directory_iterator(examples / "card")) {
            fs::path name = entry.path().filename();
            fs::copy_file(entry.path(), (name.extension() == ".hex" ? card : work) / name.string());
        }
        RunResult run = side == 0 ? runNative(card / built.filename(), work.path())
                                  : runProgram(card / built.filename(), work.path());
        ASSERT_EQ(run.status, 0);
        pictures[side] = picturesByTitle(work.path());

        fs::copy_file(examples / "font/font.png", work / "font.png");
        fs::path glyphgen = side == 0 ? fs::path(KIV_BUILT_GLYPHGEN) : programFromEnv("KIV_GLYPHGEN");
        run = side == 0 ? runNative(glyphgen, work.path()) : runProgram(glyphgen, work.path());
        ASSERT_EQ(run.status, 0);
        headers[side] = readFile(work / "kivfont.h");
    }
    EXPECT_EQ(pictures[0].size(), 5u);
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(headers[0], headers[1]);
    EXPECT_EQ(headers[0].size(), 3953u);
}

TEST(CrossBuild, PicfitMakesTheSameCoversEverywhere)
{
    if (!otherBuild()) GTEST_SKIP() << "no other build to compare (KIV_RUNNER is not set)";
    const std::string art = "'" + (sourceDir() / "examples/art").string() + "/";
    const std::string inputs = art + "Space Race.jpg' " + art + "Moon Lander.bmp' " + art + "Ghost Maze.png'";
    for (const char* options : {"", "--dither atkinson --fit cover", "--dither ordered --fit stretch",
                                "--threshold auto", "--no-refine --invert"}) {
        SCOPED_TRACE(options);
        std::map<std::string, std::string> covers[2];
        for (int side = 0; side < 2; ++side) {
            TempDir work;
            fs::path picfit = side == 0 ? fs::path(KIV_BUILT_PICFIT) : programFromEnv("KIV_PICFIT");
            std::string args = std::string(options) + " " + inputs;
            RunResult run = side == 0 ? runNative(picfit, work.path(), args) : runProgram(picfit, work.path(), "", args);
            ASSERT_EQ(run.status, 0) << run.output;
            for (const auto& entry : fs::directory_iterator(work.path()))
                covers[side][entry.path().filename().string()] = readFile(entry.path());
        }
        EXPECT_EQ(covers[0].size(), 3u);
        EXPECT_TRUE(covers[0] == covers[1]);
    }
}
