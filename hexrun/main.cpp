// hexrun: runs a game's .hex on the simulated device and writes a screen
// of it as a 128x64 PNG: its title screen, or the screen after a given time.
//
//   hexrun [-o SCREEN.png] [--seconds S] [--press BUTTON@T[+HOLD]]...
//          [--input FILE] [--skip SCREEN.png]... [--frames DIR] [--profile]
//          [--expect [S:]SCREEN.png]... [--diff DIFF.png]
//          [--gif FILE.gif [--scale N]] [--wav FILE.wav] [--gdb PORT]
//          GAME.hex|GAME.elf

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commandLine.h"
#include "fileOperands.h"
#include "functionProfile.h"
#include "gameElf.h"
#include "gameRun.h"
#include "gifRecording.h"
#include "gdbServer.h"
#include "image.h"
#include "inputScript.h"
#include "intelHex.h"
#include "outputFile.h"
#include "platform.h"
#include "screenTest.h"
#include "wavRecording.h"
#include "wholeFile.h"

namespace fs = std::filesystem;

namespace {

const char* const usage =
    "usage: hexrun [-o SCREEN.png] [--seconds S] [--press BUTTON@T[+HOLD]]...\n"
    "              [--input FILE] [--skip SCREEN.png]... [--frames DIR] [--profile]\n"
    "              [--expect [S:]SCREEN.png]... [--diff DIFF.png]\n"
    "              [--gif FILE.gif [--scale N]] [--wav FILE.wav] [--gdb PORT]\n"
    "              GAME.hex|GAME.elf\n"
    "       hexrun -h | --help | --version\n"
    "Runs a game's program (Intel HEX, or the ELF avr-gcc links) on a simulated\n"
    "device: its chip, an ATmega32U4 at 16 MHz, wired to the display, the buttons\n"
    "and the speaker as on the device. Writes a screen of it as a 128x64 two-tone\n"
    "PNG (lit pixels white), as the display shows it: by default the game's title\n"
    "screen.\n"
    "\n"
    "The title screen is the first screen that stays still for half a second and\n"
    "shows more than the start-up animation: blank screens are passed over, and so\n"
    "is a picture that came to rest by sliding (the start-up logo many games share).\n"
    "It is where the game waits: it must then hold, still or moving in place, for\n"
    "4 s with no cut to another picture, or be one the game comes back to (a title\n"
    "that loops with its high scores). A screen that gives way by itself sooner (a\n"
    "maker's logo, a credit) is an intro: passed, and hexrun says so.\n"
    "A title that never stands still (a blinking prompt, moving stars, a scrolling\n"
    "banner, a bobbing logo) is taken once most of its pixels have stayed lit for\n"
    "half a second, as its most typical frame; hexrun says it moved. A picture that\n"
    "slides or scrolls one way is not a title, nor is one that changes all over.\n"
    "It is looked for in the first 15 s of the device's time; where none is found,\n"
    "the screen shown at the end is taken (or the last one that was not blank), and\n"
    "hexrun says so.\n"
    "\n"
    "  -o SCREEN.png       the PNG to write (GAME.png in the current folder unless\n"
    "                      given)\n"
    "  --seconds S         the screen after exactly S seconds of the device's time,\n"
    "                      not the title\n"
    "  --press BUTTON@T[+HOLD]\n"
    "                      hold BUTTON (up, down, left, right, a, b) from T seconds\n"
    "                      of the device's time for HOLD seconds (0.1 unless given);\n"
    "                      may be given many times\n"
    "  --input FILE        the presses of a file, one BUTTON@T[+HOLD] a line (blank\n"
    "                      lines and lines that start with # passed over)\n"
    "  --skip SCREEN.png   a screen that is not the title, such as a splash that\n"
    "                      waits for a button: a 128x64 PNG of two tones (lit\n"
    "                      pixels the lighter), as hexrun writes. When the search\n"
    "                      takes it, or a screen differing from it in at most 1\n"
    "                      pixel in 32 of those lit, A is pressed, then B if it is\n"
    "                      still there half a second later, and the search goes on,\n"
    "                      the time it was shown not counted in its 15 s; may be\n"
    "                      given many times\n"
    "  --frames DIR        also write each screen the game sends into DIR, as\n"
    "                      NNNNN-T.TTTTs.png (its number, the time it was sent)\n"
    "  --profile           print the cycles each frame took (between screens sent),\n"
    "                      as a share of the chip's 16 MHz, the frame rate, the\n"
    "                      flash and RAM the game uses, and its reads and writes\n"
    "                      past the end of the RAM (which touch nothing: the\n"
    "                      chip has no memory there), the first one named; with\n"
    "                      an ELF's symbols also the functions by cycles spent\n"
    "                      (self, and with the functions they call; interrupts\n"
    "                      apart) and the flash and RAM each symbol takes\n"
    "  --expect [S:]SCREEN.png\n"
    "                      a screen test: the screen written (with S:, the one\n"
    "                      after S seconds of the device's time) must be SCREEN.png,\n"
    "                      a 128x64 PNG of two tones (lit pixels the lighter), or\n"
    "                      the status is 1 and the pixels that differ are counted;\n"
    "                      may be given many times, the run going on to the last\n"
    "  --diff DIFF.png     with --expect: where a screen test fails, a picture of\n"
    "                      the screen expected, the one shown, and that one with\n"
    "                      the pixels that differ in red (a row a failed test)\n"
    "  --gif FILE.gif      record the screens the game sends as an animated GIF,\n"
    "                      each held as long as the device showed it (to a\n"
    "                      hundredth of a second), lit pixels white\n"
    "  --scale N           the GIF's pixels N x N (1 to 8; 1 unless given)\n"
    "  --wav FILE.wav      record the speaker (the level across its pins) as a\n"
    "                      16-bit 44.1 kHz WAV file\n"
    "  --gdb PORT          wait for avr-gdb on 127.0.0.1:PORT (target remote\n"
    "                      :PORT) and run under it: breakpoints, watchpoints on\n"
    "                      the RAM, step, continue, registers, memory, Ctrl-C\n"
    "  -h, --help          show this help\n"
    "  --version           show the version\n"
    "\n"
    "The game starts with the display as the card's loader leaves it: on and set\n"
    "up, so a game that draws without setting it up is shown.\n"
    "\n"
    "The same run gives the same bytes every time. A file that is not Intel HEX, a\n"
    "program larger than the chip's 32 KB of flash, or a game that crashes the chip\n"
    "is reported (with the line, or the address and time) and nothing is written;\n"
    "the status is then 1. A game that ends its run stuck in a short loop, with no\n"
    "title found, is said, with where it spins and what it polls.\n"
    "From an ELF with symbols and DWARF line information, a message that gives a\n"
    "program address also names its function and source line.\n";

struct Settings {
    std::string output, framesFolder, game;
    RunPlan plan;
    bool profile = false;
    std::vector<ScreenExpectation> expected;
    std::string diff, gif, wav;
    int scale = 0;
    int gdbPort = 0;
};

// A screen to skip, from a PNG: empty `problem` when it is one.
Screen screenFromPng(const std::string& path, std::string& problem)
{
    int tones = 0;
    const Screen screen = readScreenPicture(path, tones, problem);
    if (problem.empty() && tones < 2) problem = "one tone, a blank screen: one is never taken for the title";
    return screen;
}

bool parseArguments(const std::vector<std::string>& arguments, Settings& settings, int& status)
{
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!isOption(arguments[i])) {
            operands.push_back(arguments[i]);
            continue;
        }
        OptionArgument option(arguments, i);
        const std::string& name = option.name();
        std::string value;
        if (name == "-h" || name == "--help") return status = printHelp(usage), false;
        if (name == "--version") return status = printVersion("hexrun"), false;
        if (name == "--profile") {
            settings.profile = true;
            continue;
        }
        if (name != "-o" && name != "--seconds" && name != "--press" && name != "--frames" && name != "--skip" &&
            name != "--input" && name != "--expect" && name != "--diff" && name != "--gif" && name != "--scale" &&
            name != "--wav" && name != "--gdb")
            return status = badCommandLine(("unknown option " + name).c_str(), usage), false;
        if (!option.value(value)) return status = badCommandLine((name + " needs a value").c_str(), usage), false;
        if (name == "-o") {
            settings.output = value;
        } else if (name == "--diff" || name == "--gif" || name == "--wav") {
            (name == "--diff" ? settings.diff : name == "--gif" ? settings.gif : settings.wav) = value;
        } else if (name == "--scale") {
            char* end = nullptr;
            const long scale = std::strtol(value.c_str(), &end, 10);
            if (end == value.c_str() || *end != '\0' || scale < 1 || scale > GifRecording::largestScale)
                return status = badCommandLine(("--scale " + value + ": give a whole number from 1 to 8").c_str(), usage), false;
            settings.scale = static_cast<int>(scale);
        } else if (name == "--expect") {
            ScreenExpectation expectation;
            std::string problem;
            if (!readExpectation(value, expectation, problem)) return status = badCommandLine(("--expect " + problem).c_str(), usage), false;
            if (expectation.timed) settings.plan.moments.push_back(expectation.seconds);
            settings.expected.push_back(expectation);
        } else if (name == "--input") {
            std::string text, problem;
            if (!readWholeFile(value.c_str(), text))
                return status = badCommandLine(("--input " + value + ": cannot be read").c_str(), usage), false;
            if (!readPressScript(text, settings.plan.presses, problem))
                return status = badCommandLine(("--input " + value + ": " + problem).c_str(), usage), false;
        } else if (name == "--frames") {
            settings.framesFolder = value;
        } else if (name == "--gdb") {
            char* end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || port < 1 || port > 65535)
                return status = badCommandLine(("--gdb " + value + ": give a TCP port, 1 to 65535").c_str(), usage), false;
            settings.gdbPort = static_cast<int>(port);
        } else if (name == "--skip") {
            std::string problem;
            settings.plan.skip.push_back(screenFromPng(value, problem));
            if (!problem.empty()) return status = badCommandLine(("--skip " + value + ": " + problem).c_str(), usage), false;
        } else if (name == "--seconds") {
            if (!readSeconds(value, settings.plan.seconds) || settings.plan.seconds <= 0)
                return status = badCommandLine(("--seconds " + value + ": give a time in seconds above 0, at most 3600").c_str(), usage), false;
        } else {
            ButtonPress press;
            if (!readPress(value, press))
                return status = badCommandLine(("--press " + value + ": give BUTTON@T or BUTTON@T+HOLD, BUTTON one of up, down, left, right, a, b, "
                                                "T and HOLD in seconds")
                                                   .c_str(),
                                               usage),
                       false;
            settings.plan.presses.push_back(press);
        }
    }
    if (!settings.plan.skip.empty() && settings.plan.seconds > 0)
        return status = badCommandLine("--skip goes with the title search, not with --seconds", usage), false;
    if (!settings.diff.empty() && settings.expected.empty()) return status = badCommandLine("--diff goes with --expect", usage), false;
    if (settings.scale > 0 && settings.gif.empty()) return status = badCommandLine("--scale goes with --gif", usage), false;
    std::vector<std::string> games;
    // On Windows the command prompt hands "games\*.hex" over as typed.
    if (!expandFileOperands(operands, games)) return status = 1, false;
    if (games.size() != 1)
        return status = badCommandLine(games.empty() ? "no game: give one .hex or .elf file" : "one game at a time: give one .hex or .elf file", usage), false;
    settings.game = games[0];
    if (settings.output.empty()) settings.output = fs::u8path(settings.game).stem().u8string() + ".png";
    return true;
}

