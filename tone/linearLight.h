// Light as the eye adds it up: pixel values are stored sRGB-coded, and the
// display's lit and unlit pixels mix, seen from a little distance, in
// linear light. Every averaging and every error that picfit handles is
// linear; only a threshold given in stored values is compared coded.
#pragma once

#include <cstddef>

// The 8-bit sRGB code nearest to a linear value (clamped to 0 to 1).
unsigned char codeFromLinear(float linear);

// Linear luminances of `count` RGBA pixels laid over black, into `out`:
// transparent parts are unlit, as the display's background is dark.
void luminancesOverBlack(const unsigned char* rgba, std::size_t count, float* out);
