#include "gameRun.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "intelHex.h"
#include "titleScreen.h"

namespace {

std::uint64_t cyclesOf(double seconds) { return static_cast<std::uint64_t>(std::llround(seconds * SimulatedDevice::clockHz)); }

// How often the time is checked for a still screen while no screen comes.
constexpr std::uint64_t step = SimulatedDevice::clockHz / 100;

// A screen to skip: how long A or B is held on it, and how many are pressed
// past in a run at most.
constexpr std::uint64_t splashHold = SimulatedDevice::clockHz / 10;
constexpr int mostSkips = 4;
// A game that shows no other screen this long after a press on a screen
// (the 0.1 s of the press, and a few frames after its release) stayed on it.
constexpr std::uint64_t stayCycles = SimulatedDevice::clockHz * 3 / 10;

struct ButtonChange {
    std::uint64_t cycle;
    Button button;
    bool pressed;
};

}  // namespace

RunOutcome runGame(const std::vector<unsigned char>& program, const RunPlan& plan)
{
    RunOutcome outcome;
    SimulatedDevice device(program);
    device.placeOf = plan.placeOf;
    if (plan.prepare) plan.prepare(device);
    const std::uint64_t stillCycles = cyclesOf(plan.stillFor);
    TitleFinder finder(stillCycles);
    const bool findTitle = plan.seconds <= 0;
    const std::uint64_t patienceCycles = cyclesOf(plan.patience);

    // The title the finder took, watched for the patience: whether the game
    // cut from it to another picture since it was taken, and when.
    bool watching = false, gaveWay = false;
    std::uint64_t candidateSince = 0, gaveWayAt = 0;
    Screen lastSent{};
    TitleFinder::Bits lastBits{};  // lastSent as bits, while a title is watched
    bool lastBitsKept = false;

    // The intros passed, as the finder took them.
    struct Passed {
        Screen screen;
        TitleKind kind;
        std::uint64_t since, until;
    };
    std::vector<Passed> passed;
    // A title that held, pressed on as it may be an intro (plan.mayBeIntro),
    // while what follows it is watched: when it was pressed on, whether the
    // game has sent another screen since, by when what follows must show.
    bool triedIntro = false, tryingIntro = false, leftTried = false;
    Passed tried{};
    std::uint64_t pressedOnTried = 0, introBy = 0;

    // The search ends with the title; the run may go on for the moments.
    bool searching = findTitle;
    device.onFrame = [&](const Frame& frame) {
        ++outcome.frameCount;
        if (plan.keepFrames) outcome.frames.push_back(frame);
        if (plan.onFrame) plan.onFrame(frame);
        if (!searching) return;
        if (tryingIntro && !leftTried && frame.cycle > pressedOnTried && !TitleFinder::nearlySame(frame.screen, tried.screen))
            leftTried = true;
        // Sent to the finder first: a screen that shows the one before held
        // long enough is also the cut away from it.
        finder.sent(frame.screen, frame.cycle);
        if (finder.found() && !gaveWay) {
            // The screen before as bits is carried on from frame to frame.
            if (!lastBitsKept) lastBits = TitleFinder::bitsOf(lastSent);
            const bool same = frame.screen == lastSent;
            const TitleFinder::Bits bits = same ? lastBits : TitleFinder::bitsOf(frame.screen);
            if (!same && TitleFinder::cut(lastBits, bits)) {
                gaveWay = true;
                gaveWayAt = frame.cycle;
            }
            lastBits = bits;
            lastBitsKept = true;
        } else {
            lastBitsKept = false;
        }
        lastSent = frame.screen;
    };

    if (plan.onSpeaker) device.onSpeaker = plan.onSpeaker;

    // The moments whose screens are taken, earliest first.
    std::vector<std::pair<std::uint64_t, std::size_t>> moments;
    for (std::size_t i = 0; i < plan.moments.size(); ++i) moments.push_back({cyclesOf(plan.moments[i]), i});
    std::sort(moments.begin(), moments.end());
    outcome.moments.resize(moments.size());
    std::size_t nextMoment = 0;
    auto takeMoments = [&] {
        for (; nextMoment < moments.size() && moments[nextMoment].first <= device.cycle(); ++nextMoment)
            outcome.moments[moments[nextMoment].second] = device.screen();
    };

    std::vector<ButtonChange> changes;
    auto press = [&changes](Button button, std::uint64_t at, std::uint64_t hold) {
        changes.push_back({at, button, true});
        changes.push_back({at + hold, button, false});
    };
    for (const ButtonPress& given : plan.presses)
        press(given.button, cyclesOf(given.at), cyclesOf(given.at + given.hold) - cyclesOf(given.at));
    std::stable_sort(changes.begin(), changes.end(), [](const ButtonChange& a, const ButtonChange& b) { return a.cycle < b.cycle; });

    // The screen to skip last taken: which, how often it was pressed on, when
    // it was last taken.
    std::size_t splash = 0;
    int splashPresses = 0;
    std::uint64_t pressedAt = 0;
    bool tookAny = false;

    std::vector<TitleFinder::Counted> skip;
    for (const Screen& screen : plan.skip) skip.push_back(TitleFinder::countedOf(TitleFinder::bitsOf(screen)));

    std::uint64_t end = cyclesOf(findTitle ? plan.titleLimit : plan.seconds);
    std::size_t next = 0;
    // The screen the finder took, when it is one to skip: pressed past
    // (while `pressing`), the search going on. False when it is the title.
    // A title found stays the same until passed over: once found to be none
    // to skip, it is not compared again.
    bool noneToSkip = false;
    auto skipTaken = [&](bool pressing) {
        if (noneToSkip) return false;
        const std::uint64_t now = device.cycle();
        std::size_t which = 0;
        while (which < skip.size() && !finder.tookLike(skip[which])) ++which;
        if (which == skip.size()) {
            noneToSkip = true;
            return false;
        }
        if (!tookAny) {
            tookAny = true;
            outcome.firstTaken = finder.title();
            outcome.firstTakenCycle = finder.since();
        }
        // Taken again soon after a press: the game stayed on it.
        const bool again = splashPresses > 0 && which == splash && now <= pressedAt + 2 * stillCycles + splashHold;
        if (!again) {
            splash = which;
            splashPresses = 0;
        }
        if (pressing && splashPresses == 0 && outcome.skipped < mostSkips) {
            // The search's limit is put off by the time it was shown.
            ++outcome.skipped;
            splashPresses = 1;
            end += now + splashHold - std::min(now, finder.since());
            press(Button::a, now, splashHold);
        } else if (pressing && splashPresses == 1) {
            splashPresses = 2;
            end += now - pressedAt;
            press(Button::b, now, splashHold);
        }
        pressedAt = now;
        std::stable_sort(changes.begin() + static_cast<std::ptrdiff_t>(next), changes.end(),
                         [](const ButtonChange& a, const ButtonChange& b) { return a.cycle < b.cycle; });
        finder.passOver(now);
        gaveWay = false;
        return true;
    };

    bool running = true;
    bool cameBack = false;
    while (running) {
        if (findTitle && finder.found() && !skipTaken(true)) {
            if (!watching) {
                watching = true;
                candidateSince = finder.since();
                // After the press on a screen that may be an intro, the game
                // stayed on it, or nothing that waits came within reach, or
                // what came is no better a title (no name: a page, a menu):
                // the screen pressed on was the title.
                if (tryingIntro && (candidateSince > introBy || finder.tookLike(tried.screen) || plan.mayBeIntro(finder.title())))
                    break;
                // A screen the game comes back to is where it waits: its title.
                for (const Passed& intro : passed)
                    if (finder.tookLike(intro.screen)) cameBack = true;
                if (cameBack) break;
            }
            if (gaveWay) {  // an intro: the search goes on from the cut
                passed.push_back({finder.title(), finder.kind(), candidateSince, gaveWayAt});
                watching = gaveWay = false;
                finder.passOver(gaveWayAt);
                noneToSkip = false;
                continue;
            }
            if (device.cycle() >= candidateSince + patienceCycles) {  // it held: the title
                if (tryingIntro) {
                    // Another title, that shows a name, held after the press:
                    // the one pressed on was an intro.
                    passed.push_back(tried);
                    tryingIntro = false;
                    break;
                }
                // Only before any button was pressed: what a game shows after
                // a press is its answer to it.
                if (triedIntro || !changes.empty() || !plan.mayBeIntro || !plan.mayBeIntro(finder.title())) break;
                const std::uint64_t now = device.cycle();
                triedIntro = tryingIntro = true;
                tried = {finder.title(), finder.kind(), candidateSince, now};
                pressedOnTried = now;
                press(Button::a, now, splashHold);
                std::stable_sort(changes.begin() + static_cast<std::ptrdiff_t>(next), changes.end(),
                                 [](const ButtonChange& a, const ButtonChange& b) { return a.cycle < b.cycle; });
                end = std::max(end, now + cyclesOf(plan.introReach) + stillCycles + patienceCycles + 1);
                introBy = now + cyclesOf(plan.introReach);
                finder.passOver(now);
                watching = gaveWay = false;
                noneToSkip = false;
                continue;
            }
        }
        if (device.cycle() >= end) break;
        // Nothing that waits came within reach of the press (play, say), or
        // the game answered it with no other screen: it stayed.
        if (tryingIntro && !watching &&
            (device.cycle() > introBy + stillCycles || (!leftTried && device.cycle() >= pressedOnTried + stayCycles)))
            break;
        while (next < changes.size() && changes[next].cycle <= device.cycle()) {
            device.setButton(changes[next].button, changes[next].pressed);
            ++next;
        }
        std::uint64_t until = std::min(end, (device.cycle() / step + 1) * step);
        if (next < changes.size()) until = std::min(until, std::max(changes[next].cycle, device.cycle() + 1));
        if (nextMoment < moments.size()) until = std::min(until, std::max(moments[nextMoment].first, device.cycle() + 1));
        takeMoments();
        running = device.runUntil(until);
        takeMoments();
        if (findTitle) finder.timeIs(device.cycle());
    }
    if (findTitle && finder.found()) skipTaken(false);  // found as the game stopped
    searching = false;
    const Screen endScreen = device.screen();
    const std::uint64_t searchEnd = device.cycle();
    // On to the last moment, the presses still made.
    while (running && nextMoment < moments.size()) {
        while (next < changes.size() && changes[next].cycle <= device.cycle()) {
            device.setButton(changes[next].button, changes[next].pressed);
            ++next;
        }
        std::uint64_t until = std::max(moments[nextMoment].first, device.cycle() + 1);
        if (next < changes.size()) until = std::min(until, std::max(changes[next].cycle, device.cycle() + 1));
        running = device.runUntil(until);
        takeMoments();
    }
    outcome.crash = device.crash();
    outcome.endCycle = device.cycle();
    outcome.sleptCycles = device.sleptCycles();
    outcome.ramUsed = device.ramUsed();
    outcome.strays = device.strays();
    const SimulatedDevice::Spin spin = device.spin();
    if (outcome.crash.empty() && !spin.where.empty() && device.cycle() >= spin.since + SimulatedDevice::clockHz) {
        outcome.spin = spin.where;
        outcome.spinSince = spin.since;
        outcome.spinAt = spin.at;
    }
    if (findTitle) {
        outcome.titleKind = finder.kind();
        outcome.anyPicture = finder.anyPicture();
        outcome.screen = finder.title();
        outcome.screenCycle = finder.since();
        if (tryingIntro) {
            // Pressed on, it led to no other title (or to itself): it is
            // the title.
            outcome.titleKind = tried.kind;
            outcome.screen = tried.screen;
            outcome.screenCycle = tried.since;
        }
        if (!finder.found() && !passed.empty()) {
            // Intros only: the one that held longest is the best there was.
            auto longest = std::max_element(passed.begin(), passed.end(), [](const Passed& a, const Passed& b) {
                return a.until - a.since < b.until - b.since;
            });
            outcome.titleKind = longest->kind;
            outcome.screen = longest->screen;
            outcome.screenCycle = longest->since;
        }
        // The title's own earlier showings are no intros: the first of them
        // is when it was first shown. The intros are what came before it
        // (what a title that loops shows between its showings is none).
        for (const Passed& intro : passed)
            if (TitleFinder::nearlySame(intro.screen, outcome.screen))
                outcome.screenCycle = std::min(outcome.screenCycle, intro.since);
        for (const Passed& intro : passed)
            if (intro.since < outcome.screenCycle) outcome.intros.push_back({intro.since, intro.until, intro.screen});
        // Not when the game was still on a screen to skip at the end.
        outcome.afterSkip =
            outcome.skipped > 0 && (outcome.titleFound() || outcome.endCycle > pressedAt + 2 * stillCycles + splashHold);
    } else {
        outcome.screen = endScreen;
        outcome.screenCycle = searchEnd;
        outcome.anyPicture = !TitleFinder::blank(outcome.screen);
    }
    if (!tookAny) {
        outcome.firstTaken = outcome.screen;
        outcome.firstTakenCycle = outcome.screenCycle;
    }
    return outcome;
}

bool readProgram(const std::string& text, std::vector<unsigned char>& flash, std::string& problem)
{
    const HexCheck check = checkIntelHex(text, &flash, SimulatedDevice::flashBytes);
    if (!check.valid) {
        problem = "not Intel HEX: line " + std::to_string(check.line) + ": " + check.problem;
        return false;
    }
    if (check.programBytes > SimulatedDevice::flashBytes) {
        problem = "the program reaches " + std::to_string(check.programBytes) + " bytes, more than the chip's " +
                  std::to_string(SimulatedDevice::flashBytes) + " bytes of flash";
        return false;
    }
    return true;
}

namespace {
const char* const buttonNames[] = {"up", "right", "left", "down", "a", "b"};
}

bool buttonNamed(const std::string& name, Button& button)
{
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < 6; ++i)
        if (lower == buttonNames[i]) {
            button = static_cast<Button>(i);
            return true;
        }
    return false;
}

const char* buttonName(Button button) { return buttonNames[static_cast<int>(button)]; }
