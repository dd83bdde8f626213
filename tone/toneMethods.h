// Reducing a fitted picture to the display's two tones. Each method reads
// the linear luminances of the picture's canvas and sets `lit` (one byte a
// pixel of the canvas, 1 lit) for the pixels of the picture's rectangle;
// pixels outside it stay unlit.
#pragma once

#include <cstdint>

#include "fitPicture.h"

// The lit pixels of a 64 x 64 cover.
using DisplayPixels = std::uint8_t[displaySide * displaySide];

// Error diffusion in linear light: Floyd-Steinberg in serpentine order, and
// Atkinson (left to right; three quarters of each error passed on).
void diffuseFloydSteinberg(const FittedPicture& picture, std::uint8_t* lit);
void diffuseAtkinson(const FittedPicture& picture, std::uint8_t* lit);

// Ordered dither with the 8 x 8 Bayer matrix, in linear light: a flat
// picture of linear level v lights round(64 v) of every 64 pixels.
void orderedDither(const FittedPicture& picture, std::uint8_t* lit);
// The threshold of the Bayer matrix at (x, y), 0 to 63.
int bayerLevel(int x, int y);

// Lit where the stored (sRGB-coded) luminance is above `threshold`, 0-255.
void plainThreshold(const FittedPicture& picture, int threshold, std::uint8_t* lit);

// Otsu's threshold of the picture's rectangle: the stored luminance level
// that best parts its histogram into two classes (lit: above it).
int otsuThreshold(const FittedPicture& picture);
