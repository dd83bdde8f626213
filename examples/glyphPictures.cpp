/*
 * Turns a text file of drawn glyphs into column bytes. After an optional header of blank and "# "
 * lines, the pictures follow in character order, nine lines apiece: the character alone, then
 * eight rows in which '#' is a lit pixel. Reading stops at the first picture that breaks a rule,
 * leaving in `glyphs` those accepted before it.
 */
#include "glyphPictures.h"

#include <fstream>

bool readGlyphPictures(const std::string& path, std::vector<std::vector<unsigned char>>& glyphs, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    std::size_t at = 0;
    while (at < lines.size() && (lines[at].empty() || lines[at].rfind("# ", 0) == 0)) ++at;
    glyphs.clear();
    for (int c = '!'; c <= '~'; ++c, at += 9) {
        std::string name = std::string("'") + static_cast<char>(c) + "'";
        if (at + 9 > lines.size() || lines[at] != std::string(1, static_cast<char>(c))) {
            error = "expected the picture of " + name;
            return false;
        }
        std::vector<unsigned char> columns;
        // The first row sets the width; a later row that is shorter counts as unlit past its end.
        for (std::size_t x = 0; x < lines[at + 1].size(); ++x) {
            unsigned char column = 0;
            for (int y = 0; y < 8; ++y)
                if (x < lines[at + 1 + y].size() && lines[at + 1 + y][x] == '#') column |= 1u << y;
            columns.push_back(column);
        }
        if (c == '"') {
            if (columns.size() != 4) {
                error = "the double quote must be 4 columns wide";
                return false;
            }
        } else {
            while (!columns.empty() && columns.back() == 0) columns.pop_back();
            while (!columns.empty() && columns.front() == 0) columns.erase(columns.begin());
            // A picture without any '#' is already empty here and is accepted as a glyph of no
            // columns.
            for (unsigned char column : columns)
                if (column == 0) {
                    error = "the glyph of " + name + " has an empty column";
                    return false;
                }
            if (columns.size() > 5) {
                error = "the glyph of " + name + " is wider than 5 columns";
                return false;
            }
        }
        glyphs.push_back(columns);
    }
    return true;
}
