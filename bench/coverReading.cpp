// What telling whether a cover shows a name costs: a title screen made a
// cover as a card makes it and read (what a title run asks of each title
// that held, whether it may be an intro), and a cover read alone (what the
// cover decision asks of each candidate).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "coverChoice.h"
#include "../tests/device/games/titlePictures.h"

namespace {

std::vector<std::uint8_t> titleScreen()
{
    std::vector<std::uint8_t> screen(128 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) screen[static_cast<std::size_t>(y * 128 + x)] = titleStillPixel(titleBlink, x, y);
    return screen;
}

void BM_ScreenMayBeIntro(benchmark::State& state)
{
    const std::vector<std::uint8_t> screen = titleScreen();
    for (auto _ : state) benchmark::DoNotOptimize(screenMayBeIntro(screen.data()));
}
BENCHMARK(BM_ScreenMayBeIntro);

void BM_ReadCover(benchmark::State& state)
{
    std::vector<std::uint8_t> cover(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) cover[static_cast<std::size_t>(y * 64 + x)] = titleStillPixel(titleBlink, 2 * x, 2 * y);
    for (auto _ : state) benchmark::DoNotOptimize(readCover(cover.data()).showsName());
}
BENCHMARK(BM_ReadCover);

}  // namespace

BENCHMARK_MAIN();
