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
    const std::uint64_t stillCycles = cyclesOf(plan.stillFor);
    TitleFinder finder(stillCycles);
    const bool findTitle = plan.seconds <= 0;
    device.onFrame = [&](const Frame& frame) {
        ++outcome.frameCount;
        if (plan.keepFrames) outcome.frames.push_back(frame);
        if (findTitle) finder.sent(frame.screen, frame.cycle);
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

    std::uint64_t end = cyclesOf(findTitle ? plan.titleLimit : plan.seconds);
    std::size_t next = 0;
    // The screen the finder took, when it is one to skip: pressed past
    // (while `pressing`), the search going on. False when it is the title.
    auto skipTaken = [&](bool pressing) {
        const std::uint64_t now = device.cycle();
        if (!tookAny) {
            tookAny = true;
            outcome.firstTaken = finder.title();
            outcome.firstTakenCycle = finder.since();
        }
        std::size_t which = 0;
        while (which < plan.skip.size() && !finder.tookLike(plan.skip[which])) ++which;
        if (which == plan.skip.size()) return false;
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
        return true;
    };

    bool running = true;
    while (running) {
        if (findTitle && finder.found() && !skipTaken(true)) break;
        if (device.cycle() >= end) break;
        while (next < changes.size() && changes[next].cycle <= device.cycle()) {
            device.setButton(changes[next].button, changes[next].pressed);
            ++next;
        }
        std::uint64_t until = std::min(end, (device.cycle() / step + 1) * step);
        if (next < changes.size()) until = std::min(until, std::max(changes[next].cycle, device.cycle() + 1));
        running = device.runUntil(until);
        if (findTitle) finder.timeIs(device.cycle());
    }
    if (findTitle && finder.found()) skipTaken(false);  // found as the game stopped
    outcome.crash = device.crash();
    outcome.endCycle = device.cycle();
    outcome.sleptCycles = device.sleptCycles();
    outcome.ramUsed = device.ramUsed();
    outcome.strays = device.strays();
    const SimulatedDevice::Spin spin = device.spin();
    if (outcome.crash.empty() && !spin.where.empty() && device.cycle() >= spin.since + SimulatedDevice::clockHz) {
        outcome.spin = spin.where;
        outcome.spinSince = spin.since;
    }
    if (findTitle) {
        outcome.titleKind = finder.kind();
        outcome.anyPicture = finder.anyPicture();
        outcome.screen = finder.title();
        outcome.screenCycle = finder.since();
        // Not when the game was still on a screen to skip at the end.
        outcome.afterSkip =
            outcome.skipped > 0 && (outcome.titleFound() || outcome.endCycle > pressedAt + 2 * stillCycles + splashHold);
    } else {
        outcome.screen = device.screen();
        outcome.screenCycle = device.cycle();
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
