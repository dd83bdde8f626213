// The programs built for another platform (run through KIV_RUNNER) against
// the ones built here, on the same inputs: the bytes that do not depend on
// the platform's short names must be identical.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "e2e.h"

namespace {

// Runs each tool once as built here and once as built for the other platform, on identical inputs,
// and demands the same results from both. Each test loops over side 0 (the local build) and side 1
// (the other), gives each side fresh temporary folders, and keeps the outputs in two-element
// arrays that are compared after the loop. Outputs are read into memory inside the loop because
// the folders last for one pass only. Checks of size or emptiness on side 0 go with the
// comparisons, so two equally empty results cannot pass. Without another build every test is
// skipped.
bool otherBuild() { return underRunner(); }

// The picture file of each title in a card's list.txt, by title.
std::map<std::string, std::string> picturesByTitle(const fs::path& work)
{
    // Keyed by title because short names may differ between platforms. Two entries with the same
    // title would collapse into one, which the callers' checks on the map's size would reveal.
    std::map<std::string, std::string> pictures;
    std::string list = readFile(work / "list.txt");
    std::size_t at = 0;
    // Only lines closed by CR LF are taken; text after the last one is ignored.
    for (std::size_t end; (end = list.find("\r\n", at)) != std::string::npos; at = end + 2) {
        // A line needs at least 32 characters, or the substr that takes the title throws. A
        // 41-character line splits into 8 for the short name, 1 space and 32 for the title.
        std::string line = list.substr(at, end - at);
        // short name (at least 8 wide), a space, the title in 32.
        std::string shortName = line.substr(0, line.size() - 33);
        // For a name of nothing but spaces the search returns npos, which plus 1 wraps to 0, so
        // the whole string is erased.
        shortName.erase(shortName.find_last_not_of(' ') + 1);
        // The 32 counts bytes, not characters: in UTF-8 a title of six Japanese characters fills
        // 18 of them and padding the rest.
        std::string title = line.substr(line.size() - 32);
        title.erase(title.find_last_not_of(' ') + 1);
        // The cut applies to the file name alone, not to the folder. A 12-character short name
        // makes 16 characters with its extension and loses the last one, ending in ".sh".
        fs::path picture = work / (shortName + ".sht").substr(0, 15);
        // A missing picture gets a marker instead of being left out, so a picture made by only one
        // build shows up as a difference.
        pictures[title] = fs::exists(picture) ? readFile(picture) : "(none)";
    }
    return pictures;
}

}  // namespace

TEST(CrossBuild, OutputsMatchTheBuildOfThisMachine)
{
    // GTEST_SKIP returns from the function it stands in, so this check has to be in each test's
    // own body.
    if (!otherBuild()) GTEST_SKIP() << "no other build to compare (KIV_RUNNER is not set)";
    const fs::path examples = sourceDir() / "examples";

    std::map<std::string, std::string> pictures[2];
    std::string headers[2];
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "this machine's build" : "the other build");
        TempDir card, work;
        fs::path built = side == 0 ? fs::path(KIV_BUILT_HEXLIST) : programFromEnv("KIV_HEXLIST");
        // The program is started from the card folder, next to the .hex files, while its working
        // folder is the separate one holding the other inputs and receiving the outputs.
        fs::copy_file(built, card / built.filename());
        for (const auto& entry : fs::directory_iterator(examples / "card")) {
            fs::path name = entry.path().filename();
            fs::copy_file(entry.path(), (name.extension() == ".hex" ? card : work) / name.string());
        }
        RunResult run = side == 0 ? runNative(card / built.filename(), work.path())
                                  : runProgram(card / built.filename(), work.path());
        // A failed ASSERT leaves the test at once, so outputs of a failed run are never read or
        // compared.
        ASSERT_EQ(run.status, 0);
        pictures[side] = picturesByTitle(work.path());

        fs::copy_file(examples / "font/font.png", work / "font.png");
        fs::path glyphgen = side == 0 ? fs::path(KIV_BUILT_GLYPHGEN) : programFromEnv("KIV_GLYPHGEN");
        run = side == 0 ? runNative(glyphgen, work.path()) : runProgram(glyphgen, work.path());
        ASSERT_EQ(run.status, 0);
        headers[side] = readFile(work / "kivfont.h");
    }
    // Pins the number of titles: two empty maps would also be equal.
    EXPECT_EQ(pictures[0].size(), 5u);
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(headers[0], headers[1]);
    EXPECT_EQ(headers[0].size(), 3953u);
}

