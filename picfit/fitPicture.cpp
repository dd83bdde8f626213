/*
 * Turns an RGBA picture into linear light on the square display. Luminance is taken at full size
 * first, so cropping and resampling work on one linear channel. The mode then sets either the
 * source rectangle or the target rectangle, and both end in one copy or resize; cells outside the
 * target stay 0, unlit.
 */
#include "fitPicture.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>

#include "linearLight.h"

FittedPicture fitPicture(const unsigned char* rgba, int w, int h, FitMode mode)
{
    std::vector<float> source(static_cast<std::size_t>(w) * h);
    luminancesOverBlack(rgba, source.size(), source.data());

    FittedPicture fitted;
    fitted.light.assign(displaySide * displaySide, 0.0f);
    // The part of the source that is shown: all of it, or the middle square.
    int fromX = 0, fromY = 0, fromW = w, fromH = h;
    if (mode == FitMode::cover) {
        int side = std::min(w, h);
        fromX = (w - side) / 2;
        fromY = (h - side) / 2;
        fromW = fromH = side;
    } else if (mode == FitMode::contain) {
        // The smaller ratio makes both sides fit. With a display side of 64, 200x100 gives 0.32,
        // so 64x32 at left 0, top 16; 1000x5 gives a height of 0.32, rounded to 0 and raised to 1.
        double scale = std::min(double(displaySide) / w, double(displaySide) / h);
        fitted.width = std::clamp(static_cast<int>(std::lround(w * scale)), 1, displaySide);
        fitted.height = std::clamp(static_cast<int>(std::lround(h * scale)), 1, displaySide);
        fitted.left = (displaySide - fitted.width) / 2;
        fitted.top = (displaySide - fitted.height) / 2;
    }
    const float* from = source.data() + static_cast<std::size_t>(fromY) * w + fromX;
    float* to = fitted.light.data() + fitted.top * displaySide + fitted.left;
    if (fromW == fitted.width && fromH == fitted.height) {
        // Already the display's size: taken pixel for pixel, not filtered.
        for (int y = 0; y < fromH; ++y)
            std::copy(from + static_cast<std::size_t>(y) * w, from + static_cast<std::size_t>(y) * w + fromW,
                      to + y * displaySide);
        return fitted;
    }
    // Row steps are in bytes and span whole rows of source and display, not of the rectangles, so
    // a crop is read in place.
    stbir_resize_float_generic(from, fromW, fromH, static_cast<int>(w * sizeof(float)), to, fitted.width,
                               fitted.height, static_cast<int>(displaySide * sizeof(float)), 1,
                               STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
                               STBIR_COLORSPACE_LINEAR, nullptr);
    // The filters ring a little past the source's range at sharp edges.
    for (float& value : fitted.light) value = std::clamp(value, 0.0f, 1.0f);
    return fitted;
}
