// Light as the eye adds it up: pixel values are stored sRGB-coded, and the
// display's lit and unlit pixels mix, seen from a little distance, in
// linear light. Every averaging and every error that picfit handles is
// linear; only a threshold given in stored values is compared coded.
#pragma once

#include <cstddef>
#include <cstdint>

// The 8-bit sRGB code nearest to a linear value (clamped to 0 to 1).
unsigned char codeFromLinear(float linear);

// Whether codeFromLinear(linear) > code, found without the search.
bool codeAbove(float linear, int code);

// The linear value above which codes are above `code`: codeAbove(v, code)
// is v > lightAboveCode(code) for every v.
float lightAboveCode(int code);

// Linear luminances of `count` RGBA pixels laid over black, into `out`:
// transparent parts are unlit, as the display's background is dark.
void luminancesOverBlack(const unsigned char* rgba, std::size_t count, float* out);

// The same for pixels that are either opaque (`opaque` set: their colour at
// full strength, whatever their alpha) or not there at all (black).
void luminancesOfOpaque(const unsigned char* rgba, const std::uint8_t* opaque, std::size_t count, float* out);

// Whether each opaque pixel's luminance (as luminancesOfOpaque gives it) is
// above `above`, into `lit` (1 or 0); the pixels that are not opaque get
// `elsewhere`.
void litAboveLight(const unsigned char* rgba, const std::uint8_t* opaque, std::size_t count, float above,
                   std::uint8_t elsewhere, std::uint8_t* lit);
