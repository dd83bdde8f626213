// hexrun as a game's developer runs it: the game's ELF, built with symbols
// and lines (games/debugGame), whose messages then name function and line;
// avr-gdb attached over --gdb; the profile by function. The Windows build
// reads .hex files only, and says so of an ELF; avr-gdb debugs its run of
// the .hex with the ELF's symbols on its own side.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "e2e.h"

namespace {

class HexrunDebug : public ::testing::Test {
protected:
    TempDir work;
    fs::path program = programFromEnv("KIV_HEXRUN");

    void SetUp() override
    {
        if (program.empty()) GTEST_SKIP() << "no hexrun in this build (Debian: libsimavr-dev)";
        for (const char* name : {"debugGame.elf", "debugGame.hex", "debugGameStripped.elf"}) {
            const fs::path from = testGames() / name;
            if (!fs::exists(from)) GTEST_SKIP() << name << " was not built (Debian: gcc-avr, avr-libc)";
            fs::copy_file(from, work / name);
        }
    }

    RunResult hexrun(const std::string& args) { return runProgram(program, work.path(), "", args); }
    // The ELF is read where the build has elfutils: not the Windows one.
    static bool readsElf() { return !underRunner(); }
};

// A TCP port free on the loopback now.
int freePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(s);
        return 0;
    }
    ::close(s);
    return ntohs(address.sin_port);
}

// The GDB remote protocol's framing of a packet.
std::string packet(const std::string& body)
{
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    char tail[4];
    std::snprintf(tail, sizeof tail, "#%02x", sum & 0xFF);
    return "$" + body + tail;
}

// What the server sends until `ending` has come (or 10 s pass).
std::string readUntil(int s, const std::string& ending)
{
    std::string got;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.find(ending) == std::string::npos && std::chrono::steady_clock::now() < give_up) {
        char bytes[256];
        const ssize_t n = recv(s, bytes, sizeof bytes, MSG_DONTWAIT);
        if (n > 0)
            got.append(bytes, static_cast<std::size_t>(n));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return got;
}

}  // namespace

TEST_F(HexrunDebug, AnElfRunsAsItsHexAndItsMessagesNameFunctionAndLine)
{
    const std::string stray = "\nPast the end of the RAM \\(0x0AFF\\), where the chip has no memory: 11 reads and writes, the "
                              "first a write to 0x0C00 at 0x0176%s, 0\\.1360 s after it started\n";
    RunResult hex = hexrun("--seconds 0.5 --profile -o screen.png debugGame.hex");
    ASSERT_EQ(hex.status, 0) << hex.output << hex.errors;
    EXPECT_TRUE(std::regex_search(hex.output, std::regex(std::regex_replace(stray, std::regex("%s"), "")))) << hex.output;
    const std::string screen = readFile(work / "screen.png");
    if (!readsElf()) {
        RunResult elf = hexrun("--seconds 0.5 debugGame.elf");
        EXPECT_EQ(elf.status, 1);
        EXPECT_EQ(elf.output, "ERROR: debugGame.elf: an ELF file, which this build of hexrun does not read: give the .hex "
                              "avr-objcopy makes of it\n");
        EXPECT_FALSE(fs::exists(work / "debugGame.png"));
        return;
    }
    // Stripped, it says what the .hex says, and shows the same.
    RunResult stripped = hexrun("--seconds 0.5 --profile -o screen.png debugGameStripped.elf");
    ASSERT_EQ(stripped.status, 0) << stripped.output << stripped.errors;
    EXPECT_EQ(stripped.output, hex.output);
    EXPECT_EQ(readFile(work / "screen.png"), screen);
    // With its symbols and lines, the stray store is named where it is.
    RunResult elf = hexrun("--seconds 0.5 --profile -o screen.png debugGame.elf");
    ASSERT_EQ(elf.status, 0) << elf.output << elf.errors;
    EXPECT_TRUE(std::regex_search(elf.output, std::regex(std::regex_replace(stray, std::regex("%s"), " in recordFrame\\(\\) at debugGame\\.c:43"))))
        << elf.output;
    EXPECT_EQ(readFile(work / "screen.png"), screen);
    // What the .hex run said comes first, the same but for that name; the
    // profile by function follows.
    const std::string named = std::regex_replace(hex.output, std::regex("0x0176,"), "0x0176 in recordFrame() at debugGame.c:43,");
    EXPECT_EQ(elf.output.substr(0, named.size()), named);
}

