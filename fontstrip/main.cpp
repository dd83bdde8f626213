// fontstrip: makes the font strip glyphgen reads (font.png: one row of the
// glyphs of '!' to '~', 8 pixels high) from a bitmap or outline font.
//
//   fontstrip [-o FILE] [--size PX] [--baseline ROW] [--ascii] FONT
//
// The steps: read the glyphs through FreeType at the chosen size; lay them
// out on one baseline under glyphgen's cutting rules, warning of whatever
// the strip cannot hold; check that glyphgen's own cutting gives them back;
// write the strip safely.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commandLine.h"
#include "fileOperands.h"
#include "fontGlyphs.h"
#include "image.h"
#include "platform.h"
#include "render.h"
#include "stripLayout.h"

namespace {

// A glyph's first cell row is `baseline + 1 - top`, so 6 puts a glyph that rises 7 rows above the
// baseline at row 0.
constexpr int defaultBaseline = 6;

const char* const usageText =
    "usage: fontstrip [-o FILE] [--size PX] [--baseline ROW] [--ascii] FONT\n"
    "       fontstrip -h | --help | --version\n"
    "Makes the font strip glyphgen reads (the glyphs of '!' to '~' in one row, 8 pixels\n"
    "high) from a BDF, PCF (also .pcf.gz), TTF or OTF font.\n"
    "  -o FILE         the strip to write (default: font.png)\n"
    "  --size PX       the bitmap strike or rendering size in pixels (default: the\n"
    "                  largest strike of at most 8 rows; for outlines, the largest\n"
    "                  size whose glyphs fit the 8 rows)\n"
    "  --baseline ROW  the cell row (0 to 7, top 0) that the baseline lies under\n"
    "                  (default: 6, as in the example font: 7 rows above it, 1 below)\n"
    "  --ascii         also print the strip as text\n"
    "Whatever the strip cannot hold (more than 5 columns, an empty column inside a\n"
    "glyph, rows outside the cell, a missing character) is said in a WARNING line.\n"
    "On Windows, FONT may hold the wildcards * and ?, expanded as a Unix shell\n"
    "expands them.\n"
    "Status: 0 when the strip was written, 1 when the font was refused, 2 for a bad\n"
    "command line.\n";

// Accepts a decimal number from `low` to `high` with nothing after it; otherwise `value` keeps
// what it had.
bool parseNumber(const std::string& text, int low, int high, int& value)
{
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test: strtol gives 0 for it with `end` at the terminator, which
    // would pass as baseline 0. For "8x" `end` stops at the x. A number too large for a long comes
    // back as the nearest limit of long and so fails the range test.
    if (text.empty() || *end != '\0' || number < low || number > high) return false;
    value = static_cast<int>(number);
    return true;
}

struct Settings {
    std::string output = "font.png";
    // 0 lets readFontGlyphs choose the size; --size accepts 1 to 255, so 0 cannot be asked for on
    // the command line.
    int size = 0;
    int baseline = defaultBaseline;
    bool ascii = false;
    std::string font;
};

// Fills `settings` and returns true when there is a font to work on. False means the run ends with
// `status`, which covers --help and --version as well as errors. A repeated option overrides the
// earlier one.
bool parseArguments(const std::vector<std::string>& arguments, Settings& settings, int& status)
{
    bool optionsEnd = false;
    std::vector<std::string> fonts;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        auto bad = [&](const std::string& problem) {
            status = badCommandLine(problem.c_str(), usageText);
            return false;
        };
        // "--name value" or "--name=value".
        OptionArgument option(arguments, i);
        const std::string& name = option.name();
        std::string value;
        if (optionsEnd || !isOption(arg)) {
            fonts.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--help" || arg == "-h") {
            status = printHelp(usageText);
            return false;
        } else if (arg == "--version") {
            status = printVersion("fontstrip");
            return false;
        } else if (arg == "--ascii") {
            settings.ascii = true;
        } else if (name == "-o") {
            if (!option.value(value) || value.empty()) return bad("-o needs a file name");
            settings.output = value;
        } else if (name == "--size") {
            if (!option.value(value) || !parseNumber(value, 1, 255, settings.size))
                return bad("--size takes a number of pixels from 1 to 255");
        } else if (name == "--baseline") {
            if (!option.value(value) || !parseNumber(value, 0, cellRows - 1, settings.baseline))
                return bad("--baseline takes a row from 0 to 7");
        } else {
            return bad("unknown option " + arg);
        }
    }
    if (fonts.empty()) {
        status = badCommandLine("no font given", usageText);
        return false;
    }
    std::vector<std::string> matched;
    if (!expandFileOperands(fonts, matched)) {
        status = 1;
        return false;
    }
    // Counted after expansion, because a single wildcard operand can match several files.
    if (matched.size() != 1) {
        status = badCommandLine("one font at a time", usageText);
        return false;
    }
    settings.font = matched[0];
    return true;
}

