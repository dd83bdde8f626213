// Refining a two-tone picture by direct binary search: pixels are toggled,
// or swapped with a neighbour, wherever that brings the picture, blurred as
// the eye blurs it (a Gaussian of sigma 1 pixel), closer to the fitted
// picture blurred the same way (squared error, linear light). Passes run
// until one changes nothing (at most `maxPasses`). Only pixels inside the
// picture's rectangle change.
#pragma once

#include <cstdint>
#include <vector>

#include "toneMethods.h"

void refineBySearch(const FittedPicture& picture, std::uint8_t* lit, int maxPasses = 8);

// The squared error between a two-tone picture and its fitted picture, both
// blurred as the eye blurs them, kept as the error correlated with the
// blur's autocorrelation at every pixel: toggling pixel (x, y) by a (+1 on,
// -1 off) changes the squared blurred error by 2 a cross(x, y) + shared(0, 0).
class BlurredLightError {
public:
    static constexpr int reach = 6;  // of the autocorrelation: twice the blur's radius of 3

    BlurredLightError(const FittedPicture& picture, const std::uint8_t* lit);
    double cross(int x, int y) const { return cross_[static_cast<std::size_t>(y + reach) * stride_ + x + reach]; }
    // How much blurred light two pixels (dx, dy) apart share.
    static double shared(int dx, int dy);
    // Pixel (x, y) changed by `amount` (+1 on, -1 off).
    void toggle(int x, int y, double amount);

private:
    int stride_;
    std::vector<double> cross_;  // the canvas and a margin of `reach`, where nothing is read
    double& at(int x, int y) { return cross_[static_cast<std::size_t>(y + reach) * stride_ + x + reach]; }
};
