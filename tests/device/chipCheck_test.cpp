// The chip checks (games/chipCheck/chipCheck.c) run on the simulated device:
// each shows what it measured as bytes in the top page of the screen, read
// back here and held against the chip's datasheet.

#include <cstdint>
#include <regex>
#include <vector>

#include "gameFiles.h"

namespace {

// The bytes of the top page: column x's 8 pixels, bit 0 on top.
std::vector<std::uint8_t> topPage(const Screen& screen)
{
    std::vector<std::uint8_t> bytes(screenWidth);
    for (int x = 0; x < screenWidth; ++x)
        for (int bit = 0; bit < 8; ++bit)
            if (screen[static_cast<std::size_t>(bit * screenWidth + x)]) bytes[static_cast<std::size_t>(x)] |= 1 << bit;
    return bytes;
}

RunOutcome runFor(const char* game, double seconds)
{
    RunPlan plan;
    plan.seconds = seconds;
    return runGame(gameFlash(game), plan);
}

}  // namespace

// Stores past the end of the RAM by every addressing mode go nowhere and
// loads there give 0; the RAM (where addresses wrapped at 2 or 4 KB would
// land) stays as it was, and the game runs on. A store to the registers'
// place in the data space writes the register.
TEST(ChipCheck, StraysPastTheRamTouchNothing)
{
    NEED_GAME("checkStrays.hex");
    const RunOutcome run = runFor("checkStrays.hex", 0.5);
    EXPECT_EQ(run.crash, "");
    const std::vector<std::uint8_t> shown = topPage(run.screen);
    EXPECT_EQ(std::vector<std::uint8_t>(shown.begin(), shown.begin() + 11),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0x77, 0xA5, 0x3C}));
    // Nine stores and eight loads; the first, STS 0x0B00.
    EXPECT_EQ(run.strays.count, 17u);
    EXPECT_TRUE(run.strays.write);
    EXPECT_EQ(run.strays.address, 0x0B00u);
}

// Each bit a game waits on comes as the datasheet says, in its time.
TEST(ChipCheck, WaitsOnThePeripheralsEndInTheirTime)
{
    NEED_GAME("checkWaits.hex");
    const RunOutcome run = runFor("checkWaits.hex", 0.5);
    EXPECT_EQ(run.crash, "");
    const std::vector<std::uint8_t> shown = topPage(run.screen);
    auto measured = [&](int i) { return shown[static_cast<std::size_t>(2 * i)] | (shown[static_cast<std::size_t>(2 * i + 1)] << 8); };
    struct Wait {
        const char* what;
        int least, most;  // the datasheet's time, and a few cycles of the loop that polls
    } waits[] = {
        {"the ADC's first conversion: 25 ADC clocks of 128 cycles", 3200, 3232},
        {"the ADC's next conversion: 13 ADC clocks", 1664, 1696},
        {"timer 0 overflows after 256 clocks", 256, 288},
        {"timer 3 matches 999 at the clock over 8", 7992, 8032},
        {"timer 4 overflows after its top, 255, at the clock", 256, 288},
        {"the PLL locks at once", 0, 32},
        {"an EEPROM write, 3.4 ms, in 64 cycles", 849, 851},
        {"the watchdog's 16 ms, in 64 cycles", 3999, 4001},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(waits[i].what);
        EXPECT_GE(measured(i), waits[i].least);
        EXPECT_LE(measured(i), waits[i].most);
    }
    EXPECT_EQ(shown[16], 0x6B);  // the EEPROM holds what was written
    EXPECT_EQ(shown[17], 10);    // timer 4's overflow interrupt, once a millisecond

    // A byte goes out in 8 SPI clocks, its SPIF polled or its interrupt
    // taken when SPIE comes on while it goes out.
    const Wait spi[] = {
        {"SPIF at the SPI clock over 128", 1024, 1056},
        {"SPIF at the SPI clock over 2", 16, 48},
        {"the SPI's interrupt turned on while the byte goes out", 1024, 1072},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(spi[i].what);
        EXPECT_GE(measured(9 + i), spi[i].least);
        EXPECT_LE(measured(9 + i), spi[i].most);
    }
    EXPECT_EQ(shown[24], 1);  // one interrupt
    // A byte written while one goes out is dropped (WCOL); the first one's
    // end sets SPIF; reading SPDR after SPSR clears both.
    EXPECT_EQ(shown[25], 0x40);
    EXPECT_EQ(shown[26], 0xC0);
    EXPECT_EQ(shown[27], 0x00);
}

// A game the card's loader started may draw without setting the display
// up: the panel shows it, as on the device.
TEST(ChipCheck, AGameThatDoesNotSetTheDisplayUpIsShown)
{
    NEED_GAME("checkNoSetup.hex");
    const RunOutcome run = runGame(gameFlash("checkNoSetup.hex"), RunPlan{});
    EXPECT_EQ(run.crash, "");
    ASSERT_TRUE(run.titleFound());
    for (int page = 0; page < 8; ++page)
        for (int x = 0; x < screenWidth; ++x)
            for (int bit = 0; bit < 8; ++bit)
                ASSERT_EQ(run.screen[static_cast<std::size_t>((page * 8 + bit) * screenWidth + x)], (x >> bit) & 1)
                    << x << "," << page * 8 + bit;
}

