// Failures made real: writes refused by a file-size limit, outputs that are
// folders or read-only files. Every output is complete or left as it was,
// the failure is reported, and no temporary file stays behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "e2e.h"

namespace {

// Writes beyond this many 512-byte blocks fail (SIGXFSZ ignored, so the
// write returns an error instead of ending the program). Under Wine the
// limit would bind a wineserver the program started too, which cannot then
// write its own files: one is made sure of first, outside the limit (it
// returns at once where one runs).
std::string fileSizeLimit(int blocks)
{
    std::string server;
    if (const char* runner = std::getenv("KIV_RUNNER"); runner != nullptr && std::string(runner).find("wine") != std::string::npos) {
        std::string wine = runner;
        std::size_t slash = wine.find_last_of('/');
        server = "'" + (slash == std::string::npos ? std::string() : wine.substr(0, slash + 1)) + "wineserver' -p >/dev/null 2>&1; ";
    }
    return server + "ulimit -f " + std::to_string(blocks) + "; trap '' XFSZ; ";
}

std::set<std::string> filesIn(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

const PixelFn red = [](int, int) { return Rgba{255, 0, 0, 255}; };
const std::string olderList = "older   catalogue\r\n";
const std::string olderPicture(512, '\x5A');
const std::string olderHeader = "// older header\r\n";

class Faults : public ::testing::Test {
protected:
    TempDir card, work;
    fs::path hexlist, glyphgen = programFromEnv("KIV_GLYPHGEN");

    void SetUp() override
    {
        fs::path built = programFromEnv("KIV_HEXLIST");
        hexlist = card / built.filename();
        fs::copy_file(built, hexlist);
        // game.hex and demo.hex; short names are the long ones here (no
        // Windows short forms are involved for names of 8.3 shape).
        for (const char* name : {"game", "demo"}) {
            writeFile(card / (std::string(name) + ".hex"), ":00000001FF\r\n");
            writePng(work / (std::string(name) + ".png"), 64, 64, red);
        }
        writeFile(work / "list.txt", olderList);
        writeFile(work / "game.sht", olderPicture);
    }
};

}  // namespace

TEST_F(Faults, NoWriteSucceeds)
{
    std::set<std::string> before = filesIn(work.path());
    RunResult run = runProgram(hexlist, work.path(), fileSizeLimit(0));
    EXPECT_EQ(run.status, 1);
    for (const char* shot : {"game.sht", "demo.sht"}) {
        EXPECT_NE(run.output.find(std::string("Generating ") + shot + "\nERROR: Unable to write output file " + shot + "\n"),
                  std::string::npos)
            << run.output << run.errors;
    }
    EXPECT_NE(run.output.find("ERROR: Unable to write output file list.txt\n"), std::string::npos) << run.output << run.errors;
    EXPECT_EQ(readFile(work / "list.txt"), olderList);
    EXPECT_EQ(readFile(work / "game.sht"), olderPicture);
    EXPECT_EQ(filesIn(work.path()), before) << "no temporary file may stay behind";
}

TEST_F(Faults, CatalogueTooLargeForTheLimit)
{
    // 12 entries: their pictures fit in one 512-byte block, the 516-byte
    // catalogue does not.
    for (int i = 0; i < 10; ++i) {
        std::string name = "g" + std::to_string(i);
        writeFile(card / (name + ".hex"), "x");
        writePng(work / (name + ".png"), 64, 64, red);
    }
    RunResult run = runProgram(hexlist, work.path(), fileSizeLimit(1));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.find("Unable to write output file g"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ERROR: Unable to write output file list.txt\n"), std::string::npos) << run.output;
    EXPECT_EQ(readFile(work / "list.txt"), olderList);
    EXPECT_EQ(readFile(work / "game.sht"), std::string(512, '\xFF'));
    EXPECT_EQ(readFile(work / "g9.sht"), std::string(512, '\xFF'));
}

TEST_F(Faults, PictureFileThatIsAFolderOrReadOnly)
{
    fs::create_directory(work / "demo.sht");
    fs::permissions(work / "game.sht", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    RunResult run = runProgram(hexlist, work.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("ERROR: Unable to open output file game.sht\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ERROR: Unable to open output file demo.sht\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Generating"), std::string::npos) << run.output;
    EXPECT_EQ(readFile(work / "game.sht"), olderPicture);
    EXPECT_TRUE(fs::is_directory(work / "demo.sht"));
    // The catalogue is still written.
    EXPECT_EQ(readFile(work / "list.txt").size(), 2 * 43u);
}

TEST_F(Faults, ReadOnlyCatalogue)
{
    fs::permissions(work / "list.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    RunResult run = runProgram(hexlist, work.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "ERROR: Unable to open output file list.txt\n");
    EXPECT_EQ(readFile(work / "list.txt"), olderList);
    EXPECT_EQ(readFile(work / "game.sht"), olderPicture);
}

TEST_F(Faults, HeaderThatCannotBeWritten)
{
    fs::copy_file(sourceDir() / "examples/font/font.png", work / "font.png");
    writeFile(work / "kivfont.h", olderHeader);
    std::set<std::string> before = filesIn(work.path());

    // The 3953-byte header does not fit in 2 blocks.
    RunResult run = runProgram(glyphgen, work.path(), fileSizeLimit(2));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "ERROR: Unable to write output file kivfont.h\n");
    EXPECT_EQ(readFile(work / "kivfont.h"), olderHeader);
    EXPECT_EQ(filesIn(work.path()), before);

    fs::permissions(work / "kivfont.h", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    run = runProgram(glyphgen, work.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "ERROR: Unable to open output file kivfont.h\n");
    EXPECT_EQ(readFile(work / "kivfont.h"), olderHeader);
}

TEST_F(Faults, HugeImagesAreRefusedFromTheirHeader)
{
    // Headers that announce pictures far too large to decode: refused by
    // their size, at no cost.
    std::string png = readFile(sourceDir() / "tests/fixtures/palette-trns.png");
    auto withSize = [&](unsigned width, unsigned height) {
        std::string bytes = png;
        for (int i = 0; i < 4; ++i) {
            bytes[16 + i] = static_cast<char>(width >> (24 - 8 * i));
            bytes[20 + i] = static_cast<char>(height >> (24 - 8 * i));
        }
        return bytes;  // the header's checksum no longer matches: stb_image does not check it
    };
    writeFile(work / "game.png", withSize(100000, 64));
    writeFile(work / "demo.png", withSize(64, 100000));
    // Beyond what the decoder takes on at all (over 2^30 bytes).
    writeFile(card / "vast.hex", "x");
    writeFile(work / "vast.png", withSize(16000000, 16000000));
    RunResult run = runProgram(hexlist, work.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("ERROR: game.png - Unexpected image width 100000\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ERROR: demo.png - Unexpected image height 100000\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ERROR: Could not open file vast.png\n"), std::string::npos) << run.output;

    writeFile(work / "font.png", withSize(16000000, 8));
    run = runProgram(glyphgen, work.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "ERROR: Image width 16000000 is more than the 1048576 columns a strip may have\n");
    EXPECT_FALSE(fs::exists(work / "kivfont.h"));
}
