// A picture of any size and colours made into the display's 64 x 64 two
// tones: fitted (fitPicture.h), reduced to two tones (toneMethods.h),
// refined (searchRefine.h). A picture that already is 64 x 64 and two-tone
// is taken as it is.
#pragma once

#include <string>

#include "autoFrame.h"
#include "fitPicture.h"
#include "pictureOptions.h"
#include "toneMethods.h"

// crisp: error diffusion in the stored coding, refined by search for the
// structure a person sees pixel by pixel (structureSearch.h) with the light
// kept near; floyd (also named light-true) and atkinson: error diffusion in
// linear light, refined by search for the light the eye adds up from a
// little distance (searchRefine.h); ordered: the 8 x 8 Bayer matrix; none:
// a plain threshold.
enum class Dither { crisp, floyd, atkinson, ordered, none };

// How much the light counts against the structure in crisp's search.
constexpr double crispToneWeight = 2.0;

// The method a command line names: "crisp", "light-true", "floyd",
// "atkinson", "ordered" or "none". False for any other name.
bool ditherFromName(const std::string& name, Dither& dither);

struct CoverOptions {
    FitMode fit = FitMode::contain;
    Dither dither = Dither::crisp;
    bool refine = true;   // direct binary search after error diffusion
    int threshold = -1;   // Dither::none: 0-255, or -1 for Otsu's
    bool invert = false;  // swap lit and unlit (the picture's, not the bars)
    // Crop, turn and mirror before fitting; the background; the light
    // adjusted after fitting, before the tone method. With --fit cover, the
    // region of a crop is fitted as the picture (a square region fills the
    // display instead of the middle crop).
    PictureOptions picture;
};

// Reduces a fitted picture to two tones by one of the methods: error
// diffusion (refined by search when `refine`), ordered dither, or a plain
// threshold (0-255 in stored values; -1 for Otsu's of the picture).
void reduceToTwoTones(const FittedPicture& picture, Dither dither, int threshold, bool refine, std::uint8_t* lit);

// True when the picture is 64 x 64 and every pixel, laid over the
// background, is pure black or pure white; `lit` then holds its white pixels.
bool readTwoTone(const unsigned char* rgba, int w, int h, DisplayPixels lit, Background background = Background::black);

// rgba: w x h pixels of 4 bytes, rows top to bottom. The steps in order:
// crop, turn and mirror (orientPicture.h), fit (fitPicture.h), adjust the
// light and lay it on the background (adjustLight.h), reduce to two tones.
// A picture that is 64 x 64 and two-tone after the first steps is taken as
// it is when the light is not adjusted. The region of a crop must lie
// inside the picture (cropProblem).
//
// With FitMode::autoFrame and no crop, the picture is first cut to the
// region autoRegion frames (autoFrame.h), which goes into `framed` when it
// is given; with a crop, the crop is the region. The region is then shown as
// autoFrame.h says.
void makeCover(const unsigned char* rgba, int w, int h, const CoverOptions& options, DisplayPixels lit,
               PictureRegion* framed = nullptr);
