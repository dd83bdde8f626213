// The light adjustments a person asks for (--brightness, --contrast,
// --gamma), made on the fitted picture before the tone method, and the
// background (--background) that transparent parts become.
//
// They work on stored values v, the sRGB coding of the light from 0 (black)
// to 1 (white), where mid-grey is 0.5 as a person sees it, as a picture
// editor's do; each step's result is kept within 0 to 1:
//   brightness N (-100 to 100): v moves N% of the way to white (N > 0),
//     v + (1 - v) N/100, or to black (N < 0), v (1 + N/100);
//   contrast N (-100 to 100): v spreads from mid-grey by (100+N)/(100-N),
//     0.5 + (v - 0.5) (100+N)/(100-N); 100 leaves black and white only;
//   gamma G (0.2 to 5): v becomes v^(1/G), above 1 lighter mid-tones.
#pragma once

#include <vector>

#include "fitPicture.h"
#include "pictureOptions.h"

// A stored value (0 to 1) after the adjustments of `options`.
float adjustStored(float stored, const PictureOptions& options);

// Adjusts the light of the picture's rectangle and lays it on the
// background. `coverage`, where given, is how much of each canvas pixel
// the picture covers (0 to 1; the rest is transparent), and the light there
// is the picture's times its coverage (the picture laid over black); without
// it every pixel is wholly the picture. The canvas outside the rectangle
// (contain's bars) becomes the background. Changes nothing for neutral
// light on black.
void adjustLight(FittedPicture& picture, const std::vector<float>* coverage, const PictureOptions& options);
