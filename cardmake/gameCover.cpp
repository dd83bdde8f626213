// Each game's cover, decided: the card maker's choice in CARD.INI where it
// can be made; else of the game's candidates (its picture, made a cover,
// and the screen its runs gave) the one a person would pick
// (coverDecision.h). Made of what is there: no game is run here.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cardMaking.h"
#include "cardNames.h"
#include "coverArguments.h"
#include "coverChoice.h"
#include "coverDoubt.h"
#include "gamePictures.h"
#ifdef KIV_SIMULATED_DEVICE
#include "simulatedDevice.h"
#endif

namespace fs = std::filesystem;

namespace {

#ifdef KIV_SIMULATED_DEVICE
// What a game's runs gave; a game whose run was never made has a result
// that says so.
const GameResult& resultOf(const CardMaking& making, const std::string& hexPath)
{
    static const GameResult notMade = [] {
        GameResult none;
        none.run.why = "its game's run is still to be made";
        return none;
    }();
    const auto there = making.results.find(hexPath);
    return there == making.results.end() ? notMade : there->second;
}

// The screen of a run made a cover; `from` says which.
void screenCover(const CardMaking& making, const ShownScreen& shown, bool titleFound, MadeCover& made, std::string& from)
{
    Decoded picture;
    screenPicture(*shown.screen, picture);
    coverBytes(picture, making.settings.cover, made);
    char when[96];
    std::snprintf(when, sizeof when, "its %s at %.2f s on the simulated device", titleFound ? "title screen" : "screen",
                  deviceSeconds(shown.cycle));
    from = when;
}
#endif

// Where a game's cover was taken from, as cover= says it.
std::string coverValue(const CoverDecision& decision, const std::string& picture, const std::vector<std::string>& sources)
{
    switch (decision.take) {
    case CoverDecision::Take::picture: return coverPathFrom(fs::u8path(picture), sources);
    case CoverDecision::Take::screen: return titleScreenCover;
    case CoverDecision::Take::none: break;
    }
    return noCover;
}

#ifndef KIV_SIMULATED_DEVICE
const char* const notRunHere = "this build of cardmake cannot run games";
#endif

#ifdef KIV_SIMULATED_DEVICE
// The title screen of another program of the game's family, made a cover,
// where it shows the game's name (gameFamilies.h); each program's judged
// once, however many ask. Null where none does.
const CollectionGame* familyTitle(CardMaking& making, const CollectionGame& game, const MadeCover*& cover)
{
    for (const std::size_t other : making.families[static_cast<std::size_t>(&game - making.games.data())]) {
        auto judged = making.familyTitles.find(other);
        if (judged == making.familyTitles.end()) {
            std::unique_ptr<MadeCover> title;
            const RunResult& run = resultOf(making, making.games[other].game.hex.u8string()).decided();
            if (run.shown && run.titleFound) {
                title = std::make_unique<MadeCover>();
                std::string from;
                screenCover(making, run.screen, true, *title, from);
                std::uint8_t lit[pictureSide * pictureSide];
                unpackCover(title->lit, lit);
                if (!readCover(lit).showsName()) title.reset();
            }
            judged = making.familyTitles.emplace(other, std::move(title)).first;
        }
        if (judged->second == nullptr) continue;
        cover = judged->second.get();
        return &making.games[other];
    }
    return nullptr;
}
#endif

}  // namespace

