// Refining a two-tone picture by direct binary search: pixels are toggled,
// or swapped with a neighbour, wherever that brings the picture, blurred as
// the eye blurs it (a Gaussian of sigma 1 pixel), closer to the fitted
// picture blurred the same way (squared error, linear light). Passes run
// until one changes nothing (at most `maxPasses`). Only pixels inside the
// picture's rectangle change.
#pragma once

#include "toneMethods.h"

void refineBySearch(const FittedPicture& picture, std::uint8_t* lit, int maxPasses = 8);
