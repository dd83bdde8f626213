/*
 * Packs pixels into bits, shares equal screens and lists the distinct screens of a game's runs.
 * ScreenPool keeps a reference to each screen it hands out, so they live at least as long as the
 * pool. makeStrip merges both runs by time and keeps the earliest distinct screens.
 */
#include "gameResult.h"

#include <algorithm>

void packPixels(const std::uint8_t* pixels, std::size_t count, std::uint8_t* packed)
{
    // Bits are only ever set below, so old ones must go first. The size rounds up: 10 pixels take
    // 2 bytes, and the tenth is bit 0x40 of the second.
    std::fill(packed, packed + (count + 7) / 8, std::uint8_t{0});
    for (std::size_t i = 0; i < count; ++i)
        if (pixels[i]) packed[i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
}

void unpackPixels(const std::uint8_t* packed, std::size_t count, std::uint8_t* pixels)
{
    for (std::size_t i = 0; i < count; ++i) pixels[i] = packed[i / 8] >> (7 - i % 8) & 1;
}

PackedScreen packScreen(const std::uint8_t* pixels)
{
    PackedScreen packed;
    packPixels(pixels, packed.size() * 8, packed.data());
    return packed;
}

void unpackScreen(const PackedScreen& packed, std::uint8_t* pixels)
{
    unpackPixels(packed.data(), packed.size() * 8, pixels);
}

HeldScreen ScreenPool::held(const PackedScreen& screen)
{
    std::uint64_t digest = 14695981039346656037ull;  // FNV-1a
    for (std::uint8_t byte : screen) digest = (digest ^ byte) * 1099511628211ull;
    // Different screens may share a digest, so each digest has a list and the pixels decide.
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
        // Compares pixels, not pointers, so every screen of a shown run must be non-null.
        const bool seen = std::any_of(strip.begin(), strip.end(), [&](const ShownScreen& s) { return *s.screen == *shown.screen; });
        if (!seen) strip.push_back(shown);
    }
}