TEST_F(HexrunDebug, TheProfileByFunctionAndTheSizesAvrNmGives)
{
    if (!readsElf()) GTEST_SKIP() << "the Windows build reads no ELF";
    RunResult run = hexrun("--seconds 0.5 --profile debugGame.elf");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    // self, total, calls, the function and its line: waitForFrame spends
    // most, called once a frame (15 in 0.5 s); drawFrame with the 1024
    // calls of sendByte a frame it makes; the interrupt apart.
    const std::regex row("\n +([0-9]+) +[0-9.]+% +([0-9]+) +[0-9.]+% +([0-9]+)  ([^ \n]+)(?: \\(([^)]+)\\))?");
    std::map<std::string, std::vector<unsigned long long>> program, interrupts;
    const std::size_t apart = run.output.find("\n  in interrupts:\n");
    ASSERT_NE(apart, std::string::npos) << run.output;
    std::string firstFunction;
    for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), row); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        auto& table = static_cast<std::size_t>(m.position(0)) > apart ? interrupts : program;
        if (firstFunction.empty()) firstFunction = m[4];
        table[m[4]] = {std::stoull(m[1]), std::stoull(m[2]), std::stoull(m[3])};
    }
    EXPECT_EQ(firstFunction, "waitForFrame()");
    EXPECT_NE(run.output.find("  waitForFrame() (debugGame.c:29)\n"), std::string::npos) << run.output;
    EXPECT_EQ(program["waitForFrame()"][2], 15u);
    EXPECT_EQ(program["drawFrame()"][2], 14u);
    EXPECT_EQ(program["sendByte()"][2], 14u + 14 * 1024);
    EXPECT_GT(program["drawFrame()"][1], program["drawFrame()"][0]);
    EXPECT_GT(program["main()"][1], program["waitForFrame()"][1] + program["drawFrame()"][1]);
    EXPECT_EQ(interrupts.count("__vector_17()"), 1u);
    EXPECT_EQ(program.count("__vector_17()"), 0u);

    // Each symbol's flash and RAM, largest first, with avr-nm's sizes and
    // type letters.
    const std::size_t sizes = run.output.find("Flash and RAM by symbol, largest first");
    ASSERT_NE(sizes, std::string::npos) << run.output;
    std::map<std::string, std::string> ours;
    std::istringstream lines(run.output.substr(sizes));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    unsigned long previous = ~0ul;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        unsigned long flash = 0, ram = 0;
        std::string type, name;
        if (!(fields >> flash >> ram >> type >> name)) break;
        EXPECT_LE(std::max(flash, ram), previous) << line;
        previous = std::max(flash, ram);
        ours[name] = std::to_string(std::max(flash, ram)) + " " + type;
    }
    RunResult nm = runNative(KIV_AVR_NM, work.path(), "-S debugGame.elf");
    ASSERT_EQ(nm.status, 0);
    std::map<std::string, std::string> theirs;
    std::istringstream nmLines(nm.output);
    while (std::getline(nmLines, line)) {
        std::istringstream fields(line);
        std::string address, size, type, name;
        if (fields >> address >> size >> type >> name) theirs[name] = std::to_string(std::stoul(size, nullptr, 16)) + " " + type;
    }
    EXPECT_EQ(ours, theirs);
}

