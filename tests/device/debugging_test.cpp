// The game's ELF (its program, symbols and lines), the device held by a
// debugger (breakpoints on both cores, watchpoints, a step, a stop asked
// for) and the profile by function, on the test game built with symbols
// (games/debugGame: a frame at 30 Hz from timer 1's interrupt, waited for
// in waitForFrame, drawn by drawFrame through sendByte, recorded by
// recordFrame past the end of its array).

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "functionProfile.h"
#include "gameElf.h"
#include "gameFiles.h"

namespace {

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string gamePath(const std::string& name) { return std::string(KIV_TEST_GAMES) + "/" + name; }

#define NEED_ELF()                                                                              \
    NEED_GAME("debugGame.hex");                                                                 \
    if (!GameElf::supported()) GTEST_SKIP() << "this build reads no ELF (Debian: libdw-dev, libelf-dev)";

GameElf debugGame(const std::string& name = "debugGame.elf")
{
    GameElf elf;
    std::string problem;
    EXPECT_TRUE(elf.read(fileBytes(gamePath(name)), SimulatedDevice::flashBytes, problem)) << problem;
    return elf;
}

const GameSymbol& symbolNamed(const GameElf& elf, const std::string& name)
{
    for (const GameSymbol& symbol : elf.symbols)
        if (symbol.name == name) return symbol;
    static const GameSymbol none;
    ADD_FAILURE() << "no symbol " << name;
    return none;
}

std::uint64_t seconds(double s) { return static_cast<std::uint64_t>(s * SimulatedDevice::clockHz); }

// A debugger that writes down where the chip stopped and goes on, taking
// its breakpoints away after `most` stops; at the first it steps once.
struct Recorder : SimulatedDevice::Debugger {
    struct Seen {
        SimulatedDevice::Stop::Kind kind;
        std::uint32_t pc, address;
        std::uint64_t cycle;
        SimulatedDevice::Registers registers;
    };
    std::vector<Seen> seen;
    std::size_t most = 3;
    std::uint32_t stepPc = 0;
    std::uint64_t stepCycle = 0;
    int asks = 0;
    std::vector<std::uint32_t> breakpoints;
    bool leaveBreakpoints = false;  // a debugger that goes leaving them set

    void stopped(SimulatedDevice& device, const SimulatedDevice::Stop& why) override
    {
        seen.push_back({why.kind, device.registers().pc, why.address, device.cycle(), device.registers()});
        if (seen.size() == 1 && why.kind == SimulatedDevice::Stop::breakpoint) {
            EXPECT_TRUE(device.step());
            stepPc = device.registers().pc;
            stepCycle = device.cycle();
        }
        if (seen.size() >= most) {
            if (!leaveBreakpoints)
                for (std::uint32_t pc : breakpoints) device.setBreakpoint(pc, false);
            device.attach(nullptr);
        }
    }
    bool stopAsked() override { return asks > 0 && asks-- == 1; }
};

}  // namespace

TEST(GameElf, GivesTheProgramOfItsHexAndNamesAddressesByFunctionAndLine)
{
    NEED_ELF();
    const GameElf elf = debugGame();
    const std::vector<unsigned char> hex = gameFlash("debugGame.hex");
    ASSERT_EQ(elf.programBytes, 532u);  // avr-size's text and data
    ASSERT_EQ(elf.flash.size(), elf.programBytes);
    EXPECT_EQ(std::vector<unsigned char>(hex.begin(), hex.begin() + elf.programBytes), elf.flash);

    // The stray store the game makes is named by its function and line.
    SimulatedDevice device(elf.flash);
    device.runUntil(seconds(0.2));
    ASSERT_GT(device.strays().count, 0u);
    EXPECT_EQ(elf.placeOf(device.strays().pc), "recordFrame() at debugGame.c:43");
    EXPECT_EQ(inPlace(&elf, device.strays().pc), " in recordFrame() at debugGame.c:43");
    EXPECT_EQ(elf.placeOf(symbolNamed(elf, "waitForFrame").address), "waitForFrame() at debugGame.c:29");
    // The RAM's symbols at their data-space addresses, with what they take.
    const GameSymbol& score = symbolNamed(elf, "score");
    EXPECT_EQ(score.address, 0x100u);
    EXPECT_EQ(score.flashBytes, 1u);  // its initial value
    EXPECT_EQ(score.ramBytes, 1u);
    EXPECT_EQ(symbolNamed(elf, "history").flashBytes, 0u);
    EXPECT_EQ(symbolNamed(elf, "history").ramBytes, 8u);
    // Past the program, and nowhere: no name.
    EXPECT_EQ(elf.placeOf(0x7000), "");
    EXPECT_EQ(inPlace(nullptr, device.strays().pc), "");

    const GameElf stripped = debugGame("debugGameStripped.elf");
    EXPECT_EQ(stripped.flash, elf.flash);
    EXPECT_FALSE(stripped.hasSymbols());
    EXPECT_EQ(stripped.placeOf(device.strays().pc), "");
}

