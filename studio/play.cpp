// A game played in the page: the simulated device (device/) behind a few C
// functions the page's player worker calls, a slice of the device's time at
// a time, with the buttons held, taking back the screen as the display
// shows it and the speaker's sound since the last slice; and the presses
// made, as hexrun's --input takes them, for hexrun to run the play again
// (its GIF, its screen at a time).

#include <emscripten/emscripten.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gameRun.h"

namespace {

std::unique_ptr<SimulatedDevice> device;
std::string message;
Screen shown{};
std::uint64_t frames = 0, soundFrom = 0;
int buttonsHeld = 0;

// The speaker's level changes since the sound was last taken.
struct Change {
    std::uint64_t cycle;
    int level;
};
std::vector<Change> changes;
int levelBefore = 0;
std::vector<float> samples;

constexpr Button buttons[] = {Button::up, Button::right, Button::left, Button::down, Button::a, Button::b};

// The presses let go of, a BUTTON@T+HOLD line each, and when each button
// held now went down; the text given back with those held, to now.
std::string pressesMade, pressesGiven;
std::uint64_t downAt[6];

// Seconds of the device's time to the cycle (16 MHz: 0.0000000625 s), with
// no trailing zeros.
std::string exactSeconds(std::uint64_t cycles)
{
    char text[48];
    std::snprintf(text, sizeof text, "%" PRIu64 ".%010" PRIu64, cycles / SimulatedDevice::clockHz,
                  cycles % SimulatedDevice::clockHz * 625);
    std::string seconds = text;
    seconds.erase(seconds.find_last_not_of('0') + 1);
    if (seconds.back() == '.') seconds.pop_back();
    return seconds;
}

std::string pressLine(int button, std::uint64_t from, std::uint64_t to)
{
    return std::string(buttonName(buttons[button])) + "@" + exactSeconds(from) + "+" + exactSeconds(to - from) + "\n";
}

}  // namespace

extern "C" {

// Loads a game from the text of its .hex and starts the device. 0, or 1
// with kivPlayMessage() saying why not.
EMSCRIPTEN_KEEPALIVE int kivPlayLoad(const char* text, int size)
{
    device.reset();
    std::vector<unsigned char> flash;
    if (!readProgram(std::string(text, static_cast<std::size_t>(size)), flash, message)) return 1;
    device = std::make_unique<SimulatedDevice>(flash);
    device->onFrame = [](const Frame& frame) {
        shown = frame.screen;
        ++frames;
    };
    device->onSpeaker = [](std::uint64_t cycle, int level) { changes.push_back({cycle, level}); };
    shown = Screen{};
    frames = soundFrom = 0;
    buttonsHeld = 0;
    pressesMade.clear();
    changes.clear();
    levelBefore = 0;
    message.clear();
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* kivPlayMessage() { return message.c_str(); }

// Runs the device `seconds` further with the buttons of `held` down (bit 0
// up, 1 right, 2 left, 3 down, 4 A, 5 B). 0, or 1 when the game crashed
// the chip (kivPlayMessage() says how).
EMSCRIPTEN_KEEPALIVE int kivPlayRun(double seconds, int held)
{
    if (!device) return 1;
    for (int i = 0; i < 6; ++i) {
        if (!(((held ^ buttonsHeld) >> i) & 1)) continue;
        device->setButton(buttons[i], (held >> i) & 1);
        if ((held >> i) & 1)
            downAt[i] = device->cycle();
        else if (device->cycle() > downAt[i])
            pressesMade += pressLine(i, downAt[i], device->cycle());
    }
    buttonsHeld = held;
    const auto cycles = static_cast<std::uint64_t>(std::llround(seconds * SimulatedDevice::clockHz));
    if (!device->runUntil(device->cycle() + cycles)) {
        message = "the game crashed the chip: " + device->crash();
        return 1;
    }
    shown = device->screen();
    return 0;
}

// The presses made since the game started, one BUTTON@T+HOLD a line as
// hexrun's --input takes them, those held now held to now.
EMSCRIPTEN_KEEPALIVE const char* kivPlayPresses()
{
    pressesGiven = pressesMade;
    for (int i = 0; device && i < 6; ++i)
        if (((buttonsHeld >> i) & 1) && device->cycle() > downAt[i]) pressesGiven += pressLine(i, downAt[i], device->cycle());
    return pressesGiven.c_str();
}

// The screen as the display shows it: 128x64 bytes, 1 lit, rows top down.
EMSCRIPTEN_KEEPALIVE const unsigned char* kivPlayScreen() { return shown.data(); }

EMSCRIPTEN_KEEPALIVE double kivPlaySeconds() { return device ? deviceSeconds(device->cycle()) : 0; }

// Screens the game has sent since it started.
EMSCRIPTEN_KEEPALIVE double kivPlayFrames() { return static_cast<double>(frames); }

// The speaker's sound since it was last taken, at `rate` samples a second,
// each -1, 0 or 1 (the level across its pins); *count says how many.
EMSCRIPTEN_KEEPALIVE const float* kivPlaySound(int rate, int* count)
{
    samples.clear();
    if (!device || rate <= 0) {
        *count = 0;
        return samples.data();
    }
    const std::uint64_t now = device->cycle();
    const double cyclesPerSample = static_cast<double>(SimulatedDevice::clockHz) / rate;
    std::size_t next = 0;
    int level = levelBefore;
    for (double at = static_cast<double>(soundFrom); at + cyclesPerSample <= static_cast<double>(now); at += cyclesPerSample) {
        // The sample is the level over its span, averaged.
        const double end = at + cyclesPerSample;
        double sum = 0, from = at;
        while (next < changes.size() && static_cast<double>(changes[next].cycle) < end) {
            const double when = std::max(from, static_cast<double>(changes[next].cycle));
            sum += level * (when - from);
            from = when;
            level = changes[next].level;
            ++next;
        }
        sum += level * (end - from);
        samples.push_back(static_cast<float>(sum / cyclesPerSample));
        soundFrom = static_cast<std::uint64_t>(end);
    }
    changes.erase(changes.begin(), changes.begin() + static_cast<long>(next));
    levelBefore = level;
    *count = static_cast<int>(samples.size());
    return samples.data();
}

}  // extern "C"