// Gives back 1 for main to return as the exit status; `file` is the output path when writing
// fails, otherwise the font.
int fail(const std::string& file, const std::string& reason)
{
    std::printf("ERROR: %s: %s\n", file.c_str(), reason.c_str());
    return 1;
}

// White glyphs on black, one grey byte a pixel.
bool writeStrip(const std::vector<std::uint8_t>& columns, const std::string& path)
{
    int w = static_cast<int>(columns.size());
    // Stored row by row, so column x of row y is at y * w + x: in a strip 300 columns wide, column
    // 5 of row 2 is byte 605. A column byte of 0x05 lights rows 0 and 2.
    std::vector<unsigned char> grey(static_cast<std::size_t>(w) * cellRows, 0);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < cellRows; ++y)
            if (columns[x] & (1u << y)) grey[static_cast<std::size_t>(y) * w + x] = 255;
    return writeGreyPng(grey.data(), w, cellRows, path);
}

// The strip in half blocks, in lines of at most 100 columns.
void printStrip(const std::vector<std::uint8_t>& columns)
{
    // A strip of 250 columns prints as blocks of 100, 100 and 50, with a blank line after each.
    for (std::size_t from = 0; from < columns.size(); from += 100) {
        // One text line covers pixel rows y and y + 1, so a block takes 4 lines; this relies on
        // cellRows being even.
        for (int y = 0; y < cellRows; y += 2) {
            std::string line;
            for (std::size_t x = from; x < columns.size() && x < from + 100; ++x) {
                line += halfBlock(columns[x] & (1u << y), columns[x] & (1u << (y + 1)));
            }
            std::printf("%s\n", line.c_str());
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings;
    int status = 0;
    if (!parseArguments(commandArguments(argc, argv), settings, status)) return status;

    std::FILE* probe = openFile(settings.font.c_str(), "rb");
    if (probe == nullptr) return fail(settings.font, "cannot be read");
    std::fclose(probe);
    FontGlyphs font;
    std::string error;
    // The same baseline must go here and to layOutStrip: an automatic outline size is chosen by
    // what fits on it, and another baseline there could cut glyphs that passed. On success there
    // are 94 glyphs, as layOutStrip needs.
    if (!readFontGlyphs(settings.font.c_str(), settings.size, settings.baseline, font, error))
        return fail(settings.font, error);

    StripLayout layout = layOutStrip(font.glyphs, settings.baseline);
    // Tested before the warnings are printed, so a font with nothing to store gives this one error
    // instead of a list of warnings.
    if (layout.usable == 0) return fail(settings.font, "no glyph of '!' to '~' has a lit pixel at this size");
    for (const std::string& warning : layout.warnings) std::printf("WARNING: %s\n", warning.c_str());
    // glyphgen must cut the strip back into exactly these glyphs.
    if (!cutsBackExactly(layout))
        return fail(settings.font, "the strip does not cut back into its glyphs; nothing was written");

    // Comes after the cut-back check, so a strip that fails it leaves an existing output file as
    // it was.
    if (!writeStrip(layout.strip, settings.output)) return fail(settings.output, "cannot be written");
    std::printf("Wrote %s from %s (%s, %d pixels, %s): %d glyphs, %d columns\n", settings.output.c_str(),
                settings.font.c_str(), font.family.empty() ? "unnamed" : font.family.c_str(), font.pixelSize,
                font.outline ? "outlines" : "bitmap strike", layout.usable, static_cast<int>(layout.strip.size()));
    if (settings.ascii) printStrip(layout.strip);
    return 0;
}
