/*
 * Draws sheets of 64 x 64 pictures, font specimens and sprite frames, each either as an Image or
 * as text. The image functions work out their size first from the layout constants, then paint a
 * background, the heading and the cells. A display pixel becomes a 2 x 2 square on a 3-pixel
 * pitch, so what was painted beneath shows as grid lines between the squares. The picture and
 * specimen text pairs two pixel rows per line through halfBlock, while sprite text gives each
 * pixel a character. Nothing is kept between calls.
 */
#include "render.h"

#include <algorithm>
#include <cstdio>

// Its characters must stay within space to '~', since asciiSpecimen uses *c - ' ' as a glyph
// index.
const char* const sampleText = "The quick brown fox jumps over the lazy dog. 0123456789 (ok?) [x] {y} <z> @#$%&*";

namespace {

// A byte holds eight pixels one below another, bit 0 on top, and 64 bytes make a page across the
// picture. For x = 5, y = 19 that is byte 2 * 64 + 5 = 133, bit 3. There is no range check: x and
// y must be 0 to 63 and `bytes` must hold 512.
bool pixelLit(const std::vector<unsigned char>& bytes, int x, int y)
{
    return bytes[(y / 8) * 64 + x] & (1u << (y % 8));
}

// Display pixels of a 64 x 64 picture, or a placeholder with its problem.
void drawPicture(Image& image, int x, int y, const SheetPicture& picture)
{
    // A picture with a problem returns early, so its `bytes` are not read and may be empty.
    if (!picture.problem.empty()) {
        image.fill(x, y, layout::pictureSide, layout::pictureSide, colors::placeholder);
        const DisplayFont& font = labelFont();
        int width = textWidth(font, picture.problem, 2);
        drawText(image, font, x + (layout::pictureSide - width) / 2, y + layout::pictureSide / 2 - 8, picture.problem,
                 2, colors::text);
        return;
    }
    // The grid colour goes down first and stays visible in the one-pixel gaps. The side is 64 * 3
    // - 1 = 191 because the last square needs no gap after it.
    image.fill(x, y, layout::pictureSide, layout::pictureSide, colors::grid);
    for (int py = 0; py < 64; ++py)
        for (int px = 0; px < 64; ++px)
            image.fill(x + px * layout::pitch, y + py * layout::pitch, 2, 2,
                       pixelLit(picture.bytes, px, py) ? colors::lit : colors::unlit);
}

// The column bytes of a character as display pixels on a 3-pixel pitch.
void drawGlyph(Image& image, int x, int y, const unsigned char* columns, int width)
{
    // The gaps are not painted here, unlike in drawPicture, so they keep the background.
    for (int col = 0; col < width; ++col)
        for (int row = 0; row < 8; ++row)
            image.fill(x + col * layout::pitch, y + row * layout::pitch, 2, 2,
                       (columns[col] & (1u << row)) ? colors::lit : colors::unlit);
}

// A title cut to what its cell can show.
std::string fitted(const std::string& title, int width, int scale)
{
    const DisplayFont& font = labelFont();
    std::string shown = title;
    while (!shown.empty() && textWidth(font, shown, scale) > width) shown.pop_back();
    // The dots replace the last two characters that fitted instead of being added: a title cut to
    // "Adventur" reads "Advent..". A title cut to two characters or fewer gets no dots, which
    // would leave nothing of it.
    if (shown.size() < title.size() && shown.size() > 2) shown.replace(shown.size() - 2, 2, "..");
    return shown;
}

}  // namespace