TEST_F(HexrunDebug, AvrGdbStopsAtABreakpointAndReadsTheGamesVariables)
{
    const int port = freePort();
    ASSERT_GT(port, 0);
    const std::string p = std::to_string(port);
    // hexrun waits for avr-gdb, which stops twice in drawFrame, reads the
    // frame's number and a variable, watches another change, steps, then
    // leaves; the run goes on to its end. The Windows build runs the .hex,
    // avr-gdb reading the symbols from the ELF.
    const std::string game = readsElf() ? "debugGame.elf" : "debugGame.hex";
    // (The shell runs hexrun in the background with the cd before it: avr-gdb
    // goes to the folder itself.)
    const std::string gdb = "cd '" + work.path().string() + "' && '" + KIV_AVR_GDB + "' -batch -ex 'target remote 127.0.0.1:" + p +
                            "' -ex 'break drawFrame' -ex continue -ex continue -ex 'print frameCount' -ex 'print number'"
                            " -ex 'delete' -ex 'watch score' -ex continue -ex 'print score' -ex 'delete'"
                            " -ex 'print $pc' -ex stepi -ex 'print $pc' -ex 'x/2xb 0x800118' -ex 'set var score = 100'"
                            " -ex 'print score' debugGame.elf >gdb.txt 2>&1";
    RunResult run = hexrun("--gdb " + p + " --seconds 0.5 --profile -o screen.png " + game + " & sleep 0.2; " + gdb + "; wait $!");
    const std::string said = readFile(work / "gdb.txt");
    ASSERT_EQ(run.status, 0) << run.output << run.errors << said;
    EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1),
              "Waiting for avr-gdb on 127.0.0.1:" + p + " (target remote :" + p + ")\n");
    EXPECT_TRUE(std::regex_search(said, std::regex("Breakpoint 1, drawFrame \\(number=1\\) at [^\n]*debugGame\\.c:35\n")))
        << said;
    EXPECT_TRUE(std::regex_search(said, std::regex("Breakpoint 1, drawFrame \\(number=2\\)"))) << said;
    EXPECT_NE(said.find("\n$1 = 2\n$2 = 2\n"), std::string::npos) << said;
    EXPECT_TRUE(std::regex_search(said, std::regex("Old value = 10 '\\\\n'\nNew value = 13 '\\\\r'\n"))) << said;
    EXPECT_NE(said.find("\n$3 = 13 '\\r'\n"), std::string::npos) << said;
    // A step from the end of the loop takes its jump back to the wait;
    // frameCount reads as 2, low byte first.
    EXPECT_TRUE(std::regex_search(said, std::regex("\n\\$4 = \\(void \\(\\*\\)\\(\\)\\) 0x1fe <main\\+[0-9]+>\n64\t +waitForFrame\\(\\);\n"
                                                   "\\$5 = \\(void \\(\\*\\)\\(\\)\\) 0x1c6 <main\\+[0-9]+>\n")))
        << said;
    EXPECT_TRUE(std::regex_search(said, std::regex("<frameCount>:\t0x02\t0x00\n"))) << said;
    EXPECT_NE(said.find("\n$6 = 100 'd'\n"), std::string::npos) << said;
    // The run went on to its end without avr-gdb.
    EXPECT_NE(run.output.find("Screen after 0.5000 s of the device's time: screen.png\n"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(work / "screen.png"));
}

TEST_F(HexrunDebug, GdbListensOnAPortItCanHaveOnly)
{
    for (const char* bad : {"0", "65536", "port", ""}) {
        SCOPED_TRACE(bad);
        RunResult run = hexrun(std::string("--gdb '") + bad + "' debugGame.hex");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1), "ERROR: --gdb " + std::string(bad) + ": give a TCP port, 1 to 65535\n");
    }
    // A port another program holds is said, and nothing runs.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(s, 1), 0);
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string p = std::to_string(ntohs(address.sin_port));
    RunResult run = hexrun("--gdb " + p + " debugGame.hex");
    ::close(s);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "ERROR: --gdb: cannot listen on 127.0.0.1:" + p + " (is it taken?)\n");
    EXPECT_FALSE(fs::exists(work / "debugGame.png"));
}

