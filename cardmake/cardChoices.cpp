/*
 * Reads the text of a card's choices into sections, one for each game, and writes such sections
 * back as text. Reading keeps both the parsed values and the raw lines of a section: one without
 * problems is rebuilt from its values, one with a problem is marked verbatim and written from its
 * lines, so a mistyped entry survives a rewrite. The rest turns picture paths into cover= values
 * and back, both ways through the same ordered search of the source folders, and makes the short
 * texts for a cover's note and a program's digest.
 */
#include "cardChoices.h"

#include <cstdio>
#include <map>

#include "cardNames.h"
#include "pictureOptions.h"

namespace {

std::string trim(const std::string& text)
{
    // Only spaces and tabs count as blank here; the carriage return of a line's end is taken off
    // by readCardChoices before it trims.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A crop= value as picfit reads it, written back as X,Y,W,H; "none" and
// an empty value are no crop.
bool readCrop(const std::string& value, std::string& crop, std::string& problem)
{
    PictureOptions options;
    if (value.empty()) return crop.clear(), true;
    if (!readPictureOption("--crop", true, value, options, problem)) return false;
    const std::vector<std::string> given = pictureOptionArguments(options);  // "--crop", "X,Y,W,H", or none
    // The caller passes one string as both value and crop, so value must not be read once crop is
    // written. On a failure crop is left as it was.
    crop = given.empty() ? "" : given[1];
    return true;
}

}  // namespace

CardChoices readCardChoices(const std::string& text)
{
    CardChoices choices;
    // Every line but comments goes into a section, so that one with a
    // problem is written back whole; a section of no name holds what comes
    // before the first or under a header that is not one.
    GameChoices* section = nullptr;
    std::map<std::string, std::size_t> sections;  // a name -> its first section
    // push_back may move the whole vector, so section is taken anew here, and the map holds
    // indexes rather than pointers.
    auto startSection = [&](const std::string& name, int line) {
        choices.games.push_back(GameChoices{});
        section = &choices.games.back();
        section->name = name;
        section->line = line;
        section->verbatim = name.empty();
    };
    // The blame falls on the current section, so a bad header must start its own section before it
    // reports; otherwise the game above it would turn verbatim.
    auto problem = [&](int line, const std::string& what) {
        choices.problems.push_back({line, what});
        if (section != nullptr) section->verbatim = true;
    };
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(at, end - at);
        // A last line without a newline ends at text.size(), which puts at one past it and ends
        // the loop.
        at = end + 1;
        ++number;
        // cardChoicesText ends each kept line with its own "\r\n", so a carriage return left here
        // would be doubled on writing.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // With a byte order mark still in front, a header on the first line would not begin with
        // '[' and would not be seen as one.
        if (number == 1 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
        const std::string line = trim(raw);
        // Comments and blank lines are dropped even from a verbatim section. The heading is
        // written afresh each time, so keeping its lines would add another copy at every rewrite.
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            if (line.back() != ']' || trim(line.substr(1, line.size() - 2)).empty()) {
                // The nameless section catches the keys under the bad header, which would
                // otherwise be set on the game above.
                startSection("", number);
                section->lines.push_back(raw);
                problem(number, "\"" + line + "\": a section is a game's name in brackets, [LIONTAME]");
                continue;
            }
            const std::string name = upperAscii(trim(line.substr(1, line.size() - 2)));
            if (!isCardName(name)) {
                startSection("", number);
                section->lines.push_back(raw);
                problem(number, "[" + name + "] is no name a game has on a card (1 to 8 letters and digits)");
                continue;
            }
            int first = 0;
            if (auto there = sections.find(name); there != sections.end()) {
                choices.games[there->second].verbatim = true;
                first = choices.games[there->second].line;
            } else {
                sections.emplace(name, choices.games.size());
            }
            startSection(name, number);
            section->lines.push_back(raw);
            if (first > 0) {
                problem(number, "[" + name + "] is given twice, first on line " + std::to_string(first));
                // Without a name, the keys below are kept as raw lines only, and the values of the
                // first section stand.
                section->name.clear();
            }
            continue;
        }
        if (section == nullptr || section->name.empty()) {
            if (section == nullptr) startSection("", number);
            section->lines.push_back(raw);
            if (section->line == number || choices.problems.empty() || choices.problems.back().line < section->line)
                problem(number, "\"" + line + "\" is in no game's section");
            continue;
        }
        const std::size_t equals = line.find('=');
        section->lines.push_back(raw);
        if (equals == std::string::npos) {
            problem(number, "\"" + line + "\": give key=value");
            continue;
        }
        const std::string key = lowerAscii(trim(line.substr(0, equals)));
        std::string value = trim(line.substr(equals + 1));
        IniValue* slot = key == "title"     ? &section->title
                         : key == "cover"   ? &section->cover
                         : key == "crop"    ? &section->crop
                         : key == "remove"  ? &section->remove
                         : key == "made"    ? &section->made
                         : key == "doubt"   ? &section->doubt
                         : key == "program" ? &section->program
                                            : nullptr;
        if (slot == nullptr) {
            problem(number, "[" + section->name + "] " + key + "=: no such key; give title=, cover=, crop= or remove=");
            continue;
        }
        // The line is set only when a value is accepted, so a title= refused for being empty does
        // not make a later title= a duplicate. Of two accepted ones the first stays.
        if (slot->line > 0) {
            problem(number, "[" + section->name + "] " + key + "= is given twice, first on line " +
                                std::to_string(slot->line));
            continue;
        }
        std::string why;
        if (key == "title" && value.empty()) {
            problem(number, "[" + section->name + "] title= needs a title");
            continue;
        }
        if (key == "cover" && value.empty()) {
            problem(number, "[" + section->name + "] cover= needs a picture's path, title screen or none");
            continue;
        }
        // Only a value that is wholly one of these words is lowered; a path keeps its case, which
        // matters on some file systems.
        if (key == "cover" && (lowerAscii(value) == titleScreenCover || lowerAscii(value) == noCover ||
                               lowerAscii(value) == keptCover))
            value = lowerAscii(value);
        if (key == "remove") {
            value = lowerAscii(value);
            if (value != "yes" && value != "no") {
                problem(number, "[" + section->name + "] remove=" + value + ": give yes or no");
                continue;
            }
        }
        if (key == "crop" && !readCrop(value, value, why)) {
            problem(number, "[" + section->name + "] crop=: " + why);
            continue;
        }
        slot->text = value;
        slot->line = number;
    }
    return choices;
}