TEST(CrossBuild, PicfitMakesTheSameCoversEverywhere)
{
    if (!otherBuild()) GTEST_SKIP() << "no other build to compare (KIV_RUNNER is not set)";
    // Opens a quote that each file name below closes, giving 'folder/Space Race.jpg' as one shell
    // word despite the space. The folder's path must therefore contain no single quote.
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
            // Takes in every file left in the folder, so a stray or missing file breaks the count
            // of three, one cover per input.
            for (const auto& entry : fs::directory_iterator(work.path()))
                covers[side][entry.path().filename().string()] = readFile(entry.path());
        }
        EXPECT_EQ(covers[0].size(), 3u);
        // Compared inside EXPECT_TRUE, so a mismatch is reported without printing the binary
        // contents.
        EXPECT_TRUE(covers[0] == covers[1]);
    }
}

// Names in any script: a card in a folder whose own name is not ASCII,
// entries in Latin with accents, Cyrillic, Japanese and an emoji, fitted
// by picfit from art of those names, catalogued by hexlist and drawn by
// preview; glyphgen in such a folder. Titles, pictures, covers, the header
// and the sheet are the same bytes on both builds.
TEST(CrossBuild, NamesInAnyScriptGiveTheSameBytes)
{
    if (!otherBuild()) GTEST_SKIP() << "no other build to compare (KIV_RUNNER is not set)";
    const fs::path art = sourceDir() / "examples/art";
    const std::vector<std::pair<std::string, std::string>> games = {
        {"Café Racer", "Space Race.jpg"}, {"Ёлка", "Moon Lander.bmp"}, {"ゼルダの冒険", "Ghost Maze.png"},
        {"🚀 Rocket", "Space Race.jpg"}};
    std::map<std::string, std::string> pictures[2], covers[2];
    std::string sheets[2], headers[2];
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "this machine's build" : "the other build");
        // The variable is looked up only for side 1. Hexlist does not go through here, as it must
        // run from its copy in the card folder.
        auto run = [&](const char* variable, const fs::path& built, const fs::path& workDir, const std::string& args) {
            return side == 0 ? runNative(built, workDir, args) : runProgram(programFromEnv(variable), workDir, "", args);
        };
        TempDir root;
        fs::path card = root / "Kärtchen ゲーム", work = root / "Работа", source = root / "原画";
        for (const fs::path& folder : {card, work, source}) fs::create_directory(folder);
        std::string inputs;
        for (const auto& [game, picture] : games) {
            // The extension comes from the source picture, so "Café Racer" becomes "Café
            // Racer.jpg" and the name's stem stays equal to that of its .hex file.
            fs::path input = source / (game + fs::path(picture).extension().string());
            fs::copy_file(art / picture, input);
            inputs += " '" + input.string() + "'";
            // A lone end-of-file record of the Intel HEX format: a valid file with no data.
            writeFile(card / (game + ".hex"), ":00000001FF\r\n");
        }
        RunResult fitted = run("KIV_PICFIT", KIV_BUILT_PICFIT, work, inputs);
        ASSERT_EQ(fitted.status, 0) << fitted.output;
        // These covers stay in the work folder, where hexlist finds them by name as its input
        // pictures; picfit therefore has to run first.
        for (const auto& [game, picture] : games) covers[side][game] = readFile(work / (game + ".png"));

        fs::path built = side == 0 ? fs::path(KIV_BUILT_HEXLIST) : programFromEnv("KIV_HEXLIST");
        fs::copy_file(built, card / built.filename());
        RunResult listed = side == 0 ? runNative(card / built.filename(), work) : runProgram(card / built.filename(), work);
        ASSERT_EQ(listed.status, 0) << listed.output;
        pictures[side] = picturesByTitle(work);
        // The console names the entries as they are (in the order of the
        // platform's enumeration).
        for (const auto& [game, picture] : games)
            EXPECT_NE(listed.output.find("File: " + game + ".hex\n"), std::string::npos) << listed.output;

        // The catalogue's sheet would show the platform's short names: the
        // covers' sheet is compared, titled by their names.
        std::string covered;
        // The names are passed in the fixed order of the games table, so the sheet does not depend
        // on how a platform enumerates folders.
        for (const auto& [game, picture] : games) covered += " '" + game + ".png'";
        RunResult shown = run("KIV_PREVIEW", KIV_BUILT_PREVIEW, work, "-o 'Übersicht.png'" + covered);
        ASSERT_EQ(shown.status, 0) << shown.output;
        sheets[side] = readFile(work / "Übersicht.png");
        shown = run("KIV_PREVIEW", KIV_BUILT_PREVIEW, work, "--ascii list.txt");
        ASSERT_EQ(shown.status, 0) << shown.output;
        for (const auto& [game, picture] : games) EXPECT_NE(shown.output.find("\n" + game + "\n"), std::string::npos);

        fs::copy_file(sourceDir() / "examples/font/font.png", source / "font.png");
        ASSERT_EQ(run("KIV_GLYPHGEN", KIV_BUILT_GLYPHGEN, source, "").status, 0);
        headers[side] = readFile(source / "kivfont.h");
    }
    ASSERT_EQ(pictures[0].size(), games.size());
    for (const auto& [game, picture] : games) {
        // Counted before the lookup below, since operator[] would insert an empty entry for a
        // missing title.
        EXPECT_EQ(pictures[0].count(game), 1u) << game;
        // 512 bytes is 64 x 64 pixels at one bit each, divided by 8. The size also rules out the
        // "(none)" marker.
        EXPECT_EQ(covers[0][game].size() > 0 && pictures[0][game].size() == 512, true) << game;
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
    EXPECT_TRUE(covers[0] == covers[1]);
    EXPECT_FALSE(sheets[0].empty());
    EXPECT_TRUE(sheets[0] == sheets[1]);
    EXPECT_EQ(headers[0].size(), 3953u);
    EXPECT_EQ(headers[0], headers[1]);
}

