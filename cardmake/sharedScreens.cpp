// The screens games share, and the games pressed past them. The screens
// that three or more programs took for their titles on their first runs
// are splashes (a library's, shown by every game built on it), found with a
// table of the screens held (one screen shown by several games is held
// once): the games that stopped at one are run again, pressing past every
// splash. Pressing past leads a game to a title of its own, or it stays, or
// goes into play with no title after it: then it keeps the shared screen as
// its title, as the programs of a level pack share theirs.

#include <algorithm>
#include <cstdio>
#include <set>
#include <unordered_map>
#include <utility>

#include "cardMaking.h"
#ifdef KIV_SIMULATED_DEVICE
#include "titleRuns.h"

namespace {

// How many different programs stop at a screen before a title of their
// own for it to be a splash (a library's, shown by every game built on it).
constexpr std::size_t splashPrograms = 3;

}  // namespace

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
        for (const PackedScreen* splash : splashes) codes.push_back(screenCode(*splash));
        const SkipSet skip = runs.skipSet(std::move(codes));
        for (auto& [path, result] : making.results)
            if (onSplash(result.run)) {
                result.pressed = true;
                runs.want(path, skip);
            }
        for (auto& [path, result] : making.results) {
            if (!result.pressed) continue;
            result.afterPress = runResultOf(runs.take(path, skip), making.screens);
            result.ownTitle = result.afterPress.shown && result.afterPress.titleFound && !onSplash(result.afterPress);
        }
    }
    for (auto& [path, result] : making.results) result.makeStrip();
    runs.onProgress(nullptr);
    if (making.progressWidth > 0) std::fprintf(stderr, "\r%*s\r", making.progressWidth, "");
}
#else
void pressPastSharedScreens(CardMaking&) {}
#endif
