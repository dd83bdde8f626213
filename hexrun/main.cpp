// hexrun: runs a game's .hex on the simulated device and writes a screen
// of it as a 128x64 PNG: its title screen, or the screen after a given time.
//
//   hexrun [-o SCREEN.png] [--seconds S] [--press BUTTON@T[+HOLD]]...
//          [--skip SCREEN.png]... [--frames DIR] [--profile] [--gdb PORT]
//          GAME.hex|GAME.elf

#include <stb_image.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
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
#include "gdbServer.h"
#include "image.h"
#include "imageFile.h"
#include "intelHex.h"
#include "platform.h"
#include "wholeFile.h"

namespace fs = std::filesystem;

namespace {

const char* const usage =
    "usage: hexrun [-o SCREEN.png] [--seconds S] [--press BUTTON@T[+HOLD]]...\n"
    "              [--skip SCREEN.png]... [--frames DIR] [--profile] [--gdb PORT]\n"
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
    int gdbPort = 0;
};

bool readSeconds(const std::string& text, double& seconds)
{
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    return errno == 0 && end != nullptr && *end == '\0' && std::isfinite(seconds) && seconds >= 0 && seconds <= 3600;
}

// BUTTON@T[+HOLD]
bool readPress(const std::string& text, ButtonPress& press)
{
    const std::size_t at = text.find('@');
    if (at == std::string::npos || !buttonNamed(text.substr(0, at), press.button)) return false;
    std::string when = text.substr(at + 1), hold;
    const std::size_t plus = when.find('+');
    if (plus != std::string::npos) {
        hold = when.substr(plus + 1);
        when = when.substr(0, plus);
    }
    if (!readSeconds(when, press.at)) return false;
    press.hold = 0.1;
    return hold.empty() || (readSeconds(hold, press.hold) && press.hold > 0);
}

// A screen to skip, from a PNG: empty `problem` when it is one.
Screen screenFromPng(const std::string& path, std::string& problem)
{
    Screen screen{};
    std::FILE* probe = openFile(path.c_str(), "rb");
    if (probe == nullptr) {
        problem = "cannot be read";
        return screen;
    }
    std::fclose(probe);
    ImageFile file;
    if (!openImage(path.c_str(), file)) {
        problem = "not a picture the decoder reads";
        return screen;
    }
    if (file.width != screenWidth || file.height != screenHeight) {
        problem = std::to_string(file.width) + "x" + std::to_string(file.height) + ", not a screen of 128x64";
        closeImage(file);
        return screen;
    }
    unsigned char* rgba = decodeImage(file);
    if (rgba == nullptr) {
        problem = "broken picture data";
        return screen;
    }
    // Its two colours, each as it shows laid over black; the lighter is lit.
    std::vector<unsigned long> tones;
    std::vector<unsigned long> toneOf(screen.size());
    for (std::size_t i = 0; i < screen.size(); ++i) {
        const unsigned char* p = rgba + 4 * i;
        const unsigned long tone = (299ul * p[0] + 587ul * p[1] + 114ul * p[2]) * p[3];
        toneOf[i] = tone;
        if (std::find(tones.begin(), tones.end(), tone) == tones.end()) tones.push_back(tone);
    }
    stbi_image_free(rgba);
    if (tones.size() > 2) {
        problem = "more than two tones; give a screen as hexrun writes it, lit pixels the lighter";
        return screen;
    }
    if (tones.size() < 2) {
        problem = "one tone, a blank screen: one is never taken for the title";
        return screen;
    }
    const unsigned long lit = std::max(tones[0], tones[1]);
    for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = toneOf[i] == lit ? 1 : 0;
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
        if (name != "-o" && name != "--seconds" && name != "--press" && name != "--frames" && name != "--skip" && name != "--gdb")
            return status = badCommandLine(("unknown option " + name).c_str(), usage), false;
        if (!option.value(value)) return status = badCommandLine((name + " needs a value").c_str(), usage), false;
        if (name == "-o") {
            settings.output = value;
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
    return 0;
}
