// The simulated device running programs made by the fuzzer, with simavr
// compiled with the sanitizers: whatever a program does, the simulation
// stays within its memories and ends. The first byte chooses the program:
//   even: the script program (chipScript/chipScript.c) with the rest as
//         its script, in the flash from its scriptStart;
//   odd:  the rest as raw code from address 0.
// A second byte of the input presses buttons (bit n: the button n).
// The same program then runs on the core the programs use and on simavr's
// own side by side, which must agree after every instruction, and again
// after every run of the flat core as a game runs it.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gameRun.h"
#include "simulatedDevice.h"

namespace {

constexpr std::size_t scriptStart = 0x4000, scriptEnd = 0x7F00;
// A run long enough for timers, the EEPROM and the watchdog to act: 20 ms
// of the device's time.
constexpr std::uint64_t runCycles = SimulatedDevice::clockHz / 50;

std::vector<unsigned char> scriptProgram;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string text, problem;
    if (FILE* file = std::fopen(KIV_CHIP_SCRIPT_HEX, "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        std::fclose(file);
    }
    bool fits = readProgram(text, scriptProgram, problem);
    for (std::size_t i = scriptStart; fits && i < scriptProgram.size(); ++i) fits = scriptProgram[i] == 0xFF;
    if (!fits) {
        std::fprintf(stderr, "%s: not the script program: %s\n", KIV_CHIP_SCRIPT_HEX, problem.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    std::vector<unsigned char> flash;
    const std::uint8_t* rest = data + 2;
    const std::size_t restSize = size - 2;
    if (data[0] % 2 == 0) {
        flash = scriptProgram;
        flash.resize(scriptEnd, 0xFF);  // the script's room, erased
        for (std::size_t i = 0; i < restSize && scriptStart + i < scriptEnd; ++i) flash[scriptStart + i] = rest[i];
    } else {
        flash.assign(rest, rest + std::min<std::size_t>(restSize, SimulatedDevice::flashBytes));
    }
    SimulatedDevice device(flash);
    for (int button = 0; button < 6; ++button)
        if (data[1] & (1 << button)) device.setButton(static_cast<Button>(button), true);
    // The run reaches its end, or stops with a message that says why.
    const bool ran = device.runUntil(runCycles);
    if (!(ran ? device.cycle() >= runCycles && device.crash().empty() : !device.crash().empty())) {
        std::fprintf(stderr, "run %s, crash \"%s\", at cycle %llu\n", ran ? "ended" : "stopped", device.crash().c_str(),
                     static_cast<unsigned long long>(device.cycle()));
        std::abort();
    }
    std::vector<SimulatedDevice::Press> presses;
    for (int button = 0; button < 6; ++button)
        if (data[1] & (1 << button)) presses.push_back({0, static_cast<Button>(button), true});
    for (auto stride : {SimulatedDevice::Stride::instruction, SimulatedDevice::Stride::run}) {
        const SimulatedDevice::Lockstep both = SimulatedDevice::lockstep(flash, runCycles, presses, stride);
        if (both.divergence.empty()) continue;
        std::fprintf(stderr, "the cores differ: %s\n", both.divergence.c_str());
        std::abort();
    }
    return 0;
}