TEST(GameElf, RefusesWhatIsNoProgramForTheChip)
{
    NEED_ELF();
    const std::string game = fileBytes(gamePath("debugGame.elf"));
    struct Case {
        const char* what;
        std::string bytes;
        std::uint32_t flash;
        const char* problem;
    };
    const Case cases[] = {
        {"a header cut short", game.substr(0, 20), SimulatedDevice::flashBytes, "not an ELF file libelf reads"},
        {"this machine's own program", fileBytes("/proc/self/exe"), SimulatedDevice::flashBytes,
         "not a program linked for the chip (an AVR executable ELF)"},
        {"a program past the flash", game, 256, "the program reaches 532 bytes, more than the chip's 256 bytes of flash"},
        {"segments cut off", game.substr(0, 0x100), SimulatedDevice::flashBytes, "a segment reaches past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameElf elf;
        std::string problem;
        EXPECT_TRUE(GameElf::isElf(c.bytes));
        EXPECT_FALSE(elf.read(c.bytes, c.flash, problem));
        EXPECT_EQ(problem, c.problem);
    }
    EXPECT_FALSE(GameElf::isElf(":100000000C94"));
}

TEST(Debugging, ABreakpointStopsEitherCoreBeforeItsInstructionAtTheSameCycle)
{
    NEED_ELF();
    const GameElf elf = debugGame();
    const std::uint32_t drawFrame = symbolNamed(elf, "drawFrame").address;
    std::vector<Recorder::Seen> seen[2];
    std::uint64_t stepCycles[2] = {};
    std::vector<std::uint64_t> frames[2];
    for (int core = 0; core < 2; ++core) {
        SimulatedDevice device(elf.flash, core == 0 ? SimulatedDevice::Core::flat : SimulatedDevice::Core::reference);
        Recorder recorder;
        recorder.breakpoints = {drawFrame};
        ASSERT_TRUE(device.setBreakpoint(drawFrame, true));
        device.attach(&recorder);
        device.onFrame = [&](const Frame& frame) { frames[core].push_back(frame.cycle); };
        ASSERT_TRUE(device.runUntil(seconds(0.3)));
        seen[core] = recorder.seen;
        // A step from the breakpoint runs its instruction (a push: 2 cycles).
        EXPECT_EQ(recorder.stepPc, drawFrame + 2);
        ASSERT_FALSE(seen[core].empty());
        stepCycles[core] = recorder.stepCycle - seen[core][0].cycle;
    }
    ASSERT_EQ(seen[0].size(), 3u);
    ASSERT_EQ(seen[1].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[0][i].kind, SimulatedDevice::Stop::breakpoint);
        EXPECT_EQ(seen[0][i].pc, drawFrame);
        EXPECT_EQ(seen[0][i].cycle, seen[1][i].cycle);
        EXPECT_EQ(seen[0][i].registers.sp, seen[1][i].registers.sp);
        EXPECT_EQ(seen[0][i].registers.r[24], i + 1);  // drawFrame's argument: the frame's number
    }
    EXPECT_EQ(stepCycles[0], 2u);
    EXPECT_EQ(stepCycles[1], 2u);
    // Stopping does not change the run: the frames come as without it; nor
    // do breakpoints a debugger left when it went.
    SimulatedDevice plain(elf.flash);
    std::vector<std::uint64_t> alone;
    plain.onFrame = [&](const Frame& frame) { alone.push_back(frame.cycle); };
    plain.runUntil(seconds(0.3));
    EXPECT_EQ(frames[0], alone);
    EXPECT_EQ(frames[1], alone);
    SimulatedDevice left(elf.flash);
    Recorder going;
    going.most = 1;
    going.leaveBreakpoints = true;
    left.setBreakpoint(drawFrame, true);
    left.attach(&going);
    std::vector<std::uint64_t> after;
    left.onFrame = [&](const Frame& frame) { after.push_back(frame.cycle); };
    ASSERT_TRUE(left.runUntil(seconds(0.3)));
    EXPECT_EQ(going.seen.size(), 1u);
    EXPECT_EQ(after, alone);
}