#ifdef KIV_BUILT_FONTSTRIP
// fontstrip on the real fonts of the suite (xfonts-base, DejaVu), under
// names in any script: the same strips, byte for byte.
TEST(CrossBuild, FontstripMakesTheSameStripsEverywhere)
{
    if (!otherBuild()) GTEST_SKIP() << "no other build to compare (KIV_RUNNER is not set)";
    const fs::path misc = "/usr/share/fonts/X11/misc", dejavu = "/usr/share/fonts/truetype/dejavu";
    const std::vector<std::pair<fs::path, std::string>> fonts = {
        {misc / "5x8.pcf.gz", ""},          {misc / "5x7.pcf.gz", ""},
        {misc / "4x6.pcf.gz", ""},          {misc / "6x9.pcf.gz", "--baseline 5"},
        {dejavu / "DejaVuSans.ttf", ""},     {dejavu / "DejaVuSansMono.ttf", "--size 9 --baseline 7"},
        {dejavu / "DejaVuSerif.ttf", "--size 8"}};
    int compared = 0;
    for (const auto& [font, options] : fonts) {
        // A font that is not installed is passed over; the test is skipped only if none was
        // compared.
        if (!fs::exists(font)) continue;
        SCOPED_TRACE(font.string() + " " + options);
        std::string strips[2], outputs[2];
        for (int side = 0; side < 2; ++side) {
            TempDir work;
            // The font under a name that is not ASCII, with its own extension.
            std::string name = "шрифт " + font.filename().string();
            fs::copy_file(font, work / name);
            // The name holds a space, hence the quotes. For 6x9 the result is: --baseline 5 -o
            // 'полоса.png' --ascii 'шрифт 6x9.pcf.gz'.
            std::string args = options + " -o 'полоса.png' --ascii '" + name + "'";
            RunResult run = side == 0 ? runNative(KIV_BUILT_FONTSTRIP, work.path(), args)
                                      : runProgram(programFromEnv("KIV_FONTSTRIP"), work.path(), "", args);
            ASSERT_EQ(run.status, 0) << run.output;
            outputs[side] = run.output;
            strips[side] = readFile(work / "полоса.png");
        }
        EXPECT_FALSE(strips[0].empty());
        EXPECT_TRUE(strips[0] == strips[1]);
        EXPECT_EQ(outputs[0], outputs[1]);
        ++compared;
    }
    // Without this a machine lacking all the fonts would report a pass with nothing compared.
    if (compared == 0) GTEST_SKIP() << "none of the suite's fonts is installed (Debian: xfonts-base, fonts-dejavu-core)";
}
#endif

