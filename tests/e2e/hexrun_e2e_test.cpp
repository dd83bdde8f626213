// hexrun as a user runs it: test games built for the chip (their screens
// are known: games/pictures.h), buttons, the screens it sends, its
// profile, and what it refuses.

#include <gtest/gtest.h>

#include <stb_image.h>

#include <cmath>
#include <cstring>
#include <regex>

#include "e2e.h"
#include "games/pictures.h"
#include "games/recordedPictures.h"

namespace {

// The screen a PNG hexrun wrote shows: '#' lit, '.' not, a row a line.
std::string screenOf(const fs::path& png)
{
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(png.string().c_str(), &w, &h, &n, 1);
    if (pixels == nullptr) return "no picture";
    std::string text;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char p = pixels[y * w + x];
            text += p == 255 ? '#' : p == 0 ? '.' : '?';
        }
        text += '\n';
    }
    stbi_image_free(pixels);
    return std::to_string(w) + "x" + std::to_string(h) + "\n" + text;
}

// A 128x64 PNG of a screen, lit pixels white.
template <class Pixel>
void writeScreen(const fs::path& path, Pixel pixel)
{
    writePng(path, 128, 64, [&](int x, int y) { return pixel(x, y) ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}; });
}

template <class Pixel>
std::string drawn(Pixel pixel)
{
    std::string text = "128x64\n";
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) text += pixel(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

class Hexrun : public ::testing::Test {
protected:
    TempDir work;
    fs::path program = programFromEnv("KIV_HEXRUN");

    void SetUp() override
    {
        if (program.empty()) GTEST_SKIP() << "no hexrun in this build (Debian: libsimavr-dev)";
    }

    RunResult hexrun(const std::string& args) { return runProgram(program, work.path(), "", args); }

    // A test game copied into the working folder as `name`; false when it
    // was not built.
    bool game(const std::string& built, const std::string& name)
    {
        const fs::path from = testGames() / built;
        if (!fs::exists(from)) return false;
        fs::copy_file(from, work / name);
        return true;
    }
};

#define NEED_GAME(built, name)                                                                            \
    if (!game(built, name)) {                                                                             \
        GTEST_SKIP() << built << " was not built (Debian: gcc-avr, avr-libc, arduino-core-avr, arduino-mk)"; \
    }

}  // namespace

TEST_F(Hexrun, WritesTheTitleScreenTheSameEveryTime)
{
    NEED_GAME("arduinoGame.hex", "Demo Game.hex");
    RunResult run = hexrun("'Demo Game.hex'");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_TRUE(std::regex_match(run.output, std::regex("Title screen, shown from 1\\.9[0-9]{3} s of the device's time: Demo Game\\.png\n")))
        << run.output;
    EXPECT_EQ(screenOf(work / "Demo Game.png"), drawn(titlePixel));
    const std::string first = readFile(work / "Demo Game.png");
    run = hexrun("-o again.png 'Demo Game.hex'");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(readFile(work / "again.png"), first);

    // A game that paints with a counted loop, then inverts the display and
    // stops the chip for good.
    NEED_GAME("countedGame.hex", "counted.hex");
    run = hexrun("counted.hex");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(screenOf(work / "counted.png"), drawn([](int x, int y) { return !countedPixel(x, y); }));
}

TEST_F(Hexrun, TheExampleGamesTitleIsTheOneOnRecord)
{
    fs::copy_file(sourceDir() / "examples/collection/Arcade/Comet/comet.hex", work / "comet.hex");
    RunResult run = hexrun("comet.hex");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, "Title screen, shown from 1.5065 s of the device's time: comet.png\n");
    EXPECT_EQ(readFile(work / "comet.png"), readFile(sourceDir() / "tests/fixtures/comet-title.expected.png"));
}

// A title that never stands still: the test game's prompt blinks under
// it. hexrun takes the frame that shows the prompt, and says it moved.
TEST_F(Hexrun, TakesAMovingTitle)
{
    NEED_GAME("promptGame.hex", "game.hex");
    RunResult run = hexrun("game.hex");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_TRUE(std::regex_match(run.output, std::regex("Title screen, moving, the frame shown from 0\\.[0-9]{4} s of the device's time: game\\.png\n")))
        << run.output;
    EXPECT_EQ(screenOf(work / "game.png"), drawn([](int x, int y) { return titlePixel(x, y) || promptPixel(x, y); }));
}