Image renderSheet(const std::string& heading, const std::vector<SheetPicture>& pictures)
{
    int count = static_cast<int>(pictures.size());
    // At least one column, so that an empty sheet still has room for its "(no pictures)" line.
    int columns = std::max(1, std::min(count, layout::perRow));
    // The 16 taken off is the space after the last cell: one picture gives 16 + 207 - 16 = 207,
    // its 191 pixels with a margin of 8 on both sides. A long heading widens the image.
    int width = std::max(2 * layout::margin + columns * layout::cellWidth - 16,
                         2 * layout::margin + textWidth(labelFont(), heading, 2));
    Image image(width, layout::sheetHeight(count), colors::background);
    drawText(image, labelFont(), layout::margin, layout::margin, heading, 2, colors::text);
    if (pictures.empty())
        drawText(image, labelFont(), layout::margin, layout::pictureY(0), "(no pictures)", 2, colors::muted);
    for (int i = 0; i < count; ++i) {
        int x = layout::pictureX(i), y = layout::pictureY(i);
        drawPicture(image, x, y, pictures[i]);
        drawText(image, labelFont(), x, y + layout::pictureSide + 8, fitted(pictures[i].title, layout::pictureSide, 2), 2,
                 colors::text);
        // The frame is 2 pixels thick and stands 2 clear of the picture. It reaches 4 pixels out,
        // which fits in the margin of 8 and in the 16 between neighbours.
        if (!pictures[i].warning.empty()) {
            // A frame round the picture and the warning under its title.
            image.fill(x - 4, y - 4, layout::pictureSide + 8, 2, colors::warning);
            image.fill(x - 4, y + layout::pictureSide + 2, layout::pictureSide + 8, 2, colors::warning);
            image.fill(x - 4, y - 4, 2, layout::pictureSide + 8, colors::warning);
            image.fill(x + layout::pictureSide + 2, y - 4, 2, layout::pictureSide + 8, colors::warning);
            // What comes before a colon: the text form says the rest.
            std::string warning = pictures[i].warning.substr(0, pictures[i].warning.find(':'));
            // Without a colon, find returns npos and substr keeps the whole warning.
            drawText(image, labelFont(), x, y + layout::pictureSide + 27, fitted(warning, layout::pictureSide, 1), 1,
                     colors::warning);
        }
    }
    return image;
}

Image renderSpecimen(const std::string& heading, const DisplayFont& font)
{
    const DisplayFont& labels = labelFont();
    int sampleWidth = 0;
    // Must advance as the drawing loop at the end does, one blank column after each glyph, or the
    // sample would not fit the width.
    for (const char* c = sampleText; *c; ++c) sampleWidth += (glyphWidth(font, *c) + 1) * layout::pitch;
    int width = std::max(2 * layout::margin + 16 * layout::glyphCellWidth, 2 * layout::margin + sampleWidth);
    const int sampleY = layout::specimenSampleY;
    Image image(width, layout::specimenHeight, colors::background);
    drawText(image, labels, layout::margin, layout::margin, heading, 2, colors::text);

    char hex[3];
    for (int code = ' '; code <= '~'; ++code) {
        char c = static_cast<char>(code);
        // For 'A', index 33, the cell is column 1 of row 2: x = 8 + 40 = 48, y = 40 + 2 * 48 =
        // 136.
        int x = layout::glyphX(c), y = layout::glyphY(c);
        // A font may hold fewer glyphs than the 95 codes shown; this test keeps the index inside
        // font.columns.
        bool present = code - ' ' < font.glyphs;
        if (present) {
            // The table shows all five stored columns, whereas the sample line below uses each
            // glyph's own width.
            drawGlyph(image, x, y, font.columns[code - ' '], 5);
        } else {
            image.fill(x, y, 5 * layout::pitch - 1, 8 * layout::pitch - 1, colors::placeholder);
        }
        std::snprintf(hex, sizeof hex, "%02x", code);
        drawText(image, labels, x, y + 8 * layout::pitch + 4, hex, 1, present ? colors::muted : colors::placeholder);
    }

    int x = layout::margin;
    for (const char* c = sampleText; *c; ++c) {
        int index = *c - ' ';
        int glyph = glyphWidth(font, *c);
        if (index >= 0 && index < font.glyphs) drawGlyph(image, x, sampleY, font.columns[index], glyph);
        // The position moves on even for a character the font lacks, which leaves a gap in the
        // sample.
        x += (glyph + 1) * layout::pitch;
    }
    return image;
}

// The caller must keep `first` + `count` within sprite.frames, as the pixel index is not checked.
Image renderSprite(const std::string& heading, const SpriteImage& sprite, int first, int count)
{
    int perRow = spriteLayout::framesPerRow(sprite);
    // Each frame width includes a gap, so the one after the last frame of a row is taken off.
    int width = std::max(2 * layout::margin + std::min(count, perRow) * spriteLayout::frameWidth(sprite) - spriteLayout::gap,
                         2 * layout::margin + textWidth(labelFont(), heading, 2));
    Image image(width, spriteLayout::height(sprite, count), colors::background);
    drawText(image, labelFont(), layout::margin, layout::margin, heading, 2, colors::text);
    const std::size_t frameSize = static_cast<std::size_t>(sprite.width) * sprite.height;
    for (int i = 0; i < count; ++i) {
        int x0 = layout::margin + (i % perRow) * spriteLayout::frameWidth(sprite);
        int y0 = layout::margin + layout::headingHeight + (i / perRow) * spriteLayout::frameHeight(sprite);
        // The place on the sheet comes from `i` but the pixels from `first` + `i`, so any range
        // starts at the top left.
        const std::size_t frame = static_cast<std::size_t>(first + i) * frameSize;
        image.fill(x0, y0, sprite.width * layout::pitch - 1, sprite.height * layout::pitch - 1, colors::grid);
        for (int y = 0; y < sprite.height; ++y)
            for (int x = 0; x < sprite.width; ++x) {
                std::size_t p = frame + static_cast<std::size_t>(y) * sprite.width + x;
                // The mask is tested first: a pixel that is not drawn looks clear whatever `lit`
                // says.
                Color color = !sprite.drawn[p] ? colors::clear : sprite.lit[p] ? colors::lit : colors::unlit;
                image.fill(x0 + x * layout::pitch, y0 + y * layout::pitch, 2, 2, color);
            }
    }
    return image;
}

