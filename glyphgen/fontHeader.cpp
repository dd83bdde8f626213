#include "fontHeader.h"

#include "formatText.h"

void writeHeaderOpening(std::FILE* header)
{
    std::fputs("const unsigned char font[] PROGMEM = \r\n"
               "{\r\n"
               "   0x00, 0x00, 0x00, 0x00, 0x00, // space\r\n",
               header);
}

void writeGlyphLine(std::FILE* header, const GlyphRecord& glyph)
{
    char buff[64];
    const unsigned char* b = glyph.byte;
    // A backslash at the end of a // comment would continue the comment
    // onto the next line and swallow the glyph of ']', so its comment
    // names it instead.
    if (glyph.character == '\\')
        formatText(buff, sizeof buff, "   0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, // backslash\r\n", b[0], b[1],
                   b[2], b[3], b[4]);
    else
        formatText(buff, sizeof buff, "   0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, // %c\r\n", b[0], b[1], b[2],
                   b[3], b[4], glyph.character);
    std::fputs(buff, header);
}

void writeHeaderClosing(std::FILE* header)
{
    std::fputs("};\r\n"
               "\r\n"
               "#define INSTRUCTION_MASK 0xC0\r\n"
               "#define _I (1<<6)\r\n"
               "#define _0 (0<<6)\r\n"
               "#define _F (3<<6)\r\n"
               "#define _S (2<<6)\r\n"
               "\r\n"
               "const unsigned char * const * const fTbl[] PROGMEM =\r\n"
               "{\r\n"
               "   0,0,0,0,0,0,0\r\n"
               "};\r\n",
               header);
}
