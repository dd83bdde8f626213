#include "displayFont.h"

#include <cstring>

// The header as glyphgen writes it; PROGMEM places data in flash on the
// device and means nothing here.
#define PROGMEM
namespace generated {
#include "kivfont.h"
}
#undef PROGMEM

const DisplayFont& labelFont()
{
    static const DisplayFont font = [] {
        DisplayFont f;
        static_assert(sizeof generated::font <= sizeof f.columns, "a font holds at most 95 characters");
        std::memcpy(f.columns, generated::font, sizeof generated::font);
        f.glyphs = sizeof generated::font / 5;
        return f;
    }();
    return font;
}

namespace {

const unsigned char* glyphOf(const DisplayFont& font, char c)
{
    static const unsigned char unknown[5] = {0x02, 0x01, 0x51, 0x09, 0x06};  // a '?' of our own
    int index = static_cast<unsigned char>(c) - ' ';
    if (index < 0 || index >= 95) return unknown;
    return font.columns[index];
}

}  // namespace

int glyphWidth(const DisplayFont& font, char c)
{
    const unsigned char* columns = glyphOf(font, c);
    int width = 0;
    for (int i = 0; i < 5; ++i)
        if (columns[i] != 0) width = i + 1;
    return width == 0 ? 3 : width;
}

int textWidth(const DisplayFont& font, const std::string& text, int scale)
{
    int width = 0;
    for (char c : text) width += (glyphWidth(font, c) + 1) * scale;
    return width > 0 ? width - scale : 0;
}

void drawText(Image& image, const DisplayFont& font, int x, int y, const std::string& text, int scale, Color color)
{
    for (char c : text) {
        const unsigned char* columns = glyphOf(font, c);
        int width = glyphWidth(font, c);
        for (int col = 0; col < width; ++col)
            for (int row = 0; row < 8; ++row)
                if (columns[col] & (1u << row)) image.fill(x + col * scale, y + row * scale, scale, scale, color);
        x += (width + 1) * scale;
    }
}
