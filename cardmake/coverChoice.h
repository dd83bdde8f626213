// Which of a game's two covers a person would know it by: the one made of
// its picture or the one made of its title screen. A cover reads where its
// pixels make clear shapes: pieces of one tone, a letter or a sprite, big
// enough to be seen as a shape. A picture of many colours made two-tone
// often breaks up into specks (a photo, a gradient of a banner), however
// large its shapes; a title screen's lettering, however thin, stays whole.
// A cover that is nearly all one tone shows nothing.
#pragma once

#include <cstdint>

// How a 64 x 64 cover (1 = lit) reads.
struct CoverClarity {
    double shapes = 0;  // share of its pixels in clear shapes, less the ground (the largest piece)
    double specks = 0;  // share of its pixels in pieces too small to be shapes
    // The share of what it shows (all but its ground) in clear shapes; 0
    // for a cover that shows less than `leastShapes` in them.
    double score() const { return shapes < leastShapes ? 0.0 : shapes / (shapes + specks); }
    static constexpr double leastShapes = 0.01;
};

// Pieces of one tone are joined through their sides; a piece of fewer
// than `speckPixels` pixels is a speck.
constexpr int speckPixels = 4;

CoverClarity coverClarity(const std::uint8_t* lit);