// A screen to skip, given as a frame of the blinking title without its
// prompt, in other tones: pressed past, and the game's next screen is the
// title.
TEST_F(Hexrun, PressesPastAScreenToSkip)
{
    NEED_GAME("promptGame.hex", "game.hex");
    writePng(work / "splash.png", 128, 64, [](int x, int y) {
        return titlePixel(x, y) ? Rgba{255, 214, 0, 255} : Rgba{20, 30, 110, 255};  // lit: the lighter
    });
    RunResult run = hexrun("--skip splash.png game.hex");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_TRUE(std::regex_match(run.output, std::regex("Pressed past a screen to skip, shown from 0\\.[0-9]{4} s of the device's time\n"
                                                        "Title screen, shown from [0-9.]+ s of the device's time: game\\.png\n")))
        << run.output;
    EXPECT_EQ(screenOf(work / "game.png"), drawn(countedPixel));
}

TEST_F(Hexrun, RefusesAScreenToSkipThatIsNotOne)
{
    writeFile(work / "game.hex", ":00000001FF\n");
    writeFile(work / "text.png", "not a picture\n");
    writePng(work / "small.png", 64, 32, [](int x, int) { return x % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}; });
    writePng(work / "grey.png", 128, 64, [](int x, int) {
        const unsigned char v = static_cast<unsigned char>(x % 3 * 100);
        return Rgba{v, v, v, 255};
    });
    writePng(work / "blank.png", 128, 64, [](int, int) { return Rgba{0, 0, 0, 255}; });
    writePng(work / "screen.png", 128, 64, [](int x, int y) { return x == y ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}; });
    struct Refusal {
        const char* args;
        const char* said;
    } refusals[] = {
        {"--skip missing.png game.hex", "ERROR: --skip missing.png: cannot be read\n"},
        {"--skip text.png game.hex", "ERROR: --skip text.png: not a picture the decoder reads\n"},
        {"--skip small.png game.hex", "ERROR: --skip small.png: 64x32, not a screen of 128x64\n"},
        {"--skip grey.png game.hex", "ERROR: --skip grey.png: more than two tones; give a screen as hexrun writes it, lit pixels the lighter\n"},
        {"--skip blank.png game.hex", "ERROR: --skip blank.png: one tone, a blank screen: one is never taken for the title\n"},
        {"--skip screen.png --seconds 1 game.hex", "ERROR: --skip goes with the title search, not with --seconds\n"},
        {"game.hex --skip", "ERROR: --skip needs a value\n"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.args);
        RunResult run = hexrun(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1), c.said);
        EXPECT_NE(run.output.find("usage: hexrun"), std::string::npos);
        EXPECT_FALSE(fs::exists(work / "game.png"));
    }
}

TEST_F(Hexrun, PressesButtonsAndShowsEachScreenAndFrame)
{
    NEED_GAME("arduinoGame.hex", "game.hex");
    RunResult run = hexrun("--press a@3+0.3 --press RIGHT@3.5+2 --press=b@3.6 --seconds 4 -o play.png --frames shots --profile game.hex");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(screenOf(work / "play.png"), drawn([](int x, int y) { return playPixel(x, y, 1 << 1); }));

    std::smatch said;
    ASSERT_TRUE(std::regex_search(run.output, said, std::regex("(^|\n)([0-9]+) screens the game sent: shots\n"))) << run.output;
    const std::size_t frames = std::stoul(said[2]);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work / "shots")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), frames);
    double before = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::smatch part;
        ASSERT_TRUE(std::regex_match(names[i], part, std::regex("([0-9]{5})-([0-9]+\\.[0-9]{4})s\\.png"))) << names[i];
        EXPECT_EQ(std::stoul(part[1]), i + 1);
        EXPECT_GT(std::stod(part[2]), before);
        before = std::stod(part[2]);
    }
    // The last screen sent is what the display shows at the end.
    EXPECT_EQ(screenOf(work / "shots" / names.back()), screenOf(work / "play.png"));
    // The sliding logo's frames come 62.5 times a second: the first is the
    // logo's bottom row at the top.
    EXPECT_NE(run.output.find("Frames (busy cycles since the screen before, as a share of the 16 MHz):\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\n" + std::to_string(frames) + " frames in 4\\.0[0-9]{2} s of the device's time: [0-9.]+ frames a second\n")))
        << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\nFlash: [0-9]+ of 32768 bytes \\([0-9.]+%\\)\nRAM: [0-9]+ of 2560 bytes")))
        << run.output;
}