// spritegen: the same header, byte for byte, for the example sprites and a
// real game's sheets, in every mask form and tone method.
TEST(CrossBuild, SpritegenWritesTheSameHeaderEverywhere)
{
    if (!otherBuild()) GTEST_SKIP() << "no other build to compare (KIV_RUNNER is not set)";
    const fs::path sprites = sourceDir() / "examples/sprites", kobo = "/usr/share/kobo-deluxe/gfx";
    struct Run {
        const char* args;
        // Set for runs whose sheets come from the installed game; they are passed over where it is
        // absent.
        bool needsKobo;
    } runs[] = {{"Coin.gif 'Space Alien.png'", false},
                {"--frames 16x16 --mask interleaved --invert 'Ship Sheet.png'", false},
                {"--frames 32x32 --dither floyd player.png bulletexpl2.png", true},
                {"--frames 40x40 --dither atkinson --mask none bombdeto.png", true},
                {"--frames 16x16 --dither ordered bolt.png", true},
                {"--frames 32x32 --threshold 100 --name ring_of_fire ring.png", true}};
    for (const Run& r : runs) {
        // player.png stands for the whole set: if it exists, the other four must too, or copy_file
        // throws.
        if (r.needsKobo && !fs::exists(kobo / "player.png")) continue;
        SCOPED_TRACE(r.args);
        std::string headers[2], outputs[2];
        for (int side = 0; side < 2; ++side) {
            TempDir work;
            for (const auto& entry : fs::directory_iterator(sprites)) fs::copy_file(entry.path(), work / entry.path().filename());
            if (r.needsKobo)
                for (const char* file : {"player.png", "bulletexpl2.png", "bombdeto.png", "bolt.png", "ring.png"})
                    fs::copy_file(kobo / file, work / file);
            RunResult run = side == 0 ? runNative(KIV_BUILT_SPRITEGEN, work.path(), r.args)
                                      : runProgram(programFromEnv("KIV_SPRITEGEN"), work.path(), "", r.args);
            ASSERT_EQ(run.status, 0) << run.output;
            outputs[side] = run.output;
            headers[side] = readFile(work / "sprites.h");
        }
        EXPECT_FALSE(headers[0].empty());
        EXPECT_TRUE(headers[0] == headers[1]);
        EXPECT_EQ(outputs[0], outputs[1]);
    }
}

#ifdef KIV_BUILT_HEXRUN
// The example game played a while, its screens and its sound recorded: the
// filter's sums and the GIF's encoding give the same bytes everywhere.
TEST(CrossBuild, HexrunRecordsTheSameBytesEverywhere)
{
    if (!otherBuild()) GTEST_SKIP() << "no other build to compare (KIV_RUNNER is not set)";
    if (programFromEnv("KIV_HEXRUN").empty()) GTEST_SKIP() << "no hexrun in the other build";
    const std::string args = "--seconds 6 --press a@2+0.3 --press right@3+1 --gif run.gif --scale 2 --wav run.wav comet.hex";
    std::string outputs[2], gifs[2], wavs[2];
    for (int side = 0; side < 2; ++side) {
        TempDir work;
        fs::copy_file(sourceDir() / "examples/collection/Arcade/Comet/comet.hex", work / "comet.hex");
        RunResult run = side == 0 ? runNative(KIV_BUILT_HEXRUN, work.path(), args)
                                  : runProgram(programFromEnv("KIV_HEXRUN"), work.path(), "", args);
        ASSERT_EQ(run.status, 0) << run.output;
        outputs[side] = run.output;
        gifs[side] = readFile(work / "run.gif");
        wavs[side] = readFile(work / "run.wav");
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    // A 44-byte WAV header, then 6 seconds of 44100 samples at 2 bytes each: 44 + 529200 = 529244
    // bytes.
    EXPECT_EQ(wavs[0].size(), 44 + 2 * 6 * 44100u);
    EXPECT_TRUE(wavs[0] == wavs[1]);
    // Only a lower bound, to rule out an empty or token file; the exact bytes are settled by the
    // comparison.
    EXPECT_GT(gifs[0].size(), 1000u);
    EXPECT_TRUE(gifs[0] == gifs[1]);
}
#endif
