/*
 * Groups titles by reducing each to a key, so that titles with equal keys are one family.
 * familyName makes the key: it cuts a bracket at the end, has wordsOf split the rest, drops part
 * numbers from the back and joins what is left. gameFamilies collects title indices under each key
 * and gives each title the others of its group.
 */
#include "gameFamilies.h"

#include <map>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The title's words: runs of letters and digits, lower case.
std::vector<std::string> wordsOf(const std::string& title)
{
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, which would otherwise stay in `word` and be lost.
    for (char c : title + " ") {
        if (isDigit(c) || isLetter(c)) {
            word += lower(c);
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// A word that numbers a part: digits, a Roman numeral up to xx, one letter.
bool numbersAPart(const std::string& word)
{
    if (word.size() == 1) return true;
    bool digits = true, roman = true;
    for (char c : word) {
        digits = digits && isDigit(c);
        roman = roman && (c == 'i' || c == 'v' || c == 'x');
    }
    // Any mix of i, v and x passes, valid numeral or not; five letters make room for xviii, the
    // longest up to xx.
    return digits || (roman && word.size() <= 5);
}

bool namesAPart(const std::string& word)
{
    for (const char* part : {"part", "vol", "volume", "level", "levels", "episode", "chapter", "disk", "disc", "set"})
        if (word == part) return true;
    return false;
}

}  // namespace

std::string familyName(const std::string& title)
{
    // What is in brackets at the end goes first: "(levels 41-80)".
    std::string kept = title;
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    if (!kept.empty() && (kept.back() == ')' || kept.back() == ']')) {
        const std::size_t open = kept.find_last_of(kept.back() == ')' ? '(' : '[');
        // A bracket that opens the title stays, as cutting at 0 would leave no name.
        if (open != std::string::npos && open > 0) kept.erase(open);
    }
    std::vector<std::string> words = wordsOf(kept);
    bool numbered = false;
    // The first word stays even when it is a number: "2048" keeps its name, and "Levels 1-40"
    // loses 40, then 1, and ends as "levels".
    while (words.size() > 1 && numbersAPart(words.back())) {
        words.pop_back();
        numbered = true;
    }
    // "Part 2", "Levels 1-40": the word the number belongs to, where
    // something is left before it.
    if (numbered && words.size() > 1 && namesAPart(words.back())) words.pop_back();
    std::string name;
    for (const std::string& word : words) name += word;
    return name;
}

std::vector<std::vector<std::size_t>> gameFamilies(const std::vector<std::string>& titles)
{
    std::map<std::string, std::vector<std::size_t>> byName;
    // Indices are added in rising order, which keeps each family's list in the order of `titles`.
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const std::string name = familyName(titles[i]);
        if (!name.empty()) byName[name].push_back(i);
    }
    std::vector<std::vector<std::size_t>> families(titles.size());
    for (const auto& [name, members] : byName)
        for (std::size_t i : members)
            for (std::size_t other : members)
                if (other != i) families[i].push_back(other);
    return families;
}