TEST_F(Hexrun, RefusalsSayWhyAndWriteNothing)
{
    const std::string endRecord = ":00000001FF\n";
    struct Refusal {
        const char* what;
        std::string hex, args;
        int status;
        std::string said;
    } refusals[] = {
        {"a bad checksum", ":0200000011223A\n:0100000011EE\n" + endRecord, "game.hex", 1,
         "ERROR: game.hex: not Intel HEX: line 1: the checksum is 0x3A, not 0xCB\n"},
        {"larger than the flash", ":020000040001F9\n:0100000011EE\n" + endRecord, "game.hex", 1,
         "ERROR: game.hex: the program reaches 65537 bytes, more than the chip's 32768 bytes of flash\n"},
        {"erased flash: runs past its end", endRecord, "game.hex", 1,
         "ERROR: game.hex: the game crashed the chip: the program ran past the end of the flash (0x8000), 0.001 s after it started\n"},
        {"stops at once: nothing shown", ":04000000F894889553\n" + endRecord, "game.hex", 1,
         "ERROR: game.hex: the screen stayed blank for 15 s of the device's time: no title screen\n"},
        {"no such file", "", "missing.hex", 1, "ERROR: missing.hex: cannot be read\n"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.what);
        if (!c.hex.empty()) writeFile(work / "game.hex", c.hex);
        RunResult run = hexrun("--frames shots " + c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, c.said);
        EXPECT_FALSE(fs::exists(work / "game.png"));
        EXPECT_FALSE(fs::exists(work / "shots"));
    }
    for (const char* args : {"", "a.hex b.hex", "--press jump@1 game.hex", "--press a@x game.hex", "--seconds 0 game.hex",
                             "--seconds -1 game.hex", "--frames", "--turbo game.hex", "--expect missing.png game.hex",
                             "--expect 2: game.hex", "--diff diff.png game.hex", "--input missing.txt game.hex",
                             "--gif a.gif --scale 0 game.hex", "--gif a.gif --scale 9 game.hex", "--gif a.gif --scale 2x game.hex",
                             "--scale 2 game.hex"}) {
        SCOPED_TRACE(args);
        RunResult run = hexrun(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output.rfind("ERROR: ", 0), 0u) << run.output;
        EXPECT_NE(run.output.find("usage: hexrun"), std::string::npos);
        EXPECT_FALSE(fs::exists(work / "game.png"));
    }
}

// A maker's credit that gives way by itself is passed, and said; the title
// that follows is taken.
TEST_F(Hexrun, PassesAnIntro)
{
    NEED_GAME("introThenTitle.hex", "knight.hex");
    RunResult run = hexrun("knight.hex");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(std::regex_match(run.output, std::regex("Passed an intro shown from 0\\.[0-9]{4} s to 2\\.[0-9]{4} s of the device's time\n"
                                                        "Title screen, shown from 2\\.[0-9]{4} s of the device's time: knight\\.png\n")))
        << run.output;
}

// A game stuck waiting on a bit nothing sets is said, with where it spins
// and what it polls, for its developer.
TEST_F(Hexrun, SaysWhereAGameIsStuck)
{
    NEED_GAME("checkSpin.hex", "stuck.hex");
    RunResult run = hexrun("stuck.hex");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(std::regex_match(run.output, std::regex("ERROR: stuck\\.hex: the screen stayed blank for 15 s of the device's time: no title screen\n"
                                                        "The game spins in a loop at 0x[0-9A-F]{4}, polling TIFR1 \\(0x36\\) bit 0, "
                                                        "from 0\\.00[0-9]{2} s of the device's time to the end: what it waits for never came\n")))
        << run.output;
}

