#include "cardNames.h"

#include <algorithm>

namespace {

bool reservedName(const std::string& name)
{
    static const char* const reserved[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* r : reserved)
        if (name == r) return true;
    return name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) &&
           name[3] >= '1' && name[3] <= '9';
}

char lowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string catalogueTitle(const std::string& title)
{
    constexpr std::size_t most = 31;
    if (title.size() <= most) return title;
    // A character of UTF-8 is 4 bytes at most: bytes that are no UTF-8 are
    // cut where they stand.
    std::size_t cut = most;
    while (cut > most - 3 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) --cut;
    return (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80 ? title.substr(0, most) : title.substr(0, cut);
}

std::string upperAscii(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::string lowerAscii(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower) c = lowerLetter(c);
    return lower;
}

std::string shortNameFor(const std::string& title, const std::set<std::string>& taken)
{
    std::string base;
    for (char c : title) {
        if (base.size() == 8) break;
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) base += c;
        else if (c >= 'a' && c <= 'z') base += static_cast<char>(c - 'a' + 'A');
    }
    if (base.empty()) base = "GAME";
    auto free = [&](const std::string& name) { return taken.count(name) == 0 && !reservedName(name); };
    if (free(base)) return base;
    for (int n = 2;; ++n) {
        const std::string number = std::to_string(n);
        const std::string name = base.substr(0, std::min(base.size(), 8 - number.size())) + number;
        if (free(name)) return name;
    }
}

bool catalogueBefore(const std::string& titleA, const std::string& nameA, const std::string& titleB,
                     const std::string& nameB)
{
    const std::size_t common = std::min(titleA.size(), titleB.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char a = static_cast<unsigned char>(lowerLetter(titleA[i])),
                            b = static_cast<unsigned char>(lowerLetter(titleB[i]));
        if (a != b) return a < b;
    }
    if (titleA.size() != titleB.size()) return titleA.size() < titleB.size();
    return nameA < nameB;
}