bool writeScreen(const Screen& screen, const std::string& path)
{
    std::vector<unsigned char> grey(screen.size());
    for (std::size_t i = 0; i < screen.size(); ++i) grey[i] = screen[i] ? 255 : 0;
    return writeGreyPng(grey.data(), screenWidth, screenHeight, path);
}

std::string secondsText(std::uint64_t cycles)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", deviceSeconds(cycles));
    return text;
}

void printProfile(const RunOutcome& outcome, long programBytes, const GameElf* elf)
{
    std::printf("Frames (busy cycles since the screen before, as a share of the 16 MHz):\n");
    std::uint64_t previous = 0, busiest = 0;
    for (std::size_t i = 0; i < outcome.frames.size(); ++i) {
        const Frame& frame = outcome.frames[i];
        const std::uint64_t span = frame.cycle - previous;
        std::printf("  %5zu at %s s: %llu cycles of %llu, %.1f%%\n", i + 1, secondsText(frame.cycle).c_str(),
                    static_cast<unsigned long long>(frame.busyCycles), static_cast<unsigned long long>(span),
                    span ? 100.0 * static_cast<double>(frame.busyCycles) / static_cast<double>(span) : 0.0);
        previous = frame.cycle;
        if (i > 0 && frame.busyCycles > busiest) busiest = frame.busyCycles;
    }
    const double seconds = deviceSeconds(outcome.endCycle);
    std::printf("%zu frames in %.3f s of the device's time: %.1f frames a second\n", outcome.frames.size(), seconds,
                seconds > 0 ? static_cast<double>(outcome.frames.size()) / seconds : 0.0);
    if (outcome.endCycle > 0)
        std::printf("Chip awake %.1f%% of the time; the busiest frame after the first took %llu cycles (%.2f ms)\n",
                    100.0 * static_cast<double>(outcome.endCycle - outcome.sleptCycles) / static_cast<double>(outcome.endCycle),
                    static_cast<unsigned long long>(busiest), 1000.0 * deviceSeconds(busiest));
    std::printf("Flash: %ld of %ld bytes (%.1f%%)\n", programBytes, SimulatedDevice::flashBytes,
                100.0 * static_cast<double>(programBytes) / SimulatedDevice::flashBytes);
    std::printf("RAM: %ld of %ld bytes (%.1f%%) written by the game\n", outcome.ramUsed, SimulatedDevice::ramBytes,
                100.0 * static_cast<double>(outcome.ramUsed) / SimulatedDevice::ramBytes);
    const SimulatedDevice::Strays& strays = outcome.strays;
    if (strays.count == 0) {
        std::printf("No read or write past the end of the RAM\n");
    } else {
        std::printf("Past the end of the RAM (0x%04lX), where the chip has no memory: %llu %s, the first a %s 0x%04X at "
                    "0x%04X%s, %s s after it started\n",
                    SimulatedDevice::ramStart + SimulatedDevice::ramBytes - 1, static_cast<unsigned long long>(strays.count),
                    strays.count == 1 ? "read or write" : "reads and writes", strays.write ? "write to" : "read of",
                    strays.address, strays.pc, inPlace(elf, strays.pc).c_str(), secondsText(strays.cycle).c_str());
    }
}