// Programs that do what the chip cannot, or what no game does: each ends
// hexrun with a message, never a signal (hostileGame.c says what they do).
TEST_F(Hexrun, HostileGamesEndWithAMessage)
{
    struct Hostile {
        const char* built;
        int status;
        std::string said;
    } games[] = {
        {"hostileRegisters.hex", 0, "Screen after 1.0000 s of the device's time: game.png\n"},
        {"hostileUsb.hex", 0, "Screen after 1.0000 s of the device's time: game.png\n"},
        {"hostileSpm.hex", 0, "Screen after 1.0000 s of the device's time: game.png\n"},
        {"hostileMemory.hex", 0, "Screen after 1.0000 s of the device's time: game.png\n"},
    };
    for (const Hostile& c : games) {
        SCOPED_TRACE(c.built);
        fs::remove(work / "game.hex");
        fs::remove(work / "game.png");
        NEED_GAME(c.built, "game.hex");
        RunResult run = hexrun("--seconds 1 game.hex");
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_EQ(run.output, c.said);
        EXPECT_EQ(fs::exists(work / "game.png"), c.status == 0);
    }
    // The stores past the end of the RAM touch nothing; the profile names
    // the first for the game's developer.
    NEED_GAME("hostileMemory.hex", "memory.hex");
    RunResult profiled = hexrun("--seconds 1 --profile memory.hex");
    EXPECT_EQ(profiled.status, 0);
    EXPECT_TRUE(std::regex_search(profiled.output, std::regex("\nPast the end of the RAM \\(0x0AFF\\), where the chip has no memory: "
                                                              "[0-9]+ reads and writes, the first a write to 0x0B03 at 0x0146, "
                                                              "0\\.0105 s after it started\n")))
        << profiled.output;
    // Random code, as much as the flash holds: it may run for the second or
    // crash the chip, and says which.
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("random code, seed " + std::to_string(seed));
        writeFile(work / "game.hex", randomProgramHex(seed, 28672));
        RunResult run = hexrun("--seconds 1 game.hex");
        EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << run.errors;
        EXPECT_TRUE(std::regex_match(run.output, std::regex("Screen after 1\\.0000 s of the device's time: game\\.png\n|"
                                                            "ERROR: game\\.hex: the game crashed the chip: [^\n]+\n")))
            << run.output;
    }
}

// Screen tests on the game that shows the buttons held: a passing run
// (presses from a script, screens at times before and after --seconds), a
// failing one with its picture of the difference, and a script's error.
TEST_F(Hexrun, RunsScreenTests)
{
    NEED_GAME("buttonsGame.hex", "buttons.hex");
    const std::uint8_t a = 1 << 4, b = 1 << 5;
    writeScreen(work / "none.png", [](int x, int y) { return buttonsPixel(x, y, 0); });
    writeScreen(work / "a.png", [&](int x, int y) { return buttonsPixel(x, y, a); });
    writeFile(work / "presses.txt", "# A, held for a second\r\na@0.5+1\r\n");
    RunResult run = hexrun("--input presses.txt --seconds 0.4 --expect 0.3:none.png --expect none.png --expect 1.2:a.png buttons.hex");
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, "Screen after 0.4000 s of the device's time: buttons.png\n"
                          "Screen test passed: the screen after 0.3000 s of the device's time is none.png\n"
                          "Screen test passed: the screen after 0.4000 s of the device's time is none.png\n"
                          "Screen test passed: the screen after 1.2000 s of the device's time is a.png\n");
    EXPECT_EQ(screenOf(work / "buttons.png"), drawn([](int x, int y) { return buttonsPixel(x, y, 0); }));

    // The title, and a screen after the search has ended with it.
    run = hexrun("--expect none.png --expect 6:a.png --press a@5.5+1 buttons.hex");
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_TRUE(std::regex_match(run.output, std::regex("Title screen, shown from 0\\.[0-9]{4} s of the device's time: buttons\\.png\n"
                                                        "Screen test passed: the title screen is none\\.png\n"
                                                        "Screen test passed: the screen after 6\\.0000 s of the device's time is a\\.png\n")))
        << run.output;

    run = hexrun("--press b@0.5+1 --seconds 1 --expect a.png --expect 0.2:none.png --diff diff.png buttons.hex");
    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    int differ = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) differ += buttonsPixel(x, y, a) != buttonsPixel(x, y, b);
    EXPECT_EQ(run.output, "Screen after 1.0000 s of the device's time: buttons.png\n"
                          "Screen test failed: the screen after 1.0000 s of the device's time differs from a.png in " +
                              std::to_string(differ) + " pixels\n"
                                                       "Screen test passed: the screen after 0.2000 s of the device's time is none.png\n"
                                                       "The screens expected and shown, the pixels that differ in red: diff.png\n");
    // The screen expected, the one shown, and the one shown with the pixels
    // that differ red, on grey.
    int w = 0, h = 0, n = 0;
    unsigned char* diff = stbi_load((work / "diff.png").string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(diff, nullptr);
    ASSERT_EQ(w, 3 * 128 + 8);
    ASSERT_EQ(h, 64);
    std::string wrong;
    auto colour = [&](int x, int y) {
        const unsigned char* p = diff + 3 * (y * w + x);
        return p[0] << 16 | p[1] << 8 | p[2];
    };
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            const bool was = buttonsPixel(x, y, a), is = buttonsPixel(x, y, b);
            if (colour(x, y) != (was ? 0xFFFFFF : 0) || colour(132 + x, y) != (is ? 0xFFFFFF : 0) ||
                colour(264 + x, y) != (was != is ? 0xFF0000 : is ? 0xFFFFFF : 0) || colour(128, y) != 0x808080)
                wrong += std::to_string(x) + "," + std::to_string(y) + " ";
        }
    stbi_image_free(diff);
    EXPECT_EQ(wrong, "");

    writeFile(work / "presses.txt", "a@0.5\nb@1.5+\n");
    run = hexrun("--input presses.txt buttons.hex");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1),
              "ERROR: --input presses.txt: line 2: \"b@1.5+\" is no press: give BUTTON@T or BUTTON@T+HOLD, a press a line, "
              "BUTTON one of up, down, left, right, a, b, T and HOLD in seconds\n");
}

