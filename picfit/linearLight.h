// Light as the eye adds it up: pixel values are stored sRGB-coded, and the
// display's lit and unlit pixels mix, seen from a little distance, in
// linear light. Every averaging and every error that picfit handles is
// linear; only a threshold given in stored values is compared coded.
#pragma once

#include <cstddef>

// The linear value (0 to 1) of an 8-bit sRGB-coded component.
float linearFromCode(unsigned char code);

// The 8-bit sRGB code nearest to a linear value (clamped to 0 to 1).
unsigned char codeFromLinear(float linear);

// Linear luminance of an RGBA pixel laid over black: transparent parts are
// unlit, as the display's background is dark.
float luminanceOverBlack(const unsigned char* rgba);
// The same for `count` pixels into `out`.
void luminancesOverBlack(const unsigned char* rgba, std::size_t count, float* out);
