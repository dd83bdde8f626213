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
    ASSERT_TRUE(run.titleFound());
    EXPECT_EQ(run.screen, drawn(titlePixel));
    // 40 frames of sliding, 60 of the logo at rest and 10 blank, at 16 ms,
    // then the title, which takes the game about 0.12 s to draw.
    EXPECT_GT(deviceSeconds(run.screenCycle), 110 * 0.016);
    EXPECT_LT(deviceSeconds(run.screenCycle), 110 * 0.016 + 0.2);
}

// A screen to skip is pressed past: the test game's title waits for A, and
// its play screen follows. Where the game stays (its play screen waits for
// nothing), A then B are pressed, and the search ends on it, not taking it.
TEST(Games, ScreensToSkipArePressedPast)
{
    NEED_GAME("arduinoGame.hex");
    const Screen title = drawn(titlePixel), play = drawn([](int x, int y) { return playPixel(x, y, 0); });
    RunPlan plan;
    plan.skip = {play, title};  // in any order
    plan.skip[0][0] ^= 1;       // nearly the same is enough
    plan.titleLimit = 3;
    plan.keepFrames = true;
    const RunOutcome run = runGame(gameFlash("arduinoGame.hex"), plan);
    EXPECT_EQ(run.crash, "");
    EXPECT_FALSE(run.titleFound());
    EXPECT_EQ(run.titleKind, TitleKind::fallback);
    EXPECT_EQ(run.screen, play);
    EXPECT_EQ(run.skipped, 2);
    EXPECT_FALSE(run.afterSkip);
    EXPECT_EQ(run.firstTaken, title);
    EXPECT_GT(deviceSeconds(run.firstTakenCycle), 110 * 0.016);
    // A on the title half a second after it showed (the game, 0.12 s a
    // frame there, starts its play then); A on the play screen half a
    // second after it showed, and B half a second after the game was back
    // on it, as the play screen's squares show; then nothing more.
    double playShown = 0;
    std::vector<std::pair<double, std::uint8_t>> squares;  // when each square showed
    for (const Frame& frame : run.frames) {
        const double at = deviceSeconds(frame.cycle);
        if (playShown == 0 && frame.screen == play) playShown = at;
        for (std::uint8_t buttons : {std::uint8_t{1 << 4}, std::uint8_t{1 << 5}})
            if (frame.screen == drawn([&](int x, int y) { return playPixel(x, y, buttons); }) &&
                (squares.empty() || at - squares.back().first > 0.2))
                squares.emplace_back(at, buttons);
    }
    EXPECT_GT(playShown - deviceSeconds(run.firstTakenCycle), 0.5);
    EXPECT_LT(playShown - deviceSeconds(run.firstTakenCycle), 0.8);
    ASSERT_EQ(squares.size(), 2u);
    EXPECT_EQ(squares[0].second, 1 << 4);
    EXPECT_GT(squares[0].first - playShown, 0.5);
    EXPECT_LT(squares[0].first - playShown, 0.6);
    EXPECT_EQ(squares[1].second, 1 << 5);
    EXPECT_GT(squares[1].first - squares[0].first, 0.6);
    EXPECT_LT(squares[1].first - squares[0].first, 0.7);
    // The limit was put off by the time from each screen's showing to the
    // press that left it, or to B: about 0.6 s, 0.6 s and 0.65 s.
    EXPECT_NEAR(deviceSeconds(run.endCycle), 3 + 1.85, 0.1);

    // Skipping the title alone: the play screen is the title.
    plan.skip = {title};
    plan.keepFrames = false;
    const RunOutcome skipped = runGame(gameFlash("arduinoGame.hex"), plan);
    EXPECT_EQ(skipped.titleKind, TitleKind::still);
    EXPECT_EQ(skipped.screen, play);
    EXPECT_EQ(skipped.skipped, 1);
    EXPECT_TRUE(skipped.afterSkip);
    EXPECT_EQ(skipped.firstTaken, title);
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
    ASSERT_TRUE(run.titleFound());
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
    ASSERT_TRUE(run.titleFound());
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

// Games that use the timers as real games do (timerGame.c): each sends its
// 30 frames a second on timer 0's time, whatever its other timers do, and
// its tone comes at the timer's period: timer 1's phase correct period of
// 2·255 clocks at the clock over 8, timer 4's 256 at the clock over 2,
// timer 3's compare output toggled each 100 clocks at the clock over 8. A,
// held for a second, is seen in 30 frames.
TEST(Games, TimersAsGamesUseThemKeepTheirTime)
{
    struct Shape {
        const char* game;
        double toneCycles;  // between the speaker's changes; 0: silent
    } shapes[] = {
        {"beepSleep.hex", 0},
        {"icrSound.hex", 4080},
        {"fastSound.hex", 512},
        {"pinTone.hex", 800},
        {"heldButton.hex", 0},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.game);
        NEED_GAME(shape.game);
        SimulatedDevice device(gameFlash(shape.game));
        std::vector<Frame> frames;
        device.onFrame = [&](const Frame& frame) { frames.push_back(frame); };
        std::uint64_t changes = 0, first = 0, last = 0;
        device.onSpeaker = [&](std::uint64_t cycle, int) {
            if (changes++ == 0) first = cycle;
            last = cycle;
        };
        ASSERT_TRUE(device.runUntil(SimulatedDevice::clockHz / 2));
        device.setButton(Button::a, true);
        ASSERT_TRUE(device.runUntil(3 * SimulatedDevice::clockHz / 2));
        device.setButton(Button::a, false);
        ASSERT_TRUE(device.runUntil(2 * SimulatedDevice::clockHz));
        ASSERT_GE(frames.size(), 2u);
        // A frame each 33 ms, the first about 12 ms after the start.
        EXPECT_NEAR(static_cast<double>(frames.size()), 61, 1);
        EXPECT_NEAR(deviceSeconds(frames.back().cycle - frames[1].cycle) / static_cast<double>(frames.size() - 2), 0.0333, 0.0005);
        if (shape.toneCycles > 0) {
            ASSERT_GT(changes, 2u);
            EXPECT_NEAR(static_cast<double>(last - first) / static_cast<double>(changes - 1), shape.toneCycles, 1);
        } else {
            EXPECT_EQ(changes, 0u);
        }
        // The frame's last byte: the frames A was held in.
        int held = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (frames.back().screen[static_cast<std::size_t>((56 + bit) * screenWidth + screenWidth - 1)]) held |= 1 << bit;
        EXPECT_NEAR(held, 30, 1);
    }
}
