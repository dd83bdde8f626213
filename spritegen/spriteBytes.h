// A sprite's frames made the display's two tones and packed into page
// bytes, with the mask that transparency gives.
#pragma once

#include <cstdint>
#include <vector>

#include "makeCover.h"
#include "pictureOptions.h"
#include "spriteArt.h"

enum class MaskForm { none, separate, interleaved };

struct ToneSettings {
    Dither dither = Dither::none;
    int threshold = halfTheLight;  // for Dither::none, 0-255 in stored values
    bool invert = false;
    // Its light adjustments (on art that goes through the tone method) and
    // its background (what transparent pixels are: black, unlit, unless
    // white; spritegen takes a background only where there is no mask).
    PictureOptions picture;
    // Lit above this stored value: 187, the code whose linear light is just
    // under a half (188 is just over).
    static constexpr int halfTheLight = 187;
};

// One frame in two tones: lit and opaque pixels, width x height each.
struct SpriteFrame {
    std::vector<std::uint8_t> lit, opaque;
};

// Whether any pixel of the art is transparent (alpha of 127 or less).
bool hasTransparency(const SpriteArt& art);

// Art drawn in two tones (its opaque pixels have at most two colours) is
// taken as drawn: the lighter colour lit (a single colour lit when lighter
// than half the light); the light adjustments do not change it. Any other
// art has its light adjusted and is reduced by the tone method of `tones`.
// Transparent pixels are the background (unlit on black, lit on white);
// --invert swaps the opaque ones.
std::vector<SpriteFrame> spriteTones(const SpriteArt& art, const ToneSettings& tones);

// The arrays of a sprite in the display's layout: width, height, then each
// frame's page bytes (a page is 8 rows, top page first; each page its
// columns from the left; bit 0 the top row), rows past the height unlit.
// `image` from the lit pixels and, where `mask` is given, `mask` from the
// drawn ones; with `interleaved`, `image` alone, each image byte followed by
// its mask byte.
void spriteBytes(const std::vector<SpriteFrame>& frames, int width, int height, bool interleaved,
                 std::vector<std::uint8_t>& image, std::vector<std::uint8_t>* mask);
