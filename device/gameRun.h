// A game run on the simulated device from its start: for a fixed time, or
// until its title screen shows (titleScreen.h), with buttons pressed at
// given moments. What hexrun, cardmake and the tests share.
//
// A title is the screen where the game waits for the player: one the
// finder takes that then holds (still, or moving in place) for the
// patience, 4 s, with no cut to another picture, or one the game comes
// back to. A screen that gives way by itself sooner (a maker's logo, a
// credit) is an intro: passed, and the search goes on. Where the search
// ends on a title still holding, it is taken; where it ends with intros
// only, the one that held longest.
//
// Screens to skip (a splash that waits for a button before the title): when
// the search takes one of them (TitleFinder::tookLike: nearly the same, or
// for a moving one, any screen of its half second), it is not the title. A
// is pressed, for 0.1 s; if the same screen is taken again within twice the
// still time and the 0.1 s of the press (1.1 s), the game stayed on it, and
// B is pressed; if again, the game is left on it: no more presses, and it
// is never taken. The search goes on for the title that follows, its limit
// put off by the time from the splash's first showing to the last press on
// it, so that the title has the whole limit after it. At most four screens
// are pressed past in a run.
//
// A title that held may yet wait for one press and give way to the real
// title (RunPlan::mayBeIntro): pressed on once, it is an intro where a
// better title holds after the press.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "simulatedDevice.h"
#include "titleScreen.h"

struct ButtonPress {
    Button button;
    double at = 0, hold = 0.1;  // seconds of the device's time
};

struct RunPlan {
    double seconds = 0;         // the screen after this long; 0: find the title
    double titleLimit = 15;     // how long a title is looked for
    double stillFor = 0.5;      // how long a title stays still
    // How long a title holds, still or moving in place, with no cut to
    // another picture (TitleFinder::cut): a screen that gives way by itself
    // sooner is an intro, passed, unless the game comes back to it. 0 takes
    // the first title at once.
    double patience = 4;
    std::vector<ButtonPress> presses;
    bool keepFrames = false;    // keep every screen the game sends
    std::vector<Screen> skip;   // screens that are not the title (splashes): pressed past
    // Times (seconds of the device's time) whose screens are also taken
    // (RunOutcome::moments): the run goes on to the last of them, past the
    // title or `seconds`, whose screen is still the one given.
    std::vector<double> moments;
    // Told of every screen the game sends and every change of the speaker's
    // level (SimulatedDevice::onFrame, onSpeaker), for recordings.
    std::function<void(const Frame&)> onFrame;
    std::function<void(std::uint64_t cycle, int level)> onSpeaker;
    // Called with the device before it runs: a debugger attached, a profile
    // taken (SimulatedDevice::attach, onStep).
    std::function<void(SimulatedDevice&)> prepare;
    // Names a program address in the device's messages (SimulatedDevice::placeOf).
    std::function<std::string(std::uint32_t pc)> placeOf;
    // A title that held before any button was pressed (a splash pressed
    // past, a press given) and may be an intro that waits for a button (a
    // credit, a save-file or high-score prompt, a logo, an empty frame):
    // where this says so of it, A is pressed once on it. It was an intro
    // where that leads, within introReach, to another screen that then
    // holds as a title and of which this does not say so (a title with its
    // name); else (the game stayed on it, went into play, or to another
    // screen with no name: the next page, a menu) it is the title, and the
    // run ends there. Empty: no title is pressed on.
    std::function<bool(const Screen&)> mayBeIntro;
    double introReach = 3;
};

struct RunOutcome {
    std::string crash;          // how the game crashed the chip; empty when it did not
    Screen screen{};            // the title or the screen at the time asked for
    std::uint64_t screenCycle = 0;  // when that screen was first shown (the time asked for, with `seconds`)
    TitleKind titleKind = TitleKind::fallback;  // still, moving, or fallback when none was found
    // A title was found (else screen is the best there was).
    bool titleFound() const { return titleKind != TitleKind::fallback; }
    int skipped = 0;            // times the search took a screen to skip and pressed A on it
    bool afterSkip = false;     // the screen given came after the game left a screen to skip
                                // (false when it stayed on one to the end)
    // The intros passed: screens that stood as a title would, then gave way
    // by themselves to another picture; when each was first shown and when
    // it gave way, and the screen.
    struct Intro {
        std::uint64_t since = 0, until = 0;
        Screen screen{};
    };
    std::vector<Intro> intros;
    Screen firstTaken{};        // the first screen the search took, a title or one to skip
                                // (screen when it took none)
    std::uint64_t firstTakenCycle = 0;  // when that was first shown
    bool anyPicture = false;    // the game showed anything but blank screens
    std::vector<Frame> frames;  // every screen sent, when kept
    std::vector<Screen> moments;  // the screens at RunPlan::moments, in their order
    std::uint64_t frameCount = 0;
    std::uint64_t endCycle = 0, sleptCycles = 0;
    long ramUsed = 0;
    SimulatedDevice::Strays strays;  // reads and writes past the end of the RAM
    // Where the game spun at the end, when it had been stuck in a short
    // loop for a second or more (SimulatedDevice::spin); else empty.
    std::string spin;
    std::uint64_t spinSince = 0;
    std::uint32_t spinAt = 0;   // the loop's first address
};

RunOutcome runGame(const std::vector<unsigned char>& program, const RunPlan& plan);

// The flash image of a game's .hex text. False, with `problem` saying why,
// when it is not Intel HEX or does not fit the chip's flash.
bool readProgram(const std::string& text, std::vector<unsigned char>& flash, std::string& problem);

// "up", "right", "left", "down", "a", "b" (any case); false for another name.
bool buttonNamed(const std::string& name, Button& button);
const char* buttonName(Button button);