// A game stuck waiting on a bit nothing will set is found, with the loop
// and the register it polls; one asleep or drawing is not.
TEST(ChipCheck, AGameStuckOnABitSaysWhere)
{
    NEED_GAME("checkSpin.hex");
    const RunOutcome stuck = runFor("checkSpin.hex", 2);
    EXPECT_TRUE(std::regex_match(stuck.spin, std::regex("at 0x[0-9A-F]{4}, polling TIFR1 \\(0x36\\) bit 0"))) << stuck.spin;
    EXPECT_LT(deviceSeconds(stuck.spinSince), 0.01);
    NEED_GAME("countedGame.hex");
    EXPECT_EQ(runFor("countedGame.hex", 2).spin, "");  // asleep at the end
    NEED_GAME("titleStars.hex");
    EXPECT_EQ(runFor("titleStars.hex", 2).spin, "");   // a frame every 16 ms
}

// Timers 0, 1 and 3 in every waveform mode: the period of each, in timer
// clocks, and the flags set in one period, in order, as the datasheet has
// them (TOP 100 in OCR0A, 300 in OCRnA, 400 in ICRn; the other compare at
// 30 or 50). A phase correct or phase and frequency correct period is
// 2·TOP; the reserved modes count as the normal one.
TEST(ChipCheck, TimersRunAsTheDatasheetHasThem)
{
    NEED_GAME("checkTimers.hex");
    const RunOutcome run = runFor("checkTimers.hex", 1);
    EXPECT_EQ(run.crash, "");
    std::vector<std::uint8_t> shown = topPage(run.screen);
    Screen below{};
    std::copy(run.screen.begin() + 8 * screenWidth, run.screen.end(), below.begin());
    const std::vector<std::uint8_t> second = topPage(below);
    shown.insert(shown.end(), second.begin(), second.end());
    constexpr std::uint8_t TOV = 0x01, A = 0x02, B = 0x04, ICF = 0x20;
    struct Mode {
        const char* what;
        int period;
        std::vector<std::uint8_t> order;  // empty: not checked
    } modes[] = {
        {"timer 0, normal", 256, {B, A, TOV}},
        {"timer 0, phase correct, TOP 0xFF", 510, {B, A, A, B, TOV}},
        {"timer 0, CTC, TOP OCR0A", 101, {B, A}},
        {"timer 0, fast PWM, TOP 0xFF", 256, {B, A, TOV}},
        {"timer 0, reserved (4)", 256, {B, A, TOV}},
        {"timer 0, phase correct, TOP OCR0A", 200, {B, A, B, TOV}},
        {"timer 0, reserved (6)", 256, {B, A, TOV}},
        {"timer 0, fast PWM, TOP OCR0A", 101, {B, A | TOV}},
        {"timer 1, normal, from 0xFF00", 256, {TOV}},
        {"timer 1, phase correct, 8 bits", 510, {B, B, TOV}},  // OCR1A past TOP
        {"timer 1, phase correct, 9 bits", 1022, {B, A, A, B, TOV}},
        {"timer 1, phase correct, 10 bits", 2046, {B, A, A, B, TOV}},
        {"timer 1, CTC, TOP OCR1A", 301, {B, A}},
        {"timer 1, fast PWM, 8 bits", 256, {B, TOV}},
        {"timer 1, fast PWM, 9 bits", 512, {B, A, TOV}},
        {"timer 1, fast PWM, 10 bits", 1024, {B, A, TOV}},
        {"timer 1, phase and frequency correct, TOP ICR1", 800, {B, A, ICF, A, B, TOV}},
        {"timer 1, phase and frequency correct, TOP OCR1A", 600, {B, A, B, TOV}},
        {"timer 1, phase correct, TOP ICR1", 800, {B, A, ICF, A, B, TOV}},
        {"timer 1, phase correct, TOP OCR1A", 600, {B, A, B, TOV}},
        {"timer 1, CTC, TOP ICR1", 401, {B, A, ICF}},
        {"timer 1, reserved (13), from 0xFF00", 256, {TOV}},
        {"timer 1, fast PWM, TOP ICR1", 401, {B, A, ICF | TOV}},
        {"timer 1, fast PWM, TOP OCR1A", 301, {B, A | TOV}},
        {"timer 1, CTC, OCR1A 200 at once", 201, {B, A}},
        {"timer 1, fast PWM, OCR1A 200 at BOTTOM", 301, {B, A | TOV}},
        {"timer 3, phase correct, TOP ICR3", 800, {B, A, ICF, A, B, TOV}},
        {"timer 3, fast PWM, TOP ICR3", 401, {B, A, ICF | TOV}},
    };
    for (std::size_t i = 0; i < std::size(modes); ++i) {
        SCOPED_TRACE(modes[i].what);
        const std::uint8_t* at = shown.data() + 8 * i;
        EXPECT_EQ(at[0] | (at[1] << 8), modes[i].period);
        std::vector<std::uint8_t> order(modes[i].order);
        order.resize(6);
        EXPECT_EQ(std::vector<std::uint8_t>(at + 2, at + 8), order);
    }
}
