// The collection's games, each checked and given its fate: refused (its
// program unreadable or not Intel HEX), kept (its program is on the card
// already), left off (CARD.INI takes it off the card), or to be added,
// with its title, its 8.3 name, its CARD.INI section, and its picture
// picked and made a cover. What each says is kept with it, to be printed
// in its turn, as the card is written.

#include <cstdio>
#include <string>

#include "cardMaking.h"
#include "cardNames.h"
#include "coverChoice.h"
#include "fileOperands.h"
#include "gameFamilies.h"
#include "gamePictures.h"
#include "intelHex.h"
#include "wholeFile.h"

namespace fs = std::filesystem;

namespace {

// The application flash of the chip, past its boot loader.
constexpr long programFlash = 28672;

// The card's program of those bytes, if any: by its digest, its bytes
// compared.
const ProgramThere* programOnTheCard(const Card& card, const std::string& digest, const std::string& program)
{
    const auto range = card.programs.equal_range(digest);
    for (auto it = range.first; it != range.second; ++it) {
        std::string there;
        if (readWholeFile(it->second.path.u8string().c_str(), there) && there == program) return &it->second;
    }
    return nullptr;
}

void admitGame(CardMaking& making, CollectionGame& entry)
{
    Card& card = making.card;
    const std::string hexName = entry.game.hex.u8string();
    auto say = [&](const std::string& line) { entry.said += line + "\n"; };
    auto leaveOff = [&]() {
        say("Left off \"" + entry.title + "\": CARD.INI takes it off the card");
        entry.fate = CollectionGame::Fate::leftOff;
    };
    std::string program;
    if (!readWholeFile(hexName.c_str(), program)) {
        say("ERROR: " + hexName + ": cannot be read");
        return;
    }
    const HexCheck check = checkIntelHex(program);
    if (!check.valid) {
        say("ERROR: " + hexName + ": not Intel HEX: line " + std::to_string(check.line) + ": " + check.problem);
        return;
    }
    entry.title = catalogueTitle(entry.game.title);
    entry.digest = programDigest(program);
    if (const ProgramThere* there = programOnTheCard(card, entry.digest, program)) {
        say("Kept \"" + entry.title + "\": its program is already on the card as " + there->name + ".HEX");
        entry.fate = CollectionGame::Fate::kept;
        entry.onCardBefore = there->onCard;
        return;
    }
    if (making.offTheCard.count(entry.digest)) return leaveOff();
    if (check.programBytes > programFlash)
        say("WARNING: " + hexName + ": \"" + entry.title + "\" is " + std::to_string(check.programBytes) +
            " bytes of program, more than the chip's " + std::to_string(programFlash));

    entry.name = shortNameFor(entry.title, card.taken);
    card.taken.insert(entry.name);
    // Taken off by the card maker before it was ever on this card (the
    // collection and CARD.INI made into a card anew).
    if (GameChoices* off = making.sectionOf(entry.name); off != nullptr && off->removed() && !off->verbatim) {
        off->program.text = entry.digest;
        return leaveOff();
    }
    entry.fate = CollectionGame::Fate::added;
    card.programs.emplace(entry.digest, ProgramThere{entry.name, entry.game.hex, false});

    // A section for the game already (CARD.INI brought to a card made
    // again): its choices are the card maker's.
    entry.section = making.sectionIndexOf(entry.name);
    const GameChoices* choice = entry.section == CollectionGame::noSection ? nullptr : &making.choices.games[entry.section];
    entry.chosen = choice != nullptr && !choice->verbatim;
    if (entry.chosen && choice->title.given()) entry.title = catalogueTitle(choice->title.text);

    // Its candidates: the picture picked of its folder, made a cover; the
    // screen its run finds, where it is to be run.
    const Settings& settings = making.settings;
    fs::path picked;
    if (settings.covers != CoverSource::game) {
        Decoded picture;
        pickPicture(entry.game, settings.cover.picture.background, settings.covers == CoverSource::best, picture,
                    picked, entry.pictureIsScreen, entry.pictureSaid);
        if (!picked.empty()) {
            entry.picture = picked.u8string();
            entry.pictureIsCover = isCoverPicture(picked);
            entry.pictureIsScreen = entry.pictureIsScreen || screenShaped(picture.width, picture.height);
            entry.pictureCover = std::make_unique<MadeCover>();
            coverBytes(picture, settings.cover, *entry.pictureCover);
        }
    }
    entry.needsRun = picked.empty() || (settings.covers == CoverSource::best && !entry.pictureIsCover) ||
                     (entry.chosen && coverFromRun(choice->cover.text));
}

}  // namespace

bool coverFromRun(const std::string& cover)
{
    return cover == titleScreenCover || screenAtChosen(cover) || !otherProgramNamed(cover).empty();
}

bool screenAtChosen(const std::string& cover)
{
    return lowerAscii(cover.substr(0, std::char_traits<char>::length(screenAtCover))) == screenAtCover;
}

std::string otherProgramNamed(const std::string& cover)
{
    const std::size_t prefix = std::char_traits<char>::length(titleScreenOfCover);
    if (cover.size() <= prefix || lowerAscii(cover.substr(0, prefix)) != titleScreenOfCover) return "";
    return cover.substr(prefix);
}

std::string otherProgramOf(const CardMaking& making, const std::string& cover)
{
    const std::string named = otherProgramNamed(cover);
    if (named.empty()) return "";
    return coverPicturePath(named, making.settings.sources, making.settings.card).u8string();
}

void findCollectionGames(CardMaking& making)
{
    // On Windows the command prompt hands "games\*.hex" over as typed.
    std::vector<std::string> sources, missing;
    const bool allMatched = expandFileOperands(making.settings.sources, sources);
    for (Game& game : findGames(sources, making.settings.card, missing)) {
        making.games.emplace_back();
        making.games.back().game = std::move(game);
    }
    for (const std::string& source : missing) std::printf("ERROR: %s: no such folder or file\n", source.c_str());
    making.refused = static_cast<int>(missing.size()) + (allMatched ? 0 : 1);
    for (CollectionGame& game : making.games) admitGame(making, game);
    std::vector<std::string> titles;
    for (const CollectionGame& game : making.games) titles.push_back(game.game.title);
    making.families = gameFamilies(titles);
}
