// A card in the making: what cardmake's steps share, one step a file.
//   readCard.cpp        the card as it is, its CARD.INI, the games taken off
//   collectionGames.cpp the collection's games: each refused, kept, left off
//                       or to be added (its name, its picture made a cover)
//   gameRuns.cpp        the games' first runs; what is kept of them is each
//                       game's result (gameResult.h)
//   sharedScreens.cpp   the screens several games stop at, and those games
//                       run again, pressed past them
//   gameCover.cpp       each game's cover decided from its candidates, its
//                       result and the card maker's choice; it runs nothing
//   writeCard.cpp       the games' files and lines, the card maker's edits of
//                       the games the card held, list.txt and CARD.INI
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cardChoices.h"
#include "cardSettings.h"
#include "collection.h"
#include "gameResult.h"
#include "pictureFile.h"

class TitleRuns;

// A line of the catalogue, with what it is sorted by.
struct Entry {
    std::string name, title, line;
};

// A program on the card, or added to it: its name and where its bytes are.
struct ProgramThere {
    std::string name;
    std::filesystem::path path;
    bool onCard = false;  // a file the card held before
};

// What the card holds.
struct Card {
    std::vector<Entry> entries;                        // the lines of its list.txt
    std::string catalogue;                             // list.txt's bytes as they were
    std::set<std::string> taken;                       // names of its files and lines, upper case, no extension
    std::multimap<std::string, ProgramThere> programs;  // a .hex's programDigest -> it
    std::set<std::string> onTheCard;                   // names of games listed, upper case
};

// A cover made: its page bytes and its pixels (1 lit), a bit each.
struct MadeCover {
    std::array<unsigned char, pictureBytes> bytes{};
    std::array<std::uint8_t, pictureBytes> lit{};
};

// A game of the collection, as the steps find it.
struct CollectionGame {
    Game game;
    enum class Fate { refused, kept, leftOff, added } fate = Fate::refused;
    std::string said;        // its messages before its program is written
    std::string name, title;  // on the card, to be added
    std::string digest;      // of its program
    std::size_t section = noSection;  // its CARD.INI section, once it has one
    bool chosen = false;     // that section was the card maker's (not verbatim)
    // Its picture picked and made a cover; what picking it said.
    std::string picture, pictureSaid;
    bool pictureIsCover = false, pictureIsScreen = false;
    std::unique_ptr<MadeCover> pictureCover;
    bool onCardBefore = false;  // kept: the card held its program before
    bool needsRun = false;   // its cover may be made of its run's screens
    static constexpr std::size_t noSection = static_cast<std::size_t>(-1);
};

struct CardMaking {
    Settings settings;
    Card card;
    std::string choicesText;  // CARD.INI as it was
    bool hadChoices = false;
    CardChoices choices;
    std::map<std::string, std::size_t> sectionIndex;  // a name -> its (first) section
    std::set<std::string> offTheCard;                 // digests of programs taken off
    std::vector<CollectionGame> games;
    std::shared_ptr<TitleRuns> runs;                  // where games are run
    std::vector<std::string> firstRuns;               // the games' programs run first, one each
    std::map<std::string, GameResult> results;        // a .hex's path -> what its runs gave
    ScreenPool screens;                               // the screens they hold
    // Programs of one game (gameFamilies.h): for each of `games`, the others
    // of its family; and each program's title screen made a cover where it
    // shows the game's name (null where it does not), judged once.
    std::vector<std::vector<std::size_t>> families;
    std::map<std::size_t, std::unique_ptr<MadeCover>> familyTitles;
    std::set<std::string> addedNow;
    std::string doubtful;  // the lines that end the output: the games whose covers are in doubt
    int progressWidth = 0;  // of the runs' progress line on the terminal, to clear
    int added = 0, kept = 0, removed = 0, leftOff = 0, changed = 0, refused = 0, choiceProblems = 0;
    bool written = true;

    // CARD.INI's section of a game, by its name; nullptr when none.
    GameChoices* sectionOf(const std::string& name);
    std::size_t sectionIndexOf(const std::string& name) const;
    GameChoices& addSection(const std::string& name);
    // "ERROR: CARD/CARD.INI line N: TEXT", counted.
    std::string choiceProblem(int line, const std::string& text);
};

// Whether the cover chosen is made of the game's run: title screen, screen
// at S s, or the title screen of another program of the game.
bool coverFromRun(const std::string& cover);
// Whether the cover chosen is cover=screen at S s (in any case).
bool screenAtChosen(const std::string& cover);
// PATH of cover=title screen of PATH, as written; empty for any other cover.
std::string otherProgramNamed(const std::string& cover);
// The program whose title screen the cover chosen is (cover=title screen of
// PATH, PATH found as a picture's is), as the runs know it; empty for any
// other cover.
std::string otherProgramOf(const CardMaking& making, const std::string& cover);

// The steps, in order.
bool readCard(CardMaking& making);
void findCollectionGames(CardMaking& making);
void runGames(CardMaking& making);
void pressPastSharedScreens(CardMaking& making);

// A game's cover as decided, and what its line says of it.
struct GameCover {
    bool has = false;
    MadeCover cover;
    std::string said;
    std::string before;  // lines to print before the game's line
};
GameCover decideGameCover(CardMaking& making, CollectionGame& game);
// The cover the card maker chose (CARD.INI's cover= and crop=) for the game
// whose program is `hexPath`; false, with `problem` and its line, when it
// cannot be made.
bool chosenCover(const CardMaking& making, const GameChoices& choice, const std::string& hexPath, GameCover& made,
                 std::string& problem, int& problemLine);

// The game's messages, and its program written, where it is added; false
// where it is not.
bool addProgram(CardMaking& making, CollectionGame& game);
// Its cover and line.
void addCover(CardMaking& making, CollectionGame& game, const GameCover& cover);
void applyCardEdits(CardMaking& making);
void writeCatalogueAndChoices(CardMaking& making);
int reportCard(const CardMaking& making);

bool writeFile(const std::filesystem::path& path, const void* bytes, std::size_t size);
std::string trimRight(const std::string& text);
