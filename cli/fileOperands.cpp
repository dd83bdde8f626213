/*
 * Turns the command line into UTF-8 arguments and file patterns into sorted paths. expandWildcards
 * cuts a pattern into components, and expandBelow walks them one folder level at a time, scanning
 * a folder where a component has a wildcard and calling itself for the next. expandFileOperands
 * applies this on Windows and passes operands through elsewhere.
 */
#include "fileOperands.h"

#include <algorithm>
#include <cstdio>

#include "platform.h"
#include "wildcard.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include "utf16.h"
#endif

namespace {

bool isSeparator(char c) { return c == '/' || c == pathSeparator; }

bool hasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// One component of a pattern and the separators that follow it.
struct Component {
    std::string name, separators;
};

// Joining the parts again gives the pattern back: "a//b*" becomes "a" with "//" and "b*" with
// none. A leading separator makes a first part with an empty name.
std::vector<Component> components(const std::string& pattern)
{
    std::vector<Component> parts;
    std::size_t at = 0;
    while (at < pattern.size()) {
        std::size_t end = at;
        while (end < pattern.size() && !isSeparator(pattern[end])) ++end;
        std::size_t next = end;
        while (next < pattern.size() && isSeparator(pattern[next])) ++next;
        parts.push_back({pattern.substr(at, end - at), pattern.substr(end, next - end)});
        at = next;
    }
    return parts;
}

// Expands parts[index...] below `base` (empty, or a path that ends in a
// separator).
void expandBelow(const std::string& base, const std::vector<Component>& parts, std::size_t index,
                 std::vector<std::string>& matches)
{
    const Component& part = parts[index];
    bool last = index + 1 == parts.size();
    if (!hasWildcard(part.name)) {
        std::string path = base + part.name + part.separators;
        if (last) {
            // A plain component on the way is not checked; if its folder is missing, the check of
            // the last component or the scan below finds nothing.
            if (pathExists(path.c_str())) matches.push_back(path);
        } else {
            expandBelow(path, parts, index + 1, matches);
        }
        return;
    }
    // Folders are wanted on the way and where the pattern ends in a
    // separator; files where it ends in a name.
    bool wantFolders = !last || !part.separators.empty();
    FoundEntry entry;
    // The base is empty or ends in a separator, so adding "*" lists that folder itself.
    EntryScan* scan = findFirstEntry((base + "*").c_str(), entry);
    if (scan == nullptr) return;
    // The first entry is already filled in, hence the test at the end; continue goes to that test
    // and so on to the next entry.
    do {
        std::string name = entry.name;
        if (name == "." || name == "..") continue;
        if (name[0] == '.' && part.name[0] != '.') continue;
        if (entry.isDirectory != wantFolders || !matchesWildcard(name.c_str(), part.name.c_str())) continue;
        if (last)
            matches.push_back(base + name + part.separators);
        else
            expandBelow(base + name + part.separators, parts, index + 1, matches);
    } while (findNextEntry(scan, entry));
    closeEntryScan(scan);
}

}  // namespace

std::vector<std::string> commandArguments(int argc, char** argv)
{
    std::vector<std::string> arguments;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    useUtf8Console();
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        // Starts at 1 to leave out the program's name.
        for (int i = 1; i < count; ++i) arguments.push_back(utf8FromWide(wide[i]));
        LocalFree(wide);
    }
#else
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
#endif
    return arguments;
}

std::vector<std::string> expandWildcards(const std::string& pattern)
{
    std::vector<std::string> matches;
    std::vector<Component> parts = components(pattern);
    if (parts.empty()) return matches;
    // A pattern that starts at the root keeps its leading separators.
    std::string base;
    if (parts[0].name.empty()) {
        base = parts[0].separators;
        parts.erase(parts.begin());
        if (parts.empty()) return matches;
    }
    expandBelow(base, parts, 0, matches);
    // Sorting makes the result independent of the order in which folders are scanned.
    std::sort(matches.begin(), matches.end());
    return matches;
}

bool expandFileOperands(const std::vector<std::string>& operands, std::vector<std::string>& files)
{
    bool allMatched = true;
    for (const std::string& operand : operands) {
#ifdef _WIN32
        if (hasWildcard(operand) && !pathExists(operand.c_str())) {
            std::vector<std::string> matches = expandWildcards(operand);
            if (matches.empty()) {
                std::printf("ERROR: %s: no file matches\n", operand.c_str());
                // The loop goes on after a failure, so each pattern without a match is reported
                // and the files of the others are still added.
                allMatched = false;
            }
            files.insert(files.end(), matches.begin(), matches.end());
            continue;
        }
#endif
        files.push_back(operand);
    }
    return allMatched;
}
