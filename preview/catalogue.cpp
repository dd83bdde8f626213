/*
 * Cuts catalogue text into short names and titles by column, and tells which of them the device
 * can use. Parsing stops at the first bad line, leaving the entries before it in the list.
 */
#include "catalogue.h"

#include <cctype>
#include <cstring>

namespace {

bool printable(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

std::string trimmed(std::string text)
{
    // For text of spaces alone the search gives npos, and npos + 1 wraps to 0, so all of it is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

bool parseCatalogue(const std::string& text, std::vector<CatalogueEntry>& entries, std::string& error)
{
    entries.clear();
    std::size_t at = 0;
    for (int number = 1; at < text.size(); ++number) {
        std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();

        // 8 to 15 characters of short name, a space, 32 of title.
        std::string problem;
        if (line.size() < 41 || line.size() > 48)
            problem = "is " + std::to_string(line.size()) + " characters long, not 41 to 48";
        else if (!printable(line))
            problem = "holds control characters";
        else if (line[line.size() - 33] != ' ' || line[0] == ' ')
            problem = "has no short name and title in their columns";
        if (!problem.empty()) {
            error = "line " + std::to_string(number) + " " + problem;
            return false;
        }
        // Columns are counted from the end: in a line of 41 the name is 0 to 7, the space 8 and
        // the title 9 to 40.
        entries.push_back({trimmed(line.substr(0, line.size() - 33)), trimmed(line.substr(line.size() - 32))});
    }
    return true;
}

// The cut can reach the extension: a name of 12 characters keeps only ".sh".
std::string pictureFileName(const std::string& shortName) { return (shortName + ".sht").substr(0, 15); }

bool isDeviceName(const std::string& shortName)
{
    if (shortName.empty() || shortName.size() > 8) return false;
    // Bytes from 0x80 up pass unexamined.
    for (unsigned char c : shortName)
        if (c < 0x80 && !std::isalnum(c) && std::strchr("!#$%&'()-@^_`{}~", c) == nullptr) return false;
    return true;
}

bool deviceCanShow(const std::string& title)
{
    for (unsigned char c : title)
        if (c < ' ' || c > '~') return false;
    return true;
}