bool chosenCover(const CardMaking& making, const GameChoices& choice, const std::string& hexPath, GameCover& made,
                 std::string& problem, int& problemLine)
{
    const std::string& cover = choice.cover.text;
    problemLine = choice.cover.line;
    made.has = false;
#ifdef KIV_SIMULATED_DEVICE
    const GameResult& result = resultOf(making, hexPath);
    auto fromScreen = [&](const ShownScreen& shown, bool titleFound) {
        std::string from;
        screenCover(making, shown, titleFound, made.cover, from);
        made.has = true;
        made.said = "cover from " + from;
        return true;
    };
#else
    (void)hexPath;
#endif
    if (cover == noCover) {
        made.said = "no cover";
        return true;
    }
    if (cover == keptCover) {
        problem = "cover=kept is the cover a card made before CARD.INI holds; give a picture's path, title screen or none";
        return false;
    }
    if (cover == titleScreenCover) {
#ifdef KIV_SIMULATED_DEVICE
        const RunResult& run = result.decided();
        if (!run.shown) {
            problem = "cover=title screen: " + run.why;
            return false;
        }
        return fromScreen(run.screen, run.titleFound);
#else
        problem = std::string("cover=title screen: ") + notRunHere;
        return false;
#endif
    }
    if (const std::string program = otherProgramOf(making, cover); !program.empty()) {
#ifdef KIV_SIMULATED_DEVICE
        // Another program of the same game's title screen.
        const RunResult& run = resultOf(making, program).decided();
        if (!run.shown || !run.titleFound) {
            problem = "cover=" + cover + ": " + (run.shown ? "its run found no title screen" : run.why);
            return false;
        }
        fromScreen(run.screen, true);
        made.said = "cover from the title screen of " + otherProgramNamed(cover);
        return true;
#else
        problem = "cover=" + cover + ": " + notRunHere;
        return false;
#endif
    }
    if (screenAtChosen(cover)) {
#ifdef KIV_SIMULATED_DEVICE
        // Another screen the game's runs showed (an intro, the screen before
        // a press, what the press led to), by when it was first shown, to the
        // hundredth of a second: any screen of its strip.
        char* end = nullptr;
        const char* const number = cover.c_str() + std::char_traits<char>::length(screenAtCover);
        const double seconds = std::strtod(number, &end);
        if (end == number || std::string(end) != " s") {
            problem = "cover=" + cover + ": give screen at SECONDS s, as the page or hexrun says it (screen at 0.23 s)";
            return false;
        }
        std::vector<const ShownScreen*> shown;
        for (const RunResult* run : {&result.run, &result.afterPress}) {
            if (!run->shown) continue;
            shown.push_back(&run->screen);
            for (const ShownScreen& intro : run->intros) shown.push_back(&intro);
        }
        const ShownScreen* nearest = nullptr;
        for (const ShownScreen* one : shown)
            if (std::fabs(deviceSeconds(one->cycle) - seconds) <= 0.0051 &&
                (nearest == nullptr ||
                 std::fabs(deviceSeconds(one->cycle) - seconds) < std::fabs(deviceSeconds(nearest->cycle) - seconds)))
                nearest = one;
        if (nearest == nullptr) {
            problem = "cover=" + cover + ": its game's run showed no title or intro first shown then";
            return false;
        }
        return fromScreen(*nearest, false);
#else
        problem = "cover=" + cover + ": " + notRunHere;
        return false;
#endif
    }
    const fs::path path = coverPicturePath(cover, making.settings.sources, making.settings.card);
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        problem = "cover=" + cover + ": no such picture";
        return false;
    }
    Decoded picture;
    if (!decodePicture(path, picture)) {
        problem = "cover=" + cover + ": not a picture the decoder reads";
        return false;
    }
    CoverOptions options = making.settings.cover;
    if (!choice.crop.text.empty()) {
        std::string why;
        readPictureOption("--crop", true, choice.crop.text, options.picture, why);
        if (std::string outside = cropProblem(options.picture, picture.width, picture.height); !outside.empty()) {
            problem = "crop=" + choice.crop.text + ": " + outside;
            problemLine = choice.crop.line;
            return false;
        }
    }
    coverBytes(picture, options, made.cover);
    made.has = true;
    made.said = "cover from " + cover + (choice.crop.text.empty() ? "" : ", crop " + choice.crop.text);
    return true;
}

