/*
 * Makes C identifiers out of file paths, tells why a given name cannot be used, and gives names
 * their upper-case form. The steps are separate: identifierFromPath may return an empty name or a
 * keyword ("new.png" gives new), which nameProblem then reports.
 */
#include "spriteNames.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

namespace {

// May stand in any order, as nameProblem searches a sorted copy.
const char* const keywords[] = {
    // C, to C23
    "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum", "extern", "float",
    "for", "goto", "if", "inline", "int", "long", "register", "restrict", "return", "short", "signed", "sizeof",
    "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while", "bool", "true", "false",
    "nullptr", "alignas", "alignof", "constexpr", "static_assert", "thread_local", "typeof", "typeof_unqual",
    // C++, to C++20
    "and", "and_eq", "asm", "bitand", "bitor", "catch", "char8_t", "char16_t", "char32_t", "class", "compl",
    "concept", "consteval", "constinit", "const_cast", "co_await", "co_return", "co_yield", "decltype", "delete",
    "dynamic_cast", "explicit", "export", "friend", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
    "operator", "or", "or_eq", "private", "protected", "public", "reinterpret_cast", "requires", "static_cast",
    "template", "this", "throw", "try", "typeid", "typename", "using", "virtual", "wchar_t", "xor", "xor_eq",
    // what the header itself defines or uses
    "PROGMEM", "main"};

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::string identifierFromPath(const std::string& path)
{
    std::size_t slash = path.find_last_of("/\\");
    std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last extension goes: "ship.v2.png" gives ship_v2. A dot in first place is no
    // extension, so ".png" gives png.
    std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) stem.erase(dot);
    std::string name;
    // A gap is only noted, and written when a usable character follows a non-empty name; this
    // drops it at both ends. "--Big  Ship!" gives big_ship. Underscores in the stem count as gaps
    // too.
    bool gap = false;
    for (unsigned char c : stem) {
        // The test against 0x80 keeps a locale from letting in letters outside ASCII.
        if (c < 0x80 && std::isalnum(c)) {
            if (gap && !name.empty()) name += '_';
            gap = false;
            name += static_cast<char>(std::tolower(c));
        } else {
            gap = true;
        }
    }
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) name.insert(0, "_");
    return name;
}

std::string nameProblem(const std::string& name)
{
    // Must be tested by itself: an empty name would pass every check below.
    if (name.empty()) return "it is empty";
    if (std::isdigit(static_cast<unsigned char>(name[0])) || !std::all_of(name.begin(), name.end(), isIdentifierChar))
        return "it is no C identifier (letters, digits and _, not first a digit)";
    // Built once, at the first call, and sorted because binary_search requires it.
    static const std::vector<std::string> sorted = [] {
        std::vector<std::string> words(std::begin(keywords), std::end(keywords));
        std::sort(words.begin(), words.end());
        return words;
    }();
    if (std::binary_search(sorted.begin(), sorted.end(), name)) return "it is a keyword of C or C++";
    // An underscore before a digit or a small letter passes, so identifierFromPath's _2_tanks is
    // accepted.
    if (name.size() > 1 && name[0] == '_' && (name[1] == '_' || std::isupper(static_cast<unsigned char>(name[1]))))
        return "names that begin with __ or _ and a capital are the compiler's";
    return "";
}

std::string macroName(const std::string& name)
{
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}