std::string asciiSprite(const std::string& heading, const SpriteImage& sprite)
{
    std::string out = "== " + heading + "\n";
    const std::size_t frameSize = static_cast<std::size_t>(sprite.width) * sprite.height;
    for (int f = 0; f < sprite.frames; ++f) {
        if (sprite.frames > 1) out += "frame " + std::to_string(f) + "\n";
        for (int y = 0; y < sprite.height; ++y) {
            for (int x = 0; x < sprite.width; ++x) {
                // Frames lie one after another, rows within them: in a 16 x 16 sprite, frame 2, y
                // = 3, x = 5 is 512 + 48 + 5 = 565.
                std::size_t p = f * frameSize + static_cast<std::size_t>(y) * sprite.width + x;
                out += !sprite.drawn[p] ? ' ' : sprite.lit[p] ? '#' : '.';
            }
            out += "\n";
        }
    }
    return out;
}

// The characters are UTF-8 of three bytes each, so a line's byte length is not its width on the
// terminal.
const char* halfBlock(bool upper, bool lower)
{
    if (upper && lower) return "\xE2\x96\x88";  // full block
    if (upper) return "\xE2\x96\x80";           // upper half block
    if (lower) return "\xE2\x96\x84";           // lower half block
    return " ";
}

std::string asciiSheet(const std::string& heading, const std::vector<SheetPicture>& pictures)
{
    std::string out = "== " + heading + "\n";
    if (pictures.empty()) out += "(no pictures)\n";
    for (const SheetPicture& picture : pictures) {
        out += "\n" + picture.title + "\n";
        // The warning appears in full here, where renderSheet stops at the colon.
        if (!picture.warning.empty()) out += "! " + picture.warning + "\n";
        if (!picture.problem.empty()) {
            out += "[" + picture.problem + "]\n";
            continue;
        }
        out += asciiPicture(picture.bytes);
    }
    return out;
}

std::string asciiPicture(const std::vector<unsigned char>& bytes)
{
    std::string out;
    // Steps by two rows, so the last pass reads rows 62 and 63.
    for (int y = 0; y < 64; y += 2) {
        for (int x = 0; x < 64; ++x) out += halfBlock(pixelLit(bytes, x, y), pixelLit(bytes, x, y + 1));
        out += "\n";
    }
    return out;
}

std::string asciiSpecimen(const std::string& heading, const DisplayFont& font)
{
    std::string out = "== " + heading + "\n";
    auto lit = [&](int index, int col, int row) {
        // The glyph count is tested before the columns are read, so a missing glyph comes out
        // blank.
        return index < font.glyphs && (font.columns[index][col] & (1u << row)) != 0;
    };
    // 95 characters in rows of 16 make six rows, the last with 15.
    for (int first = 0; first < 95; first += 16) {
        int last = std::min(first + 16, 95);
        out += "\n";
        for (int index = first; index < last; ++index) {
            char label[8];
            // Six characters wide to match a glyph below: five columns and the space after them.
            std::snprintf(label, sizeof label, "%-6c", index == 0 ? ' ' : ' ' + index);
            out += label;
        }
        out += "\n";
        for (int row = 0; row < 8; row += 2) {
            for (int index = first; index < last; ++index) {
                for (int col = 0; col < 5; ++col) out += halfBlock(lit(index, col, row), lit(index, col, row + 1));
                out += " ";
            }
            out += "\n";
        }
    }
    out += "\n";
    // Text is written line by line, so each of the four lines runs through the whole sample again,
    // taking two pixel rows of every glyph.
    for (int row = 0; row < 8; row += 2) {
        for (const char* c = sampleText; *c; ++c) {
            int index = *c - ' ';
            for (int col = 0; col < glyphWidth(font, *c); ++col)
                out += halfBlock(index < font.glyphs && lit(index, col, row), index < font.glyphs && lit(index, col, row + 1));
            out += " ";
        }
        out += "\n";
    }
    return out;
}