// A recording's bytes as the file `path`; false when it cannot be written.
bool writeRecording(const std::vector<unsigned char>& bytes, const std::string& path)
{
    OutputFile file;
    if (bytes.empty() || !beginOutput(file, path.c_str())) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), file.stream);
    return finishOutput(file);
}

// The GIF and the WAV asked for, ended at `cycle`; false, said, when one
// cannot be written.
bool writeRecordings(const Settings& settings, GifRecording& gif, WavRecording& wav, std::uint64_t cycle)
{
    if (!settings.gif.empty()) {
        if (!writeRecording(gif.finish(cycle), settings.gif)) {
            std::printf("ERROR: %s: cannot be written\n", settings.gif.c_str());
            return false;
        }
        std::printf("%zu frames of the screens the game sent, at a scale of %d: %s\n", gif.frames(), std::max(settings.scale, 1),
                    settings.gif.c_str());
    }
    if (!settings.wav.empty()) {
        if (!writeRecording(wav.finish(cycle), settings.wav)) {
            std::printf("ERROR: %s: cannot be written\n", settings.wav.c_str());
            return false;
        }
        std::printf("The speaker's sound, %s s at 44.1 kHz: %s\n", secondsText(cycle).c_str(), settings.wav.c_str());
    }
    return true;
}

