// Finding the games of a collection: every .hex of the folders given
// (searched to any depth) and the .hex files given, each with its title and
// the pictures of its folder in the order a person would pick them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct Game {
    std::filesystem::path hex;
    std::string title;  // before the catalogue cuts it
    // The pictures named like the game ("cover", its file, its title,
    // "title"), in that order; then the others of its folder, by name.
    std::vector<std::filesystem::path> named, others;
};

// The games of `sources`, in the order of their paths, but for those in the
// folder `card` (a card made inside its collection holds the games it was
// made of). A source that is neither a folder nor a file goes into
// `missing`.
std::vector<Game> findGames(const std::vector<std::string>& sources, const std::filesystem::path& card,
                            std::vector<std::string>& missing);

// The value of the first "title=" line (the key in any case, spaces
// around it and the value trimmed) of an INI file's text, which may begin
// with a UTF-8 byte-order mark and end its lines in CR LF; empty if none.
std::string iniTitle(const std::string& text);

// Whether a file's name ends in one of the picture extensions picfit reads.
bool isPictureName(const std::filesystem::path& name);