TEST(Debugging, WatchpointsStopAfterTheInstructionThatReadsOrChangesTheRam)
{
    NEED_ELF();
    const GameElf elf = debugGame();
    struct Case {
        const char* variable;
        SimulatedDevice::Watch kind;
        const char* function;  // where the first stop is
    };
    const Case cases[] = {
        {"score", SimulatedDevice::Watch::write, "main"},            // score += 3
        {"frameDue", SimulatedDevice::Watch::write, "__vector_17"},  // set by the interrupt first
        {"frameDue", SimulatedDevice::Watch::read, "waitForFrame"},
        {"frameCount", SimulatedDevice::Watch::access, "main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        const GameSymbol& variable = symbolNamed(elf, c.variable);
        // Set once the start has copied and cleared the variables.
        SimulatedDevice device(elf.flash);
        device.runUntil(seconds(0.001));
        Recorder recorder;
        recorder.most = 1;
        ASSERT_TRUE(device.setWatchpoint(variable.address, variable.size, c.kind, true));
        device.attach(&recorder);
        device.runUntil(seconds(0.1));
        ASSERT_EQ(recorder.seen.size(), 1u);
        EXPECT_EQ(recorder.seen[0].kind, SimulatedDevice::Stop::watchpoint);
        EXPECT_EQ(recorder.seen[0].address, variable.address);
        // The PC is past the instruction, still in the function.
        const GameSymbol* in = elf.functionAt(recorder.seen[0].pc - 2);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(in->name, c.function);
    }
    SimulatedDevice device(elf.flash);
    EXPECT_FALSE(device.setWatchpoint(0xAFF, 2, SimulatedDevice::Watch::write, true));  // past the RAM
    EXPECT_FALSE(device.setBreakpoint(SimulatedDevice::flashBytes, true));
}

TEST(Debugging, StopsWhenAskedAndReadsAndWritesEachMemory)
{
    NEED_ELF();
    const GameElf elf = debugGame();
    SimulatedDevice device(elf.flash);
    Recorder recorder;
    recorder.asks = 3;  // the third time it is asked
    recorder.most = 1;
    device.attach(&recorder);
    for (int ms = 1; ms <= 50; ++ms) device.runUntil(seconds(ms / 1000.0));
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].kind, SimulatedDevice::Stop::asked);

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(device.readMemory(SimulatedDevice::Space::flash, 0, 4, bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(elf.flash.begin(), elf.flash.begin() + 4));
    const std::uint32_t score = symbolNamed(elf, "score").address;
    ASSERT_TRUE(device.writeMemory(SimulatedDevice::Space::data, score, {200}));
    ASSERT_TRUE(device.readMemory(SimulatedDevice::Space::data, score, 1, bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{200});
    ASSERT_TRUE(device.writeMemory(SimulatedDevice::Space::eeprom, 1023, {0x42}));
    ASSERT_TRUE(device.readMemory(SimulatedDevice::Space::eeprom, 1023, 1, bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{0x42});
    // Nothing past a memory's end.
    EXPECT_FALSE(device.readMemory(SimulatedDevice::Space::data, 0xAFF, 2, bytes));
    EXPECT_FALSE(device.readMemory(SimulatedDevice::Space::eeprom, 1024, 1, bytes));
    EXPECT_FALSE(device.writeMemory(SimulatedDevice::Space::flash, SimulatedDevice::flashBytes - 1, {0, 0}));
    // The registers as written; the PC kept on the flash.
    SimulatedDevice::Registers r = device.registers();
    r.r[5] = 0x55;
    r.sreg = 0x81;
    r.pc = 0x120;
    device.setRegisters(r);
    EXPECT_EQ(device.registers().r[5], 0x55);
    EXPECT_EQ(device.registers().sreg, 0x81);
    EXPECT_EQ(device.registers().pc, 0x120u);
    r.pc = 0x100000;
    device.setRegisters(r);
    EXPECT_EQ(device.registers().pc, 0x120u);
    // Code written to the flash runs as written: a jump to itself there.
    ASSERT_TRUE(device.writeMemory(SimulatedDevice::Space::flash, 0x120, {0xFF, 0xCF}));  // rjmp .-2
    device.runUntil(device.cycle() + 1000);
    EXPECT_EQ(device.registers().pc, 0x120u);
}

TEST(FunctionProfile, CountsEachFunctionsCyclesWithItsCalleesAndInterruptsApart)
{
    NEED_ELF();
    const GameElf elf = debugGame();
    SimulatedDevice device(elf.flash);
    FunctionProfile profile(elf);
    profile.attachTo(device);
    device.runUntil(seconds(0.5));
    std::vector<std::uint8_t> count;
    ASSERT_TRUE(device.readMemory(SimulatedDevice::Space::data, symbolNamed(elf, "frameCount").address, 2, count));
    const unsigned frames = count[0] | (count[1] << 8);
    ASSERT_GT(frames, 10u);

    std::map<std::string, FunctionProfile::Row> program, interrupts;
    std::uint64_t self = 0;
    for (const FunctionProfile::Row& row : profile.rows()) {
        (row.interrupt ? interrupts : program)[row.name] = row;
        self += row.self;
    }
    // Every cycle awake is some function's own, or an interrupt's entry.
    EXPECT_EQ(device.cycle() - device.sleptCycles(), profile.cycles());
    EXPECT_LE(self, profile.cycles());
    EXPECT_EQ(profile.rows()[0].name, "waitForFrame");  // where the game spends its frames
    EXPECT_EQ(program["drawFrame"].calls, frames);
    EXPECT_EQ(program["recordFrame"].calls, frames);
    EXPECT_EQ(program["sendByte"].calls, 14 + 1024u * frames);  // the display's set-up, then each frame
    EXPECT_EQ(program["waitForFrame"].total, program["waitForFrame"].self);
    // drawFrame with the sendByte it calls (1024 bytes a frame, 24 cycles
    // each at least); main with all it calls (sendByte from it too, for the
    // set-up), the start before it and the interrupts apart.
    const std::uint64_t sendingFrames = program["drawFrame"].total - program["drawFrame"].self;
    EXPECT_GE(sendingFrames, 1024u * 24 * frames);
    EXPECT_LT(sendingFrames, program["sendByte"].total);
    EXPECT_EQ(program["main"].total, program["main"].self + program["waitForFrame"].total + program["drawFrame"].total +
                                         program["recordFrame"].total + (program["sendByte"].total - sendingFrames));
    EXPECT_EQ(interrupts.count("__vector_17"), 1u);
    EXPECT_EQ(interrupts["__vector_17"].calls, 0u);
    EXPECT_EQ(interrupts.count("main"), 0u);
    EXPECT_GT(profile.interruptCycles(), interrupts["__vector_17"].self);

    const std::string sizes = symbolSizesText(elf);
    EXPECT_NE(sizes.find("     134      0  T     main\n"), std::string::npos) << sizes;
    EXPECT_NE(sizes.find("       1      1  D     score\n"), std::string::npos) << sizes;
    EXPECT_LT(sizes.find(" main\n"), sizes.find(" drawFrame\n"));  // largest first
}

TEST(Debugging, ACrashNamesThePlaceOfItsAddress)
{
    // A NOP, then a word the chip has no instruction for.
    const std::vector<unsigned char> program = {0x00, 0x00, 0x01, 0x00};
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named);
        SimulatedDevice device(program);
        if (named) device.placeOf = [](std::uint32_t pc) { return " in f" + std::to_string(pc) + "() at game.c:3"; };
        EXPECT_FALSE(device.runUntil(1000));
        EXPECT_EQ(device.crash(), std::string("an instruction the chip does not have at 0x0002") + (named ? " in f2() at game.c:3" : "") +
                                      ", 0.000 s after it started");
    }
}