// The screen tests: 0 when every screen was the one expected, else 1, the
// failed ones drawn into the --diff picture, a row each.
int checkScreens(const Settings& settings, const RunOutcome& outcome)
{
    std::vector<Image> failed;
    std::size_t moment = 0;
    for (const ScreenExpectation& expected : settings.expected) {
        char when[64];
        std::snprintf(when, sizeof when, "%.4f", expected.timed ? expected.seconds : settings.plan.seconds);
        const std::string which = expected.timed || settings.plan.seconds > 0
                                      ? "the screen after " + std::string(when) + " s of the device's time"
                                      : outcome.titleFound() ? "the title screen" : "the screen taken";
        const Screen& shown = expected.timed ? outcome.moments[moment++] : outcome.screen;
        const long differ = differingPixels(expected.screen, shown);
        if (differ == 0) {
            std::printf("Screen test passed: %s is %s\n", which.c_str(), expected.picture.c_str());
            continue;
        }
        std::printf("Screen test failed: %s differs from %s in %ld %s\n", which.c_str(), expected.picture.c_str(), differ,
                    differ == 1 ? "pixel" : "pixels");
        failed.push_back(differencePicture(expected.screen, shown));
    }
    if (!failed.empty() && !settings.diff.empty()) {
        if (!writePng(stack(failed, 4, Color{128, 128, 128}), settings.diff)) {
            std::printf("ERROR: %s: cannot be written\n", settings.diff.c_str());
            return 1;
        }
        std::printf("The screens expected and shown, the pixels that differ in red: %s\n", settings.diff.c_str());
    }
    return failed.empty() ? 0 : 1;
}

