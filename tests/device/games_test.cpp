// Test games built for the chip run on the simulated device: two on the
// usual core (USB start, timer 0, the core's SPI, EEPROM, idle sleep; one
// that never sleeps, drawing page by page and playing a tone), one that
// paints the screen with a loop timed by counting cycles. Each
// screen is checked against what the game draws (pictures.h).

#include "gameFiles.h"
#include "games/pictures.h"

TEST(Games, TheTitleComesAfterTheStartUpLogo)
{
    NEED_GAME("arduinoGame.hex");
    const RunOutcome run = runGame(gameFlash("arduinoGame.hex"), RunPlan{});
    EXPECT_EQ(run.crash, "");
    ASSERT_TRUE(run.titleFound);
    EXPECT_EQ(run.screen, drawn(titlePixel));
    // 40 frames of sliding, 60 of the logo at rest and 10 blank, at 16 ms,
    // then the title, which takes the game about 0.12 s to draw.
    EXPECT_GT(deviceSeconds(run.screenCycle), 110 * 0.016);
    EXPECT_LT(deviceSeconds(run.screenCycle), 110 * 0.016 + 0.2);
}

TEST(Games, ButtonsAreHeldWhenAndAsLongAsTold)
{
    NEED_GAME("arduinoGame.hex");
    RunPlan plan;
    plan.seconds = 4;
    plan.presses = {{Button::a, 3.0, 0.3}, {Button::right, 3.5, 2}, {Button::b, 3.8, 0.5}, {Button::up, 3.2, 0.3}};
    const RunOutcome run = runGame(gameFlash("arduinoGame.hex"), plan);
    EXPECT_EQ(run.screen, drawn([](int x, int y) { return playPixel(x, y, (1 << 1) | (1 << 5)); }));
}

TEST(Games, SpiKeepsTheChipsTimingAndTheSameRunGivesTheSameScreens)
{
    NEED_GAME("arduinoGame.hex");
    RunPlan plan;
    plan.seconds = 1.5;
    plan.keepFrames = true;
    const RunOutcome run = runGame(gameFlash("arduinoGame.hex"), plan);
    // Waiting for SPIF after each of 1030 bytes, a frame fits its 16 ms
    // easily: the screens come at the game's own rate.
    std::vector<std::uint64_t> times;
    for (const Frame& frame : run.frames) times.push_back(frame.cycle);
    ASSERT_GT(times.size(), 80u);
    const double rate = static_cast<double>(times.size() - 21) / deviceSeconds(times.back() - times[20]);
    EXPECT_NEAR(rate, 62.5, 1.0);
    for (std::size_t i = 21; i < run.frames.size(); ++i) EXPECT_LT(run.frames[i].busyCycles, 16000u * 12);

    const RunOutcome again = runGame(gameFlash("arduinoGame.hex"), plan);
    ASSERT_EQ(again.frames.size(), run.frames.size());
    for (std::size_t i = 0; i < run.frames.size(); ++i) {
        EXPECT_EQ(again.frames[i].cycle, run.frames[i].cycle);
        EXPECT_EQ(again.frames[i].screen, run.frames[i].screen);
    }
}

TEST(Games, AGameThatNeverSleepsDrawsPageByPageAndPlaysATone)
{
    NEED_GAME("pagedGame.hex");
    const std::vector<unsigned char> flash = gameFlash("pagedGame.hex");
    const RunOutcome run = runGame(flash, RunPlan{});
    ASSERT_TRUE(run.titleFound);
    EXPECT_EQ(run.screen, drawn(pagedPixel));
    EXPECT_EQ(run.sleptCycles, 0u);
    EXPECT_GT(deviceSeconds(run.screenCycle), 1.0);  // after its second of blank screen

    // A starts it: the core's tone() sounds 440 Hz for 0.1 s, and the
    // display is inverted.
    SimulatedDevice device(flash);
    std::vector<std::uint64_t> changes;
    device.onSpeaker = [&](std::uint64_t cycle, int) { changes.push_back(cycle); };
    ASSERT_TRUE(device.runUntil(2 * SimulatedDevice::clockHz));
    device.setButton(Button::a, true);
    ASSERT_TRUE(device.runUntil(2 * SimulatedDevice::clockHz + SimulatedDevice::clockHz / 10));
    device.setButton(Button::a, false);
    ASSERT_TRUE(device.runUntil(3 * SimulatedDevice::clockHz));
    ASSERT_GT(changes.size(), 80u);
    EXPECT_NEAR(static_cast<double>(changes.size()) / deviceSeconds(changes.back() - changes.front()), 880, 20);
    EXPECT_EQ(device.screen(), drawn([](int x, int y) { return !pagedPixel(x, y); }));
}

TEST(Games, ABytePutInSpdrEvery18CyclesReachesTheDisplay)
{
    NEED_GAME("countedGame.hex");
    const RunOutcome run = runGame(gameFlash("countedGame.hex"), RunPlan{});
    EXPECT_EQ(run.crash, "");
    ASSERT_TRUE(run.titleFound);
    // Drawn in vertical addressing, then the display inverted.
    EXPECT_EQ(run.screen, drawn([](int x, int y) { return !countedPixel(x, y); }));
}

TEST(Games, TheSpeakerCarriesTheGamesBeep)
{
    // The example game beeps when A starts it: PC6 toggled each millisecond
    // of its timer for 60 ms, a 500 Hz square wave.
    SimulatedDevice device(flashOf(std::string(KIV_SOURCE_DIR) + "/examples/collection/Arcade/Comet/comet.hex"));
    std::vector<std::pair<std::uint64_t, int>> heard;
    device.onSpeaker = [&](std::uint64_t cycle, int level) { heard.emplace_back(cycle, level); };
    ASSERT_TRUE(device.runUntil(2 * SimulatedDevice::clockHz));
    EXPECT_TRUE(heard.empty());
    device.setButton(Button::a, true);
    ASSERT_TRUE(device.runUntil(2 * SimulatedDevice::clockHz + SimulatedDevice::clockHz / 10));
    device.setButton(Button::a, false);
    ASSERT_TRUE(device.runUntil(3 * SimulatedDevice::clockHz));
    ASSERT_EQ(heard.size(), 60u);
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].second, i % 2 == 0 ? 1 : 0);
        if (i > 0) {
            EXPECT_NEAR(static_cast<double>(heard[i].first - heard[i - 1].first), 16000.0, 100.0);
        }
    }
}

TEST(Games, ACrashSaysWhereAndWhen)
{
    std::vector<unsigned char> erased;  // nothing but erased flash: it runs off the end
    RunPlan plan;
    plan.seconds = 1;
    const RunOutcome run = runGame(erased, plan);
    EXPECT_NE(run.crash.find("end of the flash"), std::string::npos) << run.crash;
    EXPECT_NE(run.crash.find(" s after it started"), std::string::npos) << run.crash;
}
