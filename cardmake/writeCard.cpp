// The card written: each game added (its program, its cover, its line),
// the card maker's edits of the games it held, list.txt in title order,
// CARD.INI, and the line that sums it up. Every file is written whole or
// not at all.

#include <algorithm>
#include <cstdio>

#include "cardMaking.h"
#include "coverDoubt.h"
#include "cardNames.h"
#include "entryNames.h"
#include "outputFile.h"
#include "platform.h"
#include "wholeFile.h"

namespace fs = std::filesystem;

// True only when beginOutput and finishOutput both succeed. What fwrite managed is judged by
// finishOutput, so a caller has to act on the result, as those below do by clearing
// making.written.
bool writeFile(const fs::path& path, const void* bytes, std::size_t size)
{
    OutputFile file;
    const std::string name = path.u8string();
    if (!beginOutput(file, name.c_str())) return false;
    std::fwrite(bytes, 1, size, file.stream);
    return finishOutput(file);
}

// Acts on the fate settled earlier for the game: three of the fates only raise their counter and
// give false. True means that the .HEX file was written in this call.
bool addProgram(CardMaking& making, CollectionGame& game)
{
    std::fputs(game.said.c_str(), stdout);
    // Swapping with an empty string gives up the text's buffer as well, and a second call would
    // not print the message again.
    std::string().swap(game.said);
    switch (game.fate) {
    case CollectionGame::Fate::refused: ++making.refused; return false;
    case CollectionGame::Fate::kept: ++making.kept; return false;
    case CollectionGame::Fate::leftOff: ++making.leftOff; return false;
    case CollectionGame::Fate::added: break;
    }
    const std::string hexName = game.game.hex.u8string();
    std::string program;
    // The program is read again here and its digest compared with the one taken before, so a file
    // that has changed since then is refused. The tests run left to right: nothing is written on
    // the card unless the first two pass.
    if (!readWholeFile(hexName.c_str(), program) || programDigest(program) != game.digest ||
        !writeFile(making.settings.card / fs::u8path(game.name + ".HEX"), program.data(), program.size())) {
        std::printf("ERROR: %s: cannot write %s.HEX on the card\n", hexName.c_str(), game.name.c_str());
        ++making.refused;
        making.written = false;
        return false;
    }
    // Marks the name so that applyCardEdits passes over its section, which would otherwise be
    // compared with the card once more.
    making.addedNow.insert(game.name);
    return true;
}

// A cover that can't be written does not stop the game from being listed: the message changes and
// making.written goes false, which makes reportCard return 1.
void addCover(CardMaking& making, CollectionGame& game, const GameCover& cover)
{
    std::fputs(cover.before.c_str(), stdout);
    std::string said = cover.said;
    if (cover.has && !writeFile(making.settings.card / fs::u8path(game.name + ".sht"), cover.cover.bytes.data(), pictureBytes)) {
        said = "its cover could not be written: listed without one";
        making.written = false;
    }
    char line[64];
    catalogueLine(game.name.c_str(), game.title.c_str(), line, sizeof line);
    // The entry goes at the end, out of order; writeCatalogueAndChoices sorts the entries later.
    // It keeps the finished line beside the title, since list.txt is put together from the lines.
    making.card.entries.push_back({game.name, game.title, line});
    making.card.onTheCard.insert(game.name);
    std::printf("Added \"%s\" as %s.HEX, %s\n", game.title.c_str(), game.name.c_str(), said.c_str());
    ++making.added;
}

