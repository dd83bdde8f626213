#include "collection.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "cardNames.h"
#include "wholeFile.h"

namespace fs = std::filesystem;

namespace {

std::string extensionOf(const fs::path& path) { return lowerAscii(path.extension().u8string()); }

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Paths in order folder by folder ("Lion Tamer/" before "Lion Tamer II/"),
// each name by the bytes of its UTF-8, the same on every system.
bool byPath(const fs::path& a, const fs::path& b)
{
    auto i = a.begin(), j = b.begin();
    for (; i != a.end() && j != b.end(); ++i, ++j) {
        const std::string x = i->u8string(), y = j->u8string();
        if (x != y) return x < y;
    }
    return i == a.end() && j != b.end();
}

// The files directly in `folder`, by name.
std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error)) files.push_back(it->path());
    std::sort(files.begin(), files.end(), byPath);
    return files;
}

// The title of the one game of a game folder, from its INI files.
std::string titleFromIni(const std::vector<fs::path>& files)
{
    for (const fs::path& file : files) {
        if (extensionOf(file) != ".ini") continue;
        std::string text;
        if (!readWholeFile(file.u8string().c_str(), text)) continue;
        std::string title = iniTitle(text);
        if (!title.empty()) return title;
    }
    return "";
}

Game gameOf(const fs::path& hex, bool aloneInGameFolder, const std::vector<fs::path>& folderFiles, int gamesInFolder)
{
    Game game;
    game.hex = hex;
    const std::string stem = hex.stem().u8string();
    if (aloneInGameFolder) {
        game.title = titleFromIni(folderFiles);
        if (game.title.empty()) game.title = hex.parent_path().filename().u8string();
    }
    if (game.title.empty()) game.title = stem;

    // Where games share a folder, a game's pictures are those named after it.
    std::vector<fs::path> pictures;
    for (const fs::path& file : folderFiles)
        if (isPictureName(file) &&
            (gamesInFolder == 1 || lowerAscii(file.stem().u8string()).rfind(lowerAscii(stem), 0) == 0))
            pictures.push_back(file);
    for (const std::string& wanted : {std::string("cover"), stem, game.title, std::string("title")}) {
        for (auto it = pictures.begin(); it != pictures.end();) {
            if (lowerAscii(it->stem().u8string()) == lowerAscii(wanted)) {
                game.named.push_back(*it);
                it = pictures.erase(it);
            } else {
                ++it;
            }
        }
    }
    game.others = pictures;
    return game;
}

}  // namespace

bool isPictureName(const fs::path& name)
{
    static const char* const extensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".tga",
                                             ".psd", ".pnm", ".ppm", ".pgm", ".pbm"};
    const std::string extension = extensionOf(name);
    for (const char* e : extensions)
        if (extension == e) return true;
    return false;
}

std::string iniTitle(const std::string& text)
{
    std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || lowerAscii(trimmed(line.substr(0, equals))) != "title") continue;
        std::string value = trimmed(line.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = trimmed(value.substr(1, value.size() - 2));
        return value;
    }
    return "";
}

std::vector<Game> findGames(const std::vector<std::string>& sources, const fs::path& card, std::vector<std::string>& missing)
{
    // Each .hex with the folder it was found under (empty for a file given).
    std::vector<std::pair<fs::path, fs::path>> found;
    for (const std::string& source : sources) {
        const fs::path root = fs::u8path(source);
        std::error_code error;
        if (fs::is_directory(root, error)) {
            for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
                 !error && it != end; it.increment(error)) {
                std::error_code same;
                if (it->is_directory(error) && fs::equivalent(it->path(), card, same)) it.disable_recursion_pending();
                else if (extensionOf(it->path()) == ".hex" && it->is_regular_file(error)) found.push_back({it->path(), root});
            }
        } else if (fs::is_regular_file(root, error)) {
            found.push_back({root, fs::path()});
        } else {
            missing.push_back(source);
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return byPath(a.first, b.first); });

    std::map<std::string, std::vector<fs::path>> folders;  // folder -> its files
    std::vector<Game> games;
    for (const auto& [hex, root] : found) {
        const fs::path folder = hex.parent_path();
        auto files = folders.find(folder.u8string());
        if (files == folders.end()) files = folders.emplace(folder.u8string(), filesIn(folder)).first;
        const int gamesInFolder = static_cast<int>(std::count_if(files->second.begin(), files->second.end(),
                                                                 [](const fs::path& f) { return extensionOf(f) == ".hex"; }));
        std::error_code error;
        const bool gameFolder = !root.empty() && !fs::equivalent(folder, root, error);
        games.push_back(gameOf(hex, gameFolder && gamesInFolder == 1, files->second, std::max(1, gamesInFolder)));
    }
    return games;
}
