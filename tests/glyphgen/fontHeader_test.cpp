// The bytes of kivfont.h for given glyph records.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fontHeader.h"

namespace {

std::string header(const std::vector<GlyphRecord>& glyphs)
{
    std::FILE* f = std::tmpfile();
    writeHeaderOpening(f);
    for (const GlyphRecord& g : glyphs) writeGlyphLine(f, g);
    writeHeaderClosing(f);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

const char* const closing =
    "};\r\n\r\n#define INSTRUCTION_MASK 0xC0\r\n#define _I (1<<6)\r\n#define _0 (0<<6)\r\n#define _F (3<<6)\r\n"
    "#define _S (2<<6)\r\n\r\nconst unsigned char * const * const fTbl[] PROGMEM =\r\n{\r\n   0,0,0,0,0,0,0\r\n};\r\n";

}  // namespace

TEST(FontHeader, WithoutGlyphsHoldsOnlyTheFixedLines)
{
    std::string text = header({});
    EXPECT_EQ(text.size(), 279u);
    EXPECT_EQ(text, std::string("const unsigned char font[] PROGMEM = \r\n{\r\n"
                                "   0x00, 0x00, 0x00, 0x00, 0x00, // space\r\n") +
                        closing);
}

TEST(FontHeader, GlyphLines)
{
    std::vector<GlyphRecord> glyphs = {
        {'!', {171, 5, 0, 0xFF, 0x10}},
        {'/', {1, 2, 3, 4, 5}},
        {'\\', {0x41, 0x22, 0x14, 0x08, 0x00}},
        {']', {0x7F, 0x41, 0, 0, 0}},
    };
    std::string text = header(glyphs);
    std::string lines = text.substr(85, text.size() - 85 - 194);
    EXPECT_EQ(lines,
              "   0xab, 0x05, 0x00, 0xff, 0x10, // !\r\n"
              "   0x01, 0x02, 0x03, 0x04, 0x05, // /\r\n"
              // A backslash would end its comment line and swallow the next.
              "   0x41, 0x22, 0x14, 0x08, 0x00, // backslash\r\n"
              "   0x7f, 0x41, 0x00, 0x00, 0x00, // ]\r\n");
    EXPECT_EQ(text.size(), 279u + 39 * 4 + 8);

    // Every LF follows a CR, and no CR stands anywhere else.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_EQ(text[i - 1], '\r') << i;
        }
        if (text[i] == '\r') {
            ASSERT_EQ(text[i + 1], '\n') << i;
        }
    }
}