TEST_F(HexrunDebug, AnInterruptOnTheWireStopsTheRunningGame)
{
    // On the protocol itself, as avr-gdb's Ctrl-C sends it: a byte 0x03
    // while the game runs stops it with SIGINT; the registers are read,
    // and the run goes on to its end once detached. A game that stays awake,
    // for a run that lasts a second or more of the host's time.
    const fs::path prompt = testGames() / "promptGame.hex";
    if (!fs::exists(prompt)) GTEST_SKIP() << "promptGame.hex was not built";
    fs::copy_file(prompt, work / "promptGame.hex");
    const int port = freePort();
    ASSERT_GT(port, 0);
    RunResult run{"", -1, ""};
    std::thread hexrunning([&] { run = hexrun("--gdb " + std::to_string(port) + " --seconds 60 -o screen.png promptGame.hex"); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    int s = -1;
    for (int tries = 0; tries < 400 && s < 0; ++tries) {  // while hexrun starts (Wine's too)
        s = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(s);
            s = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ASSERT_GE(s, 0);
    auto say = [s](const std::string& bytes) { ASSERT_EQ(send(s, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size())); };
    say(packet("?"));
    EXPECT_EQ(readUntil(s, packet("T05")), "+" + packet("T05"));  // stopped before the first instruction
    say("+" + packet("c"));
    EXPECT_EQ(readUntil(s, "+"), "+");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    say("\x03");
    EXPECT_EQ(readUntil(s, packet("T02")), packet("T02"));
    say("+" + packet("?"));
    EXPECT_EQ(readUntil(s, packet("T02")), "+" + packet("T02"));
    // r0..r31, SREG, SP (the stack in the RAM), PC (in the program).
    say("+" + packet("g"));
    const std::string registers = readUntil(s, "#");
    ASSERT_EQ(registers.size(), 1 + 1 + 78 + 3) << registers;
    const unsigned sp = std::stoul(registers.substr(2 + 66, 2), nullptr, 16) | std::stoul(registers.substr(2 + 68, 2), nullptr, 16) << 8;
    const unsigned pc = std::stoul(registers.substr(2 + 70, 2), nullptr, 16) | std::stoul(registers.substr(2 + 72, 2), nullptr, 16) << 8;
    EXPECT_GT(sp, 0xA00u);
    EXPECT_LE(sp, 0xAFFu);
    EXPECT_LT(pc, 32768u);  // in the flash
    // A packet whose checksum is wrong is asked for again, and not taken.
    say("+$D#00");
    EXPECT_EQ(readUntil(s, "-"), "-");
    say(packet("D"));
    EXPECT_EQ(readUntil(s, packet("OK")), "+" + packet("OK"));
    ::close(s);
    hexrunning.join();
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("Screen after 60.0000 s of the device's time: screen.png\n"), std::string::npos) << run.output;
}

TEST_F(HexrunDebug, ASpinLoopIsNamedByItsFunction)
{
    if (!readsElf()) GTEST_SKIP() << "the Windows build reads no ELF";
    // The chip check that spins on a flag nothing sets, built with its
    // symbols (no line table): the loop is named by its function.
    for (const char* name : {"checkSpin.elf", "checkSpin.hex"}) {
        if (!fs::exists(testGames() / name)) GTEST_SKIP() << name << " was not built";
        fs::copy_file(testGames() / name, work / name);
    }
    const std::string spin = "The game spins in a loop at 0x012C%s, polling TIFR1 (0x36) bit 0, from 0.0000 s of the device's time "
                             "to the end: what it waits for never came\n";
    RunResult hex = hexrun("checkSpin.hex");
    RunResult elf = hexrun("checkSpin.elf");
    EXPECT_EQ(hex.status, 1);
    EXPECT_EQ(elf.status, 1);
    EXPECT_NE(hex.output.find(std::regex_replace(spin, std::regex("%s"), "")), std::string::npos) << hex.output;
    EXPECT_NE(elf.output.find(std::regex_replace(spin, std::regex("%s"), " in main()")), std::string::npos) << elf.output;
}
