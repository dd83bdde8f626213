// fontstrip run for real on fonts nobody on this project drew (xfonts-base
// and fonts-dejavu-core, installed by the test command): the strip goes
// through glyphgen, and the header must hold the font's own glyphs, read
// back independently (the BDF text pcf2bdf makes of the font); warnings for
// what a strip cannot hold; refusals.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "e2e.h"
#include "fontGlyphs.h"

namespace {

const fs::path misc = "/usr/share/fonts/X11/misc";
const fs::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Fontstrip : public ::testing::Test {
protected:
    TempDir work;
    fs::path program = programFromEnv("KIV_FONTSTRIP");

    RunResult fontstrip(const std::string& args) { return runProgram(program, work.path(), "", args); }

    // glyphgen on the strip font.png: the five bytes of each glyph line.
    std::vector<std::vector<int>> glyphgenLines()
    {
        EXPECT_EQ(runProgram(KIV_BUILT_GLYPHGEN, work.path()).status, 0);
        std::vector<std::vector<int>> lines;
        std::istringstream header(readFile(work / "kivfont.h"));
        for (std::string line; std::getline(header, line);) {
            std::vector<int> bytes(5);
            if (std::sscanf(line.c_str(), "   0x%x, 0x%x, 0x%x, 0x%x, 0x%x,", &bytes[0], &bytes[1], &bytes[2], &bytes[3],
                            &bytes[4]) == 5 &&
                line.find("//") != std::string::npos)
                lines.push_back(bytes);
        }
        return lines;  // the space first
    }
};

// The glyphs of '!' to '~' as the font's BDF text draws them, set on
// baseline row 6, empty side columns dropped, the double quote in four
// columns: the five bytes of each glyph line.
std::vector<std::vector<int>> bdfGlyphLines(const std::string& bdf)
{
    std::vector<std::vector<int>> lines(94, std::vector<int>(5, 0));
    std::istringstream in(bdf);
    int encoding = -1, w = 0, h = 0, xoff = 0, yoff = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ENCODING ", 0) == 0) encoding = std::atoi(line.c_str() + 9);
        if (line.rfind("BBX ", 0) == 0) std::sscanf(line.c_str(), "BBX %d %d %d %d", &w, &h, &xoff, &yoff);
        if (line != "BITMAP" || encoding < '!' || encoding > '~') continue;
        std::vector<int> columns(w, 0);
        for (int row = 0; row < h; ++row) {
            std::getline(in, line);
            unsigned long bits = std::strtoul(line.c_str(), nullptr, 16);
            int width = static_cast<int>(line.size()) * 4;
            int cellRow = 6 + 1 - (yoff + h) + row;
            for (int x = 0; x < w; ++x)
                if (bits & (1ul << (width - 1 - x))) columns[x] |= 1 << cellRow;
        }
        while (!columns.empty() && columns.back() == 0) columns.pop_back();
        while (!columns.empty() && columns.front() == 0) columns.erase(columns.begin());
        for (std::size_t i = 0; i < columns.size() && i < 5; ++i) lines[encoding - '!'][i] = columns[i];
    }
    return lines;
}

}  // namespace

