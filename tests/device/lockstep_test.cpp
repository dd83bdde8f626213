// The core the programs run (simavr's decoded through a table) against
// simavr's own, side by side: the program counter, cycles, state, SREG and
// the whole data space after every instruction, and after every run of the
// flat core as a game runs it (the watch on the loop it spins in too).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <random>
#include <string>
#include <vector>

#include "gameFiles.h"
#include "simulatedDevice.h"

namespace {

std::vector<std::string> builtGames()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(KIV_TEST_GAMES)) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".hex") == 0) names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

constexpr std::uint64_t second = SimulatedDevice::clockHz;

}  // namespace

// Each test game for 3 s of its time (1.5 s in the sanitized build), with A
// and then B pressed and held a while and the pad moved, as a player would:
// its start-up, title, play and sound all go through both cores.
#ifndef KIV_LOCKSTEP_TENTHS
#define KIV_LOCKSTEP_TENTHS 30
#endif
#ifndef KIV_LOCKSTEP_OPCODE_STEP
#define KIV_LOCKSTEP_OPCODE_STEP 1
#endif

class LockstepGame : public ::testing::TestWithParam<std::string> {};

// Instruction by instruction, then as a game runs (the flat core running on
// to its next timer, counting the rounds of a loop that changes nothing).
TEST_P(LockstepGame, RunsAlikeOnBothCores)
{
    // A press at a thirtieth of the run, `at`.
    const auto when = [](int at) { return second * KIV_LOCKSTEP_TENTHS * at / 300; };
    const std::vector<SimulatedDevice::Press> presses = {
        {when(12), Button::a, true},      {when(14), Button::a, false}, {when(16), Button::right, true},
        {when(20), Button::right, false}, {when(22), Button::b, true},  {when(24), Button::b, false},
        {when(25), Button::a, true},      {when(26), Button::a, false}, {when(27), Button::up, true},
    };
    for (auto stride : {SimulatedDevice::Stride::instruction, SimulatedDevice::Stride::run}) {
        SimulatedDevice::Lockstep run = SimulatedDevice::lockstep(gameFlash(GetParam()), when(30), presses, stride);
        EXPECT_EQ(run.divergence, "");
        std::printf("%llu instructions alike (%s)\n", static_cast<unsigned long long>(run.instructions),
                    stride == SimulatedDevice::Stride::run ? "run by run" : "step by step");
    }
}

INSTANTIATE_TEST_SUITE_P(TestGames, LockstepGame, ::testing::ValuesIn(builtGames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param.substr(0, info.param.size() - 4);
                         });

// Every opcode (every fourth in the sanitized build), each after registers,
// SREG and the stack pointer are given random values, followed by a random
// word (a two-word instruction's second, or what a skip passes over) and the
// instructions after it.
TEST(Lockstep, EveryOpcodeRunsAlikeOnBothCores)
{
    std::mt19937 random(20261218);
    std::uint64_t instructions = 0;
    int diverged = 0;
    // LDI r16..r31 with random values.
    const auto loadHighRegisters = [&random](std::vector<std::uint16_t>& words) {
        for (int r = 16; r < 32; ++r) {
            const unsigned k = random() & 0xFF;
            words.push_back(static_cast<std::uint16_t>(0xE000 | ((k & 0xF0) << 4) | ((r - 16) << 4) | (k & 0x0F)));
        }
    };
    for (std::uint32_t opcode = 0; opcode < 0x10000; opcode += KIV_LOCKSTEP_OPCODE_STEP) {
        std::vector<std::uint16_t> words;
        loadHighRegisters(words);  // then MOV r0..r15 from them
        for (int d = 0; d < 16; ++d) words.push_back(static_cast<std::uint16_t>(0x2E00 | (d << 4) | d));  // MOV rd, r(16+d)
        // SREG from r16, the stack pointer from r17 and r18 (within the
        // data space, or just past it), then r16..r31 anew.
        words.insert(words.end(), {0xBF0F, 0xBF1D, 0x702B, 0xBF2E});
        loadHighRegisters(words);
        words.push_back(static_cast<std::uint16_t>(opcode));
        words.push_back(static_cast<std::uint16_t>(random()));
        for (int i = 0; i < 4; ++i) words.push_back(0x0000);
        std::vector<unsigned char> program;
        for (std::uint16_t word : words) {
            program.push_back(static_cast<unsigned char>(word & 0xFF));
            program.push_back(static_cast<unsigned char>(word >> 8));
        }
        SimulatedDevice::Lockstep run = SimulatedDevice::lockstep(program, 400);
        instructions += run.instructions;
        if (!run.divergence.empty() && ++diverged <= 10) ADD_FAILURE() << "opcode " << std::hex << opcode << ": " << run.divergence;
    }
    EXPECT_EQ(diverged, 0);
    std::printf("%d opcodes, %llu instructions alike\n", 0x10000 / KIV_LOCKSTEP_OPCODE_STEP,
                static_cast<unsigned long long>(instructions));
}

