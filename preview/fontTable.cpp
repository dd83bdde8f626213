/*
 * Reads a font table line by line, strictly in the layout it expects. A glyph's place comes from
 * the number of glyphs read before it, and the comment on its line must name the character of that
 * place, so a missing or swapped line is refused.
 */
#include "fontTable.h"

#include <vector>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "   0xHH, 0xHH, 0xHH, 0xHH, 0xHH, // comment": the five bytes and the
// comment, or false.
bool parseGlyphLine(const std::string& line, unsigned char* bytes, std::string& comment)
{
    if (line.compare(0, 3, "   ") != 0) return false;
    std::size_t at = 3;
    // Each "0xHH, " takes six characters, so the bytes start at 3, 9, 15, 21 and 27 and the
    // comment at 33.
    for (int i = 0; i < 5; ++i, at += 6) {
        if (line.size() < at + 6 || line.compare(at, 2, "0x") != 0 || line.compare(at + 4, 2, ", ") != 0) return false;
        int high = hexDigit(line[at + 2]), low = hexDigit(line[at + 3]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    if (line.compare(at, 3, "// ") != 0) return false;
    comment = line.substr(at + 3);
    return true;
}

std::string expectedComment(int index)
{
    if (index == 0) return "space";
    // Index 60 (92 - 32). It is spelled out because a backslash ending a // comment would join the
    // next line to it.
    if (index == '\\' - ' ') return "backslash";
    return std::string(1, static_cast<char>(' ' + index));
}

}  // namespace

bool parseFontHeader(const std::string& text, DisplayFont& font, std::string& error)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end == std::string::npos ? text.size() : end + 1;
    }

    // Cleared first; after a failure further down it holds the glyphs read before the bad line.
    font = DisplayFont();
    if (lines.size() < 2 || lines[0].rfind("const unsigned char font[]", 0) != 0 || lines[1] != "{") {
        error = "not a font table: it does not begin with \"const unsigned char font[]\" and \"{\"";
        return false;
    }
    for (std::size_t n = 2; n < lines.size(); ++n) {
        // Text after this line is not read, and a table with fewer than 95 glyphs is accepted.
        if (lines[n] == "};") return true;
        std::string comment;
        unsigned char bytes[5];
        int index = font.glyphs;
        if (!parseGlyphLine(lines[n], bytes, comment)) {
            error = "line " + std::to_string(n + 1) + " is not a glyph line of five bytes";
            return false;
        }
        // ' ' to '~' are indexes 0 to 94; tested before the index is used to store the columns.
        if (index >= 95) {
            error = "line " + std::to_string(n + 1) + " is a glyph past '~'";
            return false;
        }
        // A backslash may also stand for itself, as older headers have it.
        if (comment != expectedComment(index) && !(index == '\\' - ' ' && comment == "\\")) {
            error = "line " + std::to_string(n + 1) + " is the glyph of \"" + comment + "\" where \"" +
                    expectedComment(index) + "\" belongs";
            return false;
        }
        for (int i = 0; i < 5; ++i) font.columns[index][i] = bytes[i];
        ++font.glyphs;
    }
    error = "the font table has no closing \"};\"";
    return false;
}
