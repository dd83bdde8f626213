// The games' first runs on the simulated device, each in a process of its
// own (titleRuns.h), and what is kept of them: each game's result
// (gameResult.h), not its run. Every game to be run is run once: those
// whose program is sound and new to the card, one run a program, without
// pictures (or every one, but for --covers picture), and any other whose
// cover may come of its run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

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
    std::set<std::string> adding, planned;  // names; paths of the others
    auto plan = [&](const std::string& path) {
        if (!path.empty() && !firstSet.count(path) && planned.insert(path).second) others.push_back(path);
    };
    for (const CollectionGame& game : making.games) {
        if (game.fate != CollectionGame::Fate::added) continue;
        adding.insert(game.name);
        if (!game.needsRun) continue;
        plan(game.game.hex.u8string());
        const GameChoices* choice = game.chosen ? &making.choices.games[game.section] : nullptr;
        if (choice != nullptr && choice->cover.given()) plan(otherProgramOf(making, choice->cover.text));
        // A cover of its own that is no title may give way to the title of
        // another program of its game.
        if (making.settings.covers == CoverSource::best)
            for (const std::size_t other : making.families[static_cast<std::size_t>(&game - making.games.data())])
                plan(making.games[other].game.hex.u8string());
    }
    // The card maker's new choice of a screen for a game the card held.
    for (const GameChoices& choice : making.choices.games) {
        if (choice.name.empty() || choice.verbatim || adding.count(choice.name) ||
            !making.card.onTheCard.count(choice.name) || !choice.cover.given() || !coverFromRun(choice.cover.text) ||
            madeNote(choice.cover.text, choice.crop.text) == choice.made.text)
            continue;
        plan((making.settings.card / fs::u8path(choice.name + ".HEX")).u8string());
        plan(otherProgramOf(making, choice.cover.text));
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
    for (const std::string& path : making.firstRuns) making.results[path].run = runResultOf(runs.take(path), making.screens);
    for (const std::string& path : others)
        if (!making.results.count(path)) making.results[path].run = runResultOf(runs.take(path), making.screens);
}

#else
void runGames(CardMaking&) {}
#endif