// Compares what each section asks for with what the card holds and does only the difference. A
// section that asks for nothing new prints nothing and is not counted as changed.
void applyCardEdits(CardMaking& making)
{
    Card& card = making.card;
    for (GameChoices& choice : making.choices.games) {
        if (choice.name.empty() || choice.verbatim || making.addedNow.count(choice.name)) continue;
        // A section for a game that is not on the card is an error unless it gives a program; one
        // that does is passed over without a word.
        if (!card.onTheCard.count(choice.name)) {
            if (choice.removed() && !choice.program.given()) {
                std::fputs(making.choiceProblem(choice.line, "[" + choice.name + "] remove=yes: no game of that name on the card").c_str(),
                           stdout);
                choice.verbatim = true;
            } else if (!choice.program.given()) {
                std::fputs(making.choiceProblem(choice.line, "[" + choice.name + "] is no game on the card").c_str(), stdout);
                choice.verbatim = true;
            }
            continue;
        }
        // Entry names are put in capitals for the comparison, so choice.name must be in capitals
        // already. The iterator is used with no test for the end: each name in onTheCard must have
        // its entry.
        auto entry = std::find_if(card.entries.begin(), card.entries.end(),
                                  [&](const Entry& e) { return upperAscii(e.name) == choice.name; });
        std::vector<std::string> what;
        // The wanted title goes through catalogueTitle before it is compared, so a difference
        // which that function removes does not count as an edit. The catalogue line must be made
        // again with the title.
        if (choice.title.given() && catalogueTitle(choice.title.text) != entry->title) {
            entry->title = catalogueTitle(choice.title.text);
            char line[64];
            catalogueLine(entry->name.c_str(), entry->title.c_str(), line, sizeof line);
            entry->line = line;
            what.push_back("its title");
        }
        // Values the section leaves out are filled in: the title from the entry, the cover from
        // the note of the last one made, or keptCover where there is none. This comes before
        // madeNote, which reads the cover text.
        if (!choice.title.given()) choice.title.text = entry->title;
        if (!choice.cover.given()) choice.cover.text = choice.made.text.empty() ? keptCover : choice.made.text;
        const std::string note = madeNote(choice.cover.text, choice.crop.text);
        if (note != choice.made.text) {
            GameCover made;
            std::string problem;
            int problemLine = 0;
            const fs::path sht = making.settings.card / fs::u8path(entry->name + ".sht");
            const fs::path hex = making.settings.card / fs::u8path(entry->name + ".HEX");
            std::error_code error;
            // The steps run as a chain: choose the cover, then write it, or remove the old .sht
            // when the choice has none. If one fails, choice.made keeps its old text, so the note
            // still differs from it.
            if (!chosenCover(making, choice, hex.u8string(), made, problem, problemLine)) {
                std::fputs(making.choiceProblem(problemLine, "[" + choice.name + "] " + problem).c_str(), stdout);
            } else if (made.has ? !writeFile(sht, made.cover.bytes.data(), pictureBytes)
                                : fs::exists(sht, error) && !removeFile(sht.u8string().c_str())) {
                std::printf("ERROR: %s: cannot write its cover\n", sht.u8string().c_str());
                making.written = false;
            } else {
                choice.made.text = note;
                choice.doubt.text.clear();
                what.push_back(made.said);
            }
        }
        if (what.empty()) continue;
        std::string whatText;
        for (const std::string& part : what) whatText += (whatText.empty() ? "" : ", ") + part;
        std::printf("Changed \"%s\" (%s.HEX): %s (CARD.INI)\n", entry->title.c_str(), entry->name.c_str(),
                    whatText.c_str());
        ++making.changed;
    }
}

void writeCatalogueAndChoices(CardMaking& making)
{
    Card& card = making.card;
    const fs::path& folder = making.settings.card;
    // Sorting comes first because both list.txt and the sections of CARD.INI follow the order of
    // the entries.
    std::stable_sort(card.entries.begin(), card.entries.end(), [](const Entry& a, const Entry& b) {
        return catalogueBefore(a.title, a.name, b.title, b.name);
    });
    std::string catalogue;
    for (const Entry& entry : card.entries) catalogue += entry.line + "\r\n";
    if (catalogue != card.catalogue && !writeFile(folder / "list.txt", catalogue.data(), catalogue.size())) {
        std::printf("ERROR: %s: cannot write list.txt\n", folder.u8string().c_str());
        making.written = false;
    }

    // CARD.INI: the games in the catalogue's order, then those taken off,
    // then what was of no game, as it was written.
    std::vector<GameChoices> sections;
    for (const Entry& entry : card.entries)
        if (GameChoices* game = making.sectionOf(entry.name); game != nullptr) sections.push_back(*game);
    // Takes the sections the loop above cannot reach: those without a name and those whose game is
    // not on the card.
    for (const GameChoices& game : making.choices.games)
        if (game.name.empty() || !card.onTheCard.count(game.name)) sections.push_back(game);
    const std::string newChoices = cardChoicesText(sections);
    // reportCard prints these lines, so this method has to run before it.
    making.doubtful = doubtfulLines(sections);
    // Unchanged text is not written again, except where there was no CARD.INI yet: then the file
    // is made whatever the text.
    if ((newChoices != making.choicesText || !making.hadChoices) &&
        !writeFile(folder / "CARD.INI", newChoices.data(), newChoices.size())) {
        std::printf("ERROR: %s: cannot write CARD.INI\n", folder.u8string().c_str());
        making.written = false;
    }
}

// Gives the exit status. Counts that are zero are left out of the middle of the line: 2 added, 5
// kept and 1 changed reads "2 added, 5 already there, 1 changed, 0 refused".
int reportCard(const CardMaking& making)
{
    std::string more;
    if (making.changed > 0) more += ", " + std::to_string(making.changed) + " changed";
    if (making.removed > 0) more += ", " + std::to_string(making.removed) + " taken off";
    if (making.leftOff > 0) more += ", " + std::to_string(making.leftOff) + " left off";
    if (making.choiceProblems > 0) more += ", " + std::to_string(making.choiceProblems) + " errors in CARD.INI";
    std::printf("Card %s: %d added, %d already there%s, %d refused; list.txt lists %d games\n",
                making.settings.card.u8string().c_str(), making.added, making.kept, more.c_str(), making.refused,
                static_cast<int>(making.card.entries.size()));
    std::fputs(making.doubtful.c_str(), stdout);
    return making.refused == 0 && making.choiceProblems == 0 && making.written ? 0 : 1;
}
