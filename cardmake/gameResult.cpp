#include "gameResult.h"

#include <algorithm>

PackedScreen packScreen(const std::uint8_t* pixels)
{
    PackedScreen packed{};
    for (std::size_t i = 0; i < packed.size() * 8; ++i)
        if (pixels[i]) packed[i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
    return packed;
}

void unpackScreen(const PackedScreen& packed, std::uint8_t* pixels)
{
    for (std::size_t i = 0; i < packed.size() * 8; ++i) pixels[i] = packed[i / 8] >> (7 - i % 8) & 1;
}

HeldScreen ScreenPool::held(const PackedScreen& screen)
{
    std::uint64_t digest = 14695981039346656037ull;  // FNV-1a
    for (std::uint8_t byte : screen) digest = (digest ^ byte) * 1099511628211ull;
    std::vector<HeldScreen>& same = byDigest_[digest];
    for (const HeldScreen& one : same)
        if (*one == screen) return one;
    same.push_back(std::make_shared<const PackedScreen>(screen));
    return same.back();
}

void GameResult::makeStrip()
{
    std::vector<ShownScreen> all;
    for (const RunResult* one : {&run, &afterPress}) {
        if (!one->shown) continue;
        all.insert(all.end(), one->intros.begin(), one->intros.end());
        all.push_back(one->screen);
    }
    // Both runs start alike: the one pressed past a screen shows what the
    // first showed up to it.
    std::stable_sort(all.begin(), all.end(), [](const ShownScreen& a, const ShownScreen& b) { return a.cycle < b.cycle; });
    strip.clear();
    for (const ShownScreen& shown : all) {
        if (strip.size() == stripLength) break;
        const bool seen = std::any_of(strip.begin(), strip.end(), [&](const ShownScreen& s) { return *s.screen == *shown.screen; });
        if (!seen) strip.push_back(shown);
    }
}
