// What is kept of a game's runs while its card is made: the few screens a
// cover or the Card tab's workbench may be made of, a bit a pixel, and why
// there is none. A run's every screen goes to the title search as it is
// sent and is let go; only this stays, for each game, until the card is
// written. cardmake and the page keep the same.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The display's 128 x 64 pixels, 8 to a byte (the first pixel the high
// bit), rows top to bottom.
constexpr int keptWidth = 128, keptHeight = 64;
using PackedScreen = std::array<std::uint8_t, keptWidth * keptHeight / 8>;

// `count` pixels of a byte each (1 lit) packed 8 to a byte, the first pixel
// the high bit, and back: the screens kept here and the covers of pictures.
void packPixels(const std::uint8_t* pixels, std::size_t count, std::uint8_t* packed);
void unpackPixels(const std::uint8_t* packed, std::size_t count, std::uint8_t* pixels);

// `pixels` holds a byte a pixel, 1 lit.
PackedScreen packScreen(const std::uint8_t* pixels);
void unpackScreen(const PackedScreen& packed, std::uint8_t* pixels);

// A screen held once however many games show it: versions of a game, a
// level pack's programs and games built on one library show the same.
using HeldScreen = std::shared_ptr<const PackedScreen>;

// The screens held, found by their digests: one screen shown by several
// games is one HeldScreen, the same pointer.
class ScreenPool {
public:
    HeldScreen held(const PackedScreen& screen);

private:
    std::unordered_map<std::uint64_t, std::vector<HeldScreen>> byDigest_;
};

// A screen the game showed and when it was first shown (cycles of the chip).
struct ShownScreen {
    std::uint64_t cycle = 0;
    HeldScreen screen;
};

// What came of one run: a title (or the best screen there was) and the
// intros passed before it, or why there is none.
struct RunResult {
    bool shown = false;
    std::string why;          // when nothing was shown (", listed without a cover" follows it)
    bool titleFound = false;  // a title, else the best screen there was
    ShownScreen screen;
    std::vector<ShownScreen> intros;
};

struct GameResult {
    RunResult run;             // its first run
    bool pressed = false;      // it stopped at a screen games share: run again, pressing past it
    RunResult afterPress;      // that run
    bool ownTitle = false;     // pressing past it led to a title of its own
    // Its distinct still screens the title search took, in order of time
    // (the intros, the shared screens pressed past, the titles): at most
    // `stripLength`.
    std::vector<ShownScreen> strip;
    static constexpr std::size_t stripLength = 16;

    // The run its title comes from: past the shared screen where that led
    // to a title of the game's own, else the first (a game that stays on
    // the shared screen, or goes into play, keeps it: a level pack's).
    const RunResult& decided() const { return ownTitle ? afterPress : run; }
    // Makes `strip` of the runs.
    void makeStrip();
};
