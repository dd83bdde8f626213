/*
 * Matches a name against a pattern in one forward walk, going back to the latest '*' when a later
 * character does not fit.
 */
#include "wildcard.h"

namespace {

char folded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Past the UTF-8 sequence that starts at `text`.
const char* nextCharacter(const char* text)
{
    ++text;
    while ((static_cast<unsigned char>(*text) & 0xC0) == 0x80) ++text;
    return text;
}

}  // namespace

bool matchesWildcard(const char* name, const char* pattern)
{
    // Greedy match with one back-tracking point: the last '*' seen.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?') {
            ++pattern;
            name = nextCharacter(name);
        } else if (*pattern != '\0' && folded(*pattern) == folded(*name)) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            // The star takes one more character and the rest is tried again: with "*ab" on "aab",
            // 'b' fails at the second 'a', so the star takes the first.
            pattern = star + 1;
            name = resume = nextCharacter(resume);
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}
