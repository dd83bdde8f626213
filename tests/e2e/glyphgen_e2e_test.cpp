// glyphgen run for real on font strips in a fresh working directory.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "e2e.h"
#include "glyphPictures.h"

namespace {

class Glyphgen : public ::testing::Test {
protected:
    TempDir work;
    fs::path program = programFromEnv("KIV_GLYPHGEN");

    void useExampleStrip() { fs::copy_file(sourceDir() / "examples/font/font.png", work / "font.png"); }
};

const PixelFn white = [](int, int) { return Rgba{255, 255, 255, 255}; };

}  // namespace

TEST_F(Glyphgen, ExampleStripGivesTheCheckedInHeader)
{
    useExampleStrip();
    RunResult run = runProgram(program, work.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    std::string header = readFile(work / "kivfont.h");
    EXPECT_EQ(header, readFile(sourceDir() / "tests/fixtures/kivfont.expected.h"));
    // 94 glyph lines, the backslash's 8 bytes longer.
    EXPECT_EQ(header.size(), 279u + 39 * 94 + 8);

    // A second run writes the same bytes.
    ASSERT_EQ(runProgram(program, work.path()).status, 0);
    EXPECT_EQ(readFile(work / "kivfont.h"), header);
}

TEST_F(Glyphgen, StripWithoutAFinishedGlyphGivesTheFixedLinesOnly)
{
    writePng(work / "font.png", 3, 8, white);
    RunResult run = runProgram(program, work.path());
    EXPECT_EQ(run.status, 0);
    std::string header = readFile(work / "kivfont.h");
    EXPECT_EQ(header.size(), 279u);
    EXPECT_NE(header.find("// space\r\n};\r\n"), std::string::npos);
}

TEST_F(Glyphgen, RefusedStripLeavesTheHeaderAlone)
{
    struct Row {
        const char* what;
        int height;  // 0: no font.png; -1: not an image; -2: broken after its size; -3: a fixture
        const char* output;
        const char* fixture = nullptr;
    } rows[] = {
        {"a JPEG the decoder cannot take safely", -3, "ERROR: could not open file", "jpeg-huffman-overflow.jpg"},
        {"a 16-bit PNM strip, 8 rows high", -3, "ERROR: could not open file", "pnm-16-bit.pnm"},
        // Once sent the check of JPEG scans round in circles.
        {"a JPEG scan header shorter than its contents", -3, "ERROR: could not open file", "jpeg-short-scan-header.jpg"},
        {"no font.png", 0, "ERROR: could not open file"},
        {"not an image", -1, "ERROR: could not open file"},
        {"a right size, then broken data", -2, "ERROR: could not open file"},
        {"7 rows", 7, "ERROR: Unexpected image height 7\n"},
        {"9 rows", 9, "ERROR: Unexpected image height 9\n"},
    };
    for (const Row& r : rows) {
        for (bool existing : {false, true}) {
            SCOPED_TRACE(std::string(r.what) + (existing ? ", with an older header" : ""));
            TempDir dir;
            if (r.height > 0) writePng(dir / "font.png", 40, r.height, white);
            if (r.height == -1) writeFile(dir / "font.png", "this is no image of any kind");
            if (r.height == -3) fs::copy_file(sourceDir() / "tests/fixtures" / r.fixture, dir / "font.png");
            if (r.height == -2) {
                writePng(dir / "font.png", 40, 8, white);
                writeFile(dir / "font.png", readFile(dir / "font.png").substr(0, 40));
            }
            if (existing) writeFile(dir / "kivfont.h", "// older header\r\n");
            RunResult run = runProgram(program, dir.path());
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.output, r.output);
            if (existing)
                EXPECT_EQ(readFile(dir / "kivfont.h"), "// older header\r\n");
            else
                EXPECT_FALSE(fs::exists(dir / "kivfont.h"));
        }
    }
}

TEST_F(Glyphgen, HeaderThatCannotBeOpenedIsReported)
{
    useExampleStrip();
    fs::create_directory(work / "kivfont.h");
    RunResult run = runProgram(program, work.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "ERROR: Unable to open output file kivfont.h\n");
}

// The header as a firmware build uses it: compiled by the host's C compiler
// with warnings as errors, its table holds the glyphs drawn in glyphs.txt.
TEST_F(Glyphgen, GeneratedHeaderCompilesToTheDrawnGlyphs)
{
    if (std::system("cc --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no C compiler";
    useExampleStrip();
    ASSERT_EQ(runProgram(program, work.path()).status, 0);
    writeFile(work / "consumer.c",
              "#include <stdio.h>\n"
              "#define PROGMEM\n"
              "#include \"kivfont.h\"\n"
              "int main(void) {\n"
              "  printf(\"%u\\n\", (unsigned)sizeof font);\n"
              "  for (unsigned i = 0; i < sizeof font; ++i) printf(\"%02x\", font[i]);\n"
              "  printf(\"\\n%d\\n\", fTbl[6] == 0 && INSTRUCTION_MASK == 0xC0 && _S == 0x80);\n"
              "  return 0;\n"
              "}\n");
    std::string dir = work.path().string();
    ASSERT_EQ(std::system(("cd '" + dir + "' && cc -std=c99 -Wall -Wextra -Werror -o consumer consumer.c").c_str()), 0);

    std::vector<std::vector<unsigned char>> glyphs;
    std::string error;
    ASSERT_TRUE(readGlyphPictures((sourceDir() / "examples/font/glyphs.txt").string(), glyphs, error)) << error;
    std::string expected = "0000000000";  // space
    for (const auto& columns : glyphs) {
        for (std::size_t i = 0; i < 5; ++i) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", i < columns.size() ? columns[i] : 0);
            expected += hex;
        }
    }

    std::FILE* pipe = popen(("'" + dir + "/consumer'").c_str(), "r");
    char line[2048];
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    EXPECT_EQ(std::string(line), std::to_string(5 * 95) + "\n");
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    EXPECT_EQ(std::string(line), expected + "\n");
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    EXPECT_EQ(std::string(line), "1\n");
    pclose(pipe);
}