TEST_F(Fontstrip, FixedFontsComeThroughGlyphgenAsTheyAre)
{
    for (const char* name : {"5x8", "5x7", "4x6"}) {
        SCOPED_TRACE(name);
        fs::path font = misc / (std::string(name) + ".pcf.gz");
        if (!fs::exists(font)) GTEST_SKIP() << font << " is missing (Debian: xfonts-base)";
        RunResult run = fontstrip("'" + font.string() + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
        std::vector<std::vector<int>> header = glyphgenLines();
        ASSERT_EQ(header.size(), 95u);

        std::string command = "gzip -dc '" + font.string() + "' > '" + (work / "font.pcf").string() + "' && pcf2bdf -o '" +
                              (work / "font.bdf").string() + "' '" + (work / "font.pcf").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << "pcf2bdf (Debian: pcf2bdf) could not read " << font;
        std::vector<std::vector<int>> expected = bdfGlyphLines(readFile(work / "font.bdf"));
        for (int c = '!'; c <= '~'; ++c) EXPECT_EQ(header[c - ' '], expected[c - '!']) << "'" << char(c) << "'";
    }
}

TEST_F(Fontstrip, WhatTheStripCannotHoldIsWarnedOf)
{
    fs::path font = misc / "6x9.pcf.gz";
    if (!fs::exists(font)) GTEST_SKIP() << font << " is missing (Debian: xfonts-base)";
    RunResult run = fontstrip("-o strip.png '" + font.string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    // 9 rows: the descenders reach below the cell; '%' is six columns wide.
    EXPECT_NE(run.output.find("WARNING: '%' is 6 columns wide: its first 5 are stored\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("WARNING: 'g' reaches 1 row below the cell: its bottom row is cut\n"), std::string::npos);
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line) && line.rfind("WARNING: '", 0) == 0) {
    }
    EXPECT_EQ(line.rfind("Wrote strip.png", 0), 0u) << line;
    fs::rename(work / "strip.png", work / "font.png");
    EXPECT_EQ(glyphgenLines().size(), 95u);
}

TEST_F(Fontstrip, OutlineFontsCutAsFontstripLaysThemOut)
{
    if (!fs::exists(dejavu)) GTEST_SKIP() << dejavu << " is missing (Debian: fonts-dejavu-core)";
    // The largest size whose glyphs all fit the cell.
    RunResult run = fontstrip("'" + dejavu.string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    FontGlyphs font;
    std::string error;
    ASSERT_TRUE(readFontGlyphs(dejavu.string().c_str(), 0, 6, font, error)) << error;
    EXPECT_TRUE(font.outline);
    EXPECT_GE(font.pixelSize, 6);
    EXPECT_EQ(run.output.find("reaches"), std::string::npos) << run.output;
    StripLayout layout = layOutStrip(font.glyphs, 6);
    EXPECT_EQ(layout.usable, 94);
    std::vector<std::vector<int>> header = glyphgenLines();
    ASSERT_EQ(header.size(), 95u);
    for (int i = 0; i < 94; ++i) {
        std::vector<int> stored(5, 0);
        for (std::size_t k = 0; k < layout.glyphs[i].size(); ++k) stored[k] = layout.glyphs[i][k];
        EXPECT_EQ(header[i + 1], stored) << "'" << char('!' + i) << "'";
    }
}

TEST_F(Fontstrip, RefusalsWriteNothing)
{
    writeFile(work / "notes.ttf", "these are not glyphs");
    writeFile(work / "empty.pcf", "");
    struct Row {
        std::string args;
        int status;
        std::string output;
    } rows[] = {
        {"notes.ttf", 1, "ERROR: notes.ttf: not a font FreeType reads\n"},
        {"empty.pcf", 1, "ERROR: empty.pcf: not a font FreeType reads\n"},
        {"absent.bdf", 1, "ERROR: absent.bdf: cannot be read\n"},
        {"--size 13 '" + (misc / "5x8.pcf.gz").string() + "'", 1,
         "ERROR: " + (misc / "5x8.pcf.gz").string() + ": has no strike of 13 pixels (it has 8)\n"},
        {"--bold notes.ttf", 2, "ERROR: unknown option --bold\n"},
        {"--baseline 8 notes.ttf", 2, "ERROR: --baseline takes a row from 0 to 7\n"},
        {"", 2, "ERROR: no font given\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args);
        RunResult run = fontstrip(r.args);
        EXPECT_EQ(run.status, r.status);
        EXPECT_EQ(run.output.substr(0, r.output.size()), r.output);
        EXPECT_FALSE(fs::exists(work / "font.png"));
    }
    RunResult help = fontstrip("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("default: 6"), std::string::npos);
}
