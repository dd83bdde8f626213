// The card as it is: its folder (made where there is none), its list.txt,
// its files and programs, and the card maker's choices in its CARD.INI; a
// card from before CARD.INI gets a section for each game it lists, from
// what it holds. Then the games CARD.INI takes off go: their files and
// lines.

#include <cstdio>

#include "cardMaking.h"
#include "cardNames.h"
#include "outputFile.h"
#include "platform.h"
#include "wholeFile.h"

namespace fs = std::filesystem;

// Loads a card's state into CardMaking before anything is made. readCard gathers list.txt and the
// folder's files into Card, reads CARD.INI into choices, indexes its sections by name, gives a
// section to listed games without one, and then lets takeGamesOff act on the sections marked
// removed. That order matters, since each step uses what the one before filled in. The sections
// live in choices.games, and sectionIndex holds their positions there, so the two must be changed
// together.
std::string trimRight(const std::string& text)
{
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// The pointer is good until the next addSection, whose push_back may move the sections.
GameChoices* CardMaking::sectionOf(const std::string& name)
{
    const std::size_t index = sectionIndexOf(name);
    return index == CollectionGame::noSection ? nullptr : &choices.games[index];
}

// The name asked for is put in upper case but the stored keys are not, so whatever fills
// sectionIndex must give it upper-case names.
std::size_t CardMaking::sectionIndexOf(const std::string& name) const
{
    const auto there = sectionIndex.find(upperAscii(name));
    return there == sectionIndex.end() ? CollectionGame::noSection : there->second;
}

GameChoices& CardMaking::addSection(const std::string& name)
{
    // The size before the push is the position the new section gets: with three sections there
    // already, it is 3.
    sectionIndex[name] = choices.games.size();
    choices.games.push_back(GameChoices{});
    choices.games.back().name = name;
    return choices.games.back();
}

// Counts the problem as well as wording it, so call it once for each problem. Printing the text is
// left to the caller.
std::string CardMaking::choiceProblem(int line, const std::string& text)
{
    ++choiceProblems;
    return "ERROR: " + (settings.card / "CARD.INI").u8string() + " line " + std::to_string(line) + ": " + text + "\n";
}

namespace {

void readCatalogueAndFiles(const fs::path& folder, Card& card)
{
    std::string text;
    if (readWholeFile((folder / "list.txt").u8string().c_str(), text)) {
        card.catalogue = text;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            // A line holds the name in columns 0 to 7, a separator, and the title from column 9:
            // PONG, five spaces and Ping Pong give "PONG" and "Ping Pong". The length test keeps
            // substr(9) from throwing on a shorter line. The raw line is kept beside the two
            // parts.
            Entry entry{trimRight(line.substr(0, 8)), trimRight(line.size() > 9 ? line.substr(9) : ""), line};
            card.taken.insert(upperAscii(entry.name));
            card.entries.push_back(entry);
        }
    }
    std::error_code error;
    // With the error code, a folder that cannot be listed ends the loop instead of throwing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string stem = upperAscii(it->path().stem().u8string());
        // Folders and files of other extensions count too, so PONG.HEX and PONG.sht both give
        // PONG.
        card.taken.insert(stem);
        if (upperAscii(it->path().extension().u8string()) == ".HEX" && it->is_regular_file(error)) {
            std::string bytes;
            if (readWholeFile(it->path().u8string().c_str(), bytes))
                card.programs.emplace(programDigest(bytes), ProgramThere{stem, it->path(), true});
        }
    }
}

// Games taken off: their files and lines go; the section stays, with the
// program, so that the game is not added again and its name stays its own.
void takeGamesOff(CardMaking& making)
{
    Card& card = making.card;
    for (GameChoices& game : making.choices.games) {
        if (game.name.empty() || !game.removed() || game.verbatim) continue;
        const fs::path hex = making.settings.card / fs::u8path(game.name + ".HEX");
        std::string program;
        // A listed game is not read here, so program stays empty and its digest has to come from
        // card.programs below. For an unlisted one, reading the file also tells whether it is
        // there.
        if (card.onTheCard.count(game.name) || readWholeFile(hex.u8string().c_str(), program)) {
            std::error_code error;
            bool gone = true;
            for (const char* extension : {".HEX", ".sht"}) {
                const fs::path file = making.settings.card / fs::u8path(game.name + extension);
                // A file that is not there is no failure, so a game without a cover can still be
                // taken off.
                if (fs::exists(file, error) && !removeFile(file.u8string().c_str())) gone = false;
            }
            if (!gone) {
                std::printf("ERROR: %s: cannot take %s off the card\n", making.settings.card.u8string().c_str(),
                            game.name.c_str());
                making.written = false;
                continue;
            }
            std::string title = game.name;
            for (auto it = card.entries.begin(); it != card.entries.end(); ++it)
                if (upperAscii(it->name) == game.name) {
                    title = it->title;
                    card.entries.erase(it);
                    break;
                }
            std::string digest = program.empty() ? "" : programDigest(program);
            // The programs are keyed by digest, so finding one by its game's name takes a walk
            // through them.
            for (auto it = card.programs.begin(); it != card.programs.end(); ++it)
                if (it->second.name == game.name) {
                    if (digest.empty()) digest = it->first;
                    card.programs.erase(it);
                    break;
                }
            card.onTheCard.erase(game.name);
            // With no digest found, the section keeps the program text it had.
            if (!digest.empty()) game.program.text = digest;
            std::printf("Took \"%s\" off the card: %s.HEX, its cover and its line\n", title.c_str(), game.name.c_str());
            ++making.removed;
        } else if (game.program.text.empty()) {
            continue;  // a game of the collection, to be left off as it is named (later)
        }
        making.offTheCard.insert(game.program.text);
        card.taken.insert(game.name);
    }
}

}  // namespace

bool readCard(CardMaking& making)
{
    const fs::path& folder = making.settings.card;
    std::error_code error;
    // The error is not looked at, because the folder test that follows decides.
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder)) {
        std::printf("ERROR: %s: not a folder\n", folder.u8string().c_str());
        return false;
    }
    readCatalogueAndFiles(folder, making.card);

    making.hadChoices = readWholeFile((folder / "CARD.INI").u8string().c_str(), making.choicesText);
    if (making.hadChoices) making.choices = readCardChoices(making.choicesText);
    for (const IniProblem& problem : making.choices.problems)
        std::fputs(making.choiceProblem(problem.line, problem.text).c_str(), stdout);
    // Counting down lets the first of several sections with one name win: for sections 0 and 4
    // both called PONG, 4 is stored first and 0 then replaces it.
    for (std::size_t i = making.choices.games.size(); i-- > 0;)
        if (!making.choices.games[i].name.empty()) making.sectionIndex[making.choices.games[i].name] = i;
    for (const Entry& entry : making.card.entries) {
        // A line whose name is no file's on the card is left as it is.
        if (!isCardName(entry.name)) continue;
        making.card.onTheCard.insert(upperAscii(entry.name));
        // This also sees the sections added in this loop, so a name listed twice gets one section.
        if (making.sectionOf(entry.name) != nullptr) continue;
        GameChoices& game = making.addSection(upperAscii(entry.name));
        game.title.text = entry.title;
        game.cover.text = fs::exists(folder / fs::u8path(entry.name + ".sht"), error) ? keptCover : noCover;
        game.made.text = game.cover.text;
    }
    // Comes last because it needs onTheCard complete, and it erases entries, which the loop above
    // must not have happen while it walks them.
    takeGamesOff(making);
    return true;
}
