// What the device will show, drawn for a computer screen (PNG) or a
// terminal (text).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "displayFont.h"
#include "image.h"

// One picture of a sheet: its 512 page bytes, or the reason it has none.
struct SheetPicture {
    std::string title;
    std::string problem;  // empty when `bytes` holds the picture
    std::vector<unsigned char> bytes;
    std::string warning;  // what the device will make of it, when not what it shows
};

// Layout of a sheet: a heading, then the pictures in rows of up to eight,
// each display pixel a 2 x 2 square on a 3-pixel pitch, the title below.
namespace layout {
constexpr int margin = 8;
constexpr int pitch = 3;
constexpr int pictureSide = 64 * pitch - 1;
constexpr int perRow = 8;
constexpr int cellWidth = pictureSide + 16;
constexpr int cellHeight = pictureSide + 40;
constexpr int headingHeight = 32;
// Top-left corner of picture `index` on a sheet.
inline int pictureX(int index) { return margin + (index % perRow) * cellWidth; }
inline int pictureY(int index) { return margin + headingHeight + (index / perRow) * cellHeight; }
// Top-left corner of the glyph of character `c` on a font specimen.
constexpr int glyphCellWidth = 40;
constexpr int glyphCellHeight = 48;
inline int glyphX(char c) { return margin + ((c - ' ') % 16) * glyphCellWidth; }
inline int glyphY(char c) { return margin + headingHeight + ((c - ' ') / 16) * glyphCellHeight; }
// The heights of a sheet of `count` pictures and of a font specimen.
inline int sheetHeight(int count) { return margin + headingHeight + (count > perRow ? (count + perRow - 1) / perRow : 1) * cellHeight; }
constexpr int specimenSampleY = margin + headingHeight + 6 * glyphCellHeight + 8;
constexpr int specimenHeight = specimenSampleY + 8 * pitch + margin;
}  // namespace layout

// A sprite as a sprites header holds it: its frames' pixels, lit and drawn
// (where there is no mask, every pixel is drawn).
struct SpriteImage {
    std::string name;
    int width = 0, height = 0, frames = 0;
    std::string form;                  // "no mask", "mask separate", "mask interleaved"
    std::vector<unsigned char> lit;    // frames x height x width, one byte a pixel
    std::vector<unsigned char> drawn;  // the same
};

// Layout of a sprite on a sheet: its frames in rows, each display pixel on
// the 3-pixel pitch of the pictures, at most a sheet of pictures wide.
namespace spriteLayout {
constexpr int gap = 8;
constexpr int rowWidth = 2 * layout::margin + layout::perRow * layout::cellWidth - 16;
inline int frameWidth(const SpriteImage& s) { return s.width * layout::pitch + gap; }
inline int frameHeight(const SpriteImage& s) { return s.height * layout::pitch + gap; }
inline int framesPerRow(const SpriteImage& s) { return std::max(1, (rowWidth - 2 * layout::margin + gap) / frameWidth(s)); }
// The height of a sheet of `count` frames of the sprite.
inline int height(const SpriteImage& s, int count)
{
    return layout::margin + layout::headingHeight + (count + framesPerRow(s) - 1) / framesPerRow(s) * frameHeight(s);
}
}  // namespace spriteLayout

namespace colors {
constexpr Color background{16, 18, 24};
constexpr Color grid{8, 8, 12};
constexpr Color unlit{34, 40, 56};
constexpr Color lit{225, 238, 255};
constexpr Color text{232, 232, 232};
constexpr Color muted{140, 140, 150};
constexpr Color placeholder{70, 24, 24};
constexpr Color warning{240, 170, 40};
constexpr Color clear{52, 30, 64};  // a sprite's pixels that are not drawn
}  // namespace colors

Image renderSheet(const std::string& heading, const std::vector<SheetPicture>& pictures);
Image renderSpecimen(const std::string& heading, const DisplayFont& font);
// Frames [first, first + count) of a sprite, in rows, under `heading`.
Image renderSprite(const std::string& heading, const SpriteImage& sprite, int first, int count);

// The same as text: two pixel rows per line in block characters.
// halfBlock: the character of two pixels one above the other.
const char* halfBlock(bool upper, bool lower);
// asciiPicture: one picture's 512 page bytes, 32 lines.
std::string asciiPicture(const std::vector<unsigned char>& bytes);
std::string asciiSheet(const std::string& heading, const std::vector<SheetPicture>& pictures);
std::string asciiSpecimen(const std::string& heading, const DisplayFont& font);
// A sprite's frames one under another, a character a pixel: '#' lit,
// '.' unlit, ' ' not drawn.
std::string asciiSprite(const std::string& heading, const SpriteImage& sprite);

// The sample line of a specimen.
extern const char* const sampleText;