// Loops whose rounds the flat core may count rather than run, loops just
// short of that, and code the program writes over, run as games run them:
// the cycle counts, the watch on the loop (its span and since when) and the
// data space stay simavr's.
TEST(Lockstep, LoopsRunAlikeWhenCounted)
{
    const auto words = [](std::vector<std::uint16_t> code) {
        std::vector<unsigned char> program;
        for (std::uint16_t word : code) {
            program.push_back(static_cast<unsigned char>(word & 0xFF));
            program.push_back(static_cast<unsigned char>(word >> 8));
        }
        return program;
    };
    std::vector<std::uint16_t> longLoop(20, 0x0000);  // 20 NOPs, then back: wider than the watch's span
    longLoop.push_back(0xCFEB);                       // rjmp .-42
    // Timer 0's overflow at clk/1 counts in r20 (its vector, word 0x2E:
    // inc r20, reti); the program waits for 5 of them, then spins.
    std::vector<std::uint16_t> timerWait = {0xC02F};  // rjmp to word 0x30
    timerWait.resize(0x2E, 0x0000);
    for (std::uint16_t word : {0x9543, 0x9518,                  // inc r20; reti
                               0xE001, 0xBD05, 0x9300, 0x006E,  // ldi r16,1; out TCCR0B,r16; sts TIMSK0,r16
                               0x9478, 0x3045, 0xF3F0, 0xCFFF})  // sei; cpi r20,5; brcs .-4; rjmp .-2
        timerWait.push_back(word);
    // A routine at word 0x40 (ldi r20,0x11; ret) is called, then written
    // over by SPM (page erase, the buffer filled with ldi r20,0x22; ret,
    // page write) and called again: the new instruction runs.
    std::vector<std::uint16_t> rewritten = {0xD03F};  // rcall 0x40
    for (std::uint16_t word : {0xE8E0, 0xE0F0, 0xE003, 0xBF07, 0x95E8,          // Z=0x80; SPMCSR=PGERS|SPMEN; spm
                               0xE482, 0xEE92, 0x010C, 0xE001, 0xBF07, 0x95E8,  // r1:r0=0xE242; SPMCSR=SPMEN; spm
                               0xE8E2, 0xE088, 0xE995, 0x010C, 0xBF07, 0x95E8,  // Z=0x82, r1:r0=0x9508; spm
                               0xE8E0, 0xE005, 0xBF07, 0x95E8})                 // Z=0x80; SPMCSR=PGWRT|SPMEN; spm
        rewritten.push_back(word);
    rewritten.push_back(static_cast<std::uint16_t>(0xD000 | (0x40 - rewritten.size() - 1)));  // rcall 0x40
    rewritten.push_back(0xCFFF);
    rewritten.resize(0x40, 0x0000);
    rewritten.insert(rewritten.end(), {0xE141, 0x9508});  // ldi r20,0x11; ret
    const struct {
        const char* name;
        std::vector<std::uint16_t> code;
    } loops[] = {
        {"a routine written over by SPM", rewritten},
        {"a jump to itself", {0xCFFF}},
        {"a wait on an I/O bit nothing sets", {0x9BF0, 0xCFFE}},  // sbis GPIOR0,0; rjmp .-4
        {"a program run off the end of the flash", {0x0000}},
        {"a loop that stores", {0x9200, 0x0100, 0xCFFD}},         // sts 0x0100,r0; rjmp .-6
        {"a counted loop", {0x9503, 0xCFFE}},                     // inc r16; rjmp .-4
        {"a loop wider than the watch", longLoop},
        {"a wait on timer 0's interrupt", timerWait},
        // Timer 0 at clk/64, its overflow flag polled, cleared and counted
        // in r20, five times; then the chip sleeps for good, at the cycle
        // the last flag was seen (ldi r16,3; out TCCR0B,r16; ldi r17,1;
        // out SMCR,r17; in r16,TIFR0; sbrs r16,0; rjmp .-6; out TIFR0,r16;
        // inc r20; cpi r20,5; brne .-14; sleep).
        {"a wait on timer 0's flag",
         {0xE003, 0xBD05, 0xE011, 0xBF13, 0xB305, 0xFF00, 0xCFFD, 0xBB05, 0x9543, 0x3045, 0xF7C9, 0x9588}},
        // The same on timer 4's overflow flag (TOV4, bit 2), at clk/64
        // (ldi r16,7; sts TCCR4B,r16; ...; in r16,TIFR4; sbrs r16,2; ...).
        {"a wait on timer 4's flag",
         {0xE007, 0x9300, 0x00C1, 0xE011, 0xBF13, 0xB309, 0xFF02, 0xCFFD, 0xBB09, 0x9543, 0x3045, 0xF7C9, 0x9588}},
    };
    for (const auto& loop : loops) {
        SimulatedDevice::Lockstep run = SimulatedDevice::lockstep(words(loop.code), 300000, {}, SimulatedDevice::Stride::run);
        EXPECT_EQ(run.divergence, "") << loop.name;
    }
}