// A game stuck in a short loop at the end of its run.
void printSpin(const RunOutcome& outcome, const GameElf* elf)
{
    if (outcome.spin.empty()) return;
    // "at 0x0142, polling ...": the place after the address.
    std::string where = outcome.spin;
    where.insert(std::min(where.find(','), where.size()), inPlace(elf, outcome.spinAt));
    std::printf("The game spins in a loop %s, from %s s of the device's time to the end: what it waits for never came\n",
                where.c_str(), secondsText(outcome.spinSince).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    useUtf8Console();
    Settings settings;
    int status = 0;
    if (!parseArguments(commandArguments(argc, argv), settings, status)) return status;

    std::string text;
    if (!readWholeFile(settings.game.c_str(), text)) {
        std::printf("ERROR: %s: cannot be read\n", settings.game.c_str());
        return 1;
    }
    std::vector<unsigned char> flash;
    std::string problem;
    GameElf elf;
    const GameElf* symbols = GameElf::isElf(text) ? &elf : nullptr;
    if (symbols != nullptr ? !elf.read(text, SimulatedDevice::flashBytes, problem) : !readProgram(text, flash, problem)) {
        std::printf("ERROR: %s: %s\n", settings.game.c_str(), problem.c_str());
        return 1;
    }
    if (symbols != nullptr) {
        flash = elf.flash;
        settings.plan.placeOf = [symbols](std::uint32_t pc) { return inPlace(symbols, pc); };
    }

    // The debugger waits for avr-gdb before the game's first instruction;
    // the profile by function follows every step.
    GdbServer gdb;
    if (settings.gdbPort > 0) {
        if (!gdb.listen(settings.gdbPort, problem)) {
            std::printf("ERROR: --gdb: %s\n", problem.c_str());
            return 1;
        }
        std::printf("Waiting for avr-gdb on 127.0.0.1:%d (target remote :%d)\n", settings.gdbPort, settings.gdbPort);
        std::fflush(stdout);
    }
    FunctionProfile functions(elf);
    const bool byFunction = settings.profile && symbols != nullptr && elf.hasSymbols();
    settings.plan.prepare = [&](SimulatedDevice& device) {
        if (byFunction) functions.attachTo(device);
        if (settings.gdbPort > 0) gdb.attachTo(device);
    };

    settings.plan.keepFrames = settings.profile || !settings.framesFolder.empty();
    GifRecording gif(std::max(settings.scale, 1));
    WavRecording wav;
    if (!settings.gif.empty()) settings.plan.onFrame = [&gif](const Frame& frame) { gif.add(frame); };
    if (!settings.wav.empty()) settings.plan.onSpeaker = [&wav](std::uint64_t cycle, int level) { wav.level(cycle, level); };
    const RunOutcome outcome = runGame(flash, settings.plan);
    if (settings.gdbPort > 0) gdb.finish(!outcome.crash.empty());
    if (!outcome.crash.empty()) {
        std::printf("ERROR: %s: the game crashed the chip: %s\n", settings.game.c_str(), outcome.crash.c_str());
        return 1;
    }
    if (settings.plan.seconds <= 0 && !outcome.anyPicture) {
        std::printf("ERROR: %s: the screen stayed blank for %.0f s of the device's time: no title screen\n",
                    settings.game.c_str(), settings.plan.titleLimit);
        printSpin(outcome, symbols);
        return 1;
    }

    if (!settings.framesFolder.empty()) {
        std::error_code error;
        const fs::path folder = fs::u8path(settings.framesFolder);
        fs::create_directories(folder, error);
        if (!fs::is_directory(folder)) {
            std::printf("ERROR: %s: not a folder\n", settings.framesFolder.c_str());
            return 1;
        }
        for (std::size_t i = 0; i < outcome.frames.size(); ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "%05zu-%ss.png", i + 1, secondsText(outcome.frames[i].cycle).c_str());
            const std::string path = (folder / name).u8string();
            if (!writeScreen(outcome.frames[i].screen, path)) {
                std::printf("ERROR: %s: cannot be written\n", path.c_str());
                return 1;
            }
        }
        std::printf("%zu screens the game sent: %s\n", outcome.frames.size(), settings.framesFolder.c_str());
    }
    if (!writeScreen(outcome.screen, settings.output)) {
        std::printf("ERROR: %s: cannot be written\n", settings.output.c_str());
        return 1;
    }
    if (!writeRecordings(settings, gif, wav, outcome.endCycle)) return 1;
    for (const RunOutcome::Intro& intro : outcome.intros)
        std::printf("Passed an intro shown from %s s to %s s of the device's time\n", secondsText(intro.since).c_str(),
                    secondsText(intro.until).c_str());
    if (outcome.skipped == 1 && outcome.afterSkip)
        std::printf("Pressed past a screen to skip, shown from %s s of the device's time\n", secondsText(outcome.firstTakenCycle).c_str());
    else if (outcome.skipped > 1 && outcome.afterSkip)
        std::printf("Pressed past %d screens to skip, the first shown from %s s of the device's time\n", outcome.skipped,
                    secondsText(outcome.firstTakenCycle).c_str());
    else if (outcome.skipped > 0)
        std::printf("The game stayed on a screen to skip, though A and B were pressed\n");
    if (settings.plan.seconds > 0)
        std::printf("Screen after %s s of the device's time: %s\n", secondsText(outcome.screenCycle).c_str(), settings.output.c_str());
    else if (outcome.titleKind == TitleKind::still)
        std::printf("Title screen, shown from %s s of the device's time: %s\n", secondsText(outcome.screenCycle).c_str(),
                    settings.output.c_str());
    else if (outcome.titleKind == TitleKind::moving)
        std::printf("Title screen, moving, the frame shown from %s s of the device's time: %s\n",
                    secondsText(outcome.screenCycle).c_str(), settings.output.c_str());
    else
        std::printf("No screen stayed still for half a second in %.0f s; the screen shown from %s s: %s\n",
                    deviceSeconds(outcome.endCycle), secondsText(outcome.screenCycle).c_str(), settings.output.c_str());
    if (settings.profile) printProfile(outcome, symbols != nullptr ? elf.programBytes : checkIntelHex(text).programBytes, symbols);
    if (byFunction) std::printf("%s%s", functions.text().c_str(), symbolSizesText(elf).c_str());
    if (settings.profile || (settings.plan.seconds <= 0 && !outcome.titleFound())) printSpin(outcome, symbols);
    return checkScreens(settings, outcome);
}