// The animation at 30 frames a second, recorded: the GIF's frames are the
// screens --frames writes, in their order, each shown from its time (to the
// hundredth of a second) and the last to the end of the run.
TEST_F(Hexrun, RecordsTheScreensAsAGif)
{
    NEED_GAME("animationGame.hex", "animation.hex");
    RunResult run = hexrun("--seconds 2 --frames shots --gif run.gif --scale 2 animation.hex");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    // The screens sent, a screen sent again (the blank ones of the display's
    // set-up) going into the one before.
    std::vector<std::pair<std::string, double>> shots;
    for (const auto& entry : fs::directory_iterator(work / "shots")) {
        const std::string name = entry.path().filename().string();
        shots.push_back({name, std::stod(name.substr(6))});
    }
    std::sort(shots.begin(), shots.end());
    std::vector<std::pair<std::string, long>> screens;
    for (const auto& [name, seconds] : shots) {
        const std::string screen = screenOf(work / "shots" / name);
        if (screens.empty() || screen != screens.back().first) screens.push_back({screen, std::lround(seconds * 100)});
    }
    ASSERT_GE(screens.size(), 55u);
    EXPECT_NE(run.output.find(std::to_string(screens.size()) + " frames of the screens the game sent, at a scale of 2: run.gif\n"),
              std::string::npos)
        << run.output;

    const std::string bytes = readFile(work / "run.gif");
    int w = 0, h = 0, frames = 0, n = 0;
    int* delays = nullptr;
    unsigned char* rgba = stbi_load_gif_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                                                    &delays, &w, &h, &frames, &n, 4);
    ASSERT_NE(rgba, nullptr);
    ASSERT_EQ(w, 256);
    ASSERT_EQ(h, 128);
    ASSERT_EQ(static_cast<std::size_t>(frames), screens.size());
    long at = screens[0].second;
    for (int i = 0; i < frames; ++i) {
        SCOPED_TRACE(i);
        // Each GIF pixel is 2 x 2; black and white only.
        std::string screen = "128x64\n";
        const unsigned char* frame = rgba + static_cast<std::size_t>(i) * w * h * 4;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 128; ++x) {
                const unsigned char* p = frame + ((2 * y + 1) * w + 2 * x + 1) * 4;
                screen += p[0] == 255 && p[1] == 255 && p[2] == 255 ? '#' : p[0] == 0 && p[1] == 0 && p[2] == 0 ? '.' : '?';
            }
            screen += '\n';
        }
        EXPECT_EQ(screen, screens[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(at, screens[static_cast<std::size_t>(i)].second);
        at += delays[i] / 10;
    }
    EXPECT_EQ(at, 200);
    stbi_image_free(rgba);
    stbi_image_free(delays);

    for (const char* option : {"--gif", "--wav"}) {
        SCOPED_TRACE(option);
        run = hexrun("--seconds 0.5 " + std::string(option) + " missing/run animation.hex");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find("ERROR: missing/run: cannot be written\n"), std::string::npos) << run.output;
    }
}

