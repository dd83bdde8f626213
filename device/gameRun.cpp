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
    TitleFinder finder(cyclesOf(plan.stillFor));
    const bool findTitle = plan.seconds <= 0;
    device.onFrame = [&](const Frame& frame) {
        ++outcome.frameCount;
        if (plan.keepFrames) outcome.frames.push_back(frame);
        if (findTitle) finder.sent(frame.screen, frame.cycle);
    };

    std::vector<ButtonChange> changes;
    for (const ButtonPress& press : plan.presses) {
        changes.push_back({cyclesOf(press.at), press.button, true});
        changes.push_back({cyclesOf(press.at + press.hold), press.button, false});
    }
    std::stable_sort(changes.begin(), changes.end(), [](const ButtonChange& a, const ButtonChange& b) { return a.cycle < b.cycle; });

    const std::uint64_t end = cyclesOf(findTitle ? plan.titleLimit : plan.seconds);
    std::size_t next = 0;
    bool running = true;
    while (running && device.cycle() < end && !(findTitle && finder.found())) {
        while (next < changes.size() && changes[next].cycle <= device.cycle()) {
            device.setButton(changes[next].button, changes[next].pressed);
            ++next;
        }
        std::uint64_t until = std::min(end, (device.cycle() / step + 1) * step);
        if (next < changes.size()) until = std::min(until, std::max(changes[next].cycle, device.cycle() + 1));
        running = device.runUntil(until);
        if (findTitle) finder.timeIs(device.cycle());
    }
    outcome.crash = device.crash();
    outcome.endCycle = device.cycle();
    outcome.sleptCycles = device.sleptCycles();
    outcome.ramUsed = device.ramUsed();
    if (findTitle) {
        outcome.titleFound = finder.found();
        outcome.titleKind = finder.kind();
        outcome.anyPicture = finder.anyPicture();
        outcome.screen = finder.title();
        outcome.screenCycle = finder.since();
    } else {
        outcome.screen = device.screen();
        outcome.screenCycle = device.cycle();
        outcome.anyPicture = !TitleFinder::blank(outcome.screen);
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
