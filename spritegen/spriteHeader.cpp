/*
 * Builds as strings the text of the C header that holds the sprites' arrays, and the text of the
 * unpacker's header; the caller gets the strings. spriteHeader writes a fixed preamble, then a
 * block for each sprite, whose arrays go out through appendArray. That function knows plain and
 * packed arrays only by a list of frame starts, which plainFrames works out for plain ones and
 * PackedSprite already carries for packed ones. Line ends are written out as CR LF, so the strings
 * must reach a file without newline translation.
 */
#include "spriteHeader.h"

#include <cstdio>

#include "spriteNames.h"

namespace {

const char* const eol = "\r\n";

// Appends each of `parts` (texts, or numbers in decimal) to `out`, with no
// text made between.
void appendText(std::string& out, const char* text) { out.append(text); }
void appendText(std::string& out, const std::string& text) { out.append(text); }
// Digits are made from the last to the first, filling the buffer from its end: 305 puts down 5, 0,
// 3 and the text begins at the 3. The do loop runs once even for 0, which gives "0"; 24 places are
// enough for the 20 digits of a 64-bit number.
void appendText(std::string& out, std::size_t number)
{
    char digits[24];
    char* at = digits + sizeof digits;
    do {
        *--at = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    out.append(at, static_cast<std::size_t>(digits + sizeof digits - at));
}
void appendText(std::string& out, int number)
{
    if (number < 0) out += '-';
    // Widened before the sign is turned, because the lowest int has no positive counterpart in
    // int.
    appendText(out, static_cast<std::size_t>(number < 0 ? -static_cast<long long>(number) : number));
}
// The fold over the comma runs from left to right, so the parts land in the order given, each
// through the overload for its type.
template <typename... Parts>
void append(std::string& out, const Parts&... parts)
{
    (appendText(out, parts), ...);
}

// A file name as it can stand in a comment: control characters (a line
// end would end the comment) become '?'.
std::string commentSafe(const std::string& text)
{
    std::string safe = text;
    for (char& c : safe)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return safe;
}

// An array: the bytes before its first frame on one line, then each frame's
// bytes 16 to a line, under a comment of its number where there are several.
// `frames` holds where each frame begins, then the end.
void appendArray(std::string& out, const std::string& name, const std::vector<std::uint8_t>& bytes,
                 const std::vector<std::size_t>& frames)
{
    append(out, "const unsigned char ", name, "[] PROGMEM = {", eol);
    append(out, "    ", int(bytes[0]), ", ", int(bytes[1]), ",");
    // A plain array's first frame begins at 2, so nothing is added here; a packed one's begins at
    // 3 and its form byte is written, in decimal.
    for (std::size_t i = 2; i < frames[0]; ++i) append(out, " ", int(bytes[i]), ",");
    out += eol;
    static const char digits[] = "0123456789abcdef";
    // A byte takes five characters and a space before it, save the first of a line: a full line is
    // 4 + 16 * 5 + 15 + 2 = 101 characters, within these 102.
    char line[4 + 16 * 6 + 2];  // "    0xhh, 0xhh, ... 0xhh,\r\n"
    // The last entry is the end, not a frame, so `frames` must never be empty.
    const std::size_t count = frames.size() - 1;
    for (std::size_t f = 0; f < count; ++f) {
        if (count > 1) append(out, "    // frame ", f, eol);
        // Lines start afresh with each frame: one of 20 bytes gives a line of 16 and a line of 4.
        // A packed frame's range includes its length bytes.
        for (std::size_t first = frames[f]; first < frames[f + 1]; first += 16) {
            char* at = line;
            for (int i = 0; i < 4; ++i) *at++ = ' ';
            for (std::size_t i = first; i < frames[f + 1] && i < first + 16; ++i) {
                if (i > first) *at++ = ' ';
                *at++ = '0';
                *at++ = 'x';
                *at++ = digits[bytes[i] >> 4];
                *at++ = digits[bytes[i] & 15];
                *at++ = ',';
            }
            *at++ = '\r';
            *at++ = '\n';
            out.append(line, static_cast<std::size_t>(at - line));
        }
    }
    append(out, "};", eol);
}

// Where the frames of a plain array begin, then its end.
std::vector<std::size_t> plainFrames(const std::vector<std::uint8_t>& bytes, int frames)
{
    // The 2 is the width and height bytes. An array of 66 bytes with 2 frames has 32 bytes a frame
    // and gives 2, 34, 66; with no frames the list is just 2.
    std::size_t frameBytes = frames > 0 ? (bytes.size() - 2) / static_cast<std::size_t>(frames) : 0;
    std::vector<std::size_t> starts;
    for (int f = 0; f <= frames; ++f) starts.push_back(2 + static_cast<std::size_t>(f) * frameBytes);
    return starts;
}

// What packing made of an array, for the sprite's comment.
std::string packedNote(const char* what, const PackedSprite& packed, std::size_t plainSize)
{
    if (packed.stored) return std::string(what) + " stored plain (packing would not make it smaller)";
    return std::string(what) + " packed in " + std::to_string(packed.bytes.size()) + " of " + std::to_string(plainSize) +
           " bytes";
}

}  // namespace

const char* const unpackerName = "spriteunpack.h";

extern const char unpackerText[];

std::string unpackerHeader()
{
    std::string text;
    // Expects bare LF line ends in the text, since a CR is put before each one whatever precedes
    // it, and stops at the terminating zero.
    for (const char* c = unpackerText; *c != '\0'; ++c) {
        if (*c == '\n') text += '\r';
        text += *c;
    }
    return text;
}

std::string spriteHeader(const std::string& headerName, const std::vector<SpriteEntry>& sprites)
{
    // "Player Ship.h" gives SPRITEGEN_PLAYER_SHIP_H.
    std::string guard = "SPRITEGEN_" + macroName(identifierFromPath(headerName)) + "_H";
    std::string out;
    std::size_t size = 2048;
    // An estimate to spare regrowing the string: up to 6 characters a byte and 512 for a sprite's
    // other lines. Packed sprites are counted by their plain arrays too.
    for (const SpriteEntry& sprite : sprites) size += 512 + 6 * (sprite.image.size() + sprite.mask.size());
    out.reserve(size);
    bool anyPacked = false;
    for (const SpriteEntry& sprite : sprites) anyPacked = anyPacked || sprite.packed;
    out += "// " + commentSafe(headerName) + ": sprites made by spritegen." + eol;
    out += std::string("//") + eol;
    out += std::string("// Each array holds a sprite's width and height, then its frames one after") + eol;
    out += std::string("// another. A frame is its pages from the top (a page is 8 rows), each page") + eol;
    out += std::string("// its columns from the left, one byte a column, bit 0 the top row; a set bit") + eol;
    out += std::string("// is a lit pixel. A mask (NAME_mask, the same layout; or interleaved: each") + eol;
    out += std::string("// image byte followed by its mask byte) has a bit set where the sprite is") + eol;
    out += std::string("// drawn. Rows below the height, to the end of the last page, are unlit and") + eol;
    out += std::string("// not drawn.") + eol;
    out += "#ifndef " + guard + eol;
    out += "#define " + guard + eol;
    out += eol;
    out += std::string("#ifdef __AVR__") + eol;
    out += std::string("#include <avr/pgmspace.h>") + eol;
    out += std::string("#endif") + eol;
    // Only a header with a packed sprite depends on the unpacker's header; a wholly plain one
    // stands without it.
    if (anyPacked) {
        out += std::string("// Packed arrays (a form byte after the width and height): spriteUnpack()") + eol;
        out += std::string("// and spriteDraw() of ") + unpackerName + " unpack and draw their frames." + eol;
        out += std::string("#include \"") + unpackerName + "\"" + eol;
    }
    // Placed after the includes so that the AVR library's PROGMEM is kept; elsewhere it becomes
    // empty and the arrays are ordinary memory.
    out += std::string("#ifndef PROGMEM") + eol;
    out += std::string("#define PROGMEM") + eol;
    out += std::string("#endif") + eol;
    for (const SpriteEntry& sprite : sprites) {
        std::string macro = macroName(sprite.name);
        out += eol;
        append(out, "// ", sprite.name, ": ", commentSafe(sprite.file), ", ", sprite.width, "x", sprite.height, ", ",
               sprite.frames, sprite.frames == 1 ? " frame, " : " frames, ", sprite.form, eol);
        append(out, "#define ", macro, "_WIDTH ", sprite.width, eol);
        append(out, "#define ", macro, "_HEIGHT ", sprite.height, eol);
        append(out, "#define ", macro, "_FRAMES ", sprite.frames, eol);
        // The plain `image` and `mask` must stay filled for a packed sprite: their sizes go into
        // the note, and an empty `mask` is what tells that there is no mask array to write.
        if (sprite.packed) {
            out += "// " + packedNote("image", sprite.packedImage, sprite.image.size());
            if (!sprite.mask.empty()) out += "; " + packedNote("mask", sprite.packedMask, sprite.mask.size());
            out += eol;
            appendArray(out, sprite.name, sprite.packedImage.bytes, sprite.packedImage.frames);
            if (!sprite.mask.empty())
                appendArray(out, sprite.name + "_mask", sprite.packedMask.bytes, sprite.packedMask.frames);
        } else {
            appendArray(out, sprite.name, sprite.image, plainFrames(sprite.image, sprite.frames));
            if (!sprite.mask.empty()) appendArray(out, sprite.name + "_mask", sprite.mask, plainFrames(sprite.mask, sprite.frames));
        }
    }
    out += eol;
    out += "#endif" + std::string(eol);
    return out;
}