// The tone game's 440 Hz for a second, then silence, recorded: 16-bit
// 44.1 kHz mono, its strongest frequency within 1% of the game's.
TEST_F(Hexrun, RecordsTheSpeakerAsAWav)
{
    NEED_GAME("toneGame.hex", "tone.hex");
    RunResult run = hexrun("--seconds 2 --wav tone.wav tone.hex");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("The speaker's sound, 2.0000 s at 44.1 kHz: tone.wav\n"), std::string::npos) << run.output;
    const std::string file = readFile(work / "tone.wav");
    const std::size_t count = 88200;
    ASSERT_EQ(file.size(), 44 + 2 * count);
    const std::string header("RIFF\x34\xB1\x02\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xAC\0\0\x88\x58\x01\0\x02\0\x10\0data\x10\xB1\x02\0", 44);
    EXPECT_EQ(file.substr(0, 44), header);
    std::vector<double> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::int16_t sample;
        std::memcpy(&sample, file.data() + 44 + 2 * i, 2);
        samples[i] = sample;
    }
    // The strongest of 20 Hz to 2 kHz, a hertz at a time, over the tone's
    // second (its first twentieth left out).
    int strongest = 0;
    double most = -1;
    for (int f = 20; f <= 2000; ++f) {
        const double c = 2 * std::cos(2 * 3.14159265358979323846 * f / 44100);
        double s1 = 0, s2 = 0;
        for (std::size_t i = 2205; i < 44100; ++i) {
            const double s0 = samples[i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        if (power > most) most = power, strongest = f;
    }
    // 16 MHz / 8 / 2272 / 2 = 440.14 Hz.
    EXPECT_NEAR(strongest, 440.14, 4.4);
    // A square wave of half the full scale, then silence.
    std::size_t loud = 0;
    for (std::size_t i = 2205; i < 44100; ++i) loud += std::abs(samples[i]) > 15000;
    EXPECT_GT(loud, 30000u);
    std::size_t sounding = 0;
    for (std::size_t i = 44100 + 441; i < count; ++i) sounding += samples[i] != 0;
    EXPECT_EQ(sounding, 0u);
}

// The chip check of the timers (games/chipCheck/chipCheck.c, CHECK_TIMERS)
// measures the datasheet's period in every waveform mode of timers 0, 1
// and 3, here as on every build (the device tests check its flags too).
TEST_F(Hexrun, TheTimersRunTheirDatasheetsPeriods)
{
    NEED_GAME("checkTimers.hex", "timers.hex");
    RunResult run = hexrun("--seconds 1 timers.hex");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    const std::string screen = screenOf(work / "timers.png");
    ASSERT_EQ(screen.size(), 7 + 64 * 129u);
    // Byte i of the results: column i % 128 of page i / 128, bit 0 on top.
    auto result = [&](int i) {
        int byte = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (screen[7 + static_cast<std::size_t>((i / 128 * 8 + bit) * 129 + i % 128)] == '#') byte |= 1 << bit;
        return byte;
    };
    const std::vector<int> periods = {256, 510, 101, 256, 256, 200, 256, 101,                       // timer 0, modes 0 to 7
                                      256, 510, 1022, 2046, 301, 256, 512, 1024,                    // timer 1, 0 to 7
                                      800, 600, 800, 600, 401, 256, 401, 301,                       // 8 to 15
                                      201, 301, 800, 401};  // OCR1A taken at once and at BOTTOM; timer 3, 10 and 14
    std::vector<int> measured;
    for (std::size_t i = 0; i < periods.size(); ++i)
        measured.push_back(result(static_cast<int>(8 * i)) | (result(static_cast<int>(8 * i + 1)) << 8));
    EXPECT_EQ(measured, periods);
}
