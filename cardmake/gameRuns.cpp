// The games' runs on the simulated device, each in a process of its own
// (titleRuns.h), and what is kept of them: each game's result
// (gameResult.h), not its run.
//
// First every game to be run is run once: those whose program is sound and
// new to the card, one run a program, without pictures (or every one, but
// for --covers picture), and any other whose cover may come of its run.
// Then the screens that three or more of those programs took for their
// titles are splashes (a library's, shown by every game built on it): the
// games that stopped at one are run again, pressing past them. Pressing
// past leads a game to a title of its own, or it stays, or goes into play
// with no title after it: then it keeps the shared screen as its title, as
// the programs of a level pack share theirs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <unordered_map>
#include <utility>

#include "cardMaking.h"
#include "cardNames.h"
#ifdef KIV_SIMULATED_DEVICE
#include "titleRuns.h"
#endif

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

#ifdef KIV_SIMULATED_DEVICE
namespace {

// How many different programs stop at a screen before a title of their
// own for it to be a splash (a library's, shown by every game built on it).
constexpr std::size_t splashPrograms = 3;

RunResult resultOf(const TitleRun& run, ScreenPool& pool)
{
    RunResult result;
    result.shown = run.shown;
    result.why = run.why;
    result.titleFound = run.titleFound;
    if (!run.shown) return result;
    result.screen = {run.screenCycle, pool.held(packScreen(run.screen.data()))};
    for (const TitleRun::Intro& intro : run.intros)
        result.intros.push_back({intro.cycle, pool.held(packScreen(intro.screen.data()))});
    return result;
}

// A screen as screenCode writes it: its bits, a hexadecimal digit for 4.
std::string codeOf(const PackedScreen& screen)
{
    static const char digits[] = "0123456789abcdef";
    std::string code;
    for (std::uint8_t byte : screen) {
        code += digits[byte >> 4];
        code += digits[byte & 15];
    }
    return code;
}

// Whether the standard error is a terminal, to show progress on.
bool errorsOnTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

// The paths of the programs to run first, one each, that count towards
// the splashes; then `others`, games whose covers may come of their runs
// all the same.
void plannedRuns(const CardMaking& making, std::vector<std::string>& first, std::vector<std::string>& others)
{
    std::set<std::string> seen;  // programs' digests
    for (const CollectionGame& game : making.games) {
        if (making.settings.covers == CoverSource::picture && !(game.game.named.empty() && game.game.others.empty()))
            continue;
        if (game.digest.empty() || game.onCardBefore || !seen.insert(game.digest).second) continue;
        first.push_back(game.game.hex.u8string());
    }
    const std::set<std::string> firstSet(first.begin(), first.end());
    std::set<std::string> adding;  // names
    for (const CollectionGame& game : making.games) {
        if (game.fate != CollectionGame::Fate::added) continue;
        adding.insert(game.name);
        if (game.needsRun && !firstSet.count(game.game.hex.u8string())) others.push_back(game.game.hex.u8string());
    }
    // The card maker's new choice of a screen for a game the card held.
    for (const GameChoices& choice : making.choices.games) {
        if (choice.name.empty() || choice.verbatim || adding.count(choice.name) ||
            !making.card.onTheCard.count(choice.name) || !choice.cover.given() || !coverFromRun(choice.cover.text) ||
            madeNote(choice.cover.text, choice.crop.text) == choice.made.text)
            continue;
        others.push_back((making.settings.card / fs::u8path(choice.name + ".HEX")).u8string());
    }
}

}  // namespace

void runGames(CardMaking& making)
{
    making.runs = std::make_shared<TitleRuns>(making.settings.jobs, making.settings.runLimit);
    TitleRuns& runs = *making.runs;
    // On a terminal, how far the runs are, and the time left; each count is
    // written over the last, and cleared once the runs are done.
    if (errorsOnTerminal()) {
        const auto started = std::chrono::steady_clock::now();
        runs.onProgress([started, &making](std::size_t ended, std::size_t wanted) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            const int left = static_cast<int>(seconds / static_cast<double>(ended) * static_cast<double>(wanted - ended) + 0.5);
            making.progressWidth = std::fprintf(stderr, "\r%zu of %zu games run, about %d:%02d left  ", ended, wanted,
                                                left / 60, left % 60);
            std::fflush(stderr);
        });
    }
    std::vector<std::string> others;
    plannedRuns(making, making.firstRuns, others);
    for (const std::string& path : making.firstRuns) runs.want(path);
    for (const std::string& path : others) runs.want(path);
    for (const std::string& path : making.firstRuns) making.results[path].run = resultOf(runs.take(path), making.screens);
    for (const std::string& path : others)
        if (!making.results.count(path)) making.results[path].run = resultOf(runs.take(path), making.screens);
}

void pressPastSharedScreens(CardMaking& making)
{
    TitleRuns& runs = *making.runs;
    // The title screens of the first runs, each of a program of its own,
    // and how many took each: a screen shown by several is held once.
    std::unordered_map<const PackedScreen*, std::size_t> programs;
    for (const std::string& path : making.firstRuns) {
        const RunResult& run = making.results[path].run;
        if (run.shown && run.titleFound) ++programs[run.screen.screen.get()];
    }
    std::vector<const PackedScreen*> splashes;
    for (const auto& [screen, count] : programs)
        if (count >= splashPrograms) splashes.push_back(screen);
    // In the order of the screens' pixels.
    std::sort(splashes.begin(), splashes.end(), [](const PackedScreen* a, const PackedScreen* b) { return *a < *b; });
    if (!splashes.empty()) {
        const std::set<const PackedScreen*> isSplash(splashes.begin(), splashes.end());
        auto onSplash = [&](const RunResult& run) { return run.shown && isSplash.count(run.screen.screen.get()) != 0; };
        std::vector<std::string> codes;
        for (const PackedScreen* splash : splashes) codes.push_back(codeOf(*splash));
        const SkipSet skip = runs.skipSet(std::move(codes));
        for (auto& [path, result] : making.results)
            if (onSplash(result.run)) {
                result.pressed = true;
                runs.want(path, skip);
            }
        for (auto& [path, result] : making.results) {
            if (!result.pressed) continue;
            result.afterPress = resultOf(runs.take(path, skip), making.screens);
            result.ownTitle = result.afterPress.shown && result.afterPress.titleFound && !onSplash(result.afterPress);
        }
    }
    for (auto& [path, result] : making.results) result.makeStrip();
    runs.onProgress(nullptr);
    if (making.progressWidth > 0) std::fprintf(stderr, "\r%*s\r", making.progressWidth, "");
}
#else
void runGames(CardMaking&) {}
void pressPastSharedScreens(CardMaking&) {}
#endif