GameCover decideGameCover(CardMaking& making, CollectionGame& game)
{
    GameCover made;
    GameChoices* choice = game.section == CollectionGame::noSection ? nullptr : &making.choices.games[game.section];
    std::string problem;
    int problemLine = 0;
    if (game.chosen && choice->cover.given() &&
        chosenCover(making, *choice, game.game.hex.u8string(), made, problem, problemLine)) {
        made.said += " (CARD.INI)";
        // cardmake's own choice brought back in CARD.INI keeps its doubt.
        if (choice->made.text != madeNote(choice->cover.text, choice->crop.text)) choice->doubt.text.clear();
        choice->made.text = madeNote(choice->cover.text, choice->crop.text);
    } else {
        if (!problem.empty()) made.before += making.choiceProblem(problemLine, "[" + game.name + "] " + problem);
        made.before += game.pictureSaid;
        // The game's candidates, each made a cover: the picture picked of
        // its folder, the screen its run found; then the one a person would
        // pick.
        CoverCandidates candidates;
        std::uint8_t pictureLit[pictureSide * pictureSide];
#ifdef KIV_SIMULATED_DEVICE
        std::uint8_t screenLit[pictureSide * pictureSide];
#endif
        MadeCover fromScreen;
        bool sharedScreen = false;
        if (!game.picture.empty()) {
            candidates.picture = game.picture;
            candidates.pictureIsCover = game.pictureIsCover;
            candidates.pictureIsScreen = game.pictureIsScreen;
            unpackCover(game.pictureCover->lit, pictureLit);
            candidates.pictureLit = pictureLit;
        }
#ifdef KIV_SIMULATED_DEVICE
        if (game.picture.empty() || (making.settings.covers == CoverSource::best && !candidates.pictureIsCover)) {
            const GameResult& result = resultOf(making, game.game.hex.u8string());
            const RunResult& run = result.decided();
            candidates.ran = true;
            candidates.shown = run.shown;
            candidates.titleFound = run.titleFound;
            candidates.why = run.why;
            // Stopped at a screen other programs stop at, and no press led past it.
            sharedScreen = run.shown && result.pressed && !result.ownTitle;
            if (run.shown) {
                screenCover(making, run.screen, run.titleFound, fromScreen, candidates.screenFrom);
                unpackCover(fromScreen.lit, screenLit);
                candidates.screenLit = screenLit;
            }
        }
#endif
        const CoverDecision decision = decideCover(making.settings.covers, candidates);
        made.said = decision.said;
        made.has = decision.take != CoverDecision::Take::none;
        if (made.has) made.cover = decision.take == CoverDecision::Take::picture ? *game.pictureCover : fromScreen;
        std::string value = coverValue(decision, candidates.picture, making.settings.sources);
        DoubtFacts doubtFacts;
        doubtFacts.covers = making.settings.covers;
        doubtFacts.candidates = &candidates;
        doubtFacts.take = decision.take;
        doubtFacts.shared = sharedScreen;
#ifdef KIV_SIMULATED_DEVICE
        // Programs of one game: where this one's cover is no title, another's
        // title screen that shows the name.
        const MadeCover* title = nullptr;
        const CollectionGame* other = making.settings.covers == CoverSource::best && decision.won > CoverClass::titleScreen
                                          ? familyTitle(making, game, title)
                                          : nullptr;
        if (other != nullptr) {
            made.cover = *title;
            made.has = true;
            value = titleScreenOfCover + coverPathFrom(other->game.hex, making.settings.sources);
            made.said = "cover from the title screen of " + other->game.hex.u8string() +
                        " (class 2, the title screen of another program of the game; over " + made.said.substr(11) + ")";
        }
#endif
        if (choice == nullptr) {
            choice = &making.addSection(game.name);
            game.section = making.choices.games.size() - 1;
        }
        if (!game.chosen || !choice->cover.given()) choice->cover.text = value;
        choice->made.text = value;
#ifdef KIV_SIMULATED_DEVICE
        // Another program's title that shows the name is as sure as its own.
        if (other != nullptr) doubtFacts.take = CoverDecision::Take::none;
#endif
        choice->doubt.text = coverDoubt(doubtFacts).why;
    }
    if (!game.chosen || !choice->title.given()) choice->title.text = game.title;
    game.pictureCover.reset();
    return made;
}