// Takes 1 to 8 bytes, in either case, with the listed punctuation too. A dot, a space or a byte
// outside ASCII is refused.
bool isCardName(const std::string& name)
{
    if (name.empty() || name.size() > 8) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::string("!#$%&'()-@^_`{}~").find(c) != std::string::npos))
            return false;
    return true;
}

// Cover "a.png" with crop "0,0,64,64" gives "a.png, crop 0,0,64,64".
std::string madeNote(const std::string& cover, const std::string& crop)
{
    return crop.empty() ? cover : cover + ", crop " + crop;
}

std::string cardChoicesText(const std::vector<GameChoices>& games)
{
    std::string text =
        "; The card's choices, a section for each game under its name on the card.\r\n"
        "; Edit them and run cardmake again: what changed is made again, nothing else.\r\n"
        ";   title=   its title in list.txt (31 bytes of it)\r\n"
        ";   cover=   a picture's path (absolute, or from the collection's folder),\r\n"
        ";            title screen, screen at S s (another screen its run showed),\r\n"
        ";            title screen of PATH (that .hex file's, a program of the same game),\r\n"
        ";            or none\r\n"
        ";   crop=    X,Y,W,H: the part of the picture the cover shows\r\n"
        ";   remove=yes  takes the game off the card; delete its section to add it again\r\n"
        "; made=, doubt= and program= are cardmake's own notes: doubt= says why its\r\n"
        "; choice of the cover may not be the one you would pick.\r\n";
    for (const GameChoices& game : games) {
        text += "\r\n";
        if (game.verbatim) {
            // The header is among the kept lines, so none is written for it.
            for (const std::string& line : game.lines) text += line + "\r\n";
            continue;
        }
        text += "[" + game.name + "]\r\n";
        auto key = [&](const char* name, const IniValue& value) {
            // A key with an empty value is left out, so "crop=" is gone after a rewrite, which
            // reads back as no crop all the same.
            if (!value.text.empty()) text += std::string(name) + "=" + value.text + "\r\n";
        };
        key("title", game.title);
        key("cover", game.cover);
        key("crop", game.crop);
        key("remove", game.remove);
        key("made", game.made);
        key("doubt", game.doubt);
        key("program", game.program);
    }
    return text;
}

namespace {

// The folders cover= paths are given from: each source's, a .hex file's
// own folder.
std::vector<std::filesystem::path> sourceFolders(const std::vector<std::string>& sources)
{
    std::vector<std::filesystem::path> folders;
    for (const std::string& source : sources) {
        const std::filesystem::path path = std::filesystem::u8path(source);
        std::error_code error;
        // With the error code a source that does not exist throws nothing; it counts as a file,
        // and its parent folder is used.
        folders.push_back(std::filesystem::is_directory(path, error) ? path : path.parent_path());
    }
    return folders;
}

// The order of the folders decides between pictures of the same relative path. An absolute path
// comes back unchecked, and so does one found nowhere, so the result need not exist.
std::filesystem::path firstPicture(const std::filesystem::path& path, const std::vector<std::filesystem::path>& folders)
{
    std::error_code error;
    if (path.is_absolute()) return path;
    for (const std::filesystem::path& folder : folders)
        if (std::filesystem::is_regular_file(folder / path, error)) return folder / path;
    return path;
}

}  // namespace

std::string coverPathFrom(const std::filesystem::path& picture, const std::vector<std::string>& sources)
{
    namespace fs = std::filesystem;
    const std::vector<fs::path> folders = sourceFolders(sources);
    std::error_code error;
    // lexically_relative compares the paths part by part without asking the disk, so both sides
    // must first be absolute and free of "." and "..".
    const fs::path whole = fs::absolute(picture, error).lexically_normal();
    for (const fs::path& folder : folders) {
        const fs::path from = whole.lexically_relative(fs::absolute(folder, error).lexically_normal());
        // Empty means no relative path exists, ".." that the picture lies outside this folder. For
        // /c/art/x.png, the source /c gives "art/x.png".
        if (from.empty() || *from.begin() == "..") continue;
        // Another source may hold a picture of the same path, and be tried first.
        if (fs::absolute(firstPicture(from, folders), error).lexically_normal() != whole) break;
        return from.generic_u8string();
    }
    return picture.generic_u8string();
}

std::filesystem::path coverPicturePath(const std::string& cover, const std::vector<std::string>& sources,
                                       const std::filesystem::path& card)
{
    std::vector<std::filesystem::path> folders = sourceFolders(sources);
    // These two must come after the sources: coverPathFrom checks its paths against the sources
    // alone, and a folder ahead of them could hold another picture of the same path.
    folders.push_back(card);
    folders.push_back(".");
    return firstPicture(std::filesystem::u8path(cover), folders);
}

// 64-bit FNV-1a, written as 16 hex digits with leading zeros, so digests compare as plain strings.
// The bytes are read unsigned, since a negative char would flip the high bits of the hash as well.
std::string programDigest(const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}
