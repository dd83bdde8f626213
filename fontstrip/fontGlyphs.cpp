#include "fontGlyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "wholeFile.h"

namespace {

// Closes what it holds at the end of the read.
struct FreeTypeSession {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string file;  // the font's bytes, which the face reads from
    ~FreeTypeSession()
    {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// The glyph of `c` at the face's current size, in monochrome: hinted for
// monochrome when drawn from outlines.
SourceGlyph loadGlyph(FT_Face face, char c)
{
    SourceGlyph glyph;
    FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(static_cast<unsigned char>(c)));
    if (index == 0) return glyph;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return glyph;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    glyph.present = true;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.top = face->glyph->bitmap_top;
    glyph.pixels.assign(static_cast<std::size_t>(glyph.width) * glyph.rows, 0);
    for (int y = 0; y < glyph.rows; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x) {
            bool lit = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] & (0x80 >> (x % 8))) != 0 : row[x] >= 128;
            glyph.pixels[static_cast<std::size_t>(y) * glyph.width + x] = lit;
        }
    }
    return glyph;
}

std::vector<SourceGlyph> loadAll(FT_Face face)
{
    std::vector<SourceGlyph> glyphs;
    for (int i = 0; i < glyphCount; ++i) glyphs.push_back(loadGlyph(face, static_cast<char>(firstCharacter + i)));
    return glyphs;
}

// Whether every glyph lies within the cell when set on `baseline`.
bool fitsCell(const std::vector<SourceGlyph>& glyphs, int baseline)
{
    for (const SourceGlyph& glyph : glyphs) {
        if (!glyph.present || glyph.rows == 0) continue;
        int firstRow = baseline + 1 - glyph.top;
        if (firstRow < 0 || firstRow + glyph.rows > cellRows) return false;
    }
    return true;
}

}  // namespace

bool readFontGlyphs(const char* path, int size, int baseline, FontGlyphs& font, std::string& error)
{
    FreeTypeSession ft;
    if (FT_Init_FreeType(&ft.library) != 0) {
        error = "FreeType cannot start";
        return false;
    }
    // The file is read here, by its UTF-8 name, not by FreeType, which
    // would open it by the system's narrow name.
    if (!readWholeFile(path, ft.file)) {
        error = "cannot be read";
        return false;
    }
    if (ft.file.empty() || FT_New_Memory_Face(ft.library, reinterpret_cast<const FT_Byte*>(ft.file.data()),
                                              static_cast<FT_Long>(ft.file.size()), 0, &ft.face) != 0) {
        error = "not a font FreeType reads";
        return false;
    }
    FT_Face face = ft.face;
    font.family = face->family_name ? face->family_name : "";
    font.outline = FT_IS_SCALABLE(face);

    if (!font.outline) {
        // Bitmap strikes: the one asked for, or the largest of at most 8
        // rows (the smallest when all are larger).
        if (face->num_fixed_sizes == 0) {
            error = "has neither outlines nor bitmap strikes";
            return false;
        }
        int chosen = -1;
        std::string sizes;
        for (int i = 0; i < face->num_fixed_sizes; ++i) {
            int height = face->available_sizes[i].height;
            sizes += (sizes.empty() ? "" : ", ") + std::to_string(height);
            if (size > 0) {
                if (height == size) chosen = i;
                continue;
            }
            int best = chosen < 0 ? 0 : face->available_sizes[chosen].height;
            bool fits = height <= cellRows, bestFits = best <= cellRows;
            if (chosen < 0 || (fits && (!bestFits || height > best)) || (!fits && !bestFits && height < best))
                chosen = i;
        }
        if (chosen < 0) {
            error = "has no strike of " + std::to_string(size) + " pixels (it has " + sizes + ")";
            return false;
        }
        if (FT_Select_Size(face, chosen) != 0) {
            error = "its strike of " + std::to_string(face->available_sizes[chosen].height) + " pixels cannot be read";
            return false;
        }
        font.pixelSize = face->available_sizes[chosen].height;
        font.glyphs = loadAll(face);
        return true;
    }

    // Outlines: the size asked for, or the largest from 16 pixels down
    // whose glyphs fit the cell (4 pixels at the least).
    for (int pixels = size > 0 ? size : 16; pixels >= (size > 0 ? size : 4); --pixels) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) continue;
        font.pixelSize = pixels;
        font.glyphs = loadAll(face);
        if (size > 0 || fitsCell(font.glyphs, baseline)) return true;
    }
    if (font.glyphs.empty()) {
        error = "cannot be rendered at " + std::to_string(size) + " pixels";
        return false;
    }
    return true;  // 4 pixels: what does not fit is cut, with its warnings
}
