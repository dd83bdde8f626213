// CARD.INI, the card maker's choices for the games of a card: a section a
// game, headed by its name on the card ([LIONTAME]), with
//   title=   its title in list.txt
//   cover=   where its cover comes from: a picture's path (from the folder
//            of the collection given to cardmake that holds it), "title screen",
//            "screen at 0.23 s" (another screen its run showed) or "none"
//            ("kept": a cover made before the card had CARD.INI)
//   crop=    X,Y,W,H of that picture, as picfit's --crop takes it
//   remove=  yes: the game is taken off the card, and not added again
// and cardmake's own notes: made= (the cover= and crop= its cover was made
// from, so that an edit is seen and only it made again), doubt= (why
// cardmake's own choice of its cover may not be the one a person would
// pick: a card maker looks at these first) and program= (the program of a
// game taken off, to know it in the collection).
// The device reads list.txt and the games' files; it ignores this file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A value and the line of CARD.INI it is on (0: not in the file).
struct IniValue {
    std::string text;
    int line = 0;
    bool given() const { return line > 0 || !text.empty(); }
};

struct GameChoices {
    std::string name;  // upper case
    int line = 0;      // of its [NAME]; 0 for a section cardmake adds
    IniValue title, cover, crop, remove, made, doubt, program;
    // Its lines as read. A section with a problem, or of no game on the
    // card, is written back as the card maker wrote it (`verbatim`).
    std::vector<std::string> lines;
    bool verbatim = false;
    bool removed() const { return remove.text == "yes"; }
};

struct IniProblem {
    int line;
    std::string text;
};

struct CardChoices {
    std::vector<GameChoices> games;
    std::vector<IniProblem> problems;  // in line order
};

// The values cover= names itself, not a path.
constexpr const char* titleScreenCover = "title screen";
constexpr const char* noCover = "none";
constexpr const char* keptCover = "kept";
// "screen at 0.23 s": another screen the game's run showed (an intro, the
// screen before a press), by when it was first shown.
constexpr const char* screenAtCover = "screen at ";
// "title screen of src/Pack/pack1.hex": the title screen of another program
// of the same game (gameFamilies.h), by its .hex file's path.
constexpr const char* titleScreenOfCover = "title screen of ";

// CARD.INI's text read: sections, keys in any case, spaces around keys and
// values, a UTF-8 byte-order mark, CR LF, comments (; or #) and blank lines
// taken. A line that is none of these, a key no section takes, a value out
// of range (remove= other than yes or no, a crop= picfit refuses) or given
// twice, and a section given twice are problems, each with its line; the
// rest is read.
CardChoices readCardChoices(const std::string& text);

// Whether `name` can be a game's name on a card, and so a section's: 1 to
// 8 of the characters an 8.3 name may hold (letters, digits and
// !#$%&'()-@^_`{}~), nothing that could lead out of the card's folder.
bool isCardName(const std::string& name);

// What made= holds for a cover and its crop.
std::string madeNote(const std::string& cover, const std::string& crop);

// The text cardmake writes: a few lines saying what the keys are, then the
// sections in the order given, each with the keys it has, in CR LF lines.
std::string cardChoicesText(const std::vector<GameChoices>& games);

// A picture's path as cover= gives it: from the folder of the first of
// `sources` (cardmake's operands: a folder, or a .hex file's folder) that
// holds it, in / form, so that CARD.INI makes the same card from any
// folder; as `picture` gives it where none holds it, or where the path
// from there would name another source's picture first.
std::string coverPathFrom(const std::filesystem::path& picture, const std::vector<std::string>& sources);

// The picture a cover= path names: an absolute path as it is; else the
// first that is a file of the path from each of `sources`' folders, from
// the card's folder, then from the working directory (cards made before
// held paths from there). The path from the working directory where none
// is a file.
std::filesystem::path coverPicturePath(const std::string& cover, const std::vector<std::string>& sources,
                                       const std::filesystem::path& card);

// A program's bytes as 16 hexadecimal digits (64-bit FNV-1a), for program=.
std::string programDigest(const std::string& bytes);
